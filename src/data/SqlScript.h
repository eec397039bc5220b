#pragma once
// SQL scripts in the isql convention: statements end with the terminator
// (";" until "SET TERM" changes it, as around procedure bodies), "--" and
// "/* */" comments, '...' strings and "..." identifiers may hold anything.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace taven {

// The statements of a script in order, without terminators, comments around
// them and isql's own commands (SET TERM, SET SQL DIALECT, SET NAMES, ...).
// COMMIT and ROLLBACK statements are kept. A last statement without a
// terminator counts too.
QStringList splitSqlScript(const QString& script);

// Runs every statement of the script on the database, stopping at the first
// failure; the error names the statement and the database's message. COMMIT
// [WORK] and ROLLBACK [WORK] act on the database's transaction (and start a
// new one when one was open), so the script never ends the caller's
// transaction behind its back. With no transaction open each statement
// commits by itself.
bool runSqlScript(QSqlDatabase& db, const QString& script, QString* error = nullptr);

// The complete current schema: the files of sql/schema in file-name order,
// built into the program.
QString schemaScript();
// File names of the schema parts, in order (for messages and tests).
QStringList schemaFiles();

} // namespace taven
