// The card's movement grid offscreen over a small database: its columns,
// the keys that add, delete and walk a movement, the F1 pickers and the
// buttons of the list columns.

#include "CardFixture.h"

#include "card/gui/MovementGrid.h"
#include "card/gui/NewMapForm.h"
#include "card/gui/OncologyForms.h"
#include "platform/SettingsIni.h"
#include "platform/gui/QtUserDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace taven;
using namespace taven::test;

namespace {

// Latin-1 literal to QString, for object names, field names and ASCII values.
QString l(const char* s) { return QString::fromLatin1(s); }
// UTF-8 literal to QString, for the Cyrillic titles and messages.
QString u(const char* s) { return QString::fromUtf8(s); }

// Sends one synchronous key press with no text; key events that carry characters are built by hand
// below.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QCoreApplication::sendEvent(w, &ev);
}

// Builds on CardOnCaseDb, so each test starts with the suite's settings folder opened afresh and
// its cards built through cardOn.
class MovementGridDb : public CardOnCaseDb {
protected:
    // The delete setting is written after the base SetUp, because that is where the settings are
    // reopened; written earlier, it would not reach the settings these cards read.
    void SetUp() override
    {
        CardOnCaseDb::SetUp();
        settingsIni().write(kv::ConstansDel, 0);
    }

    // The card on a stored case of local insurance.
    std::unique_ptr<Tnewmapfrm> cardOn(int indef) { return CardOnCaseDb::cardOn(indef, dialogs); }
    // Each call inserts a new case with local insurance (code 1); a test that needs several cases
    // calls it again.
    int storedCase() { return insertCase({{l("NIB"), l("77")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}}); }
    // Returns the query's first value as an int; the queries here are counts.
    static int count(const char* sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }
};

// The grid shows 22 columns in a fixed order, and none narrower than its title; the operation
// column is a check box written straight into the movement row.
TEST_F(MovementGridDb, ColumnsInTheirOrderWithTheirTitles)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("OPER"), 1}}));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    const char* const titles[] = {"Проф.",        "Наименование",   "МЭС",        "Начало леч.", "Оконч. леч.",
                                  "МКБ",          "К/д",            "УКМП",       "Код вр.",     "Профиль МП",
                                  "Специальность", "Опер.",         "Список кодов операций", "Список МКБ",
                                  "Критерий",     "вид ВМП",        "метод ВМП",  "Подразделение", "ОНКО/лек.",
                                  "Характер о/заб. ", "группа ВМП", "модель ВМП"};
    QAbstractItemModel* model = grid->model();
    // Asserted before the loop, so every title index below is a valid column.
    ASSERT_EQ(model->columnCount(), 22);
    for (int c = 0; c < int(std::size(titles)); ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), u(titles[c])) << c;
        // A column narrower than its header's size hint would cut its title.
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << "title cut: " << titles[c];
    }
    EXPECT_EQ(grid->gridModel()->fieldName(20), l("HGR"));
    EXPECT_EQ(grid->gridModel()->fieldName(21), l("IDMODP"));
    // the operation flag is a check box; bed days and the list texts are read-only
    const QModelIndex oper = model->index(0, 11);
    EXPECT_EQ(model->data(oper, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(model->flags(oper).testFlag(Qt::ItemIsUserCheckable));
    // Name, bed days, the two list texts and the oncology column are read-only, while the MES
    // column is editable.
    for (int c : {1, 6, 12, 13, 18})
        EXPECT_FALSE(model->flags(model->index(0, c)).testFlag(Qt::ItemIsEditable)) << c;
    EXPECT_TRUE(model->flags(model->index(0, 2)).testFlag(Qt::ItemIsEditable));
    // Unchecking the operation cell goes through setData and must write OPER 0 into the movement
    // dataset.
    ASSERT_TRUE(model->setData(oper, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(dm->sets.qpacmov.value(l("OPER")).toInt(), 0);
    card->cancel();
}

// Insert on an empty grid appends a movement that takes the next value of each generator; Down on
// the filled, unsaved row posts it and starts the next one; Cancel rolls both back.
TEST_F(MovementGridDb, InsertOnAnEmptyGridAppendsTheFirstMovementAndCancelRollsItBack)
{
    const int indef = storedCase();
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    Dataset& m = dm->sets.qpacmov;
    // With an increment of 0 the Firebird generator returns its current value without moving it,
    // so the new row is expected to carry current plus one.
    const qint64 id = scalar("select gen_id(GEN_ID_PACMOV, 0) from rdb$database").toLongLong();
    const qint64 onk = scalar("select gen_id(GEN_ONK, 0) from rdb$database").toLongLong();
    press(grid, Qt::Key_Insert);
    ASSERT_EQ(m.state(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentField(), l("PROF"));
    EXPECT_EQ(m.value(l("ID")).toLongLong(), id + 1);
    EXPECT_EQ(m.value(l("ONK_SL_LIST")).toLongLong(), onk + 1);
    EXPECT_TRUE(m.value(l("DATE_IN")).isNull());

    // Down on the unsaved movement posts it and starts the next
    m.setValue(l("PROF"), l("12"));
    m.setValue(l("DATE_IN"), d(1, 3, 2024));
    m.setValue(l("DATE_OUT"), d(6, 3, 2024));
    press(grid, Qt::Key_Down);
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    ASSERT_EQ(m.state(), DatasetState::Insert);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // The new row's entry date is taken from the previous row's discharge date, 6 March 2024.
    EXPECT_EQ(m.value(l("DATE_IN")).toDate(), d(6, 3, 2024));
    // the reopened movements keep the grid's column widths
    const int dateIn = grid->gridModel()->columnOfField(l("DATE_IN"));
    // A date column is 80 wide, or its title's hint where that is larger, including after the
    // movements are reopened.
    EXPECT_EQ(grid->columnWidth(dateIn), qMax(80, grid->horizontalHeader()->sectionSizeHint(dateIn)))
        << "its own width, or its title's where that is wider";

    card->cancel();
    // The posted movement was part of the card's work, so Cancel removes it from PACMOV as well.
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 0);
}

// Esc as a user presses it on the shown card: it goes to the focused widget
// and, when that leaves it, on to the card.
TEST_F(MovementGridDb, EscNeverLosesTypedWork)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    auto card = cardOn(indef);
    card->show();
    QApplication::setActiveWindow(card.get());
    MovementGrid* grid = card->movementGrid();
    Dataset& m = dm->sets.qpacmov;
    const int dateOut = grid->gridModel()->columnOfField(l("DATE_OUT"));
    // A failed ASSERT inside the lambda returns only from the lambda.
    auto escape = [] {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        press(focused, Qt::Key_Escape);
    };
    // Opens the discharge-date cell of row 0, selects all with Ctrl+A, sends each character as a
    // text-only key event (key code 0), then delivers the closing key to whatever holds the focus
    // by then.
    auto typeDate = [&](const char* text, int key) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, dateOut));
        grid->edit(grid->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid) << "a cell editor is open";
        press(editor, Qt::Key_A, Qt::ControlModifier);
        for (const char* c = text; *c; ++c) {
            QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(*c)));
            QCoreApplication::sendEvent(editor, &typed);
        }
        press(QApplication::focusWidget(), key);
    };

    // Esc in an open cell editor drops what the cell was given, nothing more
    typeDate("07.03.2024", Qt::Key_Escape);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the cell editor is closed";
    EXPECT_EQ(m.value(l("DATE_OUT")).toDate(), d(5, 3, 2024));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();

    // a movement just appended and still empty goes on Esc
    grid->setFocus();
    // Insert adds a second, still empty movement, which Esc removes without a question.
    press(grid, Qt::Key_Insert);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    escape();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_NE(m.state(), DatasetState::Insert);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();

    // a date given to the cell: Esc in the grid asks, "no" keeps the card with it
    typeDate("07.03.2024", Qt::Key_Return);
    ASSERT_EQ(m.value(l("DATE_OUT")).toDate(), d(7, 3, 2024));
    dialogs.answers.enqueue(DialogButton::No);
    escape();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, u("Изменения в карте не сохранены. Закрыть карту без сохранения?"));
    // No as the default answer means Esc followed by Enter keeps the card open.
    EXPECT_EQ(dialogs.shown[0].defaultButton, DialogButton::No) << "Esc then Enter keeps the card";
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(m.value(l("DATE_OUT")).toDate(), d(7, 3, 2024));

    // so does "Отмена"; "yes" closes the card and nothing of it is kept
    dialogs.answers.enqueue(DialogButton::Yes);
    card->findChild<QPushButton*>(l("cancelbtn"))->click();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(card->isVisible());
    EXPECT_EQ(card->result(), QDialog::Rejected);
    // (the fixture's own rows were not committed either: the rollback takes them too)
    EXPECT_NE(scalar("select DATE_OUT from PACMOV where INDEF = ?", {indef}).toDate(), d(7, 3, 2024));
}

// A card left as it was opened closes on Esc without a question.
TEST_F(MovementGridDb, EscClosesAnUntouchedCardAtOnce)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    auto card = cardOn(indef);
    card->show();
    QApplication::setActiveWindow(card.get());
    card->movementGrid()->setFocus();
    // An untouched card closes on Esc with no message at all.
    press(card->movementGrid(), Qt::Key_Escape);
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
}

// Esc, then Enter in the question, as the clerk presses them on the real
// boxes: the changed card stays open with what was typed.
TEST_F(MovementGridDb, EscThenEnterKeepsAChangedCard)
{
    // Uses the real message boxes (QtUserDialogs), and opens qPacient on this one case itself
    // before building the card.
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    Dataset& p = dm->sets.qPacient;
    // The dataset is closed, given a query limited to the case's INDEF, and reopened, so the card
    // edits exactly that row.
    p.close();
    p.setSql(l("select * from PACIENT where INDEF = :indef"));
    p.setParam(l("indef"), indef);
    p.open();
    QtUserDialogs boxes;
    Tnewmapfrm card(*dm, boxes);
    ASSERT_TRUE(card.setup().complete);
    card.show();
    QApplication::setActiveWindow(&card);
    auto* history = card.findChild<QLineEdit*>(l("nibedit"));
    ASSERT_NE(history, nullptr);
    history->setFocus();
    // "5" is added after the stored "77", giving "775".
    QTest::keyClicks(history, l("5"));
    QString asked;
    // The single-shot fires once the question's modal loop is running; it reads the question and
    // presses Return on the box's focused button, the default one.
    QTimer::singleShot(0, [&asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(asked, u("Изменения в карте не сохранены. Закрыть карту без сохранения?"));
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(history->text(), l("775"));
    // The typed digit already reached the patient row, and Enter on the question keeps it there.
    EXPECT_EQ(dm->sets.qPacient.value(l("NIB")).toString(), l("775"));
    card.cancel();
}

// Down on a stored row only moves the current record; on the last stored row it appends nothing,
// unlike Down on an unsaved row.
TEST_F(MovementGridDb, DownOnAStoredMovementOnlyMoves)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    insertMovement(indef, movement("14", d(5, 3, 2024), d(9, 3, 2024)));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    press(grid, Qt::Key_Down);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // Row 0 moves to row 1, the movement with profile "14".
    EXPECT_EQ(dm->sets.qpacmov.recNo(), 1);
    EXPECT_EQ(dm->sets.qpacmov.value(l("PROF")).toString(), l("14"));
    press(grid, Qt::Key_Down);  // the last stored row: nothing is added
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_NE(dm->sets.qpacmov.state(), DatasetState::Insert);
    card->cancel();
}

// Enter walks the row's fields in the card's order and stops at PRVS: nine presses visit ten
// fields, and PRVS repeats because the last press leaves the cursor where it is.
TEST_F(MovementGridDb, EnterWalksTheRowInItsOrder)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    ASSERT_TRUE(grid->setCurrentField(l("PROF")));
    QStringList walked{grid->currentField()};
    for (int i = 0; i < 9; ++i) {
        press(grid, Qt::Key_Return);
        walked << grid->currentField();
    }
    EXPECT_EQ(walked, QStringList({l("PROF"), l("MESL"), l("DATE_IN"), l("DATE_OUT"), l("MKB"), l("UKMP"), l("DR_CODE"),
                                   l("PROFIL"), l("PRVS"), l("PRVS")}));
    card->cancel();
}

// A date the cell refuses aborts the entry: the cursor stays in the date's
// cell, so the date typed again lands there and not in the diagnosis. The
// digits alone make a date, as in the card's date boxes.
TEST_F(MovementGridDb, ARefusedDateKeepsItsCell)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 1, 2024), d(5, 1, 2024), {{l("MKB"), l("K80.1")}}));
    auto card = cardOn(indef);
    card->show();
    QApplication::setActiveWindow(card.get());
    MovementGrid* grid = card->movementGrid();
    Dataset& m = dm->sets.qpacmov;
    grid->setFocus();
    ASSERT_TRUE(grid->setCurrentField(l("DATE_OUT")));
    // keyClicks sends real press and release pairs, so the digits go through the editor's own
    // handling, as typing does.
    auto typeInTheCell = [&](const char* digits) {
        grid->edit(grid->currentIndex());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid) << "a cell editor is open";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, l(digits));
        QTest::keyClick(editor, Qt::Key_Return);
    };

    typeInTheCell("31022024");
    EXPECT_EQ(dialogs.texts(), QStringList{u("Неверная дата: 31.02.2024")});
    EXPECT_EQ(grid->currentField(), l("DATE_OUT"));
    // After the refusal the stored 5 January is no longer in the row.
    EXPECT_TRUE(m.value(l("DATE_OUT")).isNull());

    dialogs.clear();
    typeInTheCell("10012024");
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(m.value(l("DATE_OUT")).toDate(), d(10, 1, 2024));
    // The diagnosis must be untouched, proving the second date did not land in the MKB cell.
    EXPECT_EQ(m.value(l("MKB")).toString(), l("K80.1"));
    EXPECT_EQ(grid->currentField(), l("MKB")) << "Enter on a taken date moves on";
    card->cancel();
}

// F1 on a column opens the grid's picker with that column's mode and writes the pick into that
// column's field only; a closed picker keeps the stored value.
TEST_F(MovementGridDb, F1PicksForTheFocusedColumn)
{
    struct Case {
        const char* column;
        int mode;
        QString picked;
        const char* field;  // written into
        QString stored;
    };
    const Case cases[] = {
        {"MESL", 43, l("6400001"), "MESL", l("6400001")},
        {"MKB", 44, l("C50.1"), "MKB", l("C50.1")},
        {"PROFIL", 171220191, l("76"), "PROFIL", l("76")},
        {"otdelenie", 12042018, u("ТЕР"), "OTDELENIE", u("ТЕР")},
        {"DR_CODE", 45, QString(), "DR_CODE", l("D1")},  // closed without a choice
    };
    for (const Case& c : cases) {
        const int indef = storedCase();
        insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("DR_CODE"), l("D1")}}));
        auto card = cardOn(indef);
        MovementGrid* grid = card->movementGrid();
        int seen = -1;
        // The grid's opener takes only the mode; no widget is passed, unlike the card's.
        grid->setPickerOpener([&](SpravMode mode) -> std::optional<SpravPick> {
            seen = int(mode);
            if (c.picked.isNull())
                return std::nullopt;  // closed without a choice
            return SpravPick{c.picked, {}, {}};
        });
        ASSERT_TRUE(grid->setCurrentField(l(c.column))) << c.column;
        press(grid, Qt::Key_F1);
        EXPECT_EQ(seen, c.mode) << c.column;
        EXPECT_EQ(dm->sets.qpacmov.value(l(c.field)).toString(), c.stored) << c.column;
        // PROF stays "12" in every case, so a pick never spills into another column.
        EXPECT_EQ(dm->sets.qpacmov.value(l("PROF")).toString(), l("12")) << c.column;
        card->cancel();
    }
}

// One pick on the high-tech method column fills three fields: the method as a number, plus group
// and model from the pick's other two parts.
TEST_F(MovementGridDb, F1OnTheHighTechMethodFillsGroupAndModelAndNothingWithoutAPicker)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    int calls = 0;
    grid->setPickerOpener([&](SpravMode mode) -> std::optional<SpravPick> {
        ++calls;
        EXPECT_EQ(mode, SpravMode::VmpMethodPicker);
        return SpravPick{l("512"), l("21"), l("m7")};
    });
    ASSERT_TRUE(grid->setCurrentField(l("METOD_HMP")));
    press(grid, Qt::Key_F1);
    Dataset& m = dm->sets.qpacmov;
    EXPECT_EQ(m.value(l("METOD_HMP")).toInt(), 512);
    EXPECT_EQ(m.value(l("HGR")).toString(), l("21"));
    EXPECT_EQ(m.value(l("IDMODP")).toString(), l("m7"));
    // a column without a picker opens nothing
    ASSERT_TRUE(grid->setCurrentField(l("UKMP")));
    press(grid, Qt::Key_F1);
    EXPECT_EQ(calls, 1);
    card->cancel();
}

// With the delete setting 0, the Delete key removes the movement and its operation, diagnosis and
// oncology rows; with 1 it does nothing, while the menu's delete action removes them all the same.
TEST_F(MovementGridDb, DeleteKeyAsksAndLeavesNoOrphanRowsUnlessTheSettingKeepsIt)
{
    struct Case {
        int del;
        bool viaMenu;
        bool deleted;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, false, false}, Case{1, true, true}}) {
        // The setting is written before the card is built, once per case.
        settingsIni().write(kv::ConstansDel, c.del);
        const int indef = storedCase();
        // Each pass's list id is 900 plus the new INDEF, so the passes' child rows never share an
        // id.
        const int list = 900 + indef;
        insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024),
                                       {{l("OPER_LIST_ID"), list}, {l("MKB_LIST_ID"), list}, {l("ONK_SL_LIST"), list}}));
        exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (?, 'A16.1', 1)", {list});
        exec("insert into MKB_LIST (ID, MKB) values (?, 'I10')", {list});
        exec("insert into ONK_SL (ID) values (?)", {list});
        auto card = cardOn(indef);
        MovementGrid* grid = card->movementGrid();
        dialogs.answers.enqueue(DialogButton::Yes);
        if (c.viaMenu)
            grid->popupMenu()->actions().at(1)->trigger();
        else
            press(grid, Qt::Key_Delete);
        // Zero rows left when deleted, one otherwise: the child tables must match the movement, so
        // no orphan rows remain.
        const int left = c.deleted ? 0 : 1;
        EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), left) << c.del;
        for (const char* table : {"OPERLIST", "MKB_LIST", "ONK_SL"})
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where ID = ?").arg(l(table)).toUtf8().constData(),
                            {list}),
                      left)
                << table << " del=" << c.del;
        if (c.deleted) {
            // The question is checked only in the passes where the delete happens.
            EXPECT_EQ(dialogs.lastText(), u(cardlists::kDeleteMovementQuestion));
        }
        // Clears any answer left in the queue, so it cannot reach a later pass.
        dialogs.answers.clear();
        card->cancel();
    }
}

TEST_F(MovementGridDb, MenuTitlesAndListButtonsOpenThePagesOfTheCurrentMovement)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("MKB_LIST_ID"), 0}}));
    exec("insert into MKB_LIST (ID, MKB) values (1, 'X00')");  // ids start after the greatest
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    const QList<QAction*> actions = grid->popupMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), u("Добавить запись"));
    EXPECT_EQ(actions[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(actions[1]->text(), u("Удалить запись"));
    EXPECT_EQ(actions[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));

    QList<MovementListsPage::Kind> seen;
    // For the diagnosis list, the opener adds I10 through a real MovementListsPage on the current
    // movement, so the grid can be checked to redraw the list text.
    grid->setListOpener([&](MovementListsPage::Kind kind) {
        seen << kind;
        if (kind == MovementListsPage::Kind::Diagnoses)
            MovementListsPage(*dm, dm->sets.qpacmov, dialogs).AddMkbToList(l("I10"));
    });
    int oncology = 0;
    grid->setOncologyOpener([&] { ++oncology; });
    ASSERT_TRUE(grid->setCurrentField(l("MKBLISTSTR")));
    press(grid, Qt::Key_F2);
    grid->openColumnButton(l("OPERLISTSTR"));
    grid->openColumnButton(l("ONKSLSTRING"));
    // The oncology button must not reach the list opener: only two kinds are recorded.
    EXPECT_EQ(seen, QList<MovementListsPage::Kind>(
                        {MovementListsPage::Kind::Diagnoses, MovementListsPage::Kind::Operations}));
    EXPECT_EQ(oncology, 1);
    // the list text of the row follows at once
    const QModelIndex text = grid->model()->index(0, grid->gridModel()->columnOfField(l("MKBLISTSTR")));
    // The diagnosis-list cell shows "I10, " right after the page returns.
    EXPECT_EQ(grid->model()->data(text).toString(), l("I10, "));
    card->cancel();
}

// Cancel in the oncology editor writes nothing, and the cell stays empty; OK writes the header
// row, and the cell shows "Заполнен" at once, for a row without an oncology id and for one whose
// id has no header row yet.
TEST_F(MovementGridDb, TheOncologyColumnFollowsTheEditorClosedWithOk)
{
    // a movement without an oncology id, and one whose id has no header row yet
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("MKB"), l("C50.1")}}));
    insertMovement(indef, movement("12", d(5, 3, 2024), d(9, 3, 2024), {{l("MKB"), l("C50.1")}, {l("ONK_SL_LIST"), 55}}));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    const int column = grid->gridModel()->columnOfField(l("ONKSLSTRING"));
    // the card's own editor, closed by the given button once it is shown
    const auto openAndClose = [&](bool ok) {
        // Queued before openColumnButton; it runs inside the editor's modal loop and closes it
        // with OK or Cancel.
        QTimer::singleShot(0, [ok] {
            auto* form = dynamic_cast<OncologyCaseForm*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            if (ok)
                form->okClick();
            else
                form->reject();
        });
        grid->openColumnButton(l("ONKSLSTRING"));
    };
    for (int row = 0; row < 2; ++row) {
        grid->setCurrentIndex(grid->model()->index(row, column));
        const QModelIndex cell = grid->model()->index(row, column);
        EXPECT_EQ(grid->model()->data(cell).toString(), QString()) << row;
        openAndClose(false);  // Cancel: nothing written, nothing shown
        EXPECT_EQ(grid->model()->data(cell).toString(), QString()) << row;
        // The Cancel before OK must not leave anything that OK then depends on.
        openAndClose(true);  // OK: the header row is written and the column says so at once
        EXPECT_EQ(grid->model()->data(cell).toString(), u("Заполнен")) << row;
    }
    card->cancel();
}

// Imported marker rows with a blank result and a result code of no list must still open the
// editor, with no message: marker 1, which carries a date, has its date box checked, and marker 2,
// with no date, has it unchecked.
TEST_F(MovementGridDb, TheOncologyColumnOpensOnImportedRowsWithABlankAndAnUnknownResult)
{
    // as the DBF set leaves them: marker 1's result pending (''), marker 2's of no list
    exec("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('1', '', '56', '02.03.2024')");
    exec("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('2', '99', '56', '')");
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("MKB"), l("C50.1")}, {l("ONK_SL_LIST"), 56}}));
    auto card = cardOn(indef);
    MovementGrid* grid = card->movementGrid();
    grid->setCurrentIndex(grid->model()->index(0, grid->gridModel()->columnOfField(l("ONKSLSTRING"))));
    bool shown = false;
    // The single-shot runs inside the editor's modal loop; shown confirms that the editor did
    // open.
    QTimer::singleShot(0, [&shown] {
        auto* form = dynamic_cast<OncologyCaseForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        shown = true;
        EXPECT_TRUE(form->markerDateBox(1)->isChecked());
        EXPECT_FALSE(form->markerDateBox(2)->isChecked());
        form->reject();
    });
    grid->openColumnButton(l("ONKSLSTRING"));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    card->cancel();
}

// F8 in the grid runs the card's save once: an empty result stops it with exactly one message, and
// the card stays unsaved.
TEST_F(MovementGridDb, F8InTheGridSavesTheCardOnce)
{
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024)));
    auto card = cardOn(indef);
    // an empty result stops the save at its check: one message, the card open
    press(card->movementGrid(), Qt::Key_F8);
    EXPECT_EQ(dialogs.texts(), QStringList{u("Вы не заполнили поле резобр")});
    EXPECT_FALSE(card->saved());
    card->cancel();
}

// Each way of leaving writes the card's height and width into the settings; h grows by 10 each
// pass (610, 620, 630, 640), so each check sees a size the previous pass did not store.
TEST_F(MovementGridDb, TheCardKeepsItsSizeWhicheverWayItIsLeft)
{
    const int indef = storedCase();
    enum class Way { Accept, CancelButton, Escape, CloseBox };
    int h = 600;
    for (const Way way : {Way::Accept, Way::CancelButton, Way::Escape, Way::CloseBox}) {
        SCOPED_TRACE(int(way));
        auto card = cardOn(indef);
        card->show();
        h += 10;
        // The width is 1000 + h, keeping it distinct from the height.
        card->resize(1000 + h, h);
        switch (way) {
        case Way::Accept: card->accept(); break;  // what a saved OK ends in
        case Way::CancelButton: card->controls().cancel->click(); break;
        // Esc goes straight to the card itself, not to a focused child.
        case Way::Escape: press(card.get(), Qt::Key_Escape); break;
        case Way::CloseBox: card->close(); break;
        }
        EXPECT_FALSE(card->isVisible());
        EXPECT_EQ(settingsIni().read(kv::CardFormH), card->height());
        EXPECT_EQ(settingsIni().read(kv::CardFormW), card->width());
        EXPECT_EQ(card->height(), h);
        // The card left the patient row in edit on some of these ways, so it is cancelled before
        // the next card opens on the same case.
        dm->sets.qPacient.cancel();
    }
}

// A database whose oncology rows cannot be read (a column of the marker
// list is gone): a suite of its own, so that no other test sees it.
class MovementGridBrokenOncology : public MovementGridDb {};

// Reading the oncology rows fails on this database; the column reports one error naming the
// missing column, no editor stays open, and the card keeps its unsaved surname and its one
// movement.
TEST_F(MovementGridBrokenOncology, TheOncologyColumnTellsTheErrorAndTheCardKeepsItsEdits)
{
    // The column is dropped, and commitRestart commits the schema change before the card reads the
    // table.
    exec("alter table DIAG_CODE_MOV drop DIAG_DATE");
    m_db->connection().commitRestart();
    const int indef = storedCase();
    insertMovement(indef, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("MKB"), l("C50.1")}, {l("ONK_SL_LIST"), 57}}));
    auto card = cardOn(indef);
    QLineEdit* surname = card->controls().surname;
    // Setting the text, marking it modified and emitting editingFinished carries the surname into
    // the patient row, as typing would.
    surname->setText(u("Новиков"));
    surname->setModified(true);
    emit surname->editingFinished();
    MovementGrid* grid = card->movementGrid();
    grid->setCurrentIndex(grid->model()->index(0, grid->gridModel()->columnOfField(l("ONKSLSTRING"))));

    grid->openColumnButton(l("ONKSLSTRING"));

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().contains(l("DIAG_DATE"))) << dialogs.lastText().toStdString();
    // No modal widget may be left open after the error.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(card->saved());
    EXPECT_TRUE(dm->sets.qPacient.isEditing());
    EXPECT_EQ(dm->sets.qPacient.value(l("SUR_NAME")).toString(), u("Новиков"));
    EXPECT_EQ(grid->gridModel()->rowCount(), 1);
    card->cancel();
}

}  // namespace
