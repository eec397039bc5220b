// The list page offscreen: a picked diagnosis is added and shown, deleting
// the selected row takes it away, and the edit button is hidden for
// diagnoses; operations are added and edited through the operation editor
// and deleted from the grid.

#include "../card_opergui/OperFormFixture.h"

#include "card/gui/FrmOper2022.h"
#include "card/gui/OperListPage.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace taven;
using namespace taven::test;

namespace {

// Wraps a Latin-1 literal into a QString; this file uses it only for ASCII codes, field names and
// object names, and leaves Cyrillic text to u() below.
QString l(const char* s) { return QString::fromLatin1(s); }

// An empty subclass that gives the CaseRoutinesDb fixture its own name for these tests.
class OperListPageDb : public CaseRoutinesDb {};

TEST_F(OperListPageDb, DiagnosisPickedAddedAndDeleted)
{
    // The case gets one movement, and openCard exposes it as c.pacmov, the row the diagnosis list
    // belongs to.
    const int indef = insertCase({});
    insertMovement(indef, movement("12", d(10, 3, 2024), d(20, 3, 2024)));
    CaseDatasets c = openCard(indef);
    OperListPage page(*dm, c.pacmov, dialogs, MovementListsPage::Kind::Diagnoses);
    EXPECT_TRUE(page.editButton()->isHidden());

    int asked = 0;
    // The picker stands in for the reference dialog: it returns a fixed code and counts its calls,
    // so the test can check that addEntry asks exactly once.
    page.setDiagnosisPicker([&] {
        ++asked;
        return l("I10");
    });
    page.addEntry();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(page.list().recordCount(), 1);
    EXPECT_EQ(page.list().value(l("MKB")).toString(), l("I10"));

    // deleteEntry acts on the grid's current row, so the only row is made current first.
    page.grid()->setCurrentIndex(page.grid()->model()->index(0, 0));
    page.deleteEntry();
    EXPECT_EQ(page.list().recordCount(), 0);
    // With its only diagnosis gone, the movement's MKB_LIST_ID is expected to read 0.
    EXPECT_EQ(c.pacmov.value(l("MKB_LIST_ID")).toInt(), 0);
}

class ListPageDb : public OperFormDb {
protected:
    // Decodes UTF-8 literals, needed for the Cyrillic captions and headers that l() cannot carry.
    static QString u(const char* s) { return QString::fromUtf8(s); }

    // Reads every column of the first grid row as trimmed display text, so it is only meaningful
    // while the list shows the record under test.
    static QStringList row(OperListPage& page)
    {
        QStringList out;
        QAbstractItemModel* model = page.grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->index(0, c).data().toString().trimmed();
        return out;
    }
};

TEST_F(ListPageDb, OperationAddedEditedAndDeletedThroughTheEditor)
{
    Dataset& m = cardOn();
    OperListPage page(*dm, m, dialogs, MovementListsPage::Kind::Operations);
    // Dialogs opened by the page go through runner(); before each click that opens an editor, the
    // test pushes one script step that plays that dialog and returns its result.
    page.setModalRunner(runner());
    EXPECT_EQ(page.addButton()->property("Tag").toInt(), 1);

    // A new operation's editor opens with the placeholder nomenclature text, profile and specialty
    // "0", and the calendar on 10 March 2024.
    script.push_back([](QDialog& dialog) {
        auto& f = dynamic_cast<TfrmOPER2022&>(dialog);
        EXPECT_EQ(f.nomenclatureBox()->text(), u("Введите номеклатуру"));
        EXPECT_EQ(f.profileBox()->text(), l("0"));
        EXPECT_EQ(f.specialtyBox()->text(), l("0"));
        EXPECT_EQ(f.calendar()->selectedDate(), d(10, 3, 2024));
        f.nomenclatureBox()->setText(l("A16.1"));
        f.profileBox()->setText(l("5"));
        f.specialtyBox()->setText(l("76"));
        // Clicking bSave closes the dialog, and f.result() hands its outcome back to the runner.
        f.findChild<QPushButton*>(l("bSave"))->click();
        return f.result();
    });
    page.addButton()->click();
    ASSERT_EQ(page.list().recordCount(), 1);
    QStringList titles;
    // Only the first four headers are checked; the fifth column holds the npp value, compared
    // below with the one the editor saved.
    for (int c = 0; c < 4; ++c)
        titles << page.grid()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{u("Операция"), u("Дата операции"), u("профиль"), u("Cпециальность")}));
    const QStringList added = row(page);
    EXPECT_EQ(added.mid(0, 4), (QStringList{l("A16.1"), l("10.03.2024"), l("5"), l("76")}));
    const QString npp = added.value(4);
    EXPECT_EQ(npp, operContext().OperNpp);

    // edit: the editor opens on the row
    page.grid()->setCurrentIndex(page.grid()->model()->index(0, 0));
    // npp is captured by value, so the edit step can check that the editor opened in UPDATE mode
    // on that same row.
    script.push_back([npp](QDialog& dialog) {
        auto& f = dynamic_cast<TfrmOPER2022&>(dialog);
        EXPECT_EQ(operContext().OperEditMode, l("UPDATE"));
        EXPECT_EQ(operContext().OperNpp, npp);
        EXPECT_EQ(f.nomenclatureBox()->text(), l("A16.1"));
        EXPECT_EQ(f.profileBox()->text(), l("5"));
        EXPECT_EQ(f.specialtyBox()->text(), l("76"));
        f.nomenclatureBox()->setText(l("A16.2"));
        f.calendar()->setSelectedDate(d(15, 3, 2024));
        f.findChild<QPushButton*>(l("bSave"))->click();
        return f.result();
    });
    page.editButton()->click();
    ASSERT_EQ(page.list().recordCount(), 1);
    // Still one record after the edit: the code and date changed, while profile, specialty and npp
    // kept their values.
    EXPECT_EQ(row(page), (QStringList{l("A16.2"), l("15.03.2024"), l("5"), l("76"), npp}));

    // an editor closed by its cancel writes nothing
    script.push_back([](QDialog& dialog) {
        auto& f = dynamic_cast<TfrmOPER2022&>(dialog);
        f.nomenclatureBox()->setText(l("A16.3"));
        f.findChild<QPushButton*>(l("bCancel"))->click();
        return f.result();
    });
    // The add button opens a fresh editor, and after bCancel the record count stays at 1.
    page.addButton()->click();
    EXPECT_EQ(page.list().recordCount(), 1);

    page.grid()->setCurrentIndex(page.grid()->model()->index(0, 0));
    page.deleteButton()->click();
    EXPECT_EQ(page.list().recordCount(), 0);
    // Deleting from the grid also empties the database: no OPERLIST row is left under the card's
    // OPER_LIST_ID.
    EXPECT_EQ(scalar("select count(*) from OPERLIST where ID = ?", {m.value(l("OPER_LIST_ID"))}).toInt(), 0);
}

TEST_F(ListPageDb, DiagnosisFromTheIcdPickerOrNoneWhenClosedWithoutAChoice)
{
    Dataset& m = cardOn();
    // No picker is set, so adding a diagnosis opens the Tspravfrm reference book, which must be in
    // Mkb mode.
    OperListPage page(*dm, m, dialogs, MovementListsPage::Kind::Diagnoses);
    page.setModalRunner(runner());
    script.push_back([](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<Tspravfrm&>(dialog).book().mode(), SpravMode::Mkb);
        return closeWithoutChoice(dialog);
    });
    page.addButton()->click();
    EXPECT_EQ(page.list().recordCount(), 0);
    // Closing the book without a choice adds nothing and shows no message.
    EXPECT_TRUE(dialogs.shown.isEmpty());

    script.push_back([](QDialog& dialog) { return chooseRow(dialog, l("J18.9")); });
    page.addButton()->click();
    ASSERT_EQ(page.list().recordCount(), 1);
    EXPECT_EQ(page.grid()->model()->headerData(0, Qt::Horizontal).toString(), u("МКБ"));
    EXPECT_EQ(row(page), QStringList{l("J18.9")});
    // The first pick gives the movement a non-zero MKB_LIST_ID, and the grid then has a single МКБ
    // column.
    EXPECT_NE(m.value(l("MKB_LIST_ID")).toInt(), 0);
}

}  // namespace
