// The main window on the fixture database, offscreen: the command table
// against the menus, the forms' wiring, the account tree's selection, the
// organisation pages, filter, sort, delete and shutdown.

#include "ProgramFixture.h"
#include "app/Commands.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/Tmainfrm.h"
#include "app/gui/PanelBar.h"
#include "app/gui/ProgramStart.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/Workbook.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace taven {
namespace {

class MainWindowTest : public test::ProgramFixture {
protected:
    // extraKv: more lines of kv.ini; moreCases: cases added to 001 without an account
    void start(const QByteArray& extraKv = {}, int moreCases = 0)
    {
        // On failure the streamed connection error tells why the program did not reach Running;
        // being inside a helper, ASSERT_EQ returns from start() only.
        ASSERT_EQ(startProgram(extraKv, moreCases), StartOutcome::Running)
            << program->connectionError().toStdString();
        // Dropping what startup showed means every later check on dialogs.shown, texts() and
        // opened counts only what the test itself caused.
        dialogs.clear();
    }
    // The item name goes through fromLatin1, so it must be plain ASCII; the window may return null
    // for an unknown name, which the table test asserts against.
    QAction* act(const char* item) const { return w->action(QString::fromLatin1(item)); }
    // Returns the first child of top-level item root whose column-0 text begins with prefix, or
    // nullptr when none does. Prefixes such as "№ 101," keep the comma so that "№ 1010" cannot
    // match. The root index must exist: r is used without a null check.
    QTreeWidgetItem* accountItem(int root, const QString& prefix) const
    {
        QTreeWidgetItem* r = w->accountTree()->topLevelItem(root);
        for (int i = 0; i < r->childCount(); ++i)
            if (r->child(i)->text(0).startsWith(prefix))
                return r->child(i);
        return nullptr;
    }
};

// A menu keeps its path in its object name after "menu:", and mid(5) drops those five characters,
// so "menu:Сервис" gives "Сервис". A menu without the prefix yields an empty string, which matches
// only a command whose table path is empty too.
QString menuPathOf(QMenu* menu)
{
    return menu->objectName().startsWith(QLatin1String("menu:")) ? menu->objectName().mid(5) : QString();
}

// Every command of mainWindowCommands() must have an action with the table's caption, "tag"
// property and "target" property. It must also be hosted where the table's menu path says.
TEST_F(MainWindowTest, EveryCommandOfTheTableStandsInTheWindowWithCaptionTagAndTarget)
{
    start();
    // The menu bar's top-level captions are compared as one list, so their order counts as well as
    // their names.
    QStringList bar;
    for (QAction* a : w->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("ЛПУ"), QStringLiteral("Расчеты"), QStringLiteral("Документы"),
                                QStringLiteral("Справочники"), QStringLiteral("Сервис"), QStringLiteral("Помощь"),
                                QStringLiteral("Выход")}));
    // count grows once per table entry checked; the closing bound of more than 120 catches a table
    // that came back nearly empty while the loop passed trivially.
    int count = 0;
    for (const CommandDef& c : mainWindowCommands()) {
        SCOPED_TRACE(c.item);
        QAction* a = act(c.item);
        ASSERT_NE(a, nullptr);
        ++count;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(a->property("tag").toInt(), c.tag);
        EXPECT_EQ(a->property("target").toString(), QLatin1String(commandTargetName(c.target)));
        const QString path = QString::fromUtf8(c.menu);
        bool placed = false;
        // A command counts as placed when any host fits its path: a QMenu whose path equals it,
        // the menu bar itself for an empty path, or a toolbar for "@ToolBar". placed is OR-ed, so
        // one matching host is enough among several.
        for (QObject* o : a->associatedObjects()) {
            if (auto* m = qobject_cast<QMenu*>(o))
                placed = placed || menuPathOf(m) == path;
            else if (qobject_cast<QMenuBar*>(o))
                placed = placed || path.isEmpty();
            else if (qobject_cast<QToolBar*>(o))
                placed = placed || path == QLatin1String("@ToolBar");
        }
        EXPECT_TRUE(placed) << path.toStdString();
    }
    EXPECT_GT(count, 120);

    // a few rows of the table as the window is meant to have them
    struct Row {
        const char* item;
        const char* caption;
        int tag;
        const char* target;
    };
    // These rows are written out literally rather than read from the table, so a change made to
    // the table is still caught here. The trailing spaces in some captions belong to the expected
    // text.
    const Row rows[] = {
        {"BankRekviz", "Банковские реквизиты", 11, "View"},
        {"N17", "Врачи", 20, "View"},
        {"Recdata", "Прием внешних данных", 16, "BatchDialog"},
        {"SelectLPU", "Сменить ЛПУ", 19, "SelectionDialog"},
        {"extr2", "Архив Экстренная помощь ", 4, "BatchDialog"},
        {"N22", "Стоимость профильного к/д ", 106, "RegistryForm"},
        {"N90", "Справка по кол-ву пролеченных больных", 120420171, "RegistryForm"},
        {"spr435", "Справочник промежутков МКБ", 435, "ReferenceBook"},
        {"spr445", "Тарифы", 445, "ReferenceBook"},
        {"N84", "Пересчет КСГ", 444, "BatchDialog"},
        {"N93", "перекодировка специальности", 1, "PrvsRecode"},
        {"stat", "Статистика", 57, "Statistics"},
        {"Parambtn", "Параметры...", 58, "SettingsDialog"},
        {"N50", "Экстренная помошь", 1004, "BatchDialog"},
        {"sortbtn", "Сортировка", 91, "Own"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        QAction* a = act(r.item);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
        EXPECT_EQ(a->property("tag").toInt(), r.tag);
        EXPECT_EQ(a->property("target").toString(), QLatin1String(r.target));
    }
}

TEST_F(MainWindowTest, CommandsOfFormsNotWiredStayDisabledUntilWired)
{
    start();
    // The older package form and the payer package are wired.
    for (const char* item : {"InSMO", "xml1"}) {
        ASSERT_NE(act(item), nullptr) << item;
        EXPECT_TRUE(act(item)->isEnabled()) << item;
    }
    // The registry form is wired for the modes it builds: the account tree's
    // order, the tariff tables, every certificate and the breakdowns.
    EXPECT_TRUE(act("N24")->isEnabled());
    EXPECT_TRUE(act("N11")->isEnabled());
    for (const char* item : {"N0171", "N88", "N71", "N74", "N75", "N90", "SH1", "N92"})
        EXPECT_TRUE(act(item)->isEnabled()) << item;
    // The batch dialog is wired for the modes whose run is built: account
    // formation, the KSG recount, the batch runs, the DBF transfer and
    // import, the payer package and the case reports.
    for (const char* item : {"zasr2", "inog2", "N48", "N51", "N50", "extr2", "N84", "KDcount", "N27", "N14",
                             "Deldata", "Senddata", "N59", "Recdata"})
        EXPECT_TRUE(act(item)->isEnabled()) << item;
    // The reference-book form, the selection dialog and the statistics
    // browser are wired at start.
    for (const char* item : {"BankRekviz", "Pac", "N21", "Exitprogram", "N6", "openexcel1", "filterbtn", "sprlpu",
                             "SelectLPU", "searchbtn", "pmSearch", "stat"})
        EXPECT_TRUE(act(item)->isEnabled()) << item;

    // From here the openers are swapped for recorders. Each trigger then records the mode it
    // passes; a batch dialog also records LastServiceCommand and BatchRunning as they stand at the
    // moment it opens.
    ProgramState& st = state();
    struct Seen {
        int action, service;
        bool running;
    };
    QList<Seen> seen;
    FormOpeners& o = w->openers();
    o.batchDialog = [&](BatchMode mode) { seen << Seen{int(mode), st.LastServiceCommand, st.BatchRunning}; };
    o.referenceBook = [&](SpravMode mode) { seen << Seen{int(mode), -1, false}; };
    o.registryForm = [&](RegistryMode mode) { seen << Seen{int(mode), -1, false}; };
    // Both are cleared while the recorders stand in for the forms, and the enabled states are
    // recomputed from these openers by refreshCommandStates below.
    o.registryFormBuilds = nullptr;
    o.batchDialogRuns = nullptr;
    bool backup = false;
    // N9 gets a work item of its own, so its trigger sets backup instead of opening a form.
    o.itemWork[QStringLiteral("N9")] = [&] { backup = true; };
    // The enabled flags are recomputed after the openers change; without this call the states
    // worked out at start() would stay.
    w->refreshCommandStates();
    ASSERT_TRUE(act("KDcount")->isEnabled());
    ASSERT_TRUE(act("N9")->isEnabled());

    // Six triggers but five records: N9 goes to itemWork, not to an opener. The expected records,
    // in order, are KDcount as batch mode 1 with service 1 while running, N54 as mode 22 and N59
    // as mode 50. They are followed by spr45 as reference book 45 and N11 as registry mode 32.
    act("KDcount")->trigger();
    act("N54")->trigger();  // mode 22 only
    act("N59")->trigger();  // no BatchRunning
    act("spr45")->trigger();
    act("N11")->trigger();
    act("N9")->trigger();
    ASSERT_EQ(seen.size(), 5);
    // the service command the dialog opens with is remembered for the
    // account recalculation; the duplicate check has none and leaves it
    EXPECT_EQ(seen[0].action, 1);
    EXPECT_EQ(seen[0].service, 1);
    EXPECT_TRUE(seen[0].running);
    EXPECT_EQ(seen[1].action, 22);
    EXPECT_EQ(seen[1].service, 1);
    EXPECT_FALSE(seen[1].running);
    EXPECT_EQ(seen[2].action, 50);
    EXPECT_EQ(seen[2].service, 50);
    EXPECT_FALSE(seen[2].running);
    EXPECT_EQ(seen[3].action, 45);
    EXPECT_EQ(seen[4].action, 32);
    // N11 also sets the registry template path. BatchRunning is false again once every trigger has
    // returned.
    EXPECT_TRUE(st.RegistryTemplatePath.endsWith(QStringLiteral("/reports/tarifs.xlsx")));
    EXPECT_TRUE(backup);
    EXPECT_FALSE(st.BatchRunning);
}

// A batch command that changes the case count reads the list once after
// its dialog: again when the dialog ran nothing, not twice after a run
// that has reloaded it already.
TEST_F(MainWindowTest, ABatchDialogLeavesTheCaseListReadOnce)
{
    start();
    for (const bool runReloads : {false, true}) {
        w->openers().batchDialog = [&](BatchMode) {
            if (runReloads)
                w->reloadCaseList();
        };
        w->openers().batchDialogRuns = nullptr;
        w->refreshCommandStates();
        const int before = w->caseListLoads();
        act("KDcount")->trigger();
        EXPECT_EQ(w->caseListLoads(), before + 1) << runReloads;
    }
}

TEST_F(MainWindowTest, AccountSelectionSetsListRegistryKindAndAccountItems)
{
    start();
    ProgramState& st = state();
    QTreeWidget* tree = w->accountTree();
    // disacc2 gets a work item so that only the selection decides its state: disabled with no
    // account chosen, enabled once account 101 is current.
    w->openers().itemWork[QStringLiteral("disacc2")] = [] {};
    w->refreshCommandStates();
    EXPECT_FALSE(act("disacc2")->isEnabled());
    EXPECT_FALSE(act("N56")->isVisible());

    // Account 101 under root 1 sets the current account's number and date and registry kind 1. It
    // also gives a list of 5 cases and the payer in the second panel, and it disables delete and
    // add inside the account.
    tree->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    EXPECT_EQ(st.CurrentAccount.number, 101);
    EXPECT_EQ(st.CurrentAccount.date, QDate(2023, 2, 5));
    EXPECT_EQ(st.RegistryKind, 1);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 5"));
    EXPECT_EQ(w->pacStatusBar()->text(1), QStringLiteral("АО СМК Медстрах"));
    EXPECT_TRUE(act("disacc2")->isEnabled());
    EXPECT_TRUE(act("N56")->isVisible());
    EXPECT_FALSE(act("delbtn")->isEnabled());
    EXPECT_FALSE(act("Addbtn")->isEnabled());

    // The expected kind and variant come from each account's type. For 105 of type 66 they are
    // kind 2 and variant 6, with a new N40 caption. For 103 under root 3 they are kind 3 and
    // variant 0, and for 109 of type 1003 kind 1002, with its own N38 and N41 captions.
    tree->setCurrentItem(accountItem(2, QStringLiteral("№ 105,")));  // type 66
    EXPECT_EQ(st.RegistryKind, 2);
    EXPECT_EQ(st.RegistryVariant, 6);
    EXPECT_EQ(act("N40")->text(), QStringLiteral("Упорядоченный по отделению, фамилии"));
    tree->setCurrentItem(accountItem(3, QStringLiteral("№ 103,")));
    EXPECT_EQ(st.RegistryKind, 3);
    EXPECT_EQ(st.RegistryVariant, 0);
    tree->setCurrentItem(accountItem(2, QStringLiteral("№ 109,")));  // type 1003
    EXPECT_EQ(st.RegistryKind, 1002);
    EXPECT_EQ(act("N38")->text(), QStringLiteral("Упорядоченный по фамилии"));
    EXPECT_EQ(act("N41")->text(), QStringLiteral("Упорядоченный по № истории"));
    // 002's account 102 of the same date is of type 4: the type is read with the organisation
    tree->setCurrentItem(accountItem(2, QStringLiteral("№ 102,")));
    EXPECT_EQ(st.RegistryKind, 2);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 3"));

    // a root keeps the list and hides the account items
    tree->setCurrentItem(tree->topLevelItem(3));
    // Root 3 keeps the 3 cases of the account chosen before. Root 0 then reads the 24 cases
    // without an account, clears the payer panel and enables delete again.
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 3"));
    EXPECT_FALSE(act("disacc2")->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 24"));
    EXPECT_TRUE(w->pacStatusBar()->text(1).isEmpty());
    EXPECT_TRUE(act("delbtn")->isEnabled());
}

// A list without cases has no case under the cursor: the status panel is
// blank, neither the fallback "Отсутствует таблица ошибок или вид ошибки"
// (which reads as a broken install) nor the last case's text.
TEST_F(MainWindowTest, AnEmptyCaseListLeavesTheStatusPanelBlank)
{
    start();
    QTreeWidget* tree = w->accountTree();
    tree->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    // The event loop gets a turn so that any deferred update of the status panels has run before
    // their text is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->pacStatusBar()->text(0), QStringLiteral("Запись включена в счет №101 от 05.02.2023"));
    tree->setCurrentItem(accountItem(3, QStringLiteral("№ 103,")));  // an account without cases
    QCoreApplication::processEvents();
    // ASSERT rather than EXPECT: the blank-panel check below means something only once the list
    // really is empty.
    ASSERT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 0"));
    EXPECT_EQ(w->pacStatusBar()->text(0), QString());
    // Going back to account 101 shows that the panel fills again after being blank.
    tree->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->pacStatusBar()->text(0), QStringLiteral("Запись включена в счет №101 от 05.02.2023"));
}

TEST_F(MainWindowTest, OrganisationTabPagesAndToolButtons)
{
    start();
    w->openers().referenceBook = [](SpravMode) {};
    w->openers().selectionDialog = [](SelectionMode) { return std::optional<QString>(); };
    w->openers().settingsDialog = [](SettingsMode) {};
    w->refreshCommandStates();
    EXPECT_TRUE(act("sortbtn")->isEnabled());

    // Page 1 shows notebook page "rekviz" at LPU node 0 with two rows of bank details. There sort
    // is hidden and disabled, filter is disabled while its tooltip still changes, and add is
    // enabled.
    w->pageControl()->setCurrentIndex(1);
    EXPECT_EQ(w->notebookPage(), QStringLiteral("rekviz"));
    EXPECT_EQ(w->lpuNodeIndex(), 0);
    EXPECT_EQ(w->rekvizStatusBar()->text(0), QStringLiteral("Банковские реквизиты"));
    EXPECT_FALSE(act("sortbtn")->isVisible());
    EXPECT_FALSE(act("sortbtn")->isEnabled());
    EXPECT_FALSE(act("filterbtn")->isEnabled());
    EXPECT_TRUE(act("Addbtn")->isEnabled());
    EXPECT_EQ(act("filterbtn")->toolTip(), QStringLiteral("Отображать все МЭС"));
    EXPECT_EQ(w->rekvizGrid()->model()->rowCount(), 2);

    // Node 1 of the LPU tree switches the notebook to "pokaz" and fills five panels with the
    // organisation's totals from the fixture data; the group box gets its plan title.
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(1));
    EXPECT_EQ(w->notebookPage(), QStringLiteral("pokaz"));
    EXPECT_EQ(w->pokazStatusBar()->text(0), QStringLiteral("    Итого по ЛПУ"));
    EXPECT_EQ(w->pokazStatusBar()->text(1), QStringLiteral("95"));
    EXPECT_EQ(w->pokazStatusBar()->text(2), QStringLiteral("960"));
    EXPECT_EQ(w->pokazStatusBar()->text(3), QStringLiteral("31.67"));
    EXPECT_EQ(w->pokazStatusBar()->text(4), QStringLiteral("3050"));
    EXPECT_EQ(w->pokazGroup()->title(), QStringLiteral("Структура плана к/д"));

    // Node 2 goes back to "rekviz" with add, edit, delete and sort disabled, while filter and
    // search stay usable. Node 3 then lists the organisation's doctors in two rows.
    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(2));
    EXPECT_EQ(w->notebookPage(), QStringLiteral("rekviz"));
    for (const char* item : {"Addbtn", "Editbtn", "delbtn", "sortbtn"})
        EXPECT_FALSE(act(item)->isEnabled()) << item;
    EXPECT_TRUE(act("filterbtn")->isEnabled());
    EXPECT_TRUE(act("searchbtn")->isEnabled());

    w->lpuTree()->setCurrentItem(w->lpuTree()->topLevelItem(3));
    EXPECT_EQ(w->rekvizStatusBar()->text(0), QStringLiteral("Врачи ЛПУ"));
    EXPECT_EQ(w->rekvizGrid()->model()->rowCount(), 2);

    // Pac returns to page 0 and the case list; TarMES selects node 2 of the LPU tree.
    act("Pac")->trigger();
    EXPECT_EQ(w->pageControl()->currentIndex(), 0);
    EXPECT_EQ(w->notebookPage(), QStringLiteral("pacient"));
    act("TarMES")->trigger();
    EXPECT_EQ(w->lpuNodeIndex(), 2);
}

TEST_F(MainWindowTest, FilterTogglesTheSettingAndTheOrganisationColumn)
{
    // The extra kv.ini section lists 002 under 001, so once the filter is on, 002's cases join the
    // list: 26 instead of the 24 of 001 alone.
    start("[IncludeLpu]\r\n001_0=002\r\n");
    ProgramState& st = state();
    EXPECT_FALSE(st.ShowSubLpu);
    EXPECT_EQ(w->caseList()->columnOfField(QStringLiteral("LPU")), -1);
    // One trigger flips ShowSubLpu, writes it to IncludeLpuData and reloads the list. It also adds
    // an LPU column titled "ЛПУ" and swaps the tooltip.
    act("filterbtn")->trigger();
    EXPECT_TRUE(st.ShowSubLpu);
    EXPECT_TRUE(settingsIni().read(kv::IncludeLpuData));
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 26"));
    const int lpuColumn = w->caseList()->columnOfField(QStringLiteral("LPU"));
    ASSERT_GE(lpuColumn, 0);
    EXPECT_EQ(w->caseList()->headerData(lpuColumn, Qt::Horizontal).toString(), QStringLiteral("ЛПУ"));
    EXPECT_EQ(act("filterbtn")->toolTip(), QStringLiteral("Не отображать пациентов подчиненных ЛПУ"));

    // on an account node the list of that account is read again with the filter
    w->accountTree()->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    act("filterbtn")->trigger();
    EXPECT_FALSE(st.ShowSubLpu);
    EXPECT_FALSE(settingsIni().read(kv::IncludeLpuData));
    // The second trigger turns everything back: 5 cases of account 101, the setting false and no
    // LPU column.
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 5"));
    EXPECT_EQ(w->caseList()->columnOfField(QStringLiteral("LPU")), -1);
}

TEST_F(MainWindowTest, ATitleClickOrdersTheListAndTheSortDialogReloadsIt)
{
    start();
    CaseListModel* list = w->caseList();
    const int surname = list->columnOfField(QStringLiteral("SUR_NAME"));
    ASSERT_GE(surname, 0);
    // Emitting sectionClicked stands in for a click on the header. The first click orders
    // ascending by SUR_NAME, and a second click on the same column appends " desc". The leading
    // space is part of the expected OrderByText.
    emit w->caseGrid()->horizontalHeader()->sectionClicked(surname);
    EXPECT_EQ(w->OrderByText, QStringLiteral(" order by SUR_NAME"));
    EXPECT_EQ(w->peopleStatusBar()->text(1), QStringLiteral("Упоряд-е: Фамилия"));
    EXPECT_EQ(list->value(0, QStringLiteral("SUR_NAME")).toString(), QStringLiteral("Алексеева"));
    emit w->caseGrid()->horizontalHeader()->sectionClicked(surname);
    EXPECT_EQ(w->OrderByText, QStringLiteral(" order by SUR_NAME desc"));
    EXPECT_EQ(list->value(0, QStringLiteral("SUR_NAME")).toString(), QStringLiteral("Фёдоров"));

    // the sort dialog: scope "all" lists every case of the filter; a cancel reloads nothing
    ProgramState& st = state();
    int opened = 0;
    w->openers().settingsDialog = [&](SettingsMode mode) {
        ++opened;
        EXPECT_EQ(mode, SettingsMode::Sort);
        if (opened == 1) {
            w->OrderByText = QStringLiteral(" order by NIB");
            w->SortCaption = QStringLiteral("№ истории");
            st.SortAllRecords = true;
        }
    };
    w->refreshCommandStates();
    act("sortbtn")->trigger();
    // With SortAllRecords the list holds 32 cases, every case of the filter rather than the 24
    // without an account, and is ordered by NIB.
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 32"));
    EXPECT_EQ(w->peopleStatusBar()->text(1), QStringLiteral("Упоряд-е: № истории"));
    EXPECT_EQ(list->value(0, QStringLiteral("NIB")).toString(), QStringLiteral("23-0025"));
    act("sortbtn")->trigger();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 32"));
    st.SortAllRecords = false;
}

TEST_F(MainWindowTest, LargeListsAreReadAsTheGridScrolls)
{
    // The 450 extra cases plus the fixture's 24 give 474. The model holds PageRows at first while
    // the status bar already shows the full total.
    start({}, 450);
    CaseListModel* list = w->caseList();
    EXPECT_EQ(list->rowCount(), CaseListModel::PageRows);
    EXPECT_TRUE(list->canFetchMore(QModelIndex()));
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 474"));
    list->fetchMore(QModelIndex());
    EXPECT_EQ(list->rowCount(), 2 * CaseListModel::PageRows);
    // After the commit the loop must still reach all 474 rows, and no dialog may be shown on the
    // way.
    w->dm().connection().commitRestart();  // the cursor goes with the commit
    while (list->canFetchMore(QModelIndex()))
        list->fetchMore(QModelIndex());
    EXPECT_EQ(list->rowCount(), 474);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(MainWindowTest, DeleteAsksFirstThenRemovesTheCaseWithItsMovements)
{
    start();
    TDM& dm = w->dm();
    // Row 2 is made current and its key saved first, so the PACMOV check and the list lookup below
    // refer to the deleted case.
    w->caseGrid()->setCurrentIndex(w->caseList()->index(2, 0));
    const int indef = w->caseList()->value(2, QStringLiteral("INDEF")).toInt();
    // No is queued first. The expected result is the confirmation question, then a cancellation
    // notice, both titled "Удаление", with the count unchanged at 24.
    dialogs.answers.enqueue(DialogButton::No);
    w->deleteRecord();
    EXPECT_EQ(dialogs.texts(), (QStringList{QStringLiteral("Подтвердите команду удаления записи"),
                                            QStringLiteral("Отмена операции")}));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Удаление"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Удаление"));
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 24"));

    // After Yes the count drops to 23, no PACMOV row with that INDEF is left and the key is no
    // longer in the list.
    dialogs.answers.enqueue(DialogButton::Yes);
    w->deleteRecord();
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 23"));
    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from PACMOV where INDEF = %1").arg(indef)) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(w->caseList()->list().rowOfKey(indef), -1);
}

TEST_F(MainWindowTest, ClosingWithAnUnconfirmedEditAsksAndRollsItBack)
{
    start();
    TDM& dm = w->dm();
    Dataset& p = dm.sets.qPacient;
    ASSERT_FALSE(p.isEmpty());
    const QVariant indef = p.value(QStringLiteral("INDEF"));
    // The case is put in edit and changed without post, so the close below finds an unconfirmed
    // edit.
    p.edit();
    p.setValue(QStringLiteral("SUR_NAME"), QStringLiteral("Изменённый"));
    // No to the question refuses the close: close() returns false, the connection stays open and
    // the edit is still pending.
    dialogs.answers.enqueue(DialogButton::No);
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(dm.connection().isOpen());
    EXPECT_TRUE(p.isEditing());

    // Yes lets the close go on. The edit is cancelled and the connection closed, and exactly two
    // dialogs were shown, the first a question. Window layout settings are also written: a
    // page-control width of at least 10 and the pmgrid_h key under Tmainform.
    dialogs.answers.enqueue(DialogButton::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(p.isEditing());
    EXPECT_FALSE(dm.connection().isOpen());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].isQuestion);
    EXPECT_EQ(settingsIni().read(kv::MainFormPcontrolW) >= 10, true);
    EXPECT_TRUE(settingsIni().hasKey(QStringLiteral("Tmainform"), QStringLiteral("pmgrid_h")));

    // nothing of the edit reached the database
    Connection check;
    ASSERT_TRUE(check.open(db->login()));
    QSqlQuery q(check.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select SUR_NAME from PACIENT where INDEF = %1").arg(indef.toInt())) && q.next());
    EXPECT_NE(q.value(0).toString(), QStringLiteral("Изменённый"));
}

TEST_F(MainWindowTest, AddPutsTheSettingsDefaultsIntoANewCaseAndShowsItAfterTheCard)
{
    // With these DefaultValForCard lines the new case is expected to arrive with INSUR_C 3,
    // organisation 001 and one movement whose MESL is 140001.
    start("[DefaultValForCard]\r\nstrahA=1\r\nstrah=3\r\nmesA=1\r\nmes=140001\r\n");
    ProgramState& st = state();
    TDM& dm = w->dm();
    QVariant newKey;
    int cards = 0;
    w->openers().caseCard = [&](const CaseCardRequest& r) {
        ++cards;
        EXPECT_TRUE(r.isNew);
        EXPECT_FALSE(r.readOnly);
        EXPECT_TRUE(st.CaseIsNew);
        EXPECT_FALSE(st.PersonLookupDone);
        Dataset& p = dm.sets.qPacient;
        EXPECT_EQ(p.state(), DatasetState::Insert);
        EXPECT_EQ(p.value(QStringLiteral("INSUR_C")).toInt(), 3);
        EXPECT_EQ(p.value(QStringLiteral("LPU")).toString(), QStringLiteral("001"));
        EXPECT_EQ(dm.sets.qpacmov.recordCount(), 1);
        EXPECT_EQ(dm.sets.qpacmov.value(QStringLiteral("MESL")).toString(), QStringLiteral("140001"));
        // the card saves the case (its movement is left out here)
        dm.sets.qpacmov.cancel();
        p.setValue(QStringLiteral("SUR_NAME"), QStringLiteral("Новый"));
        p.post();
        newKey = p.value(QStringLiteral("INDEF"));
        dm.commitRestart();
    };
    w->refreshCommandStates();
    ASSERT_TRUE(act("Addbtn")->isEnabled());
    // After the card the list holds 25 cases and the grid's current row carries the new key.
    act("Addbtn")->trigger();
    EXPECT_EQ(cards, 1);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 25"));
    const QModelIndex current = w->caseGrid()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(w->caseList()->value(current.row(), QStringLiteral("INDEF")), newKey);

    // Insert in the grid of an account does nothing
    w->accountTree()->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    // Insert released in the grid of an account must not open a card; cards stays at 1.
    emit w->caseGrid()->insertReleased();
    EXPECT_EQ(cards, 1);
}

TEST_F(MainWindowTest, EditOpensTheCardTickedForARefusalAndReadOnlyInsideAnAccount)
{
    start();
    TDM& dm = w->dm();
    QSqlQuery q(dm.database());
    // The refusal is written straight to the database, committed and reloaded, so case 1001 is
    // read with OTKAZ 3 and no PR_M.
    ASSERT_TRUE(q.exec(QStringLiteral("update PACIENT set OTKAZ = 3, PR_M = null where INDEF = 1001")));
    dm.commitRestart();
    w->reloadCaseList();
    QCoreApplication::processEvents();
    QList<CaseCardRequest> requests;
    QList<QVariant> prM;
    w->openers().caseCard = [&](const CaseCardRequest& r) {
        requests << r;
        prM << dm.sets.qPacient.value(QStringLiteral("PR_M"));
    };
    w->refreshCommandStates();
    w->caseGrid()->setCurrentIndex(w->caseList()->index(0, 0));
    // Three openings are expected. openRow on the free list is editable, and Editbtn inside
    // account 101 is read-only. Editbtn again with AllowAccountEdit set to 1 is editable, and the
    // setting is put back to 0 afterwards.
    emit w->caseGrid()->openRow();  // Enter or a double click
    w->accountTree()->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    QCoreApplication::processEvents();
    act("Editbtn")->trigger();
    state().AllowAccountEdit = 1;
    act("Editbtn")->trigger();
    state().AllowAccountEdit = 0;
    ASSERT_EQ(requests.size(), 3);
    EXPECT_TRUE(requests[0].refusalTicked);
    EXPECT_FALSE(requests[0].readOnly);
    EXPECT_EQ(prM[0], QVariant(0));
    EXPECT_TRUE(requests[1].readOnly);
    EXPECT_FALSE(requests[2].readOnly);
    EXPECT_FALSE(dm.sets.qPacient.isEditing());  // what the card left unsaved is dropped
}

TEST_F(MainWindowTest, SiteReportsShowForTheSiteOrganisationOnly)
{
    start();
    // Rep3Days stays hidden before and after show() while N121 is visible. Once SiteReportLpu
    // names 001 and showSiteReports() runs, all six site reports become visible.
    EXPECT_FALSE(act("Rep3Days")->isVisible());
    w->show();
    EXPECT_FALSE(act("Rep3Days")->isVisible());
    EXPECT_TRUE(act("N121")->isVisible());
    settingsIni().write(kv::SiteReportLpu, QStringLiteral("001"));
    w->showSiteReports();
    for (const char* item : {"Rep3Days", "RepOtdel", "Rep110", "RepAnalizN", "RepAnalizPac", "RepStat"})
        EXPECT_TRUE(act(item)->isVisible()) << item;
    w->hide();
}

TEST_F(MainWindowTest, CtrlEIsBoundToTheExitItemAndToTheCaseGridOnly)
{
    start();
    QAction* exit = act("Exitprogram");
    // Two actions carry Ctrl+E, and their contexts keep them apart: Exitprogram fires only while
    // its own widget has focus, pmEdit inside the case grid and its children. Two window-wide
    // bindings of one key would be ambiguous in Qt.
    EXPECT_EQ(exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(exit->shortcutContext(), Qt::WidgetShortcut);  // the menu item only, never window-wide
    QAction* edit = act("pmEdit");
    EXPECT_EQ(edit->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(edit->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(w->caseGrid()->actions().contains(edit));
    EXPECT_TRUE(act("N21")->shortcut().isEmpty());
}

TEST_F(MainWindowTest, DisbandingAnAccountShowsItsCasesUnderRootZero)
{
    start();
    QTreeWidget* tree = w->accountTree();
    tree->setCurrentItem(accountItem(1, QStringLiteral("№ 101,")));
    ASSERT_TRUE(act("DisAccount")->isEnabled());
    dialogs.clear();
    // One Yes answers the single confirmation. Afterwards root 0 is current, account 101 is gone
    // from root 1, and the list grows from 24 to 29 by its 5 cases.
    dialogs.answers.enqueue(DialogButton::Yes);
    act("DisAccount")->trigger();
    QCoreApplication::processEvents();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.first().text,
              QStringLiteral("Вы уверены ,что хотите расформировать счет №101 от 05.02.2023 ?"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(accountItem(1, QStringLiteral("№ 101,")), nullptr);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 29"));
}

TEST_F(MainWindowTest, ExcelWithoutAGridInFocusSaysSo)
{
    start();
    ASSERT_TRUE(act("excelbtn")->isEnabled());
    // With the account tree in focus the export has no grid to copy and must say so in exactly one
    // message.
    w->accountTree()->setFocus();
    act("excelbtn")->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не выбрана таблица для переброски в Excel"));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(MainWindowTest, ExcelCopiesTheFocusedGridAsItShowsIt)
{
    start();
    // The window is shown and events processed so that setFocus takes effect; otherwise
    // focusWidget would not be the case grid.
    w->show();
    w->caseGrid()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(w->focusWidget(), w->caseGrid());
    // A Yes is queued for a question the export may ask; the file it opens is recorded in
    // dialogs.opened and must be the result path under temp.
    dialogs.answers.enqueue(DialogButton::Yes);
    act("excelbtn")->trigger();
    const QString path = folder.filePath(QStringLiteral("temp/result.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(path)) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.opened, QStringList(path));
    Workbook wb = Workbook::open(path);
    Worksheet& sheet = wb.activeSheet();
    EXPECT_EQ(sheet.lastUsedRow(), 25);  // the titles and the 24 cases without an account
    QAbstractItemModel* m = w->caseGrid()->model();
    // Sheet columns count from 1 and take only the grid's visible columns, in order. column
    // therefore advances only past shown columns, and row 1 must hold each visible header.
    int column = 1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!w->caseGrid()->isColumnHidden(c)) {
            EXPECT_EQ(sheet.value(1, column++), CellValue(m->headerData(c, Qt::Horizontal).toString())) << c;
        }
    w->hide();
}

} // namespace

// "Стоимость случая" works on the case list only; there it hands the filled
// sheet to the user.
TEST_F(MainWindowTest, CaseCostSheetFromTheCaseListOnly)
{
    start();
    // From the details page the pmCaseCost work item is called directly, and at() throws if it is
    // missing. Outside the case list it must show nothing and open nothing.
    w->pageControl()->setCurrentIndex(1);
    ASSERT_NE(w->notebookPage(), QStringLiteral("pacient"));
    w->openers().itemWork.at(QStringLiteral("pmCaseCost"))();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.opened.isEmpty());

    // the sheet's own template is there from the start
    act("Pac")->trigger();
    ASSERT_EQ(w->notebookPage(), QStringLiteral("pacient"));
    // On the case list the same call opens exactly one file; on failure the dialog texts are
    // streamed to tell why.
    w->openers().itemWork.at(QStringLiteral("pmCaseCost"))();
    EXPECT_EQ(dialogs.opened.size(), 1) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
}

} // namespace taven
