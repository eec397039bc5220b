#pragma once
// The reading transaction of an attachment (see OutputSnapshot): while it
// lasts, every statement the program runs on that attachment runs in it
// (ClientEntryPoints.cpp), and the attachment's own transaction is left as
// it stands. For OutputSnapshot only.

#include <QByteArray>
#include <QString>

#include <ibase.h>

namespace taven {

// The parameters of a reading transaction: read only, concurrency (every
// statement sees the database as it stood when it began).
QByteArray snapshotParameters();

enum class ReadingStart { Started, Nested, Failed };

// Whether the program ran a statement that writes (see ClientEntryPoints.cpp)
// in the attachment's own running transaction, outside a reading one.
bool ownWritesPending(isc_db_handle database);
// Starts the reading transaction with the parameters; Nested when one is
// running there already (it stays the one). *error says why it failed.
ReadingStart startReading(isc_db_handle database, const QByteArray& parameters, QString* error);
// Ends the attachment's reading transaction (a commit; a rollback when the
// commit fails). Statements run in its own transaction again.
void endReading(isc_db_handle database);

} // namespace taven
