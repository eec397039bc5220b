#pragma once
// A case with one movement (10.03.2024 - 20.03.2024) on the card's datasets,
// and a script of modal dialogs: each dialog the forms would show modally
// is handed to the next step of the script instead.

#include "../card_routines/CaseFixture.h"
#include "SpravSteps.h"

#include "card/CardLists.h"
#include "data/gui/Spravfrm.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QTableView>

#include <deque>
#include <functional>

namespace taven::test {

class OperFormDb : public CaseRoutinesDb {
protected:
    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        operContext() = OperContext{};
    }

    void TearDown() override
    {
        EXPECT_TRUE(script.empty()) << script.size() << " dialog(s) never shown";
        CaseRoutinesDb::TearDown();
    }

    Dataset& cardOn(QVariantMap more = {})
    {
        const int indef = insertCase({});
        insertMovement(indef, movement("12", d(10, 3, 2024), d(20, 3, 2024), more));
        CaseDatasets c = openCard(indef);
        return c.pacmov;
    }

    using Step = std::function<int(QDialog&)>;
    std::deque<Step> script;
    int shownDialogs = 0;

    // The runner the forms get.
    std::function<int(QDialog&)> runner()
    {
        return [this](QDialog& dialog) {
            ++shownDialogs;
            if (script.empty()) {
                ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
                return int(QDialog::Rejected);
            }
            Step step = std::move(script.front());
            script.pop_front();
            return step(dialog);
        };
    }

    // Steps for the reference-book form.
    static int chooseRow(QDialog& dialog, const QString& text, int column = 0)
    {
        return chooseSpravRow(dialog, text, column);
    }
    static int closeWithoutChoice(QDialog& dialog) { return closeSpravWithoutChoice(dialog); }
};

}  // namespace taven::test
