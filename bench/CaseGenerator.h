#pragma once
// Synthetic cases for the benchmarks: organisations of different sizes,
// discharges from 2019 to 2024, round-the-clock and day-hospital stays of
// one to four movements (now and then a stay in profile 90 between them),
// operations, further diagnoses, oncology movements with drug schemes and
// radiotherapy fractions, and about half of the cases in accounts. Beside
// them, a grouping reference set of the same world: about 400 KSGs with a
// coefficient per year and the grouping rules of every period from 2019 on,
// matched by the diagnoses, operations and schemes the cases carry. The same
// seed gives the same rows.

#include "data/Connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QList>
#include <QStringList>

#include <cstdint>

namespace taven::bench {

struct GeneratedCases {
    int cases = 0;
    int movements = 0;
    QStringList organisations;  // codes, largest share first
    int operations = 0;         // OPERLIST rows
    int extraDiagnoses = 0;     // MKB_LIST rows
    int oncologyMovements = 0;  // movements with ZNO_LEK_PR or ZNO_LECHENIE rows
};

// Writes `cases` cases into an empty database of the complete schema and
// commits. Throws DataError when a statement fails.
GeneratedCases generateCases(QSqlDatabase& db, int cases, std::uint32_t seed = 20240101);

// The number of cases: TAVEN_BENCH_CASES, else the benchmark's default.
int benchCaseCount(int defaultCount);

// The database sizes of a benchmark that compares sizes: TAVEN_BENCH_SIZES
// ("10000,100000"), else 10,000 and 100,000.
QList<int> benchSizes();

// Creates "bench.fdb" of the complete schema in the folder and opens the
// connection on it; the login is filled in. On failure says why on stderr.
// A database that is not durable keeps asynchronous writes.
bool openBenchDatabase(const QString& folder, Connection& connection, DatabaseLogin& login, bool durable = false);

// generateCases on the connection, telling on stderr how long it took or why
// it failed.
bool generateBenchCases(Connection& connection, int cases, GeneratedCases& out);

struct GeneratedReference {
    int ksgs = 0;         // distinct KSG codes of SPR_KSG
    int rulesPerTable = 0;
    QStringList tables;   // grouping tables written
};

// Writes the grouping reference set: SPR_KSG (about 400 KSGs, one row per
// year 2019 to 2024), exception pairs, excluded diagnosis ranges, drug
// counts of SPR_KSG_LEK, and `rulesPerTable` rules into each grouping table
// of 2019 to 2024; commits. The rules use the diagnoses, operations and
// schemes of generateCases, so that its cases find their KSGs.
GeneratedReference generateGroupingReference(QSqlDatabase& db, int rulesPerTable = 5000,
                                             std::uint32_t seed = 20240101);

// The world of 2024 pricing: the grouping reference set, its coefficients
// rounded as the fund publishes them, a level for every organisation, and a
// KSG of 2024 on every case that has none; commits.
void generatePricingReference(QSqlDatabase& db, const GeneratedCases& cases);

// Replaces the rules of one grouping table (a name of ksg/KsgTables.h) by
// `rules` generated rules; commits.
void writeGroupingRules(QSqlDatabase& db, const QString& table, int rules, std::uint32_t seed = 20240101);

}  // namespace taven::bench
