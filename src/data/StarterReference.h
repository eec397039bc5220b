#pragma once
// The starter reference set built into the program: the federal classifiers
// and the local code lists a new database needs before a case can be
// entered, one CSV file per table (reference/ of the source tree, embedded
// under ":/reference"). A new database takes them in through the reference
// import, the same one that takes in the fund's reference files; a file of
// the fund taken in later replaces the rows of its table.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace taven {

class Connection;

// The tables of the set, in the order they are taken in.
QStringList starterReferenceTables();
// The file of a table (empty when the set has none).
QByteArray starterReferenceFile(const QString& table);

// Replaces the rows of the table by the rows of the CSV text (its header
// names the columns; an empty field is null) and commits. On false the
// transaction is rolled back, the table is as it was and `error` says why.
bool importReferenceCsv(Connection& connection, const QString& table, const QByteArray& csv,
                        QString* error = nullptr);

// Takes every table of the set in, each in a transaction of its own. Returns
// the failures, one line each ("TABLE: why"); each is also written to the
// update log of the program folder when one is given.
QStringList importStarterReference(Connection& connection, const QString& programDir = {});

// The KSG coefficients of the set end with the copy they come from
// (31.12.2022). Earlier versions wrote its open rows with the end 31.12.3000,
// which priced later cases with the coefficients of 2022. When SPR_KSG holds
// exactly the set's rows as such a version wrote them (no file of the fund,
// script or hand edit has changed the table), those ends become 31.12.2022
// and are committed; any other table is left as it is. Returns how many rows
// were ended. Throws DataError.
int endStarterKsgRows(Connection& connection);

} // namespace taven
