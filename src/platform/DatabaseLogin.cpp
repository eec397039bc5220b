/*
 * Builds the database login from the ini file and the environment. The server name always comes
 * from the file. The user comes from ISC_USER when it is set. The password comes from
 * ISC_PASSWORD, or else from the file, but only when isPrivateFile finds no group or other
 * permission bits on the ini file.
 */
#include "platform/DatabaseLogin.h"

#include "platform/IniFile.h"
#include "platform/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace taven {

bool isPrivateFile(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Any group or other bit rejects the file: 0640 and 0604 fail, while 0600 and 0400 pass. A
    // failed stat also counts as not private.
    return (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

DatabaseLogin readDatabaseLogin(const IniFile& ini)
{
    auto read = [&](const TextSetting& s) {
        return ini.readText(QString::fromUtf8(s.section), QString::fromUtf8(s.key), QString::fromUtf8(s.def));
    };
    DatabaseLogin login;
    login.serverName = read(kv::DataBaseServerName);

    const QString envUser = qEnvironmentVariable("ISC_USER");
    login.user = envUser.isEmpty() ? read(kv::DataBaseUserName) : envUser;

    const QString envPassword = qEnvironmentVariable("ISC_PASSWORD");
    if (!envPassword.isEmpty()) {
        login.password = envPassword;
        // An environment password is taken without looking at the file's permissions, so no
        // warning is set even for a widely readable file.
        return login;
    }
    const QString filePassword = read(kv::DataBasePassword);
    if (filePassword.isEmpty())
        return login;
    if (isPrivateFile(ini.path())) {
        login.password = filePassword;
    } else {
        login.warning =
            QStringLiteral("Пароль базы данных из раздела [DataBase] файла %1 не используется: файл доступен "
                           "не только его владельцу. Ограничьте доступ к файлу (chmod 600 %2) или задайте "
                           "пароль в переменной окружения ISC_PASSWORD.")
                .arg(QDir::toNativeSeparators(ini.path()), QFileInfo(ini.path()).fileName());
    }
    return login;
}

} // namespace taven
