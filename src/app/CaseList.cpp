#include "app/CaseList.h"

#include "app/AccountTree.h"
#include "data/DataError.h"
#include "data/Sql.h"

#include <QRegularExpression>
#include <QSqlError>

namespace taven {

QString casesWithoutAccountSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where  ") + pacientFilter + QStringLiteral(" and account is null ");
}

QString casesOfAccountSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where ") + pacientFilter
           + QStringLiteral("and  account=:ac  and ac_date =:ac_d ");
}

QString allCasesSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where  ") + pacientFilter;
}

void CaseList::open(const QString& sql, const std::optional<AccountNodeData>& account, int rows)
{
    close();
    m_sql = sql;
    m_values.clear();
    // the parameters in the order they stand
    static const QRegularExpression param(QStringLiteral(":(ac_d|ac)\\b"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = param.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        if (!account)
            throw DataError(QStringLiteral("нет значения параметра ") + m.captured(1));
        if (m.captured(1).compare(QStringLiteral("ac"), Qt::CaseInsensitive) == 0)
            m_values << QVariant(account->Account);
        else
            m_values << QVariant(account->AcDate);
    }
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

QString CaseList::positionalSql() const
{
    static const QRegularExpression param(QStringLiteral(":(ac_d|ac)\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out = m_sql;
    out.replace(param, QStringLiteral("?"));
    return out;
}

void CaseList::execute()
{
    m_query = sql::run(m_db, positionalSql(), m_values);
    m_record = m_query.record();
    if (m_rows.columnCount() != m_record.count())
        m_rows.reset(m_record);
}

void CaseList::close()
{
    if (m_query.isActive())
        m_query.finish();
    m_query = QSqlQuery();
    m_record = QSqlRecord();
    m_rows.clear();
    m_active = false;
    m_atEnd = true;
    m_total.reset();
}

int CaseList::fetchMore(int rows)
{
    int read = 0;
    bool reopened = false;
    while (m_active && !m_atEnd && read < rows) {
        if (!m_query.next()) {
            if (!m_query.lastError().isValid()) {
                m_atEnd = true;
                m_query.finish();
                break;
            }
            // The cursor went with a commit or rollback: read the statement
            // again from the row after the last one held.
            if (reopened)
                throw DataError(m_query.lastError().text());
            reopened = true;
            execute();
            bool ended = false;
            for (int skip = 0; skip < m_rows.rowCount(); ++skip)
                if (!m_query.next()) {
                    ended = true;
                    break;
                }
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

bool CaseList::fetchUpTo(int row)
{
    while (row >= rowCount() && canFetchMore())
        if (fetchMore(qMax(200, row + 1 - rowCount())) == 0)
            break;
    return row < rowCount();
}

std::optional<int> CaseList::knownCount() const
{
    if (!m_active)
        return 0;
    if (m_atEnd)
        return rowCount();
    if (m_total)
        return qMax(*m_total, rowCount());
    return std::nullopt;
}

QString CaseList::countSql() const
{
    QString sql = positionalSql();
    const int order = int(sql.lastIndexOf(QStringLiteral(" order by "), -1, Qt::CaseInsensitive));
    if (order >= 0)
        sql.truncate(order);
    // the list's own statements select every column of PACIENT: counting
    // needs none of them
    static const QRegularExpression star(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = star.match(sql);
    if (m.hasMatch() && !sql.contains(QStringLiteral(" union "), Qt::CaseInsensitive))
        return QStringLiteral("select count(*) from ") + sql.mid(m.capturedEnd());
    return QStringLiteral("select count(*) from (") + sql + QStringLiteral(")");
}

int CaseList::totalCount()
{
    if (const std::optional<int> known = knownCount())
        return *known;
    m_total = sql::intOf(sql::scalar(m_db, countSql(), m_values));
    return qMax(*m_total, rowCount());
}

QVariant CaseList::value(int row, int column) const { return m_rows.value(row, column); }

QVariant CaseList::value(int row, const QString& name) const { return value(row, columnIndex(name)); }

int CaseList::rowOfKey(const QVariant& indef) const
{
    const int c = columnIndex(QStringLiteral("INDEF"));
    if (c < 0 || indef.isNull())
        return -1;
    const qint64 key = indef.toLongLong();
    for (int r = 0; r < m_rows.rowCount(); ++r) {
        const QVariant v = m_rows.value(r, c);
        if (!v.isNull() && v.toLongLong() == key)
            return r;
    }
    return -1;
}

} // namespace taven
