#include "app/CaseList.h"

#include "app/AccountTree.h"
#include "data/DataError.h"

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
    m_query = QSqlQuery(m_db);
    m_query.setForwardOnly(true);
    if (!m_query.prepare(positionalSql()))
        throw DataError(m_query.lastError().text());
    for (int i = 0; i < m_values.size(); ++i)
        m_query.bindValue(i, m_values[i]);
    if (!m_query.exec())
        throw DataError(m_query.lastError().text());
    m_record = m_query.record();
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
            for (int skip = 0; skip < m_rows.size(); ++skip)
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
        const int columns = m_record.count();
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = m_query.value(c);
        m_rows.push_back(std::move(row));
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

int CaseList::totalCount()
{
    if (!m_active)
        return 0;
    if (!m_atEnd && !m_total) {
        QString sql = positionalSql();
        const int order = int(sql.lastIndexOf(QStringLiteral(" order by "), -1, Qt::CaseInsensitive));
        if (order >= 0)
            sql.truncate(order);
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select count(*) from (") + sql + QStringLiteral(")")))
            throw DataError(q.lastError().text());
        for (int i = 0; i < m_values.size(); ++i)
            q.bindValue(i, m_values[i]);
        if (!q.exec() || !q.next())
            throw DataError(q.lastError().text());
        m_total = q.value(0).toInt();
    }
    if (m_atEnd)
        return rowCount();
    return qMax(*m_total, rowCount());
}

QVariant CaseList::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return QVariant();
    return m_rows[row][column];
}

QVariant CaseList::value(int row, const QString& name) const { return value(row, columnIndex(name)); }

int CaseList::rowOfKey(const QVariant& indef) const
{
    const int c = columnIndex(QStringLiteral("INDEF"));
    if (c < 0 || indef.isNull())
        return -1;
    const qint64 key = indef.toLongLong();
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_rows[r][c].isNull() && m_rows[r][c].toLongLong() == key)
            return r;
    return -1;
}

} // namespace taven
