#pragma once
// Small look-ups over the rows of a grouping table that the groupers built on
// the kernel share.
#include "ksg/KsgReference.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace taven::ksg {

// Rows of a look-up: row numbers of the table that pass the test, in order.
template <typename Rows, typename Pred>
std::vector<int> selectRows(const KsgGroupingTable& t, const Rows& rows, Pred pred)
{
    std::vector<int> out;
    for (int i : rows)
        if (pred(t.at(i)))
            out.push_back(i);
    return out;
}

// The first row that passes the test and how many pass, counted up to
// `cap`: for look-ups that only ask "none, one or more".
struct RowCount {
    int first = -1;
    int count = 0;
};
template <typename Rows, typename Pred>
RowCount countRows(const KsgGroupingTable& t, const Rows& rows, Pred pred, int cap = 2)
{
    RowCount out;
    for (int i : rows) {
        if (!pred(t.at(i)))
            continue;
        if (out.count++ == 0)
            out.first = i;
        if (out.count >= cap)
            break;
    }
    return out;
}

// Rows in ascending age, stored order among equal ages.
inline std::vector<int> byAge(const KsgGroupingTable& t, std::vector<int> rows)
{
    std::stable_sort(rows.begin(), rows.end(), [&t](int a, int b) { return t.at(a).age < t.at(b).age; });
    return rows;
}

// A rule without age, duration and sex conditions.
inline bool zeroClasses(const KsgGroupingRule& r)
{
    return r.age == 0 && r.duration == 0 && r.sex == 0;
}

inline bool startsWith(const QString& text, char c)
{
    return !text.isEmpty() && text.at(0) == QLatin1Char(c);
}

} // namespace taven::ksg
