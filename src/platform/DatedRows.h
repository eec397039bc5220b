#pragma once
// Tables of rows in force from a first day up to the next row's first day:
// the grouping periods, the pricing eras, their rates, and the rules that
// change inside an era. A row names its first day as a date `from`, or as
// year, month and day; a row without a first day (no date, year 0) is in
// force from the beginning. One lookup serves every such table.

#include <QDate>
#include <QString>
#include <QStringList>

#include <span>
#include <stdexcept>

namespace taven {

// The first day of a row; not valid for a row in force from the beginning.
template <class Row>
QDate firstDayOf(const Row& row)
{
    if constexpr (requires { row.from; })
        return row.from;
    else
        return row.year == 0 ? QDate() : QDate(row.year, row.month, row.day);
}

// The row in force at the date: the last (rows in date order) whose first
// day is not after it. A date that is not valid has the rows in force from
// the beginning only.
template <class Row>
const Row& rowAt(std::span<const Row> rows, const QDate& date)
{
    const Row* found = nullptr;
    for (const Row& row : rows) {
        const QDate first = firstDayOf(row);
        if (!first.isValid() || (date.isValid() && first <= date))
            found = &row;
    }
    if (!found)
        throw std::logic_error("no row of the dated table is in force at the date");
    return *found;
}

// The rows in force from `from` up to the day before `to` (not valid: no
// end), by name, for review: "first; from 01.04.2023 second".
template <class Row, class NameOf>
QString rowsText(std::span<const Row> rows, const QDate& from, const QDate& to, NameOf nameOf)
{
    const Row* first = &rowAt(rows, from);
    QStringList names{nameOf(*first)};
    for (const Row* row = first + 1; row != rows.data() + rows.size(); ++row) {
        const QDate start = firstDayOf(*row);
        if (to.isValid() && start >= to)
            break;
        names << QStringLiteral("from %1 %2").arg(start.toString(QStringLiteral("dd.MM.yyyy")), nameOf(*row));
    }
    return names.join(QStringLiteral("; "));
}

} // namespace taven
