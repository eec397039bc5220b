/*
 * Runs a read-only statement and keeps its rows in memory, reading them in batches. open rewrites
 * each :name outside quoted text into a positional marker, binds the values in the order they
 * appear, and reads a first batch. fetchMore then adds rows until the cursor ends, and close drops
 * the query, the record and every row read so far.
 */
#include "data/CaseListWindow.h"

#include "data/DataError.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

namespace taven {

void CaseListWindow::open(const QString& sql, const QVariantMap& params, int rows)
{
    close();
    // named parameters become positional ones, bound in their order
    static const QRegularExpression named(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString positional;
    QVariantList values;
    qsizetype last = 0;
    bool inString = false;
    // For "LPU = :lpu and X = 'a:b'" the text becomes "LPU = ? and X = 'a:b'" with one bound
    // value, because the colon inside quotes is skipped. A parameter used twice gets two markers
    // and two values.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'')) {
            inString = !inString;
            continue;
        }
        if (inString || c != QLatin1Char(':'))
            continue;
        const auto m = named.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        QVariant v;
        // Keys are matched without regard to case. When several map keys match, the last one in
        // map order supplies the value.
        bool found = false;
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                v = it.value();
                found = true;
            }
        if (!found)
            throw DataError(QStringLiteral("нет значения параметра %1").arg(name));
        positional += sql.mid(last, i - last) + QLatin1Char('?');
        values << v;
        last = i + m.capturedLength(0);
        // Scanning resumes just after the parameter name, since the loop's increment moves past
        // last - 1.
        i = last - 1;
    }
    positional += sql.mid(last);

    m_query = QSqlQuery(m_db);
    m_query.setForwardOnly(true);
    if (!m_query.prepare(positional))
        throw DataError(m_query.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values[i]);
    if (!m_query.exec())
        throw DataError(m_query.lastError().text());
    // The record is taken right after exec, so columnIndex and columnCount work even when the
    // statement returns no rows.
    m_record = m_query.record();
    m_active = true;
    m_atEnd = false;
    fetchMore(rows);
}

void CaseListWindow::close()
{
    if (m_active)
        m_query.finish();
    m_query = QSqlQuery();
    m_record = QSqlRecord();
    m_rows.clear();
    m_active = false;
    m_atEnd = true;
}

int CaseListWindow::fetchMore(int rows)
{
    int read = 0;
    const int columns = m_record.count();
    // Reading stops after `rows` rows, at the cursor's end, or on a closed list. Finishing at the
    // end releases the cursor but keeps the rows already read.
    while (m_active && !m_atEnd && read < rows) {
        if (!m_query.next()) {
            m_atEnd = true;
            m_query.finish();
            break;
        }
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = m_query.value(c);
        m_rows.push_back(std::move(row));
        ++read;
    }
    return read;
}

QVariant CaseListWindow::value(int row, const QString& name) const
{
    const int column = columnIndex(name);
    // An unknown column name gives an empty QVariant. The row must be below rowCount().
    return column < 0 ? QVariant() : m_rows[row][column];
}

}  // namespace taven
