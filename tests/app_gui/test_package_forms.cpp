// The two package forms the main window's commands reach, offscreen: the
// XML package form as the progress window of an export, its tabs revealed
// by the status bar, opened by its own command to import a pair (once per
// click), and the older package form's account list and runs.

#include "ProgramFixture.h"
#include "DbfSetSupport.h"

#include "data/DM.h"
#include "exchange/gui/TXML.h"
#include "exchange/gui/TfXML.h"
#include "data/Sql.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"
#include "support/UnkeptFolders.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace taven;

namespace {

TEST(XmlPackageFormWindow, AnExportLeavesTheProgressPageAndItsLogAndTheStatusBarShowsTheTabs)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    regtest::loadFixture(db);
    ScriptedUserDialogs dialogs;
    IniFile settings(db.folder() + QStringLiteral("/kv.ini"));
    TfXML form(db.db(), QStringLiteral("63"), {QStringLiteral("123")}, dialogs, settings);
    const TfXML::Controls& c = form.controls();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Формирование XML"));
    EXPECT_EQ(c.status->text(), QStringLiteral("..."));

    const Struct_Account account = regtest::fixtureAccount();
    const QString folder = db.folder() + QStringLiteral("/pac/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const AccountXmlOutcome outcome = form.ExportAccount(account, folder);
    EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);  // the pair and xml.log
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Minimal"));
    EXPECT_EQ(c.pages->currentWidget(), c.progress);
    EXPECT_FALSE(c.mErrorLog->toPlainText().isEmpty());
    EXPECT_EQ(c.cxLPU->text(), QStringLiteral("123"));

    form.show();
    EXPECT_FALSE(c.pages->tabBar()->isVisible());
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(c.status, &click);
    EXPECT_TRUE(c.pages->tabBar()->isVisible());
    c.pages->setCurrentIndex(2);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Импорт"));
}

// "Export" of the account page writes the ticked account's pair into the
// test folder without a progress window; the log tab and the status panel
// name the pair and the folder.
TEST(XmlPackageFormWindow, ExportOfTheAccountPageNamesThePairAndTheFolder)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    regtest::loadFixture(db);
    ScriptedUserDialogs dialogs;
    IniFile settings(db.folder() + QStringLiteral("/kv.ini"));
    const QString folder = db.folder() + QStringLiteral("/xmltest");
    settings.writeText(QStringLiteral("Site"), QStringLiteral("XmlTestFolder"), folder);
    TfXML form(db.db(), QStringLiteral("63"), {QStringLiteral("123")}, dialogs, settings);
    const TfXML::Controls& c = form.controls();
    form.ShowPages(QStringLiteral("123"));
    c.lpuButton->click();
    ASSERT_EQ(c.accounts->topLevelItemCount(), 1);
    c.accounts->topLevelItem(0)->setCheckState(0, Qt::Checked);
    c.exportButton->click();

    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("CM630123S63009_24121.xml"), QStringLiteral("LCM630123S63009_24121.xml")}));
    const QString written = QStringLiteral("Пара CM630123S63009_24121.xml и LCM630123S63009_24121.xml записана в папку ")
                            + QDir::toNativeSeparators(folder);
    EXPECT_EQ(c.status->text(), written);
    EXPECT_TRUE(c.mErrorLog->toPlainText().endsWith(QStringLiteral(" >>> ") + written))
        << c.mErrorLog->toPlainText().toStdString();
    EXPECT_EQ(c.pages->currentIndex(), 0);  // the account page stays, no progress page
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'|').toStdString();
}

TEST(OlderPackageFormWindow, ListsTheAccountsButEmergencyOnesWithTheirTypeCaption)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    const char* insert = "insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (?, ?, '001', ?)";
    db.exec(QString::fromLatin1(insert), {1, QDate(2025, 1, 10), 5});
    db.exec(QString::fromLatin1(insert), {2, QDate(2025, 1, 11), 4});
    db.exec(QString::fromLatin1(insert), {3, QDate(2025, 1, 12), 77});
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    state().ProgramDir = db.folder() + QStringLiteral("/prog/");
    SettingsFile settings(db.folder() + QStringLiteral("/kv.ini"));

    TXML form(dm, dialogs, settings, QStringLiteral("Тавен 1.0"));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("XML"));
    // No [PathAcc] path: the program folder.
    EXPECT_EQ(form.folderField()->text(), QDir::toNativeSeparators(db.folder() + QStringLiteral("/prog")));
    QTreeWidget* list = form.accountList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    std::map<QString, QString> captions;
    for (int i = 0; i < 2; ++i)
        captions[list->topLevelItem(i)->text(0)] = list->topLevelItem(i)->text(2);
    EXPECT_EQ(captions[QStringLiteral("1")], QStringLiteral("Застрахованные(осн.)"));
    EXPECT_EQ(captions[QStringLiteral("3")], QString());
}

// The older package form over one insured account of organisation 001, in
// a program folder of its own.
class OlderPackageForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
        db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (1, ?, '001', 5)"),
                {QDate(2025, 1, 10)});
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        dm.sets.LPUWork.open();
        ASSERT_TRUE(QDir().mkpath(program));
        state().ProgramDir = program;
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    const QString program = db.folder() + QStringLiteral("/prog/");
    SettingsFile settings{db.folder() + QStringLiteral("/kv.ini")};
};

// A new program folder names no test folders: the run writes its test copies
// into one beside the program, and the buttons say what they do. It names
// no region either: until the region code is set the run refuses, saying
// which setting it needs, and writes nothing.
TEST_F(OlderPackageForm, RunsWithoutTestFolderSettings)
{
    TXML form(dm, dialogs, settings, QStringLiteral("Тавен 1.0"));
    form.show();
    auto* run = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    auto* twice = form.findChild<QPushButton*>(QStringLiteral("Button3"));
    ASSERT_TRUE(run && twice);
    EXPECT_EQ(run->text(), QStringLiteral("Сформировать пакеты"));
    EXPECT_EQ(twice->text(), QStringLiteral("Сформировать и повторить в тестовую папку"));

    form.accountList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.folderField()->setText(db.folder() + QStringLiteral("/out"));
    for (QPushButton* button : {run, twice}) {
        dialogs.clear();
        button->click();
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].startsWith(
            QStringLiteral("Не задан код региона (ключ RegionCode раздела [Site] файла kv.ini)")))
            << dialogs.texts()[0].toStdString();
        EXPECT_FALSE(QDir(program + QStringLiteral("xmltest")).exists());
        EXPECT_FALSE(QDir(db.folder() + QStringLiteral("/out")).exists());
    }

    dialogs.clear();
    settings.write(kv::SiteRegionCode, QStringLiteral("63"));
    twice->click();
    EXPECT_FALSE(dialogs.texts().join(u'|').contains(QStringLiteral("Не задана"))) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("xmltest/test.xml")));
    EXPECT_TRUE(QDir(program + QStringLiteral("xmltestpac")).exists()) << "the test run's folder";
}

// A settings file marked read-only, or a folder whose name it cannot hold:
// the package run says so once and goes on to the account's package (here
// one with nothing but the read-me, so none is packed) and its report.
TEST_F(OlderPackageForm, AFolderThatCannotBeKeptNeverStopsTheRun)
{
    settings.write(kv::SiteRegionCode, QStringLiteral("63"));
    settings.write(kv::PathAccPath, QStringLiteral("/data/out"));
    const auto rows =
        test::unkeptFolders(db.folder(), QStringLiteral("out"), QStringLiteral("Папка для выгрузки"), settings.path());
    for (const test::UnkeptFolder& row : rows) {
        if (row.markReadOnly) {
            ASSERT_TRUE(QFile::setPermissions(settings.path(), QFileDevice::ReadOwner));
        }
        const QByteArray before = test::fileBytes(settings.path());
        dialogs.clear();
        TXML form(dm, dialogs, settings, QStringLiteral("Тавен 1.0"));
        form.show();
        form.accountList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        form.folderField()->setText(row.folder);
        EXPECT_NO_THROW(form.findChild<QPushButton*>(QStringLiteral("Button2"))->click());
        EXPECT_EQ(dialogs.texts().count(row.told), 1) << dialogs.texts().join(u'|').toStdString();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("Пакет по счету №1 от 10.01.2025 не сформирован: нет "
                                                            "данных реестра для архива (только readme.txt)\n"));
        EXPECT_TRUE(QDir(row.folder).exists()) << row.folder.toStdString();
        EXPECT_EQ(test::fileBytes(settings.path()), before);
    }
}

// The form's own command shows it with every tab, on its account page; its
// import page reads a pair, writes its cases and shows the log of the run.
class XmlPackageCommand : public test::ProgramFixture {
protected:
    // The registry fixture's account (six cases of organisation 123) as its pair.
    void writeFixturePair()
    {
        test::TempDatabase source;
        ASSERT_TRUE(source.isValid());
        regtest::loadFixture(source);
        SqlRegistryExportSource reads(source.db());
        AccountXmlExport exporter(reads, QStringLiteral("63"), {QStringLiteral("123")});
        ASSERT_TRUE(exporter.WriteAccountXml(regtest::fixtureAccount(), pair.path()).ok);
    }
    // The started program's form, on its import page with the pair listed.
    TfXML* importPageWithThePair()
    {
        w->action(QStringLiteral("fXML"))->trigger();
        auto* form = w->findChild<TfXML*>();
        if (!form)
            return nullptr;
        form->controls().pages->setCurrentIndex(2);
        dialogs.files.enqueue(pair.filePath(QStringLiteral("LCM630123S63009_24121.xml")));
        form->controls().chooseFiles->click();
        return form;
    }
    int storedCases() const
    {
        return sql::scalar(program->dm()->database(), QStringLiteral("select count(*) from PACIENT where LPU = '123'"))
            .toInt();
    }
    // What another connection sees of them: what is committed.
    int committedCases() const
    {
        Connection other;
        if (!other.open(db->login()))
            return -1;
        return sql::scalar(other.database(), QStringLiteral("select count(*) from PACIENT where LPU = '123'")).toInt();
    }
    // Runs step at the first moment the running import lets events through
    // after it has written a case.
    void whenTheImportHasWritten(std::function<void()> step)
    {
        QMetaObject::invokeMethod(
            w,
            [this, step] {
                if (storedCases() == 0)
                    whenTheImportHasWritten(step);
                else
                    step();
            },
            Qt::QueuedConnection);
    }

    QTemporaryDir pair;
};

TEST_F(XmlPackageCommand, OpensTheFormWhoseImportPageShowsItsLog)
{
    // The fixture account as its pair, one case of it with a stay date that is no date.
    writeFixturePair();
    const QString data = pair.filePath(QStringLiteral("CM630123S63009_24121.xml"));
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.replace("<DATE_1>2024-12-05</DATE_1>", "<DATE_1>2024-13-05</DATE_1>");
    file.resize(0);
    file.write(bytes);
    file.close();

    ASSERT_EQ(startProgram("[Site]\r\nRegionCode=63\r\n"), StartOutcome::Running)
        << program->connectionError().toStdString();
    QAction* command = w->action(QStringLiteral("fXML"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    auto* form = w->findChild<TfXML*>();
    ASSERT_NE(form, nullptr);
    const TfXML::Controls& c = form->controls();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(c.pages->tabBar()->isVisible());
    EXPECT_EQ(c.pages->currentIndex(), 0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Формирование XML"));
    EXPECT_EQ(c.cxLPU->text(), QStringLiteral("001"));
    // One form for the program's life.
    command->trigger();
    EXPECT_EQ(w->findChildren<TfXML*>().size(), 1);

    c.pages->setCurrentIndex(2);
    dialogs.files.enqueue(pair.filePath(QStringLiteral("LCM630123S63009_24121.xml")));
    c.chooseFiles->click();
    ASSERT_EQ(c.files->topLevelItemCount(), 1);
    c.importButton->click();
    const QTreeWidgetItem* row = c.files->topLevelItem(0);
    EXPECT_EQ(row->text(1), QStringLiteral("CM630123S63009_24121.xml"));
    EXPECT_EQ(row->text(3), QStringLiteral(" Добавлено 5; Обновлено 0; В счетах 0; Ошибок 1 из [6]"));
    EXPECT_EQ(c.status->text(), QStringLiteral("6 / 6 = 6"));
    const QString log = c.importErrors->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("[CM630123S63009_24121][0162d00d52.f][1]on CkeckPos(3) RegistryValueError : "
                                            "DATE_1: «2024-13-05» не является датой")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("N_ZAP 2, Петров, история 2/25: DATE_1: «2024-13-05» не является датой")));
    EXPECT_TRUE(log.contains(QStringLiteral("ZGLV.VersionForL is null")));
    EXPECT_EQ(storedCases(), 5);
}

// A second click on "Импорт" queued while the import runs (each record lets
// events through), or delivered just after it within the double-click
// interval of the click that started it, starts nothing: the pair is stored
// once. A click past the interval imports again.
TEST_F(XmlPackageCommand, ASecondClickOnImportDuringTheImportStartsNothing)
{
    writeFixturePair();
    ASSERT_EQ(startProgram("[Site]\r\nRegionCode=63\r\n"), StartOutcome::Running)
        << program->connectionError().toStdString();
    TfXML* form = importPageWithThePair();
    ASSERT_NE(form, nullptr);
    const TfXML::Controls& c = form->controls();
    ASSERT_EQ(c.files->topLevelItemCount(), 1);
    c.importMode->setCurrentIndex(0);  // "Добавить все как новые."
    const test::DoubleClickInterval interval(60000);  // however long the import takes

    bool delivered = false;
    test::queueClick(c.importButton, delivered);
    c.importButton->click();
    EXPECT_TRUE(delivered) << "the second click came while the first import ran";
    test::deliverClick(c.importButton);  // the second click of a double click
    EXPECT_EQ(storedCases(), 6);
    EXPECT_EQ(c.files->topLevelItem(0)->text(3), QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
    // the run over, its buttons are back
    EXPECT_TRUE(c.importButton->isEnabled());
    EXPECT_TRUE(c.chooseFiles->isEnabled());
    EXPECT_TRUE(c.exportButton->isEnabled());

    test::DoubleClickInterval::set(0);
    test::deliverClick(c.importButton);
    EXPECT_EQ(storedCases(), 12);
}

// Commands asked for while the import runs (the form lets events through
// after each record) once it has written a case: the case card, cancelled as
// soon as it shows, and then the DBF import of the menu. Each starts nothing and
// says that the import runs; the import's cases stay whole, committed by the
// import alone, and its row counts them.
TEST_F(XmlPackageCommand, TheCardAndTheDbfImportAskedForDuringTheImportLeaveItWhole)
{
    writeFixturePair();
    ASSERT_EQ(startProgram("[Site]\r\nRegionCode=63\r\n"), StartOutcome::Running)
        << program->connectionError().toStdString();
    const QString set = test::writeDbfSet(folder.path());
    TfXML* form = importPageWithThePair();
    ASSERT_NE(form, nullptr);
    const TfXML::Controls& c = form->controls();
    w->refreshCommandStates();
    ASSERT_TRUE(w->action(QStringLiteral("Editbtn"))->isEnabled());
    ASSERT_TRUE(w->action(QStringLiteral("Recdata"))->isEnabled());
    const int dbfCasesBefore = sql::scalar(program->dm()->database(),
                                           QStringLiteral("select count(*) from PACIENT where NIB like '1000%'"))
                                   .toInt();

    int committedMeanwhile = -1;
    int stepsDuringTheImport = 0;
    whenTheImportHasWritten([&] {
        stepsDuringTheImport += !c.importButton->isEnabled();
        // the card: Cancel as soon as it shows
        QTimer::singleShot(0, [] {
            if (auto* card = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                card->reject();
        });
        w->action(QStringLiteral("Editbtn"))->trigger();
        // then, the import having written again, the DBF import of the menu
        whenTheImportHasWritten([&] {
            stepsDuringTheImport += !c.importButton->isEnabled();
            test::importInNextBatchDialog(set);
            w->action(QStringLiteral("Recdata"))->trigger();
            committedMeanwhile = committedCases();
        });
    });
    c.importButton->click();

    EXPECT_EQ(stepsDuringTheImport, 2);
    EXPECT_EQ(committedMeanwhile, 0) << "nothing of the import committed before its end";
    EXPECT_EQ(storedCases(), 6);
    EXPECT_EQ(committedCases(), 6);
    EXPECT_EQ(c.files->topLevelItem(0)->text(3), QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
    EXPECT_EQ(sql::scalar(program->dm()->database(), QStringLiteral("select count(*) from PACIENT where NIB like '1000%'"))
                  .toInt(),
              dbfCasesBefore);
    EXPECT_EQ(dialogs.texts().count(QStringLiteral("Идет импорт XML. Дождитесь его окончания.")), 2)
        << dialogs.texts().join(u'|').toStdString();
}

} // namespace
