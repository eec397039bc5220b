/*
 * Runs prepared SQL for the groupers and turns a failed prepare, a failed execution or a
 * data-layer DataError into a KsgDataError carrying the driver's text.
 */
#include "ksg/KsgSqlHelpers.h"

#include "ksg/KsgError.h"

namespace taven::ksg {

void runSql(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    // Forward-only, since these reads walk each result once from start to end.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw KsgDataError(q.lastError().text());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        throw KsgDataError(q.lastError().text());
}

QSqlQuery runRuleQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values)
{
    try {
        return sql::run(db, sql, values);
    } catch (const DataError& e) {
        throw KsgDataError(e.text());
    }
}

} // namespace taven::ksg
