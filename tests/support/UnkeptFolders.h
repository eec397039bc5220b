#pragma once
// The two ways kv.ini cannot keep the folder a run remembers: a folder name
// with a character windows-1251 has no byte for, and the file marked
// read-only. A run is to tell each and go on; the file stays byte for byte.

#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <vector>

namespace taven::test {

struct UnkeptFolder {
    QString folder;
    bool markReadOnly = false;  // mark the settings file read-only before the run
    QString told;               // what the run tells
};

// "<base>/<name>-ә", named by the caption of its box; "<base>/<name>" with
// the settings file at settingsPath read-only.
inline std::vector<UnkeptFolder> unkeptFolders(const QString& base, const QString& name, const QString& caption,
                                               const QString& settingsPath)
{
    const QString odd = base + u'/' + name + QStringLiteral("-ә");
    return {
        {odd, false,
         QStringLiteral("Значение поля «%1» не может быть сохранено в файле настроек kv.ini: символ «ә» (U+04d9) в "
                        "позиции %2 нельзя записать в кодировке windows-1251")
             .arg(caption)
             .arg(QDir::toNativeSeparators(odd).indexOf(QChar(0x04d9)) + 1)},
        {base + u'/' + name, true,
         QStringLiteral("Не удается записать файл настроек ") + settingsPath + QStringLiteral(": файл только для чтения")},
    };
}

} // namespace taven::test
