/*
 * Opens the help file through the dialogs object. It first checks that the file exists, so a
 * missing file and a failing viewer get different messages, each showing the path with native
 * separators.
 */
#include "platform/Help.h"

#include "platform/UserDialogs.h"

#include <QDir>
#include <QFileInfo>

namespace taven {

bool openHelpFile(UserDialogs& dialogs, const QString& programDir)
{
    const QString path = QDir(programDir).filePath(QString::fromLatin1(HelpFileName));
    if (!QFileInfo(path).isFile()) {
        dialogs.message(QStringLiteral("Файл справки не найден: ") + QDir::toNativeSeparators(path),
                        MessageKind::Error);
        return false;
    }
    if (!dialogs.openDocument(path)) {
        dialogs.message(QStringLiteral("Не удалось открыть файл справки ") + QDir::toNativeSeparators(path),
                        MessageKind::Error);
        return false;
    }
    return true;
}

} // namespace taven
