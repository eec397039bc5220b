#pragma once
// Starts a program with an argument list (never through a shell), with extra
// environment variables on top of the program's own, waits for it to end and
// returns its exit code and output. Secrets go in the environment, never in
// the arguments; nothing here logs either.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace taven {

struct ProcessResult {
    bool started = false;   // false: the program could not be started
    bool crashed = false;   // ended by a signal
    bool stillRunning = false;  // left running at the time limit (ProcessRequest::leaveRunning)
    int exitCode = -1;      // -1 when not started, crashed or still running
    QByteArray standardOutput;
    QByteArray standardError;
    QString errorText;      // why it did not start or did not finish

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

struct ProcessRequest {
    QString program;                     // name found on PATH, or a full path
    QStringList arguments;
    QMap<QString, QString> environment;  // added to (or replacing) the inherited variables
    QString workingDirectory;            // empty: the current folder
    int timeoutMs = -1;                  // -1: wait without a limit
    // At the time limit the program is left to run on by itself (a viewer
    // that keeps its document open) instead of being ended; its output is
    // not kept.
    bool leaveRunning = false;
};

ProcessResult runProcess(const ProcessRequest& request);

inline ProcessResult runProcess(const QString& program, const QStringList& arguments,
                                const QMap<QString, QString>& environment = {})
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = environment;
    return runProcess(request);
}

} // namespace taven
