// The reference-book form offscreen: pages, captions and sizes of a mode,
// picks by double click and Enter, the search box, the period buttons, the
// editing pages and a plain list of a caller.

#include "data/DM.h"
#include "data/gui/SpravRekvizPage.h"
#include "data/gui/SpravZakazPage.h"
#include "data/gui/Spravfrm.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Fixture that builds the data module over a temporary database. It seeds one level and two
// organisations, and opens the working-organisation set on '001' before any form is made.
class SpravForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every later step needs the database, so a failed open stops the test with its error
        // text.
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        // ProgramDir is global state; here it is tied to this test's temporary folder, ending with
        // '/'.
        state().ProgramDir = db.folder() + QStringLiteral("/");
        db.exec(QStringLiteral("insert into KKAT (KAT, NAME, K) values (1, 'Первый уровень', 1)"));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME, KK, K_ST10) values"
                               " ('001', 1, 'Больница 1', 1, 1)"));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('125', 1, 'Больница 125')"));
        Dataset& work = dm->sets.LPUWork;
        work.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        work.open();
    }
    // The data module is released at tear-down, ahead of the dialogs and database it was built on.
    void TearDown() override { dm.reset(); }

    // The form in a mode given by its number, as callers have always used it.
    std::unique_ptr<Tspravfrm> form(int mode, SpravOptions options = {})
    {
        // The program folder is always set to the temporary one, overriding whatever the caller
        // passed, while other options are kept. SpravMode(mode) also accepts numbers with no entry
        // in the mode table, such as 2100.
        options.programDir = db.folder();
        return std::make_unique<Tspravfrm>(*dm, dialogs, SpravMode(mode), nullptr, options);
    }

    static QString pickedCode(const Tspravfrm& f) { return f.picked() ? f.picked()->code : QStringLiteral("<none>"); }

    // Sends only a key press, straight to the widget and synchronously, with no release following
    // it.
    static void key(QWidget* target, int k, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }

    // Needs a grid that has a model, and reads the horizontal header title of one column.
    static QString header(const Tspravfrm& f, int column)
    {
        return f.grid()->model()->headerData(column, Qt::Horizontal).toString();
    }

    // Setting the grid's current index moves the list to that row, which the picks then read.
    void selectRow(Tspravfrm& f, int row)
    {
        f.grid()->setCurrentIndex(f.grid()->model()->index(row, 0));
    }

    // Declared first, so it is destroyed last, after the data module built on its connection.
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

TEST_F(SpravForm, CodeInNoTableOpensTheEmptyListPage)
{
    // 2100 has no entry in the mode table, so the form keeps its defaults: caption "spravfrm", 937
    // by 400, the list page, an empty search label, no buttons and no model.
    auto f = form(2100);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("spravfrm"));
    EXPECT_EQ(f->width(), 937);
    EXPECT_EQ(f->height(), 400);
    EXPECT_EQ(f->currentPage(), SpravPage::List);
    EXPECT_EQ(f->searchLabel()->text(), QStringLiteral("   Поиск по   "));
    EXPECT_TRUE(f->buttonPanel()->isHidden());
    EXPECT_EQ(f->grid()->model(), nullptr);
}

TEST_F(SpravForm, OrganisationPickerHandsBackTheRowDoubleClickedOrEntered)
{
    // Both gestures are checked on fresh forms. Each must accept the dialog and hand back row 1,
    // which is '125', the second organisation by code.
    for (bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter ? "Enter" : "double click");
        auto f = form(41);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник ЛПУ"));
        EXPECT_EQ(f->width(), 350);
        EXPECT_EQ(f->searchLabel()->text(), QStringLiteral("   Поиск по Код  "));
        EXPECT_EQ(header(*f, 0), QStringLiteral("Код"));
        EXPECT_EQ(header(*f, 1), QStringLiteral("Краткое наименование"));
        for (int c = 0; c < 2; ++c)
            EXPECT_GE(f->grid()->columnWidth(c), f->grid()->horizontalHeader()->sectionSizeHint(c)) << "title cut";
        selectRow(*f, 1);  // the grid moves the list
        if (byEnter)
            key(f->grid(), Qt::Key_Return);
        else
            f->pickByDoubleClick();
        EXPECT_EQ(f->result(), QDialog::Accepted);
        EXPECT_EQ(pickedCode(*f), QStringLiteral("125"));
    }
    // closed without a pick: nothing is handed back, whatever row is current
    auto f = form(41);
    selectRow(*f, 1);
    f->reject();
    EXPECT_FALSE(f->picked());
}

TEST_F(SpravForm, TypingInTheGridSearchesFromTheSearchBox)
{
    // Three codes in order. Typing "c5" and searching lands on C50.1 in row 1, the first that
    // starts with those letters regardless of case, even though C51 also matches.
    for (const char* mkb : {"A01", "C50.1", "C51"})
        db.exec(QStringLiteral("insert into SUBITEMSMKB (MKB, MKB_NAME) values (?, 'Болезнь')"),
                {QString::fromLatin1(mkb)});
    auto f = form(44);
    f->show();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Справочник кодов МКБ"));
    EXPECT_EQ(header(*f, 0), QStringLiteral("МКБ"));
    EXPECT_EQ(f->grid()->columnWidth(0), 75);
    // Printable keys typed in the grid go to the search box, which ends up holding "c5" with the
    // cursor after both letters.
    key(f->grid(), Qt::Key_C, QStringLiteral("c"));
    key(f->grid(), Qt::Key_5, QStringLiteral("5"));
    EXPECT_EQ(f->searchBox()->text(), QStringLiteral("c5"));
    EXPECT_EQ(f->searchBox()->cursorPosition(), 2);
    // Return in the search box only moves the list. The form stays unaccepted, and nothing is
    // picked until Return is pressed in the grid.
    key(f->searchBox(), Qt::Key_Return);
    EXPECT_EQ(f->grid()->currentIndex().row(), 1);
    EXPECT_EQ(dm->sets.SprQuery.value(QStringLiteral("MKB")).toString(), QStringLiteral("C50.1"));
    EXPECT_EQ(f->result(), QDialog::Rejected) << "searching picks nothing";
    EXPECT_FALSE(f->picked());
    key(f->grid(), Qt::Key_Return);
    EXPECT_EQ(pickedCode(*f), QStringLiteral("C50.1"));
}

TEST_F(SpravForm, FailedSetUpIsShownAndTheFormStillOpens)
{
    // A patient with a 2021 movement of kind '5' and diagnosis C50.1, so mode 444 walks through
    // its questions to the reference update.
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, DIRECT) values ('001', 1, 0)"));
    db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, VID_HMP, MKB) values"
                           " ('001', 1, 1, '81', '2021-02-10', '2021-02-15', '5', 'C50.1')"));
    dm->sets.qPacient.setSql(QStringLiteral("select * from PACIENT"));
    dm->sets.qPacient.open();
    dm->sets.qpacmov.open();
    // Three Yes answers lead to the update, whose first script the empty loader cannot supply.
    for (int i = 0; i < 3; ++i)
        dialogs.answers.enqueue(DialogButton::Yes);
    SpravOptions o;
    o.resource = [](const QString&) { return std::optional<QByteArray>(); };
    auto f = form(444, o);
    // The set-up error is shown as an Error dialog instead of escaping the constructor, and the
    // form keeps its defaults.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Resource RC_HMP not found"));
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("spravfrm"));
    EXPECT_EQ(f->grid()->model(), nullptr);
    EXPECT_EQ(f->searchLabel()->text(), QStringLiteral("   Поиск по   "));
}

TEST_F(SpravForm, PeriodButtonsOfTheOperationCodes)
{
    db.exec(QStringLiteral("insert into SPR_NOMK_OPER_202201 (ID, NAME) values ('A1', 'x')"));
    db.exec(QStringLiteral("insert into SPR_NOMK_OPER_202301 (ID, NAME) values ('B1', 'y')"));
    SpravOptions o;
    // With the date 2025-04-01 and two period tables, holding 'A1' and 'B1', the form shows two
    // period buttons.
    o.date = QDate(2025, 4, 1);
    auto f = form(438, o);
    f->show();
    // Events are processed so that the shown form has settled which widgets are visible.
    QApplication::processEvents();
    EXPECT_TRUE(f->periodLabel()->isVisible());
    QStringList shown;
    QAbstractButton* marked = nullptr;
    QAbstractButton* earlier = nullptr;
    // Collects the texts of the visible buttons, the checked button, and the one labelled "2023".
    for (QAbstractButton* b : f->periodButtons()) {
        if (b->isVisible())
            shown << b->text();
        if (b->isChecked())
            marked = b;
        if (b->text() == QLatin1String("2023"))
            earlier = b;
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
    ASSERT_NE(marked, nullptr);
    // The checked button is labelled "2024" while its object name is "RButton2023". Its list
    // starts on 'B1', with the column titled "Номеру".
    EXPECT_EQ(marked->text(), QStringLiteral("2024"));
    EXPECT_EQ(marked->objectName(), QStringLiteral("RButton2023"));
    EXPECT_EQ(header(*f, 0), QStringLiteral("Номеру"));
    EXPECT_EQ(dm->sets.SprQuery.value(QStringLiteral("ID")).toString(), QStringLiteral("B1"));

    ASSERT_NE(earlier, nullptr);
    // Clicking "2023" reloads the list on 'A1', titles the column "ID", and moves the red mark
    // from the checked button to this one.
    earlier->click();
    EXPECT_EQ(dm->sets.SprQuery.value(QStringLiteral("ID")).toString(), QStringLiteral("A1"));
    EXPECT_EQ(header(*f, 0), QStringLiteral("ID"));
    EXPECT_TRUE(earlier->styleSheet().contains(QLatin1String("red")));
    EXPECT_FALSE(marked->styleSheet().contains(QLatin1String("red")));
}

TEST_F(SpravForm, CallersPlainListUnderItsOwnTitles)
{
    auto f = form(2100);
    Dataset& q = dm->sets.SprQuery;
    // The caller closes the query before changing its text and reopens it after, and bindSprQuery
    // then hands the new result to the grid.
    q.close();
    q.setSql(QStringLiteral("select LPU as ID, SHORTNAME as NAME from LPU_ALL order by LPU"));
    q.open();
    f->bindSprQuery();
    f->setColumnTitle(0, QStringLiteral("№"), 50);
    f->setColumnTitle(1, QStringLiteral("Наименование"), 200);
    f->setWindowTitle(QStringLiteral("Профили МП"));
    EXPECT_EQ(header(*f, 0), QStringLiteral("№"));
    EXPECT_EQ(header(*f, 1), QStringLiteral("Наименование"));
    EXPECT_EQ(f->grid()->columnWidth(1), 200);
    // The search label follows the first column's title as set by the caller.
    EXPECT_EQ(f->searchLabel()->text(), QStringLiteral("   Поиск по №  "));
    selectRow(*f, 1);
    f->pickByDoubleClick();  // a mode outside the table hands nothing back ...
    EXPECT_EQ(pickedCode(*f), QString());
    EXPECT_TRUE(q.isActive()) << "... and leaves the list open on the row for the caller";
    EXPECT_EQ(q.value(QStringLiteral("ID")).toString(), QStringLiteral("125"));
}

TEST_F(SpravForm, NameListShowsAddAndDeleteButtonsOnly)
{
    db.exec(QStringLiteral("insert into FIRSTN (FIRSTNAME, SEX) values ('Анна', 'Ж')"));
    // Mode 413 shows the button panel with add and delete, but no edit button.
    auto f = form(413);
    EXPECT_FALSE(f->buttonPanel()->isHidden());
    EXPECT_FALSE(f->addButton()->isHidden());
    EXPECT_TRUE(f->editButton()->isHidden());
    EXPECT_FALSE(f->deleteButton()->isHidden());
    // The delete asks for confirmation, and the queued Yes lets it go ahead.
    dialogs.answers.enqueue(DialogButton::Yes);
    f->deleteButton()->click();
    // The count is read after rollbackRestart, so zero shows the deletion outlived it.
    db.connection().rollbackRestart();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from FIRSTN")).toInt(), 0);
}

TEST_F(SpravForm, CopyFromTheSearchBoxIsRefused)
{
    auto f = form(42);
    f->show();
    // With focus in the search box, copying has no table to take, and a message is shown instead.
    f->searchBox()->setFocus();
    // Events are processed so that the focus set just before is in effect when copying starts.
    QApplication::processEvents();
    f->copyToExcel();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не выбрана таблица для переброски в Excel"));
}

TEST_F(SpravForm, InsuranceOrderPage)
{
    db.exec(QStringLiteral("insert into PROF_ALL (PROF, PROFNAME, ST9, ST10, ST14) values ('40', 'Хирургия', 1, 2, 3)"));
    Dataset& plan = dm->sets.profiles;
    plan.open();
    // The plan set gets a new row for '001' before the form opens.
    plan.append();
    plan.setValue(QStringLiteral("LPU"), QStringLiteral("001"));
    auto f = form(1003);
    EXPECT_EQ(f->currentPage(), SpravPage::Zakaz);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Страховой заказ"));
    EXPECT_EQ(f->width(), 292);
    EXPECT_EQ(f->height(), 343);
    SpravZakazPage* page = f->zakazPage();
    ASSERT_NE(page, nullptr);
    // Share box 1 starts at 100, and the total matches it.
    EXPECT_EQ(page->shareBox(1)->text(), QStringLiteral("100"));
    EXPECT_EQ(page->totalBox()->text(), QStringLiteral("100"));
    EXPECT_TRUE(page->profileBox()->isEnabled());
    EXPECT_EQ(page->profileBox()->currentText(), QString());
    page->profileBox()->setCurrentIndex(0);

    // A non-number in a share box is reset to "0" on leaving it, with a message.
    page->shareBox(2)->setText(QStringLiteral("abc"));
    page->leaveShare(2);
    EXPECT_EQ(page->shareBox(2)->text(), QStringLiteral("0"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не верное значение"));

    // OK accepts the form and leaves 5 rows for profile '40' in KUR, read after rollbackRestart.
    page->okButton()->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    db.connection().rollbackRestart();
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from KUR where PROF = '40'")).toInt(), 5);
}

TEST_F(SpravForm, PayerDetailsHideTheOwnOrganisationsBoxes)
{
    // For a row with TIPE 1, the names panel, the level box and the license box are hidden.
    db.exec(QStringLiteral("insert into RECVIZ (LPU, TIPE, NAME, ID, BANK) values ('001', 1, 'Согаз', 2, 'Банк')"));
    dm->sets.rekviz.open();
    auto f = form(1001);
    EXPECT_EQ(f->currentPage(), SpravPage::Rekviz);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Банковские реквизиты"));
    EXPECT_EQ(f->width(), 420);
    EXPECT_EQ(f->height(), 576);
    SpravRekvizPage* page = f->rekvizPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->namesPanel()->isHidden());
    EXPECT_TRUE(page->levelBox()->isHidden());
    EXPECT_TRUE(page->box(QStringLiteral("LICENSE"))->isHidden());
    EXPECT_EQ(page->box(QStringLiteral("BANK"))->text(), QStringLiteral("Банк"));
    EXPECT_EQ(page->box(QStringLiteral("BANK"))->maxLength(), 72);
    // Esc leaves without saving and the row is no longer in editing
    page->box(QStringLiteral("BANK"))->setText(QStringLiteral("Другой банк"));
    f->reject();
    EXPECT_FALSE(dm->sets.rekviz.isEditing());
    EXPECT_EQ(db.scalar(QStringLiteral("select BANK from RECVIZ where ID = 2")).toString(), QStringLiteral("Банк"));
}

TEST_F(SpravForm, OwnDetailsScrollInsideTheirForm)
{
    // For a row with TIPE 0, the names panel is shown, which makes the page taller than the 576
    // the form keeps.
    db.exec(QStringLiteral("insert into RECVIZ (LPU, TIPE, NAME, ID) values ('001', 0, 'Больница 1', 1)"));
    dm->sets.rekviz.open();
    auto f = form(1001);
    f->show();
    QApplication::processEvents();
    SpravRekvizPage* page = f->rekvizPage();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->namesPanel()->isHidden());
    EXPECT_EQ(f->height(), 576) << "the page is taller; the form keeps its size";
    EXPECT_GT(page->sizeHint().height(), 576);
    // the last box is reached by scrolling
    auto* scroll = f->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QLineEdit* last = page->box(QStringLiteral("LICENSE_DATEEND"));
    last->setFocus();
    scroll->ensureWidgetVisible(last);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    f->reject();
}

}  // namespace
