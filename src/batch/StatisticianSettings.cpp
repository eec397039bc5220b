/*
 * Loads the statistician form's state from its settings file in the program folder. The eleven
 * list values are read first, each checked as an integer. The twenty-five check boxes are read
 * after them.
 */
#include "batch/StatisticianSettings.h"

#include "platform/IniFile.h"
#include "platform/UserDialogs.h"

#include <QDir>

namespace taven {

bool readStatisticianSettings(const QString& programDir, StatisticianFormState& state, UserDialogs& dialogs)
{
    // The query kind goes back to the first kind whatever the file holds.
    state.queryKind = 0;
    const IniFile ini(QDir(programDir).filePath(QString::fromLatin1(StatisticianIniName)));
    const QString section = QStringLiteral("Dir");
    // Keys DirDe1..DirDe11 fill listIndex[0..10], and an absent key leaves its slot as it was.
    for (int k = 1; k <= 11; ++k) {
        const QString key = QStringLiteral("DirDe%1").arg(k);
        if (!ini.hasKey(section, key))
            continue;
        const QString text = ini.readText(section, key);
        bool ok = false;
        const int value = text.toInt(&ok);
        // Returning here skips the check-box loop, so every box keeps its prior state.
        if (!ok) {
            dialogs.message(QStringLiteral("'%1' не является целым числом").arg(text), MessageKind::Error);
            return false;
        }
        state.listIndex[k - 1] = value;
    }
    for (int k = 6; k <= 30; ++k)
        state.checked[k - 6] = ini.readBool(section, QStringLiteral("Dir%1").arg(k), state.checked[k - 6]);
    return true;
}

} // namespace taven
