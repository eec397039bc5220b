#pragma once
// A DBF set of three new cases of organisation 001, as another installation's
// export writes it, and the batch dialog's import page driven as a clerk
// drives it.

#include "accounts/gui/Tkdcountfrm.h"
#include "exchange/dbf/DbfExport.h"
#include "exchange_dbf/DbfSyntheticCases.h"
#include "platform/ScriptedUserDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace taven::test {

// The set into folder + "/set"; its path.
inline QString writeDbfSet(const QString& folder)
{
    ScriptedUserDialogs quiet;
    exchange::DbfExportRequest out;
    out.caseIds = {1, 2, 3};
    out.folder = folder + QStringLiteral("/set");
    out.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
    out.logPath = folder + QStringLiteral("/kv.log");
    out.programVersion = QStringLiteral("8.9.2022.0");
    EXPECT_TRUE(exchange::exportDbfSet(*dbftest::syntheticCases(3), out, quiet).ok()) << quiet.lastText().toStdString();
    return out.folder;
}

// The import page takes the set in "Добавить как новые".
inline void chooseDbfSet(const Tkdcountfrm& form, const QString& set)
{
    const Tkdcountfrm::ImportControls& c = form.importControls();
    c.RecdataFile->setText(set);
    c.modes->button(2)->setChecked(true);
}

// When a batch dialog other than `first` is the modal window next, it
// imports the set and closes: what a clerk does in a second dialog.
inline void importInNextBatchDialog(const QString& set, const Tkdcountfrm* first = nullptr)
{
    QTimer::singleShot(0, [set, first] {
        auto* form = qobject_cast<Tkdcountfrm*>(QApplication::activeModalWidget());
        if (!form || form == first)
            return;
        chooseDbfSet(*form, set);
        form->importControls().Recdatabtn->click();
        if (form->isVisible())
            form->reject();
    });
}

} // namespace taven::test
