#pragma once
// SQL script folders: reference tables and corrections delivered as script
// files in the subfolders "delete", "create", "update" and "insert" of the
// folder "sql" of the program folder. Every ".sql" file of a folder runs once:
// a file whose name begins with "_" holds one statement per non-blank line,
// any other file one statement, its whole text (nothing is split at ";").
// Text is windows-1251.
//
// Each file runs inside its own savepoint. A file that runs through is
// deleted; a file with a failing statement leaves no trace in the database,
// is kept renamed to "<name>.err", and gets a line in the update log naming
// the file and the database's message. The caller tells the user.

#include <QList>
#include <QString>
#include <QStringList>

namespace taven {

class TDM;

// The four folder kinds in the order the start runs them.
const QStringList& sqlFolderKinds();

struct ScriptFailure {
    QString file;   // full path of the script as it was found
    QString error;  // the database's message (or why the file could not be read)
};

// Log of the reference updates in the program folder (scripts and DBF files).
QString updateLogPath(const QString& programDir);
void appendUpdateLog(const QString& programDir, const QString& line);

// Runs the scripts of one folder, committing after each file. A folder that
// does not exist is skipped; an emptied folder is removed. Failures are added
// to `failures` (when given) for the message at the end of the start.
void RunSqlFolder(TDM& dm, const QString& programDir, const QString& kind,
                  QList<ScriptFailure>* failures = nullptr);

// The four folders in order, as at start.
QList<ScriptFailure> RunSqlFolders(TDM& dm, const QString& programDir);

// Runs the scripts of one folder without committing: the statements stay in
// the run's transaction until its next commit. Failed files are told to the
// user at once; a folder that cannot be read is emptied and removed and
// "Ошибка при обновлении" is shown.
void readSQL001(TDM& dm, const QString& programDir, const QString& kind);

// The message naming the failed scripts; empty when there are none.
QString scriptFailuresMessage(const QList<ScriptFailure>& failures);
// Shows that message when there is something to tell.
void reportScriptFailures(TDM& dm, const QList<ScriptFailure>& failures);

} // namespace taven
