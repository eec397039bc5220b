#pragma once
// Why the database refused a row, in words for the user. The engine's own
// message ("string right truncation", "Cannot transliterate character ...")
// names neither the column nor the value; this finds the value that does not
// fit its column (longer than the column, a character windows-1251 lacks, a
// number beyond the column's range) by the column limits in the system
// tables, read once per table. It is asked only after a statement failed.

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

namespace taven::exchange {

class RowMisfits {
public:
    explicit RowMisfits(QSqlDatabase db);

    // sqlText: "insert into T (A, B) values (?, ?)" or "update T set A = ?,
    // B = ? where C = ? and D = ?"; values in parameter order; sources: the
    // field of the file a column comes from, by "TABLE.COLUMN", where known.
    // Empty when no value is at fault.
    QString explain(const QString& sqlText, const QVariantList& values, const QHash<QString, QString>& sources = {});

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

} // namespace taven::exchange
