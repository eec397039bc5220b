#include "data/LockWait.h"
#include "data/ReadingTransactions.h"

#include <ibase.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace taven {

namespace {

std::atomic<std::int64_t> g_limitMs{4000};

// The engine's timeout in seconds. It counts whole seconds of its clock, so
// a wait given n seconds ends between n - 1 and n seconds after it began:
// one second more than the limit makes the limit the shortest wait.
int engineSeconds()
{
    const std::int64_t ms = std::max<std::int64_t>(g_limitMs.load(), 0);
    return int(std::min<std::int64_t>((ms + 999) / 1000 + 1, 32767));
}

} // namespace

std::chrono::milliseconds lockWaitLimit() { return std::chrono::milliseconds(g_limitMs.load()); }

void setLockWaitLimit(std::chrono::milliseconds limit) { g_limitMs.store(limit.count()); }

QByteArray transactionParameters()
{
    const int seconds = engineSeconds();
    QByteArray tpb;
    // Read committed with record versions: each statement sees what other
    // users committed before it, and reads never wait for a writer.
    for (const int item : {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait})
        tpb.append(char(item));
    tpb.append(char(isc_tpb_lock_timeout));
    tpb.append(char(4));
    for (int shift = 0; shift < 32; shift += 8)
        tpb.append(char((seconds >> shift) & 0xff));  // little-endian, as the engine reads it
    return tpb;
}

QByteArray snapshotParameters()
{
    // It writes nothing, so it never waits for a row.
    QByteArray tpb;
    for (const int item : {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait})
        tpb.append(char(item));
    return tpb;
}

bool heldElsewhere(const WriteFailure& failure)
{
    if (isRowConflict(failure.error))
        return true;
    if (failure.waited < lockWaitLimit())
        return false;
    const QString text = failure.error.text();
    return text.contains(QLatin1String("attempt to store duplicate value"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"), Qt::CaseInsensitive);
}

void failWrite(const WriteFailure& failure, const QString& prefix)
{
    // The engine says the same when its wait ran out and when the holder
    // committed meanwhile: only the time tells them apart.
    if (heldElsewhere(failure))
        throw RowLockedError(prefix + QStringLiteral("запись занята или изменена другим пользователем: ")
                                 + failure.error.text(),
                             isRowConflict(failure.error) && failure.waited < lockWaitLimit());
    throw DataError(prefix + failure.error.text());
}

bool isRowConflict(const QSqlError& error)
{
    const QString text = error.text();
    for (const char* sign : {"lock time-out", "update conflicts with concurrent update", "deadlock", "lock conflict"})
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace taven
