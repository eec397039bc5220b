// The statistics browser and its selection dialog offscreen: an empty
// browser, "Все записи", hidden columns from kv.ini, a confirmed and a
// refused selection, and the named sets of the dialog.

#include "batch/gui/StatColumnsDialog.h"
#include "batch/gui/Tqueryfrm.h"
#include "batch/CaseReports.h"
#include "batch/Selection.h"
#include "batch/gui/Tstatfrm.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/StatisticsFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace taven;

namespace {

class StatForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        test::seedStatisticsCases(db);
        db.exec(QStringLiteral("insert into KKAT (KAT, NAME, K) values (1, 'Первый уровень', 1)"));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME, KK) values ('001', 1, 'Больница', 1)"));
        db.exec(QStringLiteral("insert into prof_all (prof, profname) values ('05', 'Хирургия')"));
        state().ProgramDir = db.folder() + QStringLiteral("/");
        openSettingsIni(state().ProgramDir);
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        dm->sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        dm->sets.LPUWork.open();
    }
    void TearDown() override { dm.reset(); }

    static QStringList headers(QTableView* view)
    {
        QStringList out;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            out << view->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
};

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

    settingsIni().writeText(QStringLiteral("SiteRules"), QStringLiteral("CurationReportLpu"), QStringLiteral("001"));
    Tstatfrm site(*dm, dialogs);
    EXPECT_TRUE(site.action(QStringLiteral("N15"))->isVisible());
}

TEST_F(StatForms, AllRecordsShowsTheOrganisationsCasesWithTheirMovements)
{
    settingsIni().writeText(QStringLiteral("statmov"), QStringLiteral("UKMP"), QStringLiteral("0"));
    settingsIni().writeText(QStringLiteral("statquery"), QStringLiteral("SUR_NAME"), QStringLiteral("0"));
    settingsIni().writeText(QStringLiteral("statquery"), QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("0"));
    Tstatfrm browser(*dm, dialogs);
    browser.action(QStringLiteral("N5"))->trigger();
    ASSERT_TRUE(browser.statquery().isActive());
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 4);
    EXPECT_EQ(browser.bars().count, QStringLiteral("Количество записей :  4"));
    EXPECT_EQ(browser.bars().money, QStringLiteral("На сумму :  650.00"));
    EXPECT_EQ(dm->sets.tmpqpacient.sql(), browser.shownCases().sql);

    const QStringList cases = headers(browser.caseGrid());
    EXPECT_EQ(cases.value(0), QStringLiteral("№ истории"));
    EXPECT_FALSE(cases.contains(QStringLiteral("Фамилия")));
    const QStringList movements = headers(browser.movementGrid());
    EXPECT_EQ(movements.mid(0, 3), (QStringList{"Профиль", "МЭС", "Начало"}));
    EXPECT_FALSE(movements.contains(QStringLiteral("УКМП")));

    // the first case: no account, code 0
    EXPECT_EQ(browser.statmov().recordCount(), 1);
    EXPECT_EQ(browser.statmov().value(QStringLiteral("PROFNAME")).toString(), QStringLiteral("Хирургия"));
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
    Tstatfrm browser(*dm, dialogs);
    const QList<QLabel*> counts = browser.findChild<QWidget*>(QStringLiteral("StatusBar"))->findChildren<QLabel*>();
    ASSERT_FALSE(counts.isEmpty());
    browser.ShowAllRecords();
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 4);
    EXPECT_EQ(counts.first()->text(), QStringLiteral("Количество записей:"));
    QCoreApplication::processEvents();
    EXPECT_EQ(counts.first()->text(), QStringLiteral("Количество записей :  4"));
}

TEST_F(StatForms, AConfirmedSelectionFillsTheBrowserAndIsReadBackNextTime)
{
    Tstatfrm browser(*dm, dialogs);
    {
        Tqueryfrm dialog(*dm, dialogs, browser);
        EXPECT_EQ(dialog.currentSet(), 1);
        dialog.addCriterion(QStringLiteral("SUR_NAME"), false, QStringLiteral("="), QStringLiteral("ИВАНОВ"));
        dialog.addCriterion(QStringLiteral("DR_CODE"), true, QStringLiteral("="), QStringLiteral("D1"));
        dialog.nameEdit()->setText(QStringLiteral("Ивановы"));
        ASSERT_TRUE(dialog.confirm());
        EXPECT_EQ(dialog.previewCase(), QStringList{QStringLiteral("Фамилия = ИВАНОВ")});
    }
    EXPECT_EQ(browser.caseGrid()->model()->rowCount(), 2);
    EXPECT_EQ(browser.bars().count, QStringLiteral("Количество записей: 2"));
    EXPECT_EQ(browser.bars().money, QStringLiteral("На сумму: 150.00"));
    EXPECT_EQ(browser.bars().days, QStringLiteral("К-дней: 19"));

    Tqueryfrm again(*dm, dialogs, browser);
    EXPECT_EQ(again.caseCriteria(), (QList<Criterion>{{QStringLiteral("Фамилия = ИВАНОВ"), QStringLiteral("SUR_NAME")}}));
    EXPECT_EQ(again.movementCriteria(), (QList<Criterion>{{QStringLiteral("Код врача = D1"), QStringLiteral("DR_CODE")}}));
}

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
    dialog.pressSetButton(3);
    EXPECT_EQ(dialog.currentSet(), 3);
    dialog.addCriterion(QStringLiteral("NIB"), false, QStringLiteral("="), QStringLiteral("3;24"));
    dialog.nameEdit()->setText(QStringLiteral("Третий"));
    dialog.saveSet();
    EXPECT_EQ(dialog.previewCase(), QStringList{QStringLiteral("№ истории = 3;24")});
    dialog.criteriaList(false)->clear();

    dialog.pressSetButton(4);  // nothing saved there
    EXPECT_TRUE(dialog.previewCase().isEmpty());
    EXPECT_TRUE(dialog.nameEdit()->text().isEmpty());
    dialog.pressSetButton(4);  // released again: save and load do nothing
    EXPECT_EQ(dialog.currentSet(), 0);
    dialog.loadSet();
    EXPECT_TRUE(dialog.caseCriteria().isEmpty());

    dialog.pressSetButton(3);
    EXPECT_EQ(dialog.nameEdit()->text(), QStringLiteral("Третий"));
    dialog.loadSet();
    EXPECT_EQ(dialog.caseCriteria(), (QList<Criterion>{{QStringLiteral("№ истории = 3;24"), QStringLiteral("NIB")}}));
    ASSERT_TRUE(dialog.confirm());
    ASSERT_EQ(browser.caseGrid()->model()->rowCount(), 1);
    EXPECT_EQ(browser.statquery().value(QStringLiteral("INDEF")).toInt(), 3);
}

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

TEST_F(StatForms, ColumnSettingsWriteTheSectionOfTheGridsDataset)
{
    settingsIni().writeText(QStringLiteral("statmov"), QStringLiteral("MESL"), QStringLiteral("0"));
    Tstatfrm browser(*dm, dialogs);
    browser.action(QStringLiteral("N5"))->trigger();
    StatColumnsDialog dialog(browser.statmov());
    QListWidget* list = dialog.list();
    QStringList listed;
    for (int i = 0; i < list->count(); ++i) {
        listed << list->item(i)->text();
        const QString field = list->item(i)->data(Qt::UserRole).toString();
        if (field == QLatin1String("UKMP"))
            list->item(i)->setCheckState(Qt::Unchecked);
        if (field == QLatin1String("MESL")) {
            EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
            list->item(i)->setCheckState(Qt::Checked);
        }
    }
    EXPECT_EQ(listed.mid(0, 4), (QStringList{"Профиль", "МЭС", "Проф.", "Начало"}));
    EXPECT_FALSE(listed.contains(QStringLiteral("VID_HMP")));
    dialog.store(settingsIni());
    EXPECT_EQ(settingsIni().readText(QStringLiteral("statmov"), QStringLiteral("UKMP")), QStringLiteral("0"));
    EXPECT_FALSE(settingsIni().hasKey(QStringLiteral("statmov"), QStringLiteral("MESL")));
    EXPECT_FALSE(settingsIni().hasKey(QStringLiteral("statquery"), QStringLiteral("UKMP")));
}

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
    db.exec(QStringLiteral("update pacient set insur_c = 1, paytype_id = 1 where indef = 1"));
    Tstatfrm* shown = nullptr;
    StatFormOpeners openers;
    openers.casesOutsideAccounts = [&shown] {
        // what the batch dialog's mode 20 does with the cases of its condition
        shown->showCases(casesOutsideAccountsSql({1, 3, 4}));
    };
    Tstatfrm browser(*dm, dialogs, openers);
    shown = &browser;
    QAction* report = browser.action(QStringLiteral("N4"));
    ASSERT_TRUE(report->isEnabled());
    report->trigger();

    QStringList nibs;
    for (int r = 0; r < browser.caseGrid()->model()->rowCount(); ++r)
        nibs << browser.caseGrid()->model()->index(r, headers(browser.caseGrid()).indexOf(QStringLiteral("№ истории")))
                    .data()
                    .toString()
                    .trimmed();
    nibs.sort();
    EXPECT_EQ(nibs, (QStringList{"3;24", "4/24"}));
    EXPECT_TRUE(headers(browser.caseGrid()).contains(QStringLiteral("ЛПУ")));
    EXPECT_EQ(dm->sets.tmpqpacient.sql(), browser.shownCases().sql);
}
