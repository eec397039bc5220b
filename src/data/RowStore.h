#pragma once
// The rows of a read-only list, kept compact: one typed column each (whole
// numbers and dates in 4-byte cells, doubles and 64-bit numbers in 8-byte
// cells, text as UTF-8 one value after another), with a bit for null. A
// QVariant per value costs 32 bytes before its text; this costs 4 or 8, so a
// list of a hundred thousand cases fits in a fraction of the memory.

#include <QMetaType>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

namespace taven {

class RowStore {
public:
    // Empties the store and takes the columns of the record.
    void reset(const QSqlRecord& record);
    void clear();

    // Appends the query's current row.
    void append(const QSqlQuery& query);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    // A value as the query gave it (null of the column's type for null).
    QVariant value(int row, int column) const;

private:
    enum class Kind { Int32, Int64, Double, Date, DateTime, Text, Generic };
    struct Column {
        Kind kind = Kind::Generic;
        QMetaType type;
        std::vector<bool> nulls;
        std::vector<std::int32_t> small;  // Int32, Date (Julian day), Text (end of the value in text)
        std::vector<std::int64_t> large;  // Int64, Double (its bits), DateTime (ms since the epoch)
        std::string text;
        std::vector<QVariant> generic;
    };
    static void put(Column& c, const QVariant& v);
    static QVariant get(const Column& c, int row);
    static void makeGeneric(Column& c, int rows);

    std::vector<Column> m_columns;
    int m_rows = 0;
};

} // namespace taven
