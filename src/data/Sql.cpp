/*
 * Gives every SQL call outside the datasets the same path: check the connection, prepare
 * forward-only, bind values by position and run. Any failure becomes a DataError carrying the
 * driver's text. Writes go through tryWrite, which times the statement so that failWrite is handed
 * how long it waited. Statement keeps one prepared query for repeated runs and prepares it afresh
 * once when a run fails. positional rewrites named parameters as "?" marks, and the readers at the
 * end convert column values with fixed rules for null.
 */
#include "data/Sql.h"

#include "data/LockWait.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>

namespace taven::sql {

namespace {

void prepareOn(QSqlQuery& q, const QString& sql)
{
    // Forward-only is set before prepare; results can then be read only once, front to back.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DataError(q.lastError().text());
}

void bind(QSqlQuery& q, const QVariantList& values)
{
    // Values bind to marks 0, 1, 2 and on, in list order; the count is not checked against the
    // statement's marks.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
}

void bindAndRun(QSqlQuery& q, const QVariantList& values)
{
    bind(q, values);
    if (!q.exec())
        throw DataError(q.lastError().text());
}

// A write may meet a row another transaction holds: the transaction's lock
// wait bounds it, and the failure says so. False (with the error and how
// long the write waited) when it failed.
bool tryWrite(QSqlQuery& q, const QVariantList& values, WriteFailure& failure)
{
    bind(q, values);
    QElapsedTimer waited;
    // The clock starts just before exec, so the elapsed time covers any wait on a locked row as
    // well as the write.
    waited.start();
    if (q.exec())
        return true;
    failure = {q.lastError(), std::chrono::milliseconds(waited.elapsed())};
    return false;
}

int bindAndWrite(QSqlQuery& q, const QVariantList& values)
{
    WriteFailure failure;
    if (!tryWrite(q, values, failure))
        failWrite(failure);
    return q.numRowsAffected();
}

QSqlDatabase checked(const QSqlDatabase& db)
{
    // A handle that is invalid or closed is refused before any query is built on it.
    if (!db.isValid() || !db.isOpen())
        throw DataError(QStringLiteral("Нет соединения с базой данных"));
    return db;
}

} // namespace

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// '$' may continue a name but not start one.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

} // namespace

PositionalSql positional(const QString& namedSql)
{
    // Quotes and comments are copied as they stand.
    PositionalSql result;
    QString out;
    out.reserve(namedSql.size());
    const QString& s = namedSql;
    const int n = s.size();
    int i = 0;
    // Walks the text once, character by character, copying everything except named parameters.
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (s[j] == c) {
                    // A doubled quote inside a literal or quoted name stands for one quote and
                    // does not end it, as in 'it''s'; an unclosed quote runs to the end of the
                    // text.
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > n)
                j = n;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // A line comment ends before its newline, which the next pass copies as an ordinary
            // character; a colon inside the comment is not a parameter.
            int j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the text.
            int j = s.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(s[i + 1]) &&
                   (i == 0 || (s[i - 1] != QLatin1Char(':') && !isIdentChar(s[i - 1])))) {
            // The preceding character may be neither ':' nor part of a name, so casts such as
            // "::int" are copied unchanged. Example: "where A = :a and B = :a" gives "where A = ?
            // and B = ?" with names a and a, so a name used twice takes two values.
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            result.names << s.mid(i + 1, j - i - 1);
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
        result.text = out;
    return result;
}

QSqlQuery run(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    // The query is built on a checked handle, so a closed connection fails with DataError before
    // prepare.
    QSqlQuery q(checked(db));
    prepareOn(q, sql);
    bindAndRun(q, values);
    return q;
}

int exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(checked(db));
    prepareOn(q, sql);
    // Unlike run, a failure goes through failWrite with the time the write waited.
    return bindAndWrite(q, values);
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    QSqlQuery q = run(db, sql, values);
    return q.next() ? q.value(0) : QVariant();
}

bool exists(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    return run(db, sql, values).next();
}

// m_db is declared before m_query, so the query is created on the checked handle.
Statement::Statement(const QSqlDatabase& db, const QString& sql)
    : m_db(checked(db)), m_sql(sql), m_query(m_db)
{
    prepareOn(m_query, sql);
}

// A statement that fails runs again prepared anew (its transaction may have
// ended long ago, or its tables changed); one that fails for what it does
// fails once more.
void Statement::prepareAgain()
{
    // A new QSqlQuery drops the old prepared statement, and the same text is prepared again on the
    // same connection.
    m_query = QSqlQuery(m_db);
    prepareOn(m_query, m_sql);
}

QSqlQuery& Statement::run(const QVariantList& values)
{
    // finish releases the previous run's result before the values are bound again.
    m_query.finish();
    bind(m_query, values);
    if (!m_query.exec()) {
        // Only one retry: if the fresh statement fails too, bindAndRun throws DataError.
        prepareAgain();
        bindAndRun(m_query, values);
    }
    return m_query;
}

int Statement::exec(const QVariantList& values)
{
    m_query.finish();
    WriteFailure failure;
    // On success the count of changed rows comes back with no retry.
    if (tryWrite(m_query, values, failure))
        return m_query.numRowsAffected();
    // a held row is no stale statement: it is not written twice
    if (heldElsewhere(failure))
        failWrite(failure);
    // Any other failure prepares the statement afresh and writes once more; a second failure goes
    // to failWrite.
    prepareAgain();
    return bindAndWrite(m_query, values);
}

QVariant Statement::scalar(const QVariantList& values)
{
    QSqlQuery& q = run(values);
    QVariant v = q.next() ? q.value(0) : QVariant();
    // finish after reading leaves no open result on the kept statement.
    q.finish();
    return v;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    // A count of 0 gives an empty text; 3 gives "?, ?, ?".
    return marks.join(QStringLiteral(", "));
}

QString insertText(const QString& table, const QStringList& columns)
{
    // Example: table KUR with columns LPU and PROF gives "insert into KUR (LPU, PROF) values (?,
    // ?)".
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), placeholders(columns.size()));
}

QVariant text(const QString& value)
{
    // A null QString would bind as SQL NULL; an empty string variant binds an empty text instead.
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate();
    case QMetaType::QDateTime: return v.toDateTime().date();
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        // Trimmed text is tried as dd.MM.yyyy first and then as ISO yyyy-MM-dd; text matching
        // neither gives an invalid date.
        const QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? d : QDate::fromString(s, Qt::ISODate);
    }
    default: return v.toDate();
    }
}

int intOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    // Text columns are trimmed before parsing, so " 12 " reads as 12; a fraction or a word throws
    // DataError with the value quoted.
    const int n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toInt(&ok) : v.toInt(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
    return n;
}

qint64 keyOf(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    // The same rules as intOf, with a 64-bit range.
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok)
        throw DataError(QStringLiteral("'%1' не является целым числом").arg(v.toString()));
    return n;
}

QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

Statement& prepareOnce(std::unique_ptr<Statement>& slot, const QSqlDatabase& db, const char* text)
{
    // The first call prepares the statement; later calls return the kept statement and ignore db
    // and text.
    if (!slot)
        slot = std::make_unique<Statement>(db, QString::fromLatin1(text));
    return *slot;
}

Money moneyOf(const QVariant& v)
{
    // Goes through double, so the result is what Money::fromDouble makes of the column's double
    // value.
    return v.isNull() ? Money() : Money::fromDouble(v.toDouble());
}

} // namespace taven::sql
