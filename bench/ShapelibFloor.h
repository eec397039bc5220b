#pragma once
// The floor of writing DBF tables: the very records of a written set, read
// back with shapelib as the bytes stored, written again by shapelib alone.

#include "platform/dbf/Dbf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace taven::bench {

// A table as shapelib reads it: its fields and its records, each field as
// the bytes stored.
struct RawTable {
    QByteArray fileName;
    std::vector<dbf::Field> fields;
    std::vector<std::vector<QByteArray>> records;
};

// The tables of the folder with these file names; throws std::runtime_error
// when one cannot be opened.
std::vector<RawTable> readRawTables(const QString& folder, const QStringList& fileNames);

// Writes the tables into the folder with shapelib (IBM866 language driver);
// milliseconds.
double writeRawTables(const std::vector<RawTable>& tables, const QString& folder);

}  // namespace taven::bench
