/*
 * Keeps the single ProgramState as a function-local static, built on the first call to state().
 * resetState() move-assigns a freshly built instance, which also destroys any settings object the
 * old one owned.
 */
#include "platform/ProgramState.h"

#include "platform/SettingsIni.h"

#include <QCoreApplication>
#include <QDir>

namespace taven {

ProgramState::ProgramState() = default;
ProgramState::~ProgramState() = default;
ProgramState& ProgramState::operator=(ProgramState&&) noexcept = default;

ProgramState& state()
{
    static ProgramState instance;
    return instance;
}

void resetState()
{
    state() = ProgramState();
}

QString programFolderOfExecutable()
{
    QString dir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace taven
