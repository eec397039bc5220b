/*
 * Checks the shared program state and the platform helpers around it. It covers the defaults of a
 * fresh ProgramState and the settings object that openSettingsIni places in the shared state for
 * settingsIni to hand back. It also runs external programs through runProcess to check arguments,
 * environment, working folder and exit status. Last, it opens the help file through a scripted
 * dialogs object that records what would have been shown or opened.
 */
#include "platform/Help.h"
#include "platform/ProcessRunner.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace taven;

TEST(ProgramState, ValuesAtStart)
{
    const ProgramState s;
    EXPECT_EQ(s.PacientListSql, QStringLiteral(" "));
    EXPECT_TRUE(s.ValidMesOnly);
    EXPECT_FALSE(s.ShowSubLpu);
    EXPECT_EQ(s.DefaultUkmp, 1.0);
    EXPECT_EQ(s.DuplicateCheckMode, 1);
    EXPECT_EQ(s.AllowAccountEdit, 0);
    EXPECT_EQ(s.CurrentAccount.number, 0);
    EXPECT_FALSE(s.CurrentAccount.date.isValid());
    EXPECT_EQ(s.RegistryKind, 0);
}

TEST(ProgramState, SettingsObjectOnKvIniOfTheProgramFolder)
{
    QTemporaryDir dir;
    // The folder is passed with a trailing slash and the file is kv.ini inside it. The returned
    // reference is the same object settingsIni() gives, so a write through one is read through the
    // other.
    SettingsFile& ini = openSettingsIni(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(&ini, &settingsIni());
    EXPECT_EQ(ini.path(), dir.filePath(QStringLiteral("kv.ini")));
    settingsIni().write(kv::ConstansMaxsize, 500);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("kv.ini"))));
    EXPECT_EQ(settingsIni().read(kv::ConstansMaxsize), 500);
    // Resetting the holder in the shared state undoes the open, so settingsIni() throws
    // logic_error. This also keeps later tests off this temporary folder's file.
    state().SettingsIni.reset();
    EXPECT_THROW(settingsIni(), std::logic_error);

    EXPECT_TRUE(programFolderOfExecutable().endsWith(QLatin1Char('/')));
}

TEST(ProcessRunner, ArgumentsReachTheProgramVerbatim)
{
    // printf repeats its format for each argument, so each comes back bracketed. The spaces,
    // $HOME, semicolon and quotes arrive unchanged, so nothing splits or expands them.
    const ProcessResult r = runProcess(QStringLiteral("printf"),
                                       {QStringLiteral("[%s]"), QStringLiteral("a b"),
                                         QStringLiteral("$HOME;echo x"), QStringLiteral("\"q\"")});
    ASSERT_TRUE(r.started) << r.errorText.toStdString();
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, QByteArray("[a b][$HOME;echo x][\"q\"]"));
}

TEST(ProcessRunner, ExtraEnvironmentWorkingFolderAndExitCode)
{
    QTemporaryDir dir;
    ProcessRequest req;
    req.program = QStringLiteral("sh");
    // The script prints the two added variables and the working folder, then exits with 3. That
    // counts as started and not crashed, but not succeeded.
    req.arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s|%s|' \"$ISC_USER\" \"$ISC_PASSWORD\"; pwd; exit 3")};
    req.environment = {{QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA")},
                       {QStringLiteral("ISC_PASSWORD"), QStringLiteral("secret")}};
    req.workingDirectory = dir.path();
    const ProcessResult r = runProcess(req);
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "SYSDBA|secret|" + QFile::encodeName(QDir(dir.path()).canonicalPath()) + "\n");
}

TEST(ProcessRunner, MissingProgramIsNotStarted)
{
    const ProcessResult r = runProcess(QStringLiteral("/nonexistent/gbak"), {QStringLiteral("-b")});
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.errorText.isEmpty());
}

namespace {
QStringList capturedWarnings;
// Keeps only warning-level messages, so the test can show that runProcess logs no warning when it
// skips reading output.
void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        capturedWarnings << text;
}
} // namespace

// A program whose output went to the null device (a viewer left to run on)
// and that ends within the time limit has no output to read.
TEST(ProcessRunner, OutputSentToTheNullDeviceIsNotRead)
{
    ProcessRequest req;
    req.program = QStringLiteral("sh");
    req.arguments = {QStringLiteral("-c"), QStringLiteral("printf x; printf y >&2")};
    req.timeoutMs = 10000;
    // With leaveRunning set, the output goes to the null device. The long time limit lets the
    // short script end, so stillRunning is false and neither stream is read.
    req.leaveRunning = true;
    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    const ProcessResult r = runProcess(req);
    // The old handler is restored before the checks, so no later message lands in
    // capturedWarnings.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(r.succeeded());
    EXPECT_FALSE(r.stillRunning);
    EXPECT_TRUE(r.standardOutput.isEmpty());
    EXPECT_EQ(capturedWarnings, QStringList{});
}

TEST(Help, OpensTavenHlpOfTheProgramFolder)
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    ScriptedUserDialogs dialogs;
    // Without the help file, openHelpFile returns false, opens nothing and shows exactly one error
    // that names the full path it looked for.
    EXPECT_FALSE(openHelpFile(dialogs, programDir));
    EXPECT_TRUE(dialogs.opened.isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Файл справки не найден: ") + dir.filePath(QStringLiteral("Taven.hlp")));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);

    QFile f(dir.filePath(QStringLiteral("Taven.hlp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Empties the records of the first call, so the second call's results stand alone.
    dialogs.clear();
    EXPECT_TRUE(openHelpFile(dialogs, programDir));
    EXPECT_EQ(dialogs.opened, QStringList{dir.filePath(QStringLiteral("Taven.hlp"))});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
