#pragma once
// The database login of the [DataBase] section of kv.ini, in the safe form
// of a database client's password file: the password written there counts
// only when the file is readable by its owner alone (mode 0600 or stricter);
// otherwise it is ignored and `warning` says why. The environment variables
// ISC_USER and ISC_PASSWORD of the database tools override the file. An
// embedded database (a plain file path) needs no password at all.
// Never log or show the password.

#include <QString>

namespace taven {

class IniFile;

struct DatabaseLogin {
    QString serverName;  // DataBase/server_name
    QString user;        // ISC_USER, else DataBase/user_name
    QString password;    // ISC_PASSWORD, else DataBase/password when the file is private
    QString warning;     // Russian text for the user when the file's password was ignored
};

DatabaseLogin readDatabaseLogin(const IniFile& ini);

// True when the file exists and neither its group nor others have any access.
bool isPrivateFile(const QString& path);

} // namespace taven
