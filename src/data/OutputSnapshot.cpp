#include "data/OutputSnapshot.h"

#include "data/DataError.h"
#include "data/ReadingTransactions.h"
#include "data/Sql.h"

#include <QSqlDriver>

namespace taven {

namespace {

// Whether the connection's own transaction has written rows it has not
// committed (the engine's count of its inserts, updates and deletes).
bool ownWritesPending(const QSqlDatabase& db)
{
    return sql::scalar(db, QStringLiteral("select s.MON$RECORD_INSERTS + s.MON$RECORD_UPDATES + s.MON$RECORD_DELETES"
                                          " from MON$TRANSACTIONS t join MON$RECORD_STATS s"
                                          " on s.MON$STAT_ID = t.MON$STAT_ID"
                                          " where t.MON$TRANSACTION_ID = CURRENT_TRANSACTION"))
               .toLongLong()
           > 0;
}

} // namespace

OutputSnapshot::OutputSnapshot(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    bool ok = false;
    const isc_db_handle attachment = isc_db_handle(handle.toULongLong(&ok));
    if (!ok || !attachment)
        throw DataError(QStringLiteral("Нет соединения с базой данных"));
    // Inside another snapshot: its moment. Over writes of its own
    // transaction: in that transaction, which sees them.
    if (readingRuns(attachment) || ownWritesPending(db))
        return;
    QString error;
    switch (startReading(attachment, snapshotParameters(), &error)) {
    case ReadingStart::Failed:
        throw DataError(error);
    case ReadingStart::Nested:
        return;
    case ReadingStart::Started:
        m_attachment = attachment;
        m_own = true;
        return;
    }
}

OutputSnapshot::~OutputSnapshot()
{
    if (m_own)
        endReading(isc_db_handle(m_attachment));
}

} // namespace taven
