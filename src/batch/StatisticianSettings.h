#pragma once
// The statistician query form is made at every start and never shown; what
// it does is read its own "IniFile.ini" in the program folder (section
// "Dir": the chosen item of its eleven lists, DirDe1..DirDe11, and the state
// of its check boxes, Dir6..Dir30). Nothing reads these values; a list value
// that is no integer is reported and the reading stops there.

#include <QString>

#include <array>

namespace taven {

class UserDialogs;

inline constexpr const char* StatisticianIniName = "IniFile.ini";

struct StatisticianFormState {
    int queryKind = 0;                   // the first query kind, "1_ПО РЕЗУЛЬТАТУ"
    std::array<int, 11> listIndex{};     // lists 1..11
    std::array<bool, 25> checked{};      // check boxes 6..30
};

// Applies the file to the state; a missing file or key keeps the state's
// value. False after a bad value, which has been reported.
bool readStatisticianSettings(const QString& programDir, StatisticianFormState& state, UserDialogs& dialogs);

} // namespace taven
