#pragma once
// A table of a DBF exchange set as the import reads it: every whole record
// in memory, each value read once; a value that does not read as its kind is
// kept as its error, so that a rule with a default can take the default and
// any other read names the file, record and field.

#include "platform/dbf/Dbf.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace taven::exchange {

class DbfImportTable {
public:
    // Throws dbf::DbfError when the file is no table of its kind; a cut file
    // gives its whole records (see cutRecords).
    explicit DbfImportTable(const QString& path);

    const QString& path() const { return m_path; }
    bool has(const QString& column) const { return m_columns.contains(column.toLower()); }
    int size() const { return int(m_rows.size()); }
    int cutRecords() const { return m_cut; }
    int declaredRecords() const { return m_declared; }
    // Record number in the file, from 1.
    int recordNumber(int row) const { return m_rows.at(size_t(row)).number; }

    // The value; throws dbf::DbfError naming file, record and field when the
    // column is absent or its value did not read.
    QVariant value(int row, const QString& column) const;
    // The value, or nothing when the column is absent; a value that did not
    // read (junk in a number or date field) throws as value() does: a rule's
    // default is for what is missing, not for what is damaged.
    std::optional<QVariant> tryValue(int row, const QString& column) const;
    // The value, or nothing when absent or unreadable; never throws.
    std::optional<QVariant> readable(int row, const QString& column) const;
    // An error naming the file, the record and the field.
    dbf::DbfError error(int row, const QString& column, const QString& why) const;

private:
    struct Row {
        int number = 0;
        QVariantList values;
        QHash<int, QString> errors;
    };
    QString m_path;
    QHash<QString, int> m_columns; // lower-case name -> index
    QList<QString> m_names;
    std::vector<Row> m_rows;
    int m_cut = 0;
    int m_declared = 0;
};

// A row of a table, or no row (every column then absent).
class DbfImportRow {
public:
    DbfImportRow() = default;
    DbfImportRow(const DbfImportTable* table, int row) : m_table(table), m_row(row) {}

    bool exists() const { return m_table != nullptr; }
    bool has(const QString& column) const { return m_table && m_table->has(column); }
    QVariant value(const QString& column) const;
    std::optional<QVariant> tryValue(const QString& column) const;
    dbf::DbfError error(const QString& column, const QString& why) const;

private:
    const DbfImportTable* m_table = nullptr;
    int m_row = -1;
};

// Values as the import takes them.
// A value as text: a date as dd.MM.yyyy, a number by its digits, null empty.
QString dbfText(const QVariant& v);
// A whole number: a real rounded, a text that reads as a number; nothing for
// null or a text that is no number.
std::optional<qint64> dbfWhole(const QVariant& v);

} // namespace taven::exchange
