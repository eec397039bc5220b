// SIGTERM (a logout, a shutdown) ends the program as closing its window
// does, without questions: an open dialog goes as with its Cancel, what is
// not saved is rolled back and the database is closed. The embedded engine
// used to catch the signal, cut the connection and let the program run on.
// The program runs in a child process: this test program started again
// with the child's test alone.

#include "app/AppFixture.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/Tmainfrm.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace taven {
namespace {

const char* kChildVariable = "TAVEN_END_SIGNAL_CHILD";

// The child: the program on the folder the parent made, a change not saved,
// a modal dialog open; "ready" once the dialog runs.
TEST(ProgramEnd, ChildRunsUntilItIsEnded)
{
    const QString folder = qEnvironmentVariable(kChildVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of SigtermEndsTheRunAsClosingTheWindowWithoutQuestions";
    ScriptedUserDialogs dialogs;
    Program program;
    StartOptions options;
    options.programDir = folder;
    options.dialogs = &dialogs;
    options.splash = false;
    options.showWindow = true;
    ASSERT_EQ(program.start(options), StartOutcome::Running);
    sql::exec(program.dm()->database(), QStringLiteral("update PACIENT set NIB = 'UNSAVED' where INDEF = 1001"));
    QTimer::singleShot(0, program.window(), [&program] {
        QDialog dialog(program.window());
        dialog.setModal(true);
        QTimer::singleShot(0, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
        dialog.exec();
        std::printf("dialog closed\n");
        std::fflush(stdout);
    });
    const int code = program.exec();
    std::printf("ended %d, connection %s\n", code, program.connection()->isOpen() ? "open" : "closed");
    std::fflush(stdout);
}

TEST(ProgramEnd, SigtermEndsTheRunAsClosingTheWindowWithoutQuestions)
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        GTEST_SKIP();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::unique_ptr<test::TempDatabase> db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    db->connection().close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ProgramEnd.ChildRunsUntilItIsEnded")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("ready") && child.state() == QProcess::Running && t.elapsed() < 120000) {
        child.waitForReadyRead(500);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready")) << out.constData() << child.readAllStandardError().constData();

    t.restart();
    ::kill(pid_t(child.processId()), SIGTERM);
    const bool ended = child.waitForFinished(20000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    out += child.readAllStandardOutput();
    EXPECT_TRUE(ended) << "the program went on after SIGTERM";
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("dialog closed")) << out.constData();
    EXPECT_TRUE(out.contains("ended 0, connection closed")) << out.constData();

    // what was not saved is gone; what was stored stays
    Connection after;
    ASSERT_TRUE(after.open(db->login()));
    EXPECT_EQ(sql::scalar(after.database(), QStringLiteral("select count(*) from PACIENT where NIB = 'UNSAVED'")).toInt(),
              0);
    EXPECT_EQ(sql::scalar(after.database(), QStringLiteral("select count(*) from PACIENT where INDEF = 1001")).toInt(), 1);
}

}  // namespace
}  // namespace taven
