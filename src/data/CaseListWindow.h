#pragma once
// A read-only list that fetches its rows on demand: it opens a statement
// and reads only as many rows as are asked for (a screen of the case list),
// then more as the grid scrolls. The cost of opening grows with the rows
// read, not with the rows the statement would return in all.
//
// The cursor lives in the run's transaction: after a commit or rollback the
// list must be opened again.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

namespace taven {

class CaseListWindow {
public:
    explicit CaseListWindow(const QSqlDatabase& db) : m_db(db) {}

    // Opens the statement with its named parameters (":lpu") and reads the
    // first `rows` rows. Throws DataError when the statement fails.
    void open(const QString& sql, const QVariantMap& params, int rows);
    void close();
    bool isActive() const { return m_active; }

    // Reads up to `rows` more rows; the number read.
    int fetchMore(int rows);
    bool canFetchMore() const { return m_active && !m_atEnd; }

    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return m_record.count(); }
    int columnIndex(const QString& name) const { return m_record.indexOf(name); }
    QVariant value(int row, int column) const { return m_rows[row][column]; }
    QVariant value(int row, const QString& name) const;

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QSqlRecord m_record;
    QVector<QVector<QVariant>> m_rows;
    bool m_active = false;
    bool m_atEnd = true;
};

}  // namespace taven
