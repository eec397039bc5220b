#pragma once
// Steps of a dialog script for the reference-book form shown as a picker:
// choose the row whose column holds a text, or close without a choice.

#include "data/gui/Spravfrm.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QDialog>
#include <QTableView>

namespace taven::test {

inline int chooseSpravRow(QDialog& dialog, const QString& text, int column = 0)
{
    auto& form = dynamic_cast<Tspravfrm&>(dialog);
    QAbstractItemModel* model = form.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, column).data().toString().trimmed() == text) {
            form.grid()->setCurrentIndex(model->index(row, column));
            form.pickByDoubleClick();
            return form.result();
        }
    }
    ADD_FAILURE() << "no row " << text.toStdString();
    form.reject();
    return form.result();
}

inline int closeSpravWithoutChoice(QDialog& dialog)
{
    auto& form = dynamic_cast<Tspravfrm&>(dialog);
    // the grid stands on a row, yet nothing is chosen
    if (QAbstractItemModel* model = form.grid()->model(); model && model->rowCount() > 0)
        form.grid()->setCurrentIndex(model->index(0, 0));
    form.reject();
    return form.result();
}

}  // namespace taven::test
