// The list page offscreen: a picked diagnosis is added and shown, deleting
// the selected row takes it away, and the edit button is hidden for diagnoses.

#include "../card_routines/CaseFixture.h"

#include "card/gui/OperListPage.h"

#include <QTableView>
#include <QToolButton>

using namespace taven;
using namespace taven::test;

namespace {

QString l(const char* s) { return QString::fromLatin1(s); }

class OperListPageDb : public CaseRoutinesDb {};

TEST_F(OperListPageDb, DiagnosisPickedAddedAndDeleted)
{
    const int indef = insertCase({});
    insertMovement(indef, movement("12", d(10, 3, 2024), d(20, 3, 2024)));
    CaseDatasets c = openCard(indef);
    OperListPage page(*dm, c.pacmov, dialogs, MovementListsPage::Kind::Diagnoses);
    EXPECT_TRUE(page.findChild<QToolButton*>(l("ToolButton1"))->isHidden());

    state().ActionCode = 7;
    int asked = 0;
    page.setDiagnosisPicker([&] {
        ++asked;
        EXPECT_EQ(state().ActionCode, 44);
        return l("I10");
    });
    page.addoperClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state().ActionCode, 7);
    ASSERT_EQ(page.list().recordCount(), 1);
    EXPECT_EQ(page.list().value(l("MKB")).toString(), l("I10"));

    page.grid()->setCurrentIndex(page.grid()->model()->index(0, 0));
    page.deloperClick();
    EXPECT_EQ(page.list().recordCount(), 0);
    EXPECT_EQ(c.pacmov.value(l("MKB_LIST_ID")).toInt(), 0);
}

}  // namespace
