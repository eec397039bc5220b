/*
 * Reads the cases of the given INDEF keys a slice at a time into a hash, then lists them in the
 * caller's key order.
 */
#include "batch/BatchCases.h"

#include "data/KeySlices.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace taven {

std::vector<BatchCase> readBatchCases(const QSqlDatabase& db, const std::vector<qint64>& keys, bool outsideAccounts)
{
    QHash<qint64, BatchCase> found;
    const QString select = outsideAccounts
        ? QStringLiteral("select INDEF, LPU, NIB from PACIENT where ACCOUNT is null and AC_DATE is null and %1")
        : QStringLiteral("select INDEF, LPU, NIB from PACIENT where %1");
    sql::forKeySlices(db, select, QStringLiteral("INDEF"), keys, [&](const QSqlQuery& q) {
        const qint64 indef = sql::keyOf(q.value(0));
        // QHash::insert replaces, so if one INDEF comes back twice, the last row read is kept.
        found.insert(indef, {indef, sql::textOf(q.value(1)).trimmed(), sql::textOf(q.value(2)).trimmed()});
    });
    std::vector<BatchCase> cases;
    cases.reserve(std::size_t(found.size()));
    // A repeated key yields its case once, at its first position: keys 7, 3, 7 give cases 7, 3.
    QSet<qint64> taken;
    for (qint64 k : keys) {
        const auto it = found.constFind(k);
        if (it != found.cend() && !taken.contains(k)) {
            taken.insert(k);
            cases.push_back(*it);
        }
    }
    return cases;
}

} // namespace taven
