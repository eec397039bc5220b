/*
 * Cuts sorted keys into slices and reads each slice with a prepared statement. KeyRangeStatement
 * asks one key range per slice and drops rows of keys that were not asked for. TextKeyStatement
 * asks a fixed number of keys per run. Both read methods expect the sorted, distinct keys that
 * sortedKeys gives. forKeySlices makes those keys from any list and runs a range statement over
 * them.
 */
#include "data/KeySlices.h"

#include <algorithm>

namespace taven::sql {

std::vector<qint64> sortedKeys(std::span<const qint64> keys)
{
    std::vector<qint64> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

std::vector<std::span<const qint64>> keySlices(std::span<const qint64> sorted, std::size_t most, int spread)
{
    std::vector<std::span<const qint64>> slices;
    std::size_t first = 0;
    for (std::size_t i = 1; i <= sorted.size(); ++i) {
        // A slice grows while the next key keeps it within `most` keys and keeps its range within
        // `spread` times its size. Doubles keep the subtraction of far-apart keys from
        // overflowing. With keys 10, 11, 12, 30 and spread 3: adding 12 gives range 3 ≤ 9 and
        // fits, but 30 gives range 21 > 12, so the slices are {10, 11, 12} and {30}. When i
        // reaches the end, the last slice is closed.
        const bool fits = i < sorted.size() && i - first < most
                          && double(sorted[i]) - double(sorted[first]) + 1 <= double(spread) * double(i - first + 1);
        if (!fits) {
            slices.push_back(sorted.subspan(first, i - first));
            first = i;
        }
    }
    return slices;
}

KeyRangeStatement::KeyRangeStatement(const QSqlDatabase& db, const QString& select, const QString& keyColumn)
    : m_statement(db, select.arg(keyColumn + QStringLiteral(" between ? and ?")))
{
}

void KeyRangeStatement::read(std::span<const qint64> sorted, const std::function<void(const QSqlQuery&)>& row)
{
    for (const std::span<const qint64> slice : keySlices(sorted))
        readSlice(slice, row);
}

void KeyRangeStatement::readSlice(std::span<const qint64> slice, const std::function<void(const QSqlQuery&)>& row)
{
    if (slice.empty())
        return;
    QSqlQuery& q = m_statement.run({slice.front(), slice.back()});
    // When the slice holds every key of its range (e.g. 5, 6, 7), every returned row belongs to an
    // asked key and the binary search is skipped. Otherwise rows of keys lying between the asked
    // ones are dropped.
    const bool whole = qint64(slice.size()) == slice.back() - slice.front() + 1;
    while (q.next())
        if (whole || std::binary_search(slice.begin(), slice.end(), keyOf(q.value(0))))
            row(q);
    // finish frees the result before the same statement runs for the next slice.
    q.finish();
}

TextKeyStatement::TextKeyStatement(const QSqlDatabase& db, const QString& select, const QString& keyColumn)
    : m_statement(db, select.arg(keyColumn + QStringLiteral(" in (") + placeholders(kKeys) + u')'))
{
}

void TextKeyStatement::read(std::span<const qint64> sorted, const std::function<void(const QSqlQuery&)>& row)
{
    // Keys go as text in parts of kKeys. With 40 keys, the second part holds 8 keys and its last
    // key fills the other 24 places, so the one prepared statement always gets the same number of
    // values.
    for (std::size_t first = 0; first < sorted.size(); first += std::size_t(kKeys)) {
        const std::span<const qint64> part = sorted.subspan(first, std::min(std::size_t(kKeys), sorted.size() - first));
        QVariantList values;
        // The last key stands in for the places the part leaves over.
        for (qsizetype i = 0; i < kKeys; ++i)
            values << QString::number(part[std::min(std::size_t(i), part.size() - 1)]);
        QSqlQuery& q = m_statement.run(values);
        while (q.next())
            row(q);
        q.finish();
    }
}

void forKeySlices(const QSqlDatabase& db, const QString& select, const QString& keyColumn,
                  std::span<const qint64> keys, const std::function<void(const QSqlQuery&)>& row)
{
    const std::vector<qint64> sorted = sortedKeys(keys);
    // With no keys, nothing is prepared or run.
    if (sorted.empty())
        return;
    KeyRangeStatement(db, select, keyColumn).read(sorted, row);
}

} // namespace taven::sql
