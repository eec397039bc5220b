#pragma once
// Tables of rows in force from a first day up to the next row's first day:
// the pricing eras, the eras before 2021 and the rates.
// A row names its first day as year, month and day; a row of year 0 is in
// force from the beginning. One lookup serves every such table.

#include <QDate>

#include <span>
#include <stdexcept>

namespace taven {

// The first day of a row; not valid for a row of year 0.
template <class Row>
QDate firstDayOf(const Row& row)
{
    return row.year == 0 ? QDate() : QDate(row.year, row.month, row.day);
}

// The row in force at the date: the last (rows in date order) whose first
// day is not after it. A date that is not valid has the rows of year 0 only.
template <class Row>
const Row& rowAt(std::span<const Row> rows, const QDate& date)
{
    const Row* found = nullptr;
    for (const Row& row : rows)
        if (row.year == 0 || (date.isValid() && firstDayOf(row) <= date))
            found = &row;
    if (!found)
        throw std::logic_error("no row of the dated table is in force at the date");
    return *found;
}

} // namespace taven
