#pragma once
// The help command: opens "Taven.hlp" in the program folder with the
// desktop's viewer.

#include <QString>

namespace taven {

class UserDialogs;

inline constexpr const char* HelpFileName = "Taven.hlp";

// Opens the help file of programDir (with its trailing "/"); a missing file
// or one no viewer opens is reported through dialogs. True when it opened.
bool openHelpFile(UserDialogs& dialogs, const QString& programDir);

} // namespace taven
