/*
 * Explains a refused row by pairing the statement's columns with its parameter values and checking
 * each value against its column's declared type and length. parseStatement gives the table and its
 * columns in parameter order, columnsOf reads and caches that table's limits, and misfit judges
 * one value. explain reports the first value at fault, explained turns it into a DataError, and
 * exec runs a statement and rethrows its failure through explained.
 */
#include "data/RowMisfits.h"

#include "data/Sql.h"
#include "platform/CodePage.h"
#include "platform/Utility.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

namespace taven {

namespace {

// RDB$FIELD_TYPE of the columns whose values can misfit.
constexpr int kSmallint = 7;
constexpr int kInteger = 8;
constexpr int kChar = 14;
constexpr int kVarchar = 37;

// The columns of a statement in the order of its parameters.
bool parseStatement(const QString& text, QString& table, QStringList& columns)
{
    // Only the first parenthesised list after the table name is taken, so "insert into T (A, B)
    // values (?, ?)" gives T and A, B. A statement of another form does not parse, and explain
    // then gives nothing.
    static const QRegularExpression insert(QStringLiteral(R"(^\s*insert\s+into\s+(\w+)\s*\(([^)]*)\))"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral(R"(^\s*update\s+(\w+)\s+set\s+(.*)$)"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    // Only "name = ?" pairs count, in the set list and the where clause alike. So "update T set A
    // = ?, B = ? where C = ?" gives A, B, C in placeholder order. A column set to a literal takes
    // no place in the list.
    static const QRegularExpression assigned(QStringLiteral(R"((\w+)\s*=\s*\?)"));
    if (const QRegularExpressionMatch m = insert.match(text); m.hasMatch()) {
        table = m.captured(1).toUpper();
        for (const QString& c : m.captured(2).split(u','))
            columns << c.trimmed().toUpper();
        return true;
    }
    if (const QRegularExpressionMatch m = update.match(text); m.hasMatch()) {
        table = m.captured(1).toUpper();
        for (auto it = assigned.globalMatch(m.captured(2)); it.hasNext();)
            columns << it.next().captured(1).toUpper();
        return true;
    }
    return false;
}

} // namespace

RowMisfits::RowMisfits(QSqlDatabase db) : m_db(std::move(db)) {}

// Each table's limits are read once. A failed read leaves an empty map in the cache, so later
// calls for that table find no columns and explain names nothing.
const QHash<QString, RowMisfits::Column>& RowMisfits::columnsOf(const QString& table)
{
    auto it = m_tables.find(table);
    if (it != m_tables.end())
        return *it;
    QHash<QString, Column> columns;
    try {
        QSqlQuery q = sql::run(m_db,
                               QStringLiteral("select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH, "
                                              "f.RDB$FIELD_SCALE from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
                                              "f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = ?"),
                               {table});
        while (q.next()) {
            // A scaled number (NUMERIC) is stored as an integer of its own range: not checked.
            const int type = q.value(3).toInt() != 0 ? 0 : q.value(1).toInt();
            columns.insert(q.value(0).toString(), Column{type, q.value(2).toInt()});
        }
    } catch (const DataError&) {
        // without the limits nothing can be named; the engine's message stays
    }
    return *m_tables.insert(table, columns);
}

QString RowMisfits::misfit(const Column& column, const QVariant& value) const
{
    if (value.isNull())
        return {};
    switch (column.type) {
    case kChar:
    case kVarchar: {
        const QString text = value.toString();
        // A length of 0, which a null RDB$CHARACTER_LENGTH reads as, skips the length check.
        // size() counts the UTF-16 units of the text.
        if (column.length > 0 && text.size() > column.length)
            return QStringLiteral("значение %1 длиннее %2 знаков").arg(quotedValue(text)).arg(column.length);
        // Each character is tried on its own, so the message names the first one the code page
        // lacks, as at least four hex digits.
        for (const QChar c : text)
            if (!canEncode(QString(c), CodePage::Windows1251))
                return QStringLiteral("в значении %1 знак U+%2, которого нет в кодировке windows-1251")
                    .arg(quotedValue(text))
                    .arg(c.unicode(), 4, 16, QLatin1Char('0'));
        return {};
    }
    case kSmallint:
    case kInteger: {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        // SMALLINT allows -32768..32767, so 40000 gives the message with 32767. A value that does
        // not convert to a number (ok false) is not reported.
        const qint64 limit = column.type == kSmallint ? std::numeric_limits<qint16>::max()
                                                      : std::numeric_limits<qint32>::max();
        if (ok && (n > limit || n < -limit - 1))
            return QStringLiteral("число %1 не помещается в поле (наибольшее %2)").arg(n).arg(limit);
        return {};
    }
    default:
        return {};
    }
}

QString RowMisfits::explain(const QString& sqlText, const QVariantList& values, const QHash<QString, QString>& sources)
{
    QString table;
    QStringList columns;
    if (!parseStatement(sqlText, table, columns))
        return {};
    const QHash<QString, Column>& limits = columnsOf(table);
    // Columns and values are paired by position up to the shorter list. Columns missing from the
    // limits are skipped, and the first misfit ends the search.
    for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
        const auto limit = limits.constFind(columns[i]);
        if (limit == limits.constEnd())
            continue;
        const QString why = misfit(*limit, values[i]);
        if (why.isEmpty())
            continue;
        const QString where = table + u'.' + columns[i];
        const QString source = sources.value(where);
        // The file's field is named first when sources knows "TABLE.COLUMN"; otherwise only the
        // qualified column is named.
        return (source.isEmpty() ? QStringLiteral("поле %1").arg(where)
                                 : QStringLiteral("поле %1 (%2)").arg(source, where))
            + QStringLiteral(": ") + why;
    }
    return {};
}

DataError RowMisfits::explained(const DataError& failure, const QString& sqlText, const QVariantList& values,
                                const QHash<QString, QString>& sources)
{
    const QString why = explain(sqlText, values, sources);
    // Without a value at fault, the engine's text is kept behind a fixed prefix, so the caller
    // always gets a message.
    return DataError(why.isEmpty() ? QStringLiteral("ошибка базы данных: ") + failure.text() : why);
}

void RowMisfits::addSources(QHash<QString, QString>& sources, const char* table,
                            std::initializer_list<std::pair<const char*, const char*>> columnFields)
{
    for (const auto& [column, field] : columnFields)
        sources.insert(QLatin1String(table) + u'.' + QLatin1String(column), QLatin1String(field));
}

// Only DataError is replaced; the statement's count of rows passes through unchanged.
int RowMisfits::exec(sql::Statement& statement, const QVariantList& values, const QHash<QString, QString>& sources)
{
    try {
        return statement.exec(values);
    } catch (const DataError& e) {
        throw explained(e, statement.text(), values, sources);
    }
}

} // namespace taven
