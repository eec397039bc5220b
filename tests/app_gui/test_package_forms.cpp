// The two package forms the main window's commands reach, offscreen: the
// XML package form as the progress window of an export, its tabs revealed
// by the status bar, and the older package form's account list.

#include "data/DM.h"
#include "exchange/gui/TXML.h"
#include "exchange/gui/TfXML.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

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

// A new program folder names no test folders: the run writes its test copies
// into one beside the program, and the buttons say what they do.
TEST(OlderPackageFormWindow, RunsWithoutTestFolderSettings)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (1, ?, '001', 5)"),
            {QDate(2025, 1, 10)});
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    const QString program = db.folder() + QStringLiteral("/prog/");
    ASSERT_TRUE(QDir().mkpath(program));
    state().ProgramDir = program;
    SettingsFile settings(db.folder() + QStringLiteral("/kv.ini"));

    TXML form(dm, dialogs, settings, QStringLiteral("Тавен 1.0"));
    form.show();
    auto* run = form.findChild<QPushButton*>(QStringLiteral("Button2"));
    auto* twice = form.findChild<QPushButton*>(QStringLiteral("Button3"));
    ASSERT_TRUE(run && twice);
    EXPECT_EQ(run->text(), QStringLiteral("Сформировать пакеты"));
    EXPECT_EQ(twice->text(), QStringLiteral("Сформировать и повторить в тестовую папку"));

    form.accountList()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    form.folderField()->setText(db.folder() + QStringLiteral("/out"));
    twice->click();
    EXPECT_FALSE(dialogs.texts().join(u'|').contains(QStringLiteral("Не задана"))) << dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(program + QStringLiteral("xmltest/test.xml")));
    EXPECT_TRUE(QDir(program + QStringLiteral("xmltestpac")).exists()) << "the test run's folder";
}

} // namespace
