#pragma once
// What the main window's source files share: the settings file when there
// is one, and the guard its handlers run their work in.

#include "app/gui/Tmainfrm.h"
#include "data/DataError.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <stdexcept>

namespace taven {

// The settings file; none before the start opened it.
inline SettingsFile* settingsOrNull()
{
    try {
        return &settingsIni();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

template <class F> void Tmainfrm::guarded(F&& work)
{
    try {
        work();
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

} // namespace taven
