#pragma once
// A write that meets a row another transaction holds waits for it, and the
// Qt driver starts its transactions with an unlimited lock wait. The guard
// below bounds that wait: while it lives, a statement of its connection that
// is still running when the limit passes is cancelled by the Firebird client
// (fb_cancel_operation from a watcher thread), and the write fails with
// RowLockedError. A write refused because another transaction changed the
// row since ours began fails the same way.

#include "data/DataError.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <chrono>
#include <cstdint>

namespace taven {

// The row belongs to another user's transaction (held now or changed since
// this transaction began). The statement left nothing behind.
class RowLockedError : public DataError {
public:
    using DataError::DataError;
};

// How long a write waits for a held row; a few seconds unless set.
std::chrono::milliseconds lockWaitLimit();
void setLockWaitLimit(std::chrono::milliseconds limit);

class BoundedLockWait {
public:
    explicit BoundedLockWait(const QSqlDatabase& db);
    ~BoundedLockWait();
    BoundedLockWait(const BoundedLockWait&) = delete;
    BoundedLockWait& operator=(const BoundedLockWait&) = delete;

    // The limit passed while the statement ran and it was cancelled.
    bool cancelled() const;

    // The error of a statement run under this guard: RowLockedError for a
    // cancelled wait or a conflict with another transaction, else DataError.
    [[noreturn]] void fail(const QSqlError& error, const QString& prefix = QString()) const;

private:
    std::uint64_t m_id = 0;
};

// True for the server's answers to a write on a row another transaction
// changed (update conflict, deadlock, lock conflict).
bool isRowConflict(const QSqlError& error);

} // namespace taven
