/*
 * Reads a statement's rows into a RowStore one batch at a time. open turns the named parameters
 * into positional values and runs the statement; fetchMore then appends rows until the batch is
 * full or the query ends, and if the cursor was lost it runs the statement again and skips the
 * rows already held. The row count comes from the held rows once the end is reached, otherwise
 * from one count query.
 */
#include "data/RowCursor.h"

#include "data/DataError.h"
#include "data/Sql.h"

#include <QRegularExpression>
#include <QSqlError>

namespace taven {

void RowCursor::open(const QString& sql, const NamedValues& params, int rows)
{
    // Closing first means a failed open leaves no rows or count from an earlier statement.
    close();
    m_sql = sql;
    m_params = params;
    const sql::PositionalSql p = sql::positional(sql);
    m_positional = p.text;
    m_values.clear();
    // m_values is filled in the order of p.names, the order in which execute binds them to the
    // positional text.
    for (const QString& name : p.names) {
        auto it = std::find_if(params.begin(), params.end(), [&](const QPair<QString, QVariant>& v) {
            return v.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == params.end())
            throw DataError(QStringLiteral("нет значения параметра ") + name);
        m_values << it->second;
    }
    // If the statement fails, the list is closed again, so isActive stays false.
    try {
        execute();
    } catch (...) {
        close();
        throw;
    }
    m_active = true;
    m_atEnd = false;
    fetchMore(rows);
}

void RowCursor::execute()
{
    m_query = sql::run(m_db, m_positional, m_values);
    m_record = m_query.record();
    // The store is reset only when the number of columns changes, so a rerun inside fetchMore
    // keeps the rows already held.
    if (m_rows.columnCount() != m_record.count())
        m_rows.reset(m_record);
}

void RowCursor::close()
{
    if (m_query.isActive())
        m_query.finish();
    m_query = QSqlQuery();
    m_record = QSqlRecord();
    m_rows.clear();
    m_active = false;
    m_atEnd = true;
    // Clearing the count makes a new statement be counted again.
    m_total.reset();
}

int RowCursor::fetchMore(int rows)
{
    int read = 0;
    bool reopened = false;
    while (m_active && !m_atEnd && read < rows) {
        if (!m_query.next()) {
            // No error means the query simply ran out of rows.
            if (!m_query.lastError().isValid()) {
                m_atEnd = true;
                m_query.finish();
                break;
            }
            // The cursor went with a commit or rollback: read the statement
            // again from the row after the last one held.
            if (reopened)
                throw DataError(m_query.lastError().text());
            // Only one rerun is tried per call; a second failure throws.
            reopened = true;
            execute();
            bool ended = false;
            // With 400 rows held, next() is called 400 times, and the following loop pass appends
            // the 401st row.
            for (int skip = 0; skip < m_rows.rowCount(); ++skip)
                if (!m_query.next()) {
                    ended = true;
                    break;
                }
            // If the statement now yields no more rows than are held, the list ends there.
            if (ended) {
                m_atEnd = true;
                m_query.finish();
                break;
            }
            continue;
        }
        m_rows.append(m_query);
        ++read;
    }
    return read;
}

bool RowCursor::fetchUpTo(int row)
{
    while (row >= rowCount() && canFetchMore())
        if (fetchMore(qMax(200, row + 1 - rowCount())) == 0)
            break;
    return row < rowCount();
}

std::optional<int> RowCursor::knownCount() const
{
    if (!m_active)
        return 0;
    if (m_atEnd)
        return rowCount();
    // qMax keeps the count at least the held rows if more were read than the count query saw.
    if (m_total)
        return qMax(*m_total, rowCount());
    return std::nullopt;
}

QString RowCursor::countSql() const
{
    QString sql = m_positional;
    // Ordering does not change the count: "select * from t where a = ? order by b" becomes "select
    // count(*) from t where a = ? ".
    const int order = int(sql.lastIndexOf(QStringLiteral(" order by "), -1, Qt::CaseInsensitive));
    if (order >= 0)
        sql.truncate(order);
    // a plain "select * from" needs none of its columns counted
    static const QRegularExpression star(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = star.match(sql);
    if (m.hasMatch() && !sql.contains(QStringLiteral(" union "), Qt::CaseInsensitive))
        return QStringLiteral("select count(*) from ") + sql.mid(m.capturedEnd());
    // A union or column list is counted as a subquery.
    return QStringLiteral("select count(*) from (") + sql + QStringLiteral(")");
}

int RowCursor::totalCount()
{
    if (const std::optional<int> known = knownCount())
        return *known;
    // m_total stays set until close, so this query runs at most once per open.
    m_total = sql::intOf(sql::scalar(m_db, countSql(), m_values));
    return qMax(*m_total, rowCount());
}

int RowCursor::rowOfKey(const QVariant& key) const
{
    const int c = m_keyColumn.isEmpty() ? -1 : columnIndex(m_keyColumn);
    if (c < 0 || key.isNull())
        return -1;
    // Keys are compared as 64-bit integers, and rows with a null key are skipped.
    const qint64 k = key.toLongLong();
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        const QVariant v = m_rows.value(r, c);
        if (!v.isNull() && v.toLongLong() == k)
            return r;
    }
    return -1;
}

} // namespace taven
