// The program's start: the connection message without settings, and a whole
// start on the fixture database up to the filled main window.

#include "app/AppFixture.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/Tmainfrm.h"
#include "app/gui/PanelBar.h"
#include "app/gui/ProgramStart.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace taven {
namespace {

TEST(ProgramStart, WithoutSettingsShowsTheConnectionMessageAndEnds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedUserDialogs dialogs;
    Program program;
    StartOptions options;
    options.programDir = folder.path();
    options.dialogs = &dialogs;
    options.splash = false;
    options.showWindow = false;
    EXPECT_EQ(program.start(options), StartOutcome::ConnectionFailed);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Не удается установить соединение с базой "));
    EXPECT_EQ(program.window(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("kv.ini"))));  // the file is never created
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("temp"))));
}

TEST(ProgramStart, ADatabaseThatCannotBeOpenedShowsTheConnectionMessage)
{
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("kv.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DataBase]\r\nserver_name=" + folder.filePath(QStringLiteral("missing.fdb")).toUtf8() + "\r\n");
    ini.close();
    ScriptedUserDialogs dialogs;
    Program program;
    StartOptions options;
    options.programDir = folder.path();
    options.dialogs = &dialogs;
    options.splash = false;
    options.showWindow = false;
    EXPECT_EQ(program.start(options), StartOutcome::ConnectionFailed);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не удается установить соединение с базой "));
}

TEST(ProgramStart, OnTheFixtureDatabaseTheWindowShowsOrganisationTreeAndCases)
{
    auto db = test::appFixtureDatabase();
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    db->connection().close(true);
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("kv.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DataBase]\r\nserver_name=" + db->path().toUtf8() + "\r\n[Start]\r\nLpu=001\r\n");
    ini.close();

    ScriptedUserDialogs dialogs;
    Program program;
    StartOptions options;
    options.programDir = folder.path();
    options.dialogs = &dialogs;
    options.splash = false;
    options.showWindow = false;
    ASSERT_EQ(program.start(options), StartOutcome::Running) << program.connectionError().toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    Tmainfrm* w = program.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тавен 8.9.2022.0"));
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 001"));
    EXPECT_EQ(w->lpuStatusBar()->text(1), QStringLiteral("Областная больница"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("temp"))));
    EXPECT_EQ(w->accountTree()->currentItem(), w->accountTree()->topLevelItem(0));
    EXPECT_EQ(w->caseList()->list().totalCount(), 24);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 24"));
    EXPECT_EQ(w->notebookPage(), QStringLiteral("pacient"));
    EXPECT_GT(w->accountTree()->topLevelItem(1)->childCount(), 0);
}

} // namespace
} // namespace taven
