/*
 * Runs one program synchronously. It builds a QProcess from the request, waits without limit for
 * the start and up to timeoutMs for the end, then fills ProcessResult from the exit status and the
 * captured output. At the limit it either kills the program and marks it crashed, or, with
 * leaveRunning, gives up ownership of the still-running process.
 */
#include "platform/ProcessRunner.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <memory>

namespace taven {

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    // On the heap: a program left running keeps its process object until it ends.
    auto owned = std::make_unique<QProcess>();
    QProcess& process = *owned;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    // The inherited variables come first, so request entries with the same name replace them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    // No input is given, so a program reading standard input sees end of file at once.
    process.setStandardInputFile(QProcess::nullDevice());
    if (request.leaveRunning) {
        // nobody reads what it writes while it runs on
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }

    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    const bool finished = process.waitForFinished(request.timeoutMs);
    if (!finished && request.leaveRunning && process.state() == QProcess::Running) {
        result.stillRunning = true;
        // Ownership leaves the unique_ptr, and deleteLater on finished frees the object once the
        // program ends and the event loop runs.
        QProcess* running = owned.release();
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return result;
    }
    if (!finished) {
        // Taken before kill, while it still describes the failed wait.
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(-1);
        result.crashed = true;
    }
    // output sent to the null device was never kept: there is nothing to read
    if (!request.leaveRunning) {
        result.standardOutput = process.readAllStandardOutput();
        result.standardError = process.readAllStandardError();
    }
    if (finished && process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    } else {
        result.crashed = true;
        if (result.errorText.isEmpty())
            result.errorText = process.errorString();
    }
    return result;
}

} // namespace taven
