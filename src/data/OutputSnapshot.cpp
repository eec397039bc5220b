#include "data/OutputSnapshot.h"

#include "data/DataError.h"
#include "data/ReadingTransactions.h"

#include <QSqlDriver>

namespace taven {

OutputSnapshot::OutputSnapshot(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    bool ok = false;
    const isc_db_handle attachment = isc_db_handle(handle.toULongLong(&ok));
    if (!ok || !attachment)
        throw DataError(QStringLiteral("Нет соединения с базой данных"));
    // Over writes of its own transaction: in that transaction, which sees
    // them. Inside another snapshot: its moment (Nested below).
    if (ownWritesPending(attachment))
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
