// The statistics browser and its selection dialog offscreen: an empty
// browser, "Все записи", hidden columns from kv.ini, a confirmed and a
// refused selection, and the named sets of the dialog.

#include "accounts/gui/Treestrfrm.h"
#include "batch/gui/Tqueryfrm.h"
#include "batch/CaseReports.h"
#include "batch/Selection.h"
#include "batch/gui/Tstatfrm.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/StatisticsFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>

using namespace taven;

namespace {

// Each test gets a fresh temporary database with the statistics cases seeded, plus one category,
// organisation '001' of that category and profile '05' 'Хирургия'. kv.ini is opened in the
// database folder, and a TDM is built whose LPUWork set is opened on organisation '001'.
class StatForms : public ::testing::Test {
protected:
    // The seed rows are inserted before the TDM is created and LPUWork is opened, so opening
    // LPUWork with Lpu = '001' can find the LPU_ALL row. ProgramDir is set before openSettingsIni,
    // so kv.ini is read from and written to the database folder.
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once when the temporary database could not be made,
        // and prints its error.
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        test::seedStatisticsCases(db);
        // These reference rows give the browser a name for category 1, organisation '001' and
        // profile '05'. The profile name is the one checked as PROFNAME of the first movement.
        db.exec(QStringLiteral("insert into KKAT (KAT, NAME, K) values (1, 'Первый уровень', 1)"));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME, KK) values ('001', 1, 'Больница', 1)"));
        db.exec(QStringLiteral("insert into prof_all (prof, profname) values ('05', 'Хирургия')"));
        // The trailing slash matters because later paths are built by plain concatenation, for
        // example ProgramDir + "reports/reportsi.xlsx".
        state().ProgramDir = db.folder() + QStringLiteral("/");
        openSettingsIni(state().ProgramDir);
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        // The parameter must be set before open, since open runs the query with it.
        dm->sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        dm->sets.LPUWork.open();
    }
    // The reset destroys the TDM and its datasets while the database connection they use still
    // exists.
    void TearDown() override { dm.reset(); }

    // Collects the horizontal header captions of the view's model in column order. A field hidden
    // through kv.ini does not appear among them, which is how the tests check visibility.
    static QStringList headers(QTableView* view)
    {
        QStringList out;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            out << view->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    test::TempDatabase db;
    // Shared by the TDM and every form. It records each text shown (texts, lastText) and answers
    // questions with defaultAnswer instead of opening a window.
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

// A newly built browser shows no data until a command runs, and its status bars carry only their
// captions. The N15 action is visible only when kv.ini has SiteRules/CurationReportLpu set to
// '001', the organisation LPUWork was opened on.
TEST_F(StatForms, OpensEmptyWithTheDesignCaptions)
{
    Tstatfrm browser(*dm, dialogs);
    EXPECT_EQ(browser.windowTitle(), QStringLiteral("Статистика"));
    EXPECT_FALSE(browser.statquery().isActive());
    const StatBars b = browser.bars();
    EXPECT_EQ(b.count, QStringLiteral("Количество записей:"));
    EXPECT_EQ(b.money, QStringLiteral("На сумму:"));
    EXPECT_EQ(b.days, QStringLiteral("Кол-во дней"));
    EXPECT_EQ(b.art9, QStringLiteral("Статья 9:"));
    EXPECT_FALSE(browser.action(QStringLiteral("N15"))->isVisible());
    EXPECT_FALSE(browser.action(QStringLiteral("N10"))->isEnabled());  // no registry form wired

    // The setting is read when a browser is constructed, so a second browser is built after the
    // write to see N15 visible.
    settingsIni().writeText(QStringLiteral("SiteRules"), QStringLiteral("CurationReportLpu"), QStringLiteral("001"));
    Tstatfrm site(*dm, dialogs);
    EXPECT_TRUE(site.action(QStringLiteral("N15"))->isVisible());
}

// An entry of 0 under a dataset's section in kv.ini hides that field: UKMP in statmov and SUR_NAME
// in statquery. NO_SUCH_FIELD names no field of the query and must not stop the browser from
// opening.
TEST_F(StatForms, AllRecordsShowsTheOrganisationsCasesWithTheirMovements)
{
    settingsIni().writeText(QStringLiteral("statmov"), QStringLiteral("UKMP"), QStringLiteral("0"));
    settingsIni().writeText(QStringLiteral("statquery"), QStringLiteral("SUR_NAME"), QStringLiteral("0"));
    settingsIni().writeText(QStringLiteral("statquery"), QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("0"));
    Tstatfrm browser(*dm, dialogs);
    // N5 is "Все записи": it shows every case of the working organisation.
    browser.action(QStringLiteral("N5"))->trigger();
    ASSERT_TRUE(browser.statquery().isActive());
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 4);
    // After "Все записи" the bars use the spaced format "caption :  value". A confirmed selection
    // uses "caption: value" instead.
    EXPECT_EQ(browser.bars().count, QStringLiteral("Количество записей :  4"));
    EXPECT_EQ(browser.bars().money, QStringLiteral("На сумму :  650.00"));
    // The browser copies the SQL of the cases it shows into dm->sets.tmpqpacient, so that set
    // describes the same selection.
    EXPECT_EQ(dm->sets.tmpqpacient.sql(), browser.shownCases().sql);

    const QStringList cases = headers(browser.caseGrid());
    EXPECT_EQ(cases.value(0), QStringLiteral("№ истории"));
    EXPECT_FALSE(cases.contains(QStringLiteral("Фамилия")));
    const QStringList movements = headers(browser.movementGrid());
    EXPECT_EQ(movements.mid(0, 3), (QStringList{"Профиль", "МЭС", "Начало"}));
    EXPECT_FALSE(movements.contains(QStringLiteral("УКМП")));

    // the first case: no account, code 0
    EXPECT_EQ(browser.statmov().recordCount(), 1);
    // statmov follows the current case. The first case has one movement, whose profile name comes
    // from the prof_all row seeded in SetUp.
    EXPECT_EQ(browser.statmov().value(QStringLiteral("PROFNAME")).toString(), QStringLiteral("Хирургия"));
    // The status text and the row colour depend on whether the current case is in an account. With
    // no account the text is "Ошибок нет" and the row is dark green.
    EXPECT_EQ(browser.statusText(), QStringLiteral("Ошибок нет"));
    EXPECT_EQ(browser.rowColour(0), QVariant(QColor(Qt::darkGreen)));
    // the second: in account 12 of 01.02.2020
    browser.caseGrid()->setCurrentIndex(browser.caseGrid()->model()->index(1, 0));
    EXPECT_EQ(browser.statquery().value(QStringLiteral("INDEF")).toInt(), 2);
    EXPECT_EQ(browser.statusText(), QStringLiteral("Запись включена в счет №12 от 01.02.2020"));
    EXPECT_EQ(browser.rowColour(1), QVariant(QColor(Qt::black)));
    EXPECT_EQ(browser.statmov().value(QStringLiteral("PROF")).toString(), QStringLiteral("31"));
}

// The first screen does not wait for the totals: the bars are read once the
// grid is shown.
TEST_F(StatForms, TheBarsAreFilledAfterTheFirstScreen)
{
    // The labels are found as children of the "StatusBar" widget before anything is shown, so the
    // same label objects are checked before and after the event loop runs.
    Tstatfrm browser(*dm, dialogs);
    const QList<QLabel*> counts = browser.findChild<QWidget*>(QStringLiteral("StatusBar"))->findChildren<QLabel*>();
    ASSERT_FALSE(counts.isEmpty());
    // ShowAllRecords fills the grid at once but only schedules the totals. The first label
    // therefore still holds its bare caption until events are processed.
    browser.ShowAllRecords();
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 4);
    EXPECT_EQ(counts.first()->text(), QStringLiteral("Количество записей:"));
    QCoreApplication::processEvents();
    EXPECT_EQ(counts.first()->text(), QStringLiteral("Количество записей :  4"));
}

// The second argument of addCriterion picks the list: false is the case list, true the movement
// list. Confirm applies both lists to the browser and stores them, so a dialog opened later reads
// them back.
TEST_F(StatForms, AConfirmedSelectionFillsTheBrowserAndIsReadBackNextTime)
{
    Tstatfrm browser(*dm, dialogs);
    {
        Tqueryfrm dialog(*dm, dialogs, browser);
        // A new dialog starts with set 1 current.
        EXPECT_EQ(dialog.currentSet(), 1);
        dialog.addCriterion(QStringLiteral("SUR_NAME"), false, QStringLiteral("="), QStringLiteral("ИВАНОВ"));
        dialog.addCriterion(QStringLiteral("DR_CODE"), true, QStringLiteral("="), QStringLiteral("D1"));
        dialog.nameEdit()->setText(QStringLiteral("Ивановы"));
        ASSERT_TRUE(dialog.confirm());
        // previewCase lists the case criteria of the current set by caption. The movement
        // criterion on DR_CODE is not among them.
        EXPECT_EQ(dialog.previewCase(), QStringList{QStringLiteral("Фамилия = ИВАНОВ")});
    }
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 2);
    EXPECT_EQ(browser.bars().count, QStringLiteral("Количество записей: 2"));
    EXPECT_EQ(browser.bars().money, QStringLiteral("На сумму: 150.00"));
    // The days bar is filled by the selection with its own "К-дней:" caption, which differs from
    // the initial "Кол-во дней".
    EXPECT_EQ(browser.bars().days, QStringLiteral("К-дней: 19"));

    // This dialog is built after the first one was destroyed at the closing brace. Each Criterion
    // pairs the caption shown, made from the field's display name, with the field name.
    Tqueryfrm again(*dm, dialogs, browser);
    EXPECT_EQ(again.caseCriteria(), (QList<Criterion>{{QStringLiteral("Фамилия = ИВАНОВ"), QStringLiteral("SUR_NAME")}}));
    EXPECT_EQ(again.movementCriteria(), (QList<Criterion>{{QStringLiteral("Код врача = D1"), QStringLiteral("DR_CODE")}}));
}

// addCriterionText inserts a ready caption and field pair without the value editor. The value
// "вчера" for OUT_DATE is refused at confirm: the dialog stays open and the browser stays
// inactive, yet the criterion is still stored as the last selection.
TEST_F(StatForms, ARefusedSelectionKeepsTheDialogOpenButIsStoredAsTheLast)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    dialog.addCriterionText({QStringLiteral("Дата вып-ки = вчера"), QStringLiteral("OUT_DATE")}, false);
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Неправильно задан один из параметров"));
    EXPECT_FALSE(browser.statquery().isActive());
    Tqueryfrm next(*dm, dialogs, browser);
    EXPECT_EQ(next.caseCriteria().size(), 1);
}

TEST_F(StatForms, NamedSetsAreSavedPreviewedAndLoaded)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    // pressSetButton toggles a set's button. Pressing the button that is already down releases it
    // and leaves currentSet at 0.
    dialog.pressSetButton(3);
    EXPECT_EQ(dialog.currentSet(), 3);
    // The value "3;24" is kept whole, semicolon included. After loading, it selects exactly the
    // case with INDEF 3.
    dialog.addCriterion(QStringLiteral("NIB"), false, QStringLiteral("="), QStringLiteral("3;24"));
    dialog.nameEdit()->setText(QStringLiteral("Третий"));
    dialog.saveSet();
    EXPECT_EQ(dialog.previewCase(), QStringList{QStringLiteral("№ истории = 3;24")});
    // Clearing the list here lets the later loadSet prove the criteria come back from the stored
    // set, not from the widget.
    dialog.criteriaList(false)->clear();

    dialog.pressSetButton(4);  // nothing saved there
    EXPECT_TRUE(dialog.previewCase().isEmpty());
    // Switching to an empty set clears both the preview and the name edit.
    EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
    dialog.pressSetButton(4);  // released again: save and load do nothing
    EXPECT_EQ(dialog.currentSet(), 0);
    // With no set pressed, loadSet leaves the cleared list empty.
    dialog.loadSet();
    EXPECT_TRUE(dialog.caseCriteria().isEmpty());

    dialog.pressSetButton(3);
    // Pressing set 3 shows its stored name at once. The criteria enter the list only on loadSet.
    EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("Третий"));
    dialog.loadSet();
    EXPECT_EQ(dialog.caseCriteria(), (QList<Criterion>{{QStringLiteral("№ истории = 3;24"), QStringLiteral("NIB")}}));
    ASSERT_TRUE(dialog.confirm());
    ASSERT_EQ(browser.caseGrid()->model()->rowCount(), 1);
    EXPECT_EQ(browser.statquery().value(QStringLiteral("INDEF")).toInt(), 3);
}

// The Delete key on a criteria list removes the current row and makes the new last row current.
// For example, three items with row 2 current leave two items with row 1, "Имя = Б", current.
TEST_F(StatForms, DeleteKeyRemovesTheCriterionAndSelectsTheNewLast)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    for (const char* v : {"А", "Б", "В"})
        dialog.addCriterion(QStringLiteral("FIRST_NAME"), false, QStringLiteral("="), QString::fromUtf8(v));
    QListWidget* list = dialog.criteriaList(false);
    list->setCurrentRow(2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(list, &del);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Имя = Б"));
}

// "Настройка таблицы" hands the dataset of the grid that last had the focus
// to the settings dialog's column page; without it wired the item is off.
TEST_F(StatForms, ColumnSettingsGoToTheSettingsDialogForTheGridLastUsed)
{
    // A temporary browser built without openers has N9 disabled, because no columnSettings
    // callback is wired.
    EXPECT_FALSE(Tstatfrm(*dm, dialogs).action(QStringLiteral("N9"))->isEnabled());
    QStringList asked;
    StatFormOpeners openers;
    // The stub records which dataset it received, hides NIB on it and calls the refresh callback.
    // The headers check that follows shows the grid rebuilt its columns.
    openers.columnSettings = [&](Dataset& grid, std::function<void()> changed) {
        asked << grid.name();
        grid.setFieldVisible(QStringLiteral("NIB"), false);
        changed();
    };
    Tstatfrm browser(*dm, dialogs, openers);
    // The grid is filled first, so the case grid has a "№ истории" column to lose.
    browser.action(QStringLiteral("N5"))->trigger();
    ASSERT_TRUE(headers(browser.caseGrid()).contains(QStringLiteral("№ истории")));
    // Before any focus event, the case grid counts as last used, so its dataset statquery is the
    // one passed.
    browser.action(QStringLiteral("N9"))->trigger();
    EXPECT_FALSE(headers(browser.caseGrid()).contains(QStringLiteral("№ истории")));
    // Sending FocusIn straight to the movement grid makes it the last used grid, so the next N9
    // passes statmov.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(browser.movementGrid(), &focus);
    browser.action(QStringLiteral("N9"))->trigger();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("statquery"), QStringLiteral("statmov")}));
}

// Checking box 1 clears box 0 and checking box 0 clears box 1. Box 2 stays checked alongside box
// 0.
TEST_F(StatForms, StayBoxesExcludeEachOther)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    dialog.checkBox(0)->setChecked(true);
    dialog.checkBox(1)->setChecked(true);
    EXPECT_FALSE(dialog.checkBox(0)->isChecked());
    dialog.checkBox(2)->setChecked(true);
    dialog.checkBox(0)->setChecked(true);
    EXPECT_FALSE(dialog.checkBox(1)->isChecked());
    EXPECT_TRUE(dialog.checkBox(2)->isChecked());
}

} // namespace

// "Данные не попадающие в счет": the batch dialog's report fills the browser
// with the selected cases that no basic account type takes.
TEST_F(StatForms, CasesOutsideAccountsFillTheBrowserWithTheOrganisationColumn)
{
    // These values put case 1 among the cases an account type takes. Of the selected cases 1, 3
    // and 4, only 3 and 4 are expected in the grid.
    db.exec(QStringLiteral("update pacient set insur_c = 1, paytype_id = 1 where indef = 1"));
    // The callback is stored in openers before the browser exists, so it reaches the browser
    // through this pointer, which is set right after construction.
    Tstatfrm* shown = nullptr;
    StatFormOpeners openers;
    openers.casesOutsideAccounts = [&shown] {
        // what the batch dialog's mode 20 does with the cases of its condition
        shown->showCases(casesOutsideAccountsSql({1, 3, 4}));
    };
    Tstatfrm browser(*dm, dialogs, openers);
    shown = &browser;
    QAction* report = browser.action(QStringLiteral("N4"));
    // N4 is enabled because casesOutsideAccounts is wired.
    ASSERT_TRUE(report->isEnabled());
    report->trigger();

    // The NIB column is found by its header caption for each row. Values are trimmed and sorted,
    // so neither padding nor row order affects the comparison.
    QStringList nibs;
    for (int r = 0; r < browser.caseGrid()->model()->rowCount(); ++r)
        nibs << browser.caseGrid()->model()->index(r, headers(browser.caseGrid()).indexOf(QStringLiteral("№ истории")))
                    .data()
                    .toString()
                    .trimmed();
    nibs.sort();
    EXPECT_EQ(nibs, (QStringList{"3;24", "4/24"}));
    // This result carries an extra "ЛПУ" column that "Все записи" does not show.
    EXPECT_TRUE(headers(browser.caseGrid()).contains(QStringLiteral("ЛПУ")));
    EXPECT_EQ(dm->sets.tmpqpacient.sql(), browser.shownCases().sql);
}

namespace {

// Runs `act` on the value editor each time it shows (its number from 1),
// while the selection dialog's double click waits in it.
class EditorShows : public QObject {
public:
    // The editor's modal loop blocks the double click that opened it, but timer slots still run
    // inside that loop, so a 5 ms poll acts on the editor while it is shown. m_busy keeps a
    // timeout delivered while act is running from starting act again. shows numbers the calls from
    // 1, and after more than five calls a still-open editor is rejected.
    EditorShows(Treestrfrm* editor, std::function<void(int, Treestrfrm&)> act) : m_editor(editor), m_act(std::move(act))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (!m_editor->isVisible() || m_busy)
                return;
            m_busy = true;
            m_act(++shows, *m_editor);
            if (m_editor->isVisible() && shows > 5)
                m_editor->reject();  // a test gone wrong does not hang
            m_busy = m_editor->isVisible();
        });
        m_poll.start(5);
    }
    // Public so that a test can check, after the double click returns, how many times the editor
    // was acted on.
    int shows = 0;

private:
    Treestrfrm* m_editor;
    std::function<void(int, Treestrfrm&)> m_act;
    QTimer m_poll;
    bool m_busy = false;
};

// Returns the first item whose text matches the caption exactly, or nullptr when there is none.
QListWidgetItem* fieldItem(QListWidget* list, const QString& caption)
{
    const QList<QListWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// A registry of the browser is of the cases it shows: with nothing shown it
// says so and prints nothing, with "Все записи" shown it prints the
// organisation's four cases (650.00), never the other organisation's.
TEST_F(StatForms, TheRegistryIsOfTheShownCasesOnly)
{
    // The reports folder and the built-in template are laid out under ProgramDir, where the
    // registry form looks for them.
    prepareReportFolders(state().ProgramDir);
    writeBuiltinTemplate(QStringLiteral("rcdata_1"), state().ProgramDir + QStringLiteral("reports/reportsi.xlsx"));
    db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (10, 'ТФОМС')"));
    QStringList saved;
    StatFormOpeners openers;
    // The stub runs a real Treestrfrm modally in the requested mode and collects the path of the
    // workbook it saved. Its questions are answered by defaultAnswer.
    openers.registryForm = [&](int mode, const QTableView*) {
        Treestrfrm form(*dm, dialogs, settingsIni(), RegistryFormMode(mode));
        form.exec();
        saved << form.savedWorkbook();
    };
    Tstatfrm browser(*dm, dialogs, openers);
    dialogs.defaultAnswer = DialogButton::Yes;
    browser.action(QStringLiteral("N10"))->trigger();
    // With nothing shown, the only text is NothingShownText and the registry form is never opened.
    EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(NothingShownText)});
    EXPECT_TRUE(saved.isEmpty());

    browser.action(QStringLiteral("N5"))->trigger();
    // Clearing first keeps the failure messages below limited to the second run.
    dialogs.clear();
    browser.action(QStringLiteral("N10"))->trigger();
    ASSERT_EQ(saved.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(saved.first().isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const Workbook book = Workbook::open(saved.first());
    QList<double> numbers;
    // Scans the first 40 rows and 30 columns of sheet 1 for numeric cells. The organisation's
    // total of 650 must be among them, and the two numbers below must not.
    for (int row = 1; row <= 40; ++row)
        for (int column = 1; column <= 30; ++column)
            if (const CellValue v = book.sheet(1).value(row, column); v.kind() == CellValue::Kind::Number)
                numbers << v.number();
    EXPECT_TRUE(numbers.contains(650.0));
    EXPECT_FALSE(numbers.contains(1650.0));
    EXPECT_FALSE(numbers.contains(1000.0));
}

// A field with a value list takes its value through the registry form's
// value editor, which refuses "ОК" with no value chosen and stays open.
TEST_F(StatForms, ACodedFieldTakesItsValueThroughTheValueEditor)
{
    // Two SEX rows give the value list its two entries. Choosing index 1 is expected to store the
    // code, which gives the criterion "Пол = 2".
    db.exec(QStringLiteral("insert into SEX (SEX_ID, SEX_NAME) values (1, 'М')"));
    db.exec(QStringLiteral("insert into SEX (SEX_ID, SEX_NAME) values (2, 'Ж')"));
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    QListWidgetItem* sex = fieldItem(dialog.fieldList(false), QStringLiteral("Пол"));
    ASSERT_NE(sex, nullptr);
    // The first click with no value chosen is refused with "Выберите значение поля!" and the
    // editor stays open. Choosing a value and clicking again closes it, all within one showing.
    EditorShows shows(dialog.valueEditor(), [&](int, Treestrfrm& editor) {
        EXPECT_EQ(editor.page(), RegistryFormPage::Expression);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Параметры"));
        EXPECT_EQ(editor.expression.Edit1->text(), QStringLiteral("Пол"));
        EXPECT_TRUE(editor.expression.cbValues->isVisible());
        EXPECT_EQ(editor.expression.cbValues->count(), 2);
        editor.expression.Button1->click();
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Выберите значение поля!")});
        editor.expression.cbValues->setCurrentIndex(1);
        editor.expression.Button1->click();
    });
    // Emitting the signal simulates the double click. It returns only after the editor closes, so
    // shows is checked afterwards.
    emit dialog.fieldList(false)->itemDoubleClicked(sex);
    EXPECT_EQ(shows.shows, 1);
    EXPECT_EQ(dialog.caseCriteria(), (QList<Criterion>{{QStringLiteral("Пол = 2"), QStringLiteral("SEX")}}));
}

// A typed value longer than its column is refused in the dialog with the
// field named, the editor keeping what was typed; a criterion read back
// from the settings is refused at "OK" the same way.
TEST_F(StatForms, AValueLongerThanItsFieldIsRefusedWithTheFieldNamed)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    // 61 characters, one more than the 60 the column holds.
    const QString tooLong(61, QChar(0x0416));  // SUR_NAME holds 60
    const QString refusal = QStringLiteral("Значение поля \"Фамилия\" длиннее допустимого: не более 60 символов");
    // On the first showing a value that is too long is typed. The dialog refuses it and opens the
    // editor again with the typed text kept. The second showing types "петров", which is stored in
    // upper case as "ПЕТРОВ".
    EditorShows shows(dialog.valueEditor(), [&](int n, Treestrfrm& editor) {
        if (n == 1) {
            EXPECT_TRUE(editor.expression.Edit2->isVisible());
            editor.expression.Edit2->setText(tooLong);
        } else {
            EXPECT_EQ(dialogs.texts(), QStringList{refusal});
            EXPECT_EQ(editor.expression.Edit2->text(), tooLong);
            editor.expression.Edit2->setText(QStringLiteral("петров"));
        }
        editor.expression.Button1->click();
    });
    emit dialog.fieldList(false)->itemDoubleClicked(fieldItem(dialog.fieldList(false), QStringLiteral("Фамилия")));
    EXPECT_EQ(shows.shows, 2);
    EXPECT_EQ(dialog.caseCriteria(), (QList<Criterion>{{QStringLiteral("Фамилия = ПЕТРОВ"), QStringLiteral("SUR_NAME")}}));

    dialogs.clear();
    // A 20000-character criterion added without the editor reaches the length check only at
    // confirm, which gives the same refusal.
    dialog.addCriterionText({QStringLiteral("Фамилия = ") + QString(20000, QLatin1Char('A')), QStringLiteral("SUR_NAME")},
                            false);
    EXPECT_FALSE(dialog.confirm());
    EXPECT_EQ(dialogs.texts(), QStringList{refusal});
    EXPECT_FALSE(browser.statquery().isActive());
}

// A criterion or a set's name that kv.ini cannot hold, or a criterion longer
// than its field: "OK" and "Сохранить набор" refuse it naming the field
// before anything is written, and the dialog keeps everything as typed.
TEST_F(StatForms, ACriterionTheSettingsFileCannotKeepIsRefusedBeforeItIsWritten)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    // Writing a setting first makes kv.ini exist with content, so the byte snapshot can show that
    // nothing more is written.
    settingsIni().write(kv::ConstantsPdl, QStringLiteral("0.8"));
    // Returns an empty array when the file cannot be opened.
    const auto fileBytes = [] {
        QFile f(settingsIni().path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    // %1 is the 1-based position of the character that cannot be written. In "№ истории = 12ә" the
    // ә is character 15. In "Набор ә" it is character 7.
    const QString cannot = QStringLiteral(" не может быть сохранено в файле настроек kv.ini: символ «ә» (U+04d9) в "
                                          "позиции %1 нельзя записать в кодировке windows-1251");
    // Each row gives the criterion to type, the set name, and the one refusal both buttons must
    // show.
    const struct {
        Criterion criterion;
        QString name;
        QString refusal;
    } table[] = {
        {{QStringLiteral("№ истории = 12ә"), QStringLiteral("NIB")}, QStringLiteral("Ивановы"),
         QStringLiteral("Значение поля «№ истории»") + cannot.arg(15)},
        {{QStringLiteral("№ истории = 12"), QStringLiteral("NIB")}, QStringLiteral("Набор ә"),
         QStringLiteral("Значение поля «Название набора»") + cannot.arg(7)},
        {{QStringLiteral("Фамилия = ") + QString(61, QChar(0x0416)), QStringLiteral("SUR_NAME")}, QString(),
         QStringLiteral("Значение поля \"Фамилия\" длиннее допустимого: не более 60 символов")},
    };
    for (const auto& row : table)
        for (const char* button : {"OkButton", "btSave"}) {
            dialogs.clear();
            dialog.criteriaList(false)->clear();
            dialog.addCriterionText(row.criterion, false);
            dialog.nameEdit()->setText(row.name);
            // A refusal must reach the user through dialogs, not escape the click as an exception.
            EXPECT_NO_THROW(dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click());
            EXPECT_EQ(dialogs.texts(), QStringList{row.refusal}) << button;
            // kv.ini must be unchanged byte for byte, so the check happens before any write.
            EXPECT_EQ(fileBytes(), before) << button;
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.caseCriteria(), QList<Criterion>{row.criterion});
            EXPECT_EQ(dialog.nameEdit()->text(), row.name);
        }
    EXPECT_FALSE(browser.statquery().isActive());
}

// A settings file marked read-only: "OK" tells it and shows the selection
// all the same; "Сохранить набор" tells it and keeps the lists and the name
// as typed.
TEST_F(StatForms, AReadOnlySettingsFileIsToldAndNothingTypedIsLost)
{
    Tstatfrm browser(*dm, dialogs);
    Tqueryfrm dialog(*dm, dialogs, browser);
    settingsIni().write(kv::ConstantsPdl, QStringLiteral("0.8"));
    // With only owner read permission left, every write to kv.ini fails.
    ASSERT_TRUE(QFile::setPermissions(settingsIni().path(), QFileDevice::ReadOwner));
    const QString failure = QStringLiteral("Не удается записать файл настроек ") + settingsIni().path() +
                            QStringLiteral(": файл только для чтения");
    dialog.pressSetButton(2);
    dialog.addCriterion(QStringLiteral("SUR_NAME"), false, QStringLiteral("="), QStringLiteral("ИВАНОВ"));
    dialog.nameEdit()->setText(QStringLiteral("Ивановы"));
    // Saving the set reports the failure and keeps the name and the one criterion as typed.
    EXPECT_NO_THROW(dialog.findChild<QPushButton*>(QStringLiteral("btSave"))->click());
    EXPECT_EQ(dialogs.texts(), QStringList{failure});
    EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("Ивановы"));
    EXPECT_EQ(dialog.caseCriteria().size(), 1);

    dialogs.clear();
    // "OK" reports the same failure but still accepts the dialog and shows the selection: the two
    // ИВАНОВ cases, as in the confirmed selection test.
    EXPECT_NO_THROW(dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click());
    EXPECT_EQ(dialogs.texts(), QStringList{failure});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 2);
}
