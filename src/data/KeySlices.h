#pragma once
// Reading the rows of many case keys by set. The keys are sorted and cut
// into slices whose keys lie close together, and a slice is read as one range
// of keys ("KEY between ? and ?") by a statement prepared once: rows of keys
// in the range that are not asked for are skipped. Keys far apart make small
// slices, down to one key, so a scattered selection costs no more than
// reading key by key, and a dense one reads a few hundred keys at a time.
// (A list of keys in the statement would be prepared anew for every slice,
// which the server does slowly for long lists.)

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace taven::sql {

// The keys sorted, each once.
std::vector<qint64> sortedKeys(std::span<const qint64> keys);

// Cuts sorted distinct keys into slices of at most `most` keys whose range
// (last - first + 1) holds at most `spread` times as many keys as the slice.
std::vector<std::span<const qint64>> keySlices(std::span<const qint64> sorted, std::size_t most = 500,
                                               int spread = 3);

// A statement whose "%1" is a range of keys on keyColumn; the key must be its
// first column.
class KeyRangeStatement {
public:
    KeyRangeStatement(const QSqlDatabase& db, const QString& select, const QString& keyColumn);

    // Hands `row` every row of the keys (sorted, distinct), a slice at a
    // time, in the statement's order within a slice. A failure throws
    // DataError.
    void read(std::span<const qint64> sorted, const std::function<void(const QSqlQuery&)>& row);

private:
    void readSlice(std::span<const qint64> slice, const std::function<void(const QSqlQuery&)>& row);

    Statement m_statement;
};

// A statement whose "%1" is a set of keys that keyColumn keeps as text (the
// number's digits). A range of texts is no range of numbers, so the keys are
// asked for a fixed number at a time ("KEY in (?, ...)"), each found through
// the index; the key must be its first column. The server compares texts
// padded with blanks: a stored "40 " is key 40.
class TextKeyStatement {
public:
    TextKeyStatement(const QSqlDatabase& db, const QString& select, const QString& keyColumn);

    // As KeyRangeStatement::read.
    void read(std::span<const qint64> sorted, const std::function<void(const QSqlQuery&)>& row);

private:
    static constexpr qsizetype kKeys = 32;
    Statement m_statement;
};

// The rows of the cases a run is about to work on, read by set ahead of their
// use; a key not read ahead is read alone when asked for. The statement is
// prepared on first use. Row is made of a query row by `convert`.
// KeyStatement is KeyRangeStatement, or TextKeyStatement for keys kept as text.
template <typename Row, typename KeyStatement = KeyRangeStatement>
class RowsAhead {
public:
    using Convert = Row (*)(const QSqlQuery&);

    RowsAhead(QSqlDatabase db, QString select, QString keyColumn, Convert convert)
        : m_db(std::move(db)), m_select(std::move(select)), m_keyColumn(std::move(keyColumn)), m_convert(convert)
    {
    }

    // Holds the rows of these keys (sorted, distinct) instead of those held.
    // On failure nothing is held and DataError goes on.
    void readAhead(std::span<const qint64> sorted)
    {
        m_keys.clear();
        m_rows.clear();
        if (sorted.empty())
            return;
        std::unordered_map<qint64, std::vector<Row>> rows;
        statement().read(sorted, [&](const QSqlQuery& q) { rows[keyOf(q.value(0))].push_back(m_convert(q)); });
        m_rows = std::move(rows);
        m_keys.assign(sorted.begin(), sorted.end());
    }

    // The key's rows in the statement's order.
    std::vector<Row> rows(qint64 key)
    {
        if (std::binary_search(m_keys.begin(), m_keys.end(), key)) {
            const auto it = m_rows.find(key);
            return it == m_rows.end() ? std::vector<Row>() : it->second;
        }
        std::vector<Row> rows;
        const qint64 one[] = {key};
        statement().read(one, [&](const QSqlQuery& q) { rows.push_back(m_convert(q)); });
        return rows;
    }

private:
    KeyStatement& statement()
    {
        if (!m_statement)
            m_statement = std::make_unique<KeyStatement>(m_db, m_select, m_keyColumn);
        return *m_statement;
    }

    QSqlDatabase m_db;
    QString m_select, m_keyColumn;
    Convert m_convert;
    std::unique_ptr<KeyStatement> m_statement;
    std::vector<qint64> m_keys;
    std::unordered_map<qint64, std::vector<Row>> m_rows;
};

// Runs `select` (see KeyRangeStatement) over the keys, any order and
// repeats allowed, a slice at a time.
void forKeySlices(const QSqlDatabase& db, const QString& select, const QString& keyColumn,
                  std::span<const qint64> keys, const std::function<void(const QSqlQuery&)>& row);

} // namespace taven::sql
