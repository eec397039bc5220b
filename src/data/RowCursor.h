#pragma once
// A read-only list read on demand: the statement is opened, the first rows
// read, and more as they are asked for, so that opening a list of many
// thousand rows costs a screen of rows, not the whole table. Rows are kept
// compact (RowStore).
//
// The list reads through a cursor of the run's one transaction. A commit
// anywhere closes that cursor; the next read then opens the statement again
// and skips the rows it holds already, so a list never ends early.

#include "data/RowStore.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <optional>

namespace taven {

using NamedValues = QList<QPair<QString, QVariant>>;

class RowCursor {
public:
    // `keyColumn`: the column rowOfKey looks in.
    explicit RowCursor(const QSqlDatabase& db, QString keyColumn = QString())
        : m_db(db), m_keyColumn(std::move(keyColumn)) {}

    // Opens the statement with its named parameters (:name, matched without
    // regard to case) bound from `params`, and reads the first `rows` rows.
    // Throws DataError when a parameter has no value or the statement fails;
    // the list is then closed.
    void open(const QString& sql, const NamedValues& params, int rows);
    void close();
    bool isActive() const { return m_active; }
    const QString& sql() const { return m_sql; }
    const NamedValues& params() const { return m_params; }

    // Reads up to `rows` more; the number read. Throws DataError when the
    // statement cannot be read again.
    int fetchMore(int rows);
    bool canFetchMore() const { return m_active && !m_atEnd; }
    // Reads until the row is held or the list ends; false when it ended first.
    bool fetchUpTo(int row);

    // Rows of the whole statement: known without asking the database once
    // the list is read to its end or counted; nothing before that.
    std::optional<int> knownCount() const;
    // Counts them when not known yet (one count query per open). Opening
    // never counts.
    int totalCount();

    int rowCount() const { return m_rows.rowCount(); }
    int columnCount() const { return m_record.count(); }
    int columnIndex(const QString& name) const { return m_record.indexOf(name); }
    QString columnName(int column) const { return m_record.fieldName(column); }
    QVariant value(int row, int column) const { return m_rows.value(row, column); }
    QVariant value(int row, const QString& name) const { return value(row, columnIndex(name)); }
    // The row holding the key, looking only at the rows read; -1 if none.
    int rowOfKey(const QVariant& key) const;

private:
    void execute();
    QString countSql() const;

    QSqlDatabase m_db;
    QString m_keyColumn;
    QString m_sql;
    NamedValues m_params;
    QString m_positional;
    QVariantList m_values;
    QSqlQuery m_query;
    QSqlRecord m_record;
    RowStore m_rows;
    bool m_active = false;
    bool m_atEnd = true;
    std::optional<int> m_total;
};

} // namespace taven
