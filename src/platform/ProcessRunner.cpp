#include "platform/ProcessRunner.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace taven {

ProcessResult runProcess(const ProcessRequest& request)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());

    process.start();
    if (!process.waitForStarted(-1)) {
        result.errorText = process.errorString();
        return result;
    }
    result.started = true;
    const bool finished = process.waitForFinished(request.timeoutMs);
    if (!finished) {
        result.errorText = process.errorString();
        process.kill();
        process.waitForFinished(-1);
        result.crashed = true;
    }
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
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
