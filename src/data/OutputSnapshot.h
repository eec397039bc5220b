#pragma once
// The reads of an output (a file, a workbook, a package, a certificate, the
// totals beside a grid) at one moment of the database. While a snapshot
// lasts, every statement on its connection runs in a snapshot transaction of
// its own that began with it: the output sees everything others committed
// before that moment and nothing committed after, so the totals it carries
// beside its rows add up.
//
// The connection's own transaction is neither committed nor rolled back:
// the case card and a running unit of work keep theirs whole, and the
// output reads what was committed, not what they hold unfinished. A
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
