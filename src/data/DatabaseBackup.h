#pragma once
// Firebird's own backup tool (gbak) run as a child process with an argument
// list, never a command line: a backup of the database into a file, and a
// restore of such a file into a new database file. The login's user and
// password reach the tool only through its environment (ISC_USER,
// ISC_PASSWORD), never its arguments, so they show neither in the process
// list nor in a message.
//
// The commands of the service menu stand on them: a dated backup under
// Backup/ of the program folder, and a restore that builds the new database
// beside the working one and swaps the files only after the tool succeeded.
// The embedded engine holds the database file inside this process, so both
// close the run's connection around the tool and open it again afterwards.

#include "platform/DatabaseLogin.h"

#include <QDate>
#include <QString>

#include <functional>

namespace taven {

class Connection;
class UserDialogs;

// The tools, found through the search path.
inline constexpr const char* GbakProgram = "gbak";
inline constexpr const char* GfixProgram = "gfix";

// Each returns an empty text on success, else why the tool failed: its own
// message, its exit code, or that it could not be started.
QString gbakBackup(const QString& program, const DatabaseLogin& login, const QString& backupFile);
// The target must be a new file (the tool refuses one that is there).
QString gbakRestore(const QString& program, const DatabaseLogin& login, const QString& backupFile,
                    const QString& target);

// The database shut down for exclusive use (gfix -shut full -attach 0): the
// engine refuses it while any other attachment is there, and to a login that
// is neither SYSDBA nor the database's owner; once down, it takes no
// attachment until it is brought online again. Empty text on success, as
// above.
QString gfixShutdown(const QString& program, const DatabaseLogin& login, const QString& database);
QString gfixOnline(const QString& program, const DatabaseLogin& login, const QString& database);
// True when the engine refuses the login an attachment because the database
// is shut down.
bool refusedAsShutDown(const DatabaseLogin& login);

// programDir + "Backup/" + day as ddMMyy.
QString backupFolder(const QString& programDir, const QDate& day);
// That folder + "/kv" + day as ddMMyy + ".gbk"; a second backup of the day
// replaces the first once it is whole.
QString backupFile(const QString& programDir, const QDate& day);
// The database file with its extension replaced by ".BAK": the old file
// kept beside the restored one.
QString savedDatabaseFile(const QString& databaseFile);

// While a restore has the database shut down it keeps a mark in Backup/ of
// the program folder, which names the database (as the connection does) and
// the backup; the mark goes once the database is online again. The file is
// the client's own, so it also serves a database on a server whose file this
// computer cannot see.
QString restoreMarkFile(const QString& programDir);

// "Не удается установить соединение с базой " with the database and, on a
// line of its own, why not.
QString connectionFailedText(const QString& serverName, const QString& cause);

// The run's connection at start.
struct StartConnection {
    bool open = false;
    QString failure;  // why it is not open: the engine's cause, for a database shut down also what to run
    QString note;     // to be told once it is open: a restore that was stopped midway
};

// Opens the connection. A database that a restore of this program folder
// left shut down (its mark names the database) is brought online with the
// login first, which the engine allows to SYSDBA and the database's owner;
// for another login, and for a database shut down otherwise, the failure
// says what happened and what brings it online. A restore stopped between
// its two renames left no file under the database's name: the restored copy
// (whole by then) takes it, or else the old file goes back, and the note
// says which data the database holds; the other copy stays on disk. Where
// neither can be done the failure names the stopped restore and both files.
// An open connection clears the mark of its database.
StartConnection openAtStart(Connection& connection, const DatabaseLogin& login, const QString& programDir,
                            const QString& shutdownProgram = QString::fromLatin1(GfixProgram));

// What the commands work with. `login` is read again for every reopening,
// since the connection forgets the password once it is open.
struct BackupSession {
    Connection& connection;
    std::function<DatabaseLogin()> login;
    QString programDir;  // with a trailing "/"
    QDate today;
    QString program = QString::fromLatin1(GbakProgram);
    // Run before the connection closes: whatever reads through it lets go.
    std::function<void()> beforeClose;
    // Run once the connection is open again: the working organisation and
    // the lists are read anew; dataReplaced: a restore put other data in
    // place, else the window may stay where it was.
    std::function<void(bool dataReplaced)> afterReopen;
    // The tool that takes the database out of other users' hands.
    QString shutdownProgram = QString::fromLatin1(GfixProgram);
    // Run between the two renames of a restore's swap: the tests stop the
    // restore there, as a kill would.
    std::function<void()> betweenRenames = {};
};

enum class BackupOutcome {
    Declined,   // the user said No or chose no file; nothing was done
    Failed,     // the message said why; the database is the one of before
    Done,
};

// "Резервное архивирование": asks, runs the tool into a file beside
// backupFile(), which takes that name only once the copy is whole, and says
// how it went. The connection is open again at the end whatever happened
// (when it cannot be opened again the result is Failed with its message).
// A failure is told in the clerk's words (no room for the copy), with the
// tool's own lines, never its prompt, as the detail; it leaves the day's
// earlier copy as it was (the message says it is kept) and nothing else
// behind: the folders made for the copy go again when they hold nothing.
BackupOutcome backupDatabaseCommand(BackupSession& session, UserDialogs& dialogs);

// "Восстановление данных из архива": asks, lets the user choose a backup in
// Backup/, restores it into a new file beside the database and only then
// swaps the files (the old one stays as savedDatabaseFile()). Any failure
// leaves the old database in place and online (whatever the shutdown tool
// answered), opens it again and only then says what failed (a damaged or
// incomplete archive, a file that is no archive, another user who came), so
// that the window reads its lists on an open connection while the box shows.
// From before the tool runs until the swap the database is shut down for
// exclusive use, so no one can attach meanwhile: the restore is refused
// while another connection is attached (the message says how many) and to
// a login that may not shut the database down (the message says who may),
// and when the mark of the shutdown cannot be written.
BackupOutcome restoreDatabaseCommand(BackupSession& session, UserDialogs& dialogs);

} // namespace taven
