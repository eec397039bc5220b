#pragma once
// Why the database refused a row, in words for the user. The engine's own
// message ("string right truncation", "Cannot transliterate character ...")
// names neither the column nor the value; this finds the value that does not
// fit its column (longer than the column, a character windows-1251 lacks, a
// number beyond the column's range) by the column limits in the system
// tables, read once per table. It is asked only after a statement failed.
// The imports of both exchange formats tell their failed rows this way.

#include "data/DataError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <initializer_list>
#include <utility>

namespace taven {

namespace sql {
class Statement;
}

class RowMisfits {
public:
    explicit RowMisfits(QSqlDatabase db);

    // sqlText: "insert into T (A, B) values (?, ?)" or "update T set A = ?,
    // B = ? where C = ? and D = ?"; values in parameter order; sources: the
    // field of the file a column comes from, by "TABLE.COLUMN", where known.
    // Empty when no value is at fault.
    QString explain(const QString& sqlText, const QVariantList& values, const QHash<QString, QString>& sources = {});
    // The failure of the statement as the user reads it: the field at
    // fault, else "ошибка базы данных: " and the engine's words.
    DataError explained(const DataError& failure, const QString& sqlText, const QVariantList& values,
                        const QHash<QString, QString>& sources = {});
    // Runs the statement; a row the database refuses throws the failure explained.
    int exec(sql::Statement& statement, const QVariantList& values, const QHash<QString, QString>& sources = {});

    // Adds the sources of a table's columns: {column, field} becomes "TABLE.COLUMN" → field.
    static void addSources(QHash<QString, QString>& sources, const char* table,
                           std::initializer_list<std::pair<const char*, const char*>> columnFields);

private:
    struct Column {
        int type = 0;    // RDB$FIELD_TYPE
        int length = 0;  // characters of a text column
    };
    const QHash<QString, Column>& columnsOf(const QString& table);
    QString misfit(const Column& column, const QVariant& value) const;

    QSqlDatabase m_db;
    QHash<QString, QHash<QString, Column>> m_tables;
};

} // namespace taven
