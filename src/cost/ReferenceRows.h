#pragma once
// The reference tables an engine reads once per run: each table on first
// use, its rows then found in memory as the database compares them
// (trailing blanks do not count, a NULL matches nothing). A failed read
// throws DataError and leaves the table to be read by the next case.

#include "cost/CostReference.h"
#include "data/Sql.h"
#include "ksg/KsgClasses.h"
#include "platform/Decimal.h"

#include <QSqlQuery>
#include <QVariant>

#include <optional>
#include <vector>

namespace taven::reference {

// A text as the database compares it; none for a NULL.
inline std::optional<QString> textKey(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return ksg::rtrimmed(sql::textOf(v));
}

// A number; none for a NULL.
inline std::optional<int> intKey(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return sql::intOf(v);
}

// A stored amount; none for a NULL.
inline std::optional<Decimal> amountOf(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return Decimal::fromDouble(v.toDouble());
}

// A stored amount; zero for a NULL.
inline Decimal decimalOf(const QVariant& v)
{
    return amountOf(v).value_or(Decimal());
}

// The validity of the row from two date columns.
inline ValidityRange validityOf(const QSqlQuery& q, int first)
{
    return {sql::dateOf(q.value(first)), sql::dateOf(q.value(first + 1))};
}

// The rows of the statement, converted, in the order the database gives
// them; read the first time they are asked for.
template <typename Row>
const std::vector<Row>& loaded(std::optional<std::vector<Row>>& rows, const QSqlDatabase& db, const char* select,
                               const QVariantList& values, Row (*convert)(const QSqlQuery&))
{
    if (!rows) {
        QSqlQuery q = sql::run(db, QString::fromLatin1(select), values);
        std::vector<Row> read;
        while (q.next())
            read.push_back(convert(q));
        rows = std::move(read);
    }
    return *rows;
}

// The first row that serves, as the statement's first row; null without one.
template <typename Row, typename Pred>
const Row* firstOf(const std::vector<Row>& rows, Pred serves)
{
    for (const Row& r : rows)
        if (serves(r))
            return &r;
    return nullptr;
}

// The last row that serves, as a loop over the statement's rows keeps it.
template <typename Row, typename Pred>
const Row* lastOf(const std::vector<Row>& rows, Pred serves)
{
    const Row* found = nullptr;
    for (const Row& r : rows)
        if (serves(r))
            found = &r;
    return found;
}

} // namespace taven::reference
