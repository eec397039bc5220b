#pragma once
// An account of synthetic cases for the export benchmarks: cases of
// organisation "123" in account 7 of 15.01.2025, two movements each with a
// KSG on every movement, and the reference rows the exports read.

#include "data/Connection.h"

#include <QString>

namespace taven::bench {

inline const QString kExportLpu = QStringLiteral("123");

// Writes the account (of the type workStatus) and its cases and commits;
// says on stderr why when it fails.
bool writeExportAccount(Connection& connection, int cases, int workStatus);

}  // namespace taven::bench
