// The settings and sort dialog, the report parameter dialog and the repair
// commands in the running main window.

#include "ProgramFixture.h"
#include "accounts/CaseRemovalList.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/CaseRemovalPage.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "app/gui/ReportParamsDialog.h"
#include "app/gui/ServiceDialog.h"
#include "app/gui/Tmainfrm.h"
#include "batch/gui/Tstatfrm.h"
#include "data/DM.h"
#include "data/DatasetModel.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QTabWidget>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace taven {
namespace {

class ToolsTest : public test::ProgramFixture {
protected:
    void start()
    {
        // When the start does not reach Running, the assertion prints the connection error.
        ASSERT_EQ(startProgram(), StartOutcome::Running) << program->connectionError().toStdString();
        // Messages shown during the start are dropped here, so a test's checks on dialogs see only
        // what the test itself caused.
        dialogs.clear();
    }
    // Looks an action up by its object name, given as a Latin-1 string such as "Parambtn" or
    // "sortbtn".
    QAction* act(const char* item) const { return w->action(QString::fromLatin1(item)); }
    // Runs `work` on the modal dialog of that class once it shows, then closes it.
    template <class Dialog> void onDialog(std::function<void(Dialog&)> work)
    {
        // The zero-delay timer fires inside the modal loop that the next trigger() opens, so
        // onDialog must be called before the action that shows the dialog. The lambda copies
        // `work`, so anything `work` captures by reference must live until that trigger() returns.
        QTimer::singleShot(0, [work] {
            // Only the active modal widget is examined: a dialog of any other class gives null
            // here and fails the test.
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            work(*d);
            // Work that already accepted or rejected leaves the dialog hidden. Otherwise reject()
            // closes it as Cancel would, which ends the modal loop and lets trigger() return.
            if (d->isVisible())
                d->reject();
        });
    }
    // Scans every child button for the exact caption "Ок" and returns null when none has it.
    static QPushButton* okButton(const Tservicefrm& d)
    {
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("Ок"))
                return b;
        return nullptr;
    }
    // Tells whether the movement grid, as it is shown now, has a column bound to the dataset field
    // named `field`.
    bool movementGridShows(const QString& field) const
    {
        QAbstractItemModel* shown = w->movementGrid()->model();
        // Sorting or filtering proxies are unwrapped until a non-proxy model is reached, so the
        // column lookup happens on the DatasetModel itself.
        while (auto* proxy = qobject_cast<QAbstractProxyModel*>(shown))
            shown = proxy->sourceModel();
        // When the innermost model is not a DatasetModel, the loop condition fails at once and the
        // answer is false.
        auto* model = qobject_cast<DatasetModel*>(shown);
        // Columns with a negative field index are not dataset fields and are skipped. The match is
        // on the field name, such as MKB, and not on the caption.
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->fieldOfColumn(c) >= 0
                && model->dataset()->fieldDef(model->fieldOfColumn(c)).name == field)
                return true;
        return false;
    }
};

TEST_F(ToolsTest, CommandsOfThisWorkAreEnabled)
{
    start();
    // Each of these action names must be enabled right after the start; a failing check prints the
    // name.
    for (const char* item : {"Parambtn", "pmGridSettings", "sortbtn", "N93", "N121", "pmOncoExtract", "N95", "N96",
                             "N97", "N98", "N99", "N102", "pmClearError", "pmRemoveFromAccount", "pmUpdateSmo",
                             "pmF003"})
        EXPECT_TRUE(act(item)->isEnabled()) << item;
}

TEST_F(ToolsTest, HidingAMovementFieldTakesItsColumnAwayAtOnceAndForNextTime)
{
    start();
    ASSERT_TRUE(movementGridShows(QStringLiteral("MKB")));
    // The focus event makes the movement grid the grid last used, and the settings dialog then
    // lists that grid's columns.
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->movementGrid(), &focus);
    onDialog<Tservicefrm>([](Tservicefrm& d) {
        QListWidget* columns = d.columnList();
        // The list shows captions: МКБ stands for the field MKB.
        const auto found = columns->findItems(QStringLiteral("МКБ"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found[0]->setCheckState(Qt::Unchecked);
        EXPECT_TRUE(d.storeSettings());
        d.accept();
    });
    act("Parambtn")->trigger();
    // The column disappears as soon as the dialog closes, while MESL stays, so only the unticked
    // field was hidden.
    EXPECT_FALSE(movementGridShows(QStringLiteral("MKB")));
    EXPECT_TRUE(movementGridShows(QStringLiteral("MESL")));
    // The hidden state is kept for the next start as key MKB = "0" in section qpacmov.
    EXPECT_EQ(settingsIni().readText(QStringLiteral("qpacmov"), QStringLiteral("MKB")), QStringLiteral("0"));
}

// The statistics browser's "Настройка таблицы" opens the settings dialog on
// its fourth page over the grid last used: the movement column hidden there
// goes into section statmov and out of the browser's grid.
TEST_F(ToolsTest, TheBrowsersColumnSettingsAreTheSettingsDialogsFourthPage)
{
    start();
    bool settingsShown = false;
    onDialog<Tstatfrm>([&](Tstatfrm& browser) {
        // N5 is triggered first, then the focus event makes the browser's movement grid the grid
        // last used.
        browser.action(QStringLiteral("N5"))->trigger();
        QFocusEvent focus(QEvent::FocusIn);
        QCoreApplication::sendEvent(browser.movementGrid(), &focus);
        // This timer is nested: it fires inside the settings dialog's loop, which N9 opens while
        // the browser's own modal loop is still running.
        onDialog<Tservicefrm>([&](Tservicefrm& d) {
            settingsShown = true;
            // Index 3 is the fourth page, and it is open without any tab being chosen.
            EXPECT_EQ(d.pages()->currentIndex(), 3);
            EXPECT_EQ(d.pages()->tabText(3), QStringLiteral("Настройка таблиц"));
            const auto found = d.columnList()->findItems(QStringLiteral("УКМП"), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            found[0]->setCheckState(Qt::Unchecked);
            EXPECT_TRUE(d.storeSettings());
            d.accept();
        });
        // This call returns only after the nested work has accepted the settings dialog.
        browser.action(QStringLiteral("N9"))->trigger();
        QStringList titles;
        // Here the columns are checked by header title: УКМП must be gone and МКБ still shown.
        for (int c = 0; c < browser.movementGrid()->model()->columnCount(); ++c)
            titles << browser.movementGrid()->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_FALSE(titles.contains(QStringLiteral("УКМП")));
        EXPECT_TRUE(titles.contains(QStringLiteral("МКБ")));
    });
    // "stat" opens the browser, and all the work above runs inside its modal loop.
    act("stat")->trigger();
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(settingsIni().readText(QStringLiteral("statmov"), QStringLiteral("UKMP")), QStringLiteral("0"));
    // Section qpacmov gets no UKMP key, so the hidden column applies only to the browser's grid.
    EXPECT_FALSE(settingsIni().hasKey(QStringLiteral("qpacmov"), QStringLiteral("UKMP")));
}

// A settings file marked read-only: "Ок" of the settings dialog and its
// months box tell the failure with the file's name; the dialog stays open
// with everything as typed.
TEST_F(ToolsTest, ASettingsFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    start();
    // The same message, which names the file, is expected both from the months box and from Ок.
    const QString failure = QStringLiteral("Не удается записать файл настроек ") + settingsIni().path() +
                            QStringLiteral(": файл только для чтения");
    onDialog<Tservicefrm>([&](Tservicefrm& d) {
        // The file is made read-only only once the dialog is open, so the start and the dialog's
        // reading of the file are not affected.
        ASSERT_TRUE(QFile::setPermissions(settingsIni().path(), QFileDevice::ReadOwner));
        // The months value is written as soon as it changes, so this write already fails, and the
        // failure must be reported rather than thrown.
        EXPECT_NO_THROW(d.monthsBox()->setValue(5));
        EXPECT_EQ(dialogs.texts(), QStringList{failure});
        // Clearing the messages here lets the next check see only the message caused by Ок.
        dialogs.clear();
        d.allowAccountEditTick()->setChecked(true);
        QPushButton* ok = okButton(d);
        ASSERT_NE(ok, nullptr);
        EXPECT_NO_THROW(ok->click());
        EXPECT_EQ(dialogs.texts(), QStringList{failure});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.monthsBox()->value(), 5);
        // Write permission is restored before the dialog closes, so the file can be written again
        // after this test's work.
        QFile::setPermissions(settingsIni().path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    act("Parambtn")->trigger();
    // The stored months are still 1, which shows that the typed 5 never reached the file.
    EXPECT_EQ(settingsIni().read(kv::ConstansMonthp), 1);
}

// A default typed with a character kv.ini cannot hold: "Ок" names the box
// and writes nothing (a hidden column included); the dialog stays open with
// everything as typed.
TEST_F(ToolsTest, ATextTheSettingsFileCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    start();
    QFile file(settingsIni().path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is kept as bytes so it can be compared after the dialog closes.
    const QByteArray before = file.readAll();
    file.close();
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(w->movementGrid(), &focus);
    onDialog<Tservicefrm>([&](Tservicefrm& d) {
        const auto found = d.columnList()->findItems(QStringLiteral("МКБ"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found[0]->setCheckState(Qt::Unchecked);
        d.defaultBox("PlaceA")->setText(QStringLiteral("Курган"));
        // ә cannot be encoded in windows-1251. It is the third character counted from 1, so the
        // message says position 3.
        d.defaultBox("IndexA")->setText(QStringLiteral("64ә01"));
        d.defaultTick("IndexA")->setChecked(true);
        QPushButton* ok = okButton(d);
        ASSERT_NE(ok, nullptr);
        EXPECT_NO_THROW(ok->click());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral(
                                       "Значение поля «Индекс» не может быть сохранено в файле настроек kv.ini: "
                                       "символ «ә» (U+04d9) в позиции 3 нельзя записать в кодировке windows-1251")});
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.defaultBox("IndexA")->text(), QStringLiteral("64ә01"));
    });
    act("Parambtn")->trigger();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is byte-equal to before: neither PlaceA's text nor the hidden MKB column was
    // written, because the refusal comes before any write.
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(movementGridShows(QStringLiteral("MKB")));
}

// The region code stands beside the working organisation on the first
// page; OK keeps it in [Site] RegionCode, and a code that is not two digits
// keeps the dialog open.
TEST_F(ToolsTest, TheSettingsDialogShowsAndKeepsTheRegionCode)
{
    start();
    onDialog<Tservicefrm>([&](Tservicefrm& d) {
        EXPECT_EQ(d.pages()->currentIndex(), 0);
        EXPECT_EQ(d.workingLpuLabel()->text(), QStringLiteral("001 Областная больница"));
        QLineEdit* region = d.regionCodeBox();
        EXPECT_TRUE(region->isVisibleTo(&d));
        EXPECT_TRUE(region->text().isEmpty());
        region->setFocus();
        // The typed keys go through the box's input rules, which drop the x.
        QTest::keyClicks(region, QStringLiteral("4x5"));
        EXPECT_EQ(region->text(), QStringLiteral("45")) << "digits only";
        // A single digit is refused by storeSettings, which reports the message below and returns
        // false.
        region->setText(QStringLiteral("4"));
        EXPECT_FALSE(d.storeSettings());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Код региона «4» не принят: он состоит из двух цифр")});
        region->setText(QStringLiteral("45"));
        EXPECT_TRUE(d.storeSettings());
        d.accept();
    });
    act("Parambtn")->trigger();
    EXPECT_EQ(settingsIni().read(kv::SiteRegionCode), QStringLiteral("45"));
    QString shown;
    // Opening the dialog again shows the stored code, now read back from [Site] RegionCode.
    onDialog<Tservicefrm>([&](Tservicefrm& d) { shown = d.regionCodeBox()->text(); });
    act("Parambtn")->trigger();
    EXPECT_EQ(shown, QStringLiteral("45"));
}

TEST_F(ToolsTest, MonthsAndAccountEditTakeEffectBeforeOk)
{
    start();
    onDialog<Tservicefrm>([](Tservicefrm& d) {
        EXPECT_FALSE(d.allowAccountEditTick()->isChecked());
        d.monthsBox()->setValue(4);
        d.allowAccountEditTick()->setChecked(true);
        // The tick is set and then cleared before Cancel. The checks below show what each
        // immediate write left behind.
        d.allowAccountEditTick()->setChecked(false);
    });  // closed with Cancel
    act("Parambtn")->trigger();
    // Cancel does not undo the months value, which was written when it changed.
    EXPECT_EQ(settingsIni().read(kv::ConstansMonthp), 4);
    EXPECT_EQ(state().AllowAccountEdit, 1);
    // No povtor key appears in section Defaultvalforcard, so the cancelled dialog stored none of
    // its card defaults.
    EXPECT_FALSE(settingsIni().hasKey(QStringLiteral("Defaultvalforcard"), QStringLiteral("povtor")));
}

TEST_F(ToolsTest, TheSortDialogOrdersTheCaseList)
{
    start();
    CaseListModel* list = w->caseList();
    onDialog<Tservicefrm>([](Tservicefrm& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Сортировка"));
        const auto found = d.tableFields()->findItems(QStringLiteral("Фамилия"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        d.tableFields()->setCurrentItem(found[0]);
        // true chooses descending order, which shows as (У) in the caption and as desc in the
        // order clause.
        d.moveToSort(true);
        d.storeSort();
        d.accept();
    });
    act("sortbtn")->trigger();
    EXPECT_EQ(w->OrderByText, QStringLiteral(" order by SUR_NAME desc"));
    EXPECT_EQ(w->SortCaption, QStringLiteral("Фамилия (У)"));
    EXPECT_EQ(w->peopleStatusBar()->text(1), QStringLiteral("Упоряд-е: Фамилия (У)"));
    // With surnames sorted descending, Фёдоров comes first in the case list.
    EXPECT_EQ(list->value(0, QStringLiteral("SUR_NAME")).toString(), QStringLiteral("Фёдоров"));

    onDialog<Tservicefrm>([](Tservicefrm& d) {
        d.storeSort();  // nothing chosen
        d.accept();
    });
    act("sortbtn")->trigger();
    // Storing an empty sort selection clears the order clause completely.
    EXPECT_EQ(w->OrderByText, QString());
}

TEST_F(ToolsTest, ACancelledReportRunsNothing)
{
    start();
    onDialog<ReportParamsDialog>([](ReportParamsDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Дополнительные параметры"));
        d.yearBox(0)->setValue(2024);
        d.calendar(0)->setSelectedDate(QDate(2024, 1, 31));
        // January 31 moved to February of leap year 2024 becomes February 29. Changing the year to
        // 2023 below then gives February 28.
        d.monthBox(0)->setCurrentIndex(1);  // February: the day clamped
        EXPECT_EQ(d.calendar(0)->selectedDate(), QDate(2024, 2, 29));
        d.yearBox(0)->setValue(2023);
        EXPECT_EQ(d.calendar(0)->selectedDate(), QDate(2023, 2, 28));
    });
    act("N121")->trigger();
    // After Cancel no report was opened, so dialogs.opened stays empty.
    EXPECT_TRUE(dialogs.opened.isEmpty());
}

TEST_F(ToolsTest, ClearErrorTakesTheCaseUnderTheCursor)
{
    start();
    CaseListModel* list = w->caseList();
    // Rows are fetched first so that rowOfKey can find case 1011 in the loaded part of the list.
    list->fetchUpTo(100);
    const int row = list->list().rowOfKey(1011);
    ASSERT_GE(row, 0);
    w->caseGrid()->setCurrentIndex(list->index(row, 0));
    // Reads DIRECT straight from the database and gives -1 when the row is missing.
    auto direct = [&] {
        QSqlQuery q(w->dm().database());
        q.exec(QStringLiteral("select DIRECT from PACIENT where LPU = '001' and INDEF = 1011"));
        return q.next() ? q.value(0).toInt() : -1;
    };
    ASSERT_EQ(direct(), 3);
    act("pmRemoveFromAccount")->trigger();  // not allowed: nothing said
    EXPECT_TRUE(dialogs.shown.isEmpty());
    act("pmClearError")->trigger();
    // Clear error acts on the current row's case and sets its DIRECT from 3 to 0.
    EXPECT_EQ(direct(), 0);
}

TEST_F(ToolsTest, TheUpdateTabTakesListedCasesOutOfTheirAccounts)
{
    start();
    QSqlQuery q(w->dm().database());
    // Case 1011 is put into account 77, dated 1 February 2024, so the removal has an account to
    // take it out of.
    ASSERT_TRUE(q.exec(QStringLiteral("update PACIENT set ACCOUNT = 77, AC_DATE = '2024-02-01'"
                                      " where LPU = '001' and INDEF = 1011")));
    ASSERT_TRUE(q.exec(QStringLiteral("select NIB from PACIENT where LPU = '001' and INDEF = 1011")) && q.next());
    const QString nib = q.value(0).toString();
    const QString section = QString::fromLatin1(CaseRemovalListSection);
    // Two list entries name the same NIB, account and date; each entry has the form
    // number;NIB;account;date.
    settingsIni().writeText(section, QStringLiteral("1"), QStringLiteral("1;%1;77;01.02.2024").arg(nib));
    settingsIni().writeText(section, QStringLiteral("2"), QStringLiteral("2;%1;77;01.02.2024").arg(nib));
    onDialog<Tservicefrm>([](Tservicefrm& d) {
        CaseRemovalPage* page = d.caseRemovalPage();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->listLabel->text().endsWith(QStringLiteral("записей: 2")));
        page->Memo1->setPlainText(QStringLiteral("до"));
        page->Button1->click();
        // The result line is added after the memo's existing text. Although both entries name case
        // 1011, one record is reported as updated.
        EXPECT_EQ(page->Memo1->toPlainText(), QStringLiteral("до\nОбновлено записей: 1"));
    });
    act("Parambtn")->trigger();
    ASSERT_TRUE(q.exec(QStringLiteral("select ACCOUNT, AC_DATE from PACIENT where LPU = '001' and INDEF = 1011")) &&
                q.next());
    // After the update, both ACCOUNT and AC_DATE of the case are NULL.
    EXPECT_TRUE(q.value(0).isNull());
    EXPECT_TRUE(q.value(1).isNull());
}

TEST_F(ToolsTest, TheStartFillsTheFederalCodesOfDischargedCases)
{
    start();
    QSqlQuery q(w->dm().database());
    q.exec(QStringLiteral("select REZOBR, ISHOD from PACIENT where LPU = '001' and INDEF = 1011"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 101);  // no mapping rows in the fixture
    EXPECT_EQ(q.value(1).toInt(), 101);
}

} // namespace
} // namespace taven
