#pragma once
// Statements of one connection that run again and again (savepoints,
// generators, the writes of a run), prepared on first use and kept, the
// least recently used dropped when the bound is reached. A statement whose
// text is made per case (a name or a key in it) would fill any cache: give
// such statements fixed texts and bound values instead.

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>

#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>

namespace taven::sql {

class StatementCache {
public:
    explicit StatementCache(std::size_t bound = 32);
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of the text on the database, prepared when not held.
    // A failing prepare throws DataError and keeps nothing.
    Statement& get(const QSqlDatabase& db, const QString& text);
    // Drops every statement (the attachment they belong to closes).
    void clear();

    std::size_t size() const { return m_order.size(); }
    std::size_t bound() const { return m_bound; }

private:
    struct Entry {
        QString text;
        std::unique_ptr<Statement> statement;
    };
    std::size_t m_bound;
    std::list<Entry> m_order;  // most recently used first
    std::unordered_map<QString, std::list<Entry>::iterator> m_byText;
};

} // namespace taven::sql
