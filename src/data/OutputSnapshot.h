#pragma once
// The reads of an output (a file, a workbook, a package, a certificate, the
// totals beside a grid) at one moment of the database. While a snapshot
// lasts, every statement on its connection runs in a snapshot transaction of
// its own that began with it: the output sees everything others committed
// before that moment and nothing committed after, so the totals it carries
// beside its rows add up.
//
// The connection's own transaction is neither committed nor rolled back.
// When it holds writes not yet committed (the case card is open, a unit of
// work runs), the output reads in it as it did before, seeing them: the
// card and the unit keep their work whole. Whether it holds any is what the
// program itself ran there: a statement other than a read, a savepoint or a
// transaction statement since the transaction began, as the client entry
// points see it (ReadingTransactions.h), whatever outputs read before. A
// snapshot inside another one reads in the outer one.
//
// The snapshot is read only: a write while it lasts fails (a generator,
// which stands outside transactions, still draws its numbers).

#include <QSqlDatabase>

namespace taven {

class OutputSnapshot {
public:
    // Throws DataError when the connection is not open or the transaction
    // cannot be started.
    explicit OutputSnapshot(const QSqlDatabase& db);
    ~OutputSnapshot();
    OutputSnapshot(const OutputSnapshot&) = delete;
    OutputSnapshot& operator=(const OutputSnapshot&) = delete;

private:
    unsigned long long m_attachment = 0;
    bool m_own = false;  // false inside another snapshot
};

} // namespace taven
