#pragma once
// Synthetic cases for the benchmarks: organisations of different sizes,
// plausible profiles, dates and diagnoses, one to four movements per case,
// about half of the cases in accounts. The same seed gives the same rows.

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

}  // namespace taven::bench
