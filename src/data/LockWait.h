#pragma once
// A write that meets a row another transaction holds waits for it through
// the engine's own lock timeout: every transaction of the program starts
// with a lock-wait limit, so the write fails with RowLockedError once the
// limit has passed, while a statement that merely runs long is never
// interrupted. A write whose wait ended because the other transaction
// committed a change of the row fails the same way (the engine does not run
// the statement again on the new version).
//
// The Qt driver starts its transactions without parameters (an unlimited
// wait); Connection.cpp gives them the limit (see startTransaction there).

#include "data/DataError.h"

#include <QByteArray>
#include <QSqlError>

#include <chrono>

namespace taven {

// The row belongs to another user's transaction. The statement left nothing
// behind.
class RowLockedError : public DataError {
public:
    explicit RowLockedError(const QString& text, bool holderFinished = false)
        : DataError(text), m_holderFinished(holderFinished)
    {
    }
    // The wait ended before its limit because the other transaction ended
    // (it committed a change of the row): the row is free now, and the
    // statement run again sees what was committed. False when the wait ran
    // out with the row still held.
    bool holderFinished() const { return m_holderFinished; }

private:
    bool m_holderFinished;
};

// How long a write waits at least for a held row: a few seconds unless set.
// The engine counts whole seconds, so the wait may last up to a second
// longer. A new limit holds for the transactions started after it.
std::chrono::milliseconds lockWaitLimit();
void setLockWaitLimit(std::chrono::milliseconds limit);

// The parameters of a transaction of the program: read and write, read
// committed with record versions (what another connection committed is seen
// by the next statement, however long the transaction has run), and a wait
// for held rows of lockWaitLimit().
QByteArray transactionParameters();

// A write that failed, and how long it waited.
struct WriteFailure {
    QSqlError error;
    std::chrono::milliseconds waited{0};
};

// True when the write met a row another transaction holds or changed. The
// engine answers a key that an unfinished transaction holds, once the wait
// has run out, as it answers a key that is there: a duplicate that came
// only after the whole lock wait is taken as held.
bool heldElsewhere(const WriteFailure& failure);

// The error of a write: RowLockedError for a row another transaction holds
// or changed, else DataError.
[[noreturn]] void failWrite(const WriteFailure& failure, const QString& prefix = QString());

// True for the server's answers to a write on a row another transaction
// holds or changed (lock time-out, update conflict, deadlock).
bool isRowConflict(const QSqlError& error);

} // namespace taven
