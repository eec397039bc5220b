#pragma once
// Synthetic cases for the benchmarks: organisations of different sizes,
// plausible profiles, dates and diagnoses, one to four movements per case,
// about half of the cases in accounts. The same seed gives the same rows.

#include "data/Connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace taven::bench {

struct GeneratedCases {
    int cases = 0;
    int movements = 0;
    QStringList organisations;  // codes, largest share first
};

// Writes `cases` cases into an empty database of the complete schema and
// commits. Throws DataError when a statement fails.
GeneratedCases generateCases(QSqlDatabase& db, int cases, std::uint32_t seed = 20240101);

// The number of cases: TAVEN_BENCH_CASES, else the benchmark's default.
int benchCaseCount(int defaultCount);

// Creates "bench.fdb" of the complete schema in the folder and opens the
// connection on it; the login is filled in. On failure says why on stderr.
// A database that is not durable keeps asynchronous writes.
bool openBenchDatabase(const QString& folder, Connection& connection, DatabaseLogin& login, bool durable = false);

// generateCases on the connection, telling on stderr how long it took or why
// it failed.
bool generateBenchCases(Connection& connection, int cases, GeneratedCases& out);

}  // namespace taven::bench
