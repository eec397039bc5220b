#include "data/ProgramFolder.h"

#include "data/Connection.h"
#include "data/SqlScript.h"
#include "data/StarterReference.h"
#include "platform/CodePage.h"
#include "platform/DatabaseLogin.h"
#include "platform/IniFile.h"
#include "platform/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace taven {
namespace {

QStringList takeInStarterReference(const DatabaseLogin& login, const QString& programDir)
{
    Connection connection;
    QString error;
    if (!connection.open(login, &error))
        return {QStringLiteral("база не открывается: ") + error};
    const QStringList failures = importStarterReference(connection, programDir);
    connection.close(false);
    return failures;
}

} // namespace

ProgramFolderResult prepareProgramFolder(const QString& folder)
{
    ProgramFolderResult result;
    const QDir dir(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(dir.path())) {
        result.error = QStringLiteral("Не удалось создать папку программы %1").arg(QDir::toNativeSeparators(dir.path()));
        return result;
    }
    const QString iniPath = dir.filePath(QString::fromUtf8(SettingsFileName));
    try {
        SettingsFile ini(iniPath);
        if (!QFileInfo::exists(iniPath)) {
            const QString database = QDir::toNativeSeparators(dir.filePath(QString::fromUtf8(DefaultDatabaseFileName)));
            ini.write(kv::DataBaseServerName, database);
            // A new folder has no working organisation yet: the first start asks for it.
            ini.write(kv::StartLpuSelect, true);
            // Nor a region: the key stands in the file for the clerk to fill.
            ini.write(kv::SiteRegionCode, QString());
            result.done << QStringLiteral("Создан файл настроек %1").arg(QDir::toNativeSeparators(iniPath));
        }
        result.regionCodeMissing = ini.read(kv::SiteRegionCode).trimmed().isEmpty();
        const DatabaseLogin login = readDatabaseLogin(ini);
        if (login.serverName.trimmed().isEmpty()) {
            result.error = QStringLiteral("В файле %1 не указана база данных (раздел [DataBase], ключ server_name)")
                               .arg(QDir::toNativeSeparators(iniPath));
            return result;
        }
        if (isEmbeddedDatabase(login.serverName)) {
            // A relative name is taken from the program folder, where the program runs.
            DatabaseLogin local = login;
            local.serverName = dir.absoluteFilePath(login.serverName.trimmed());
            if (!QFileInfo::exists(local.serverName)) {
                QString error;
                // Filled with asynchronous writes, then made durable for use.
                if (!createDatabaseWithSchema(local, schemaScript(), &error, false)) {
                    result.error = error;
                    return result;
                }
                QStringList failures = takeInStarterReference(local, dir.path());
                if (failures.isEmpty() && !setForcedWrites(local, true, &error))
                    failures << error;
                if (!failures.isEmpty()) {
                    // A database without its lists is of no use: it goes, and the next run makes it again.
                    QFile::remove(local.serverName);
                    result.error = QStringLiteral("Новая база данных %1 не подготовлена:\n%2")
                                       .arg(QDir::toNativeSeparators(local.serverName), failures.join(QLatin1Char('\n')));
                    return result;
                }
                result.done << QStringLiteral("Создана база данных %1 с начальными справочниками")
                                   .arg(QDir::toNativeSeparators(local.serverName));
            }
        }
    } catch (const std::exception& e) {
        // An unwritable file or a folder name windows-1251 cannot hold.
        result.error = QStringLiteral("Не удалось записать %1: %2")
                           .arg(QDir::toNativeSeparators(iniPath), QString::fromLocal8Bit(e.what()));
        return result;
    }
    for (const char* sub : {"temp", "reports", "Backup"}) {
        const QString path = dir.filePath(QString::fromLatin1(sub));
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkpath(path)) {
            result.error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(path));
            return result;
        }
        result.done << QStringLiteral("Создана папка %1").arg(QDir::toNativeSeparators(path));
    }
    result.ok = true;
    return result;
}

} // namespace taven
