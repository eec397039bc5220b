/*
 * Keeps prepared statements in a list ordered by last use, with a map from text to list position
 * for lookup. A hit moves its entry to the front, and a miss evicts from the back once the bound
 * is reached.
 */
#include "data/StatementCache.h"

namespace taven::sql {

// A bound of 0 becomes 1, so the newest statement is still held.
StatementCache::StatementCache(std::size_t bound) : m_bound(bound == 0 ? 1 : bound) {}

Statement& StatementCache::get(const QSqlDatabase& db, const QString& text)
{
    if (const auto it = m_byText.find(text); it != m_byText.end()) {
        // splice relinks the node without invalidating the iterator stored in m_byText.
        m_order.splice(m_order.begin(), m_order, it->second);
        return *it->second->statement;
    }
    // The statement is prepared before anything is evicted, so a throwing prepare leaves the cache
    // unchanged.
    auto statement = std::make_unique<Statement>(db, text);
    if (m_order.size() >= m_bound) {
        m_byText.erase(m_order.back().text);
        m_order.pop_back();
    }
    m_order.push_front({text, std::move(statement)});
    m_byText.emplace(text, m_order.begin());
    return *m_order.front().statement;
}

void StatementCache::clear()
{
    m_byText.clear();
    m_order.clear();
}

} // namespace taven::sql
