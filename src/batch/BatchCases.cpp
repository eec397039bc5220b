#include "batch/BatchCases.h"

#include "data/Sql.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace taven {

namespace {
constexpr qsizetype kSlice = 500;
}

void forKeySlices(const QSqlDatabase& db, const QString& select, std::span<const qint64> keys,
                  const std::function<void(const QSqlQuery&)>& row)
{
    for (std::size_t at = 0; at < keys.size(); at += kSlice) {
        const std::span<const qint64> slice = keys.subspan(at, std::min<std::size_t>(kSlice, keys.size() - at));
        QVariantList values;
        values.reserve(qsizetype(slice.size()));
        for (qint64 k : slice)
            values << k;
        QSqlQuery q = sql::run(db, select.arg(sql::placeholders(values.size())), values);
        while (q.next())
            row(q);
    }
}

std::vector<BatchCase> readBatchCases(const QSqlDatabase& db, const std::vector<qint64>& keys, bool outsideAccounts)
{
    QHash<qint64, BatchCase> found;
    const QString select = outsideAccounts
        ? QStringLiteral("select INDEF, LPU, NIB from PACIENT where ACCOUNT is null and AC_DATE is null and INDEF in (%1)")
        : QStringLiteral("select INDEF, LPU, NIB from PACIENT where INDEF in (%1)");
    forKeySlices(db, select, keys, [&](const QSqlQuery& q) {
        const qint64 indef = sql::keyOf(q.value(0));
        found.insert(indef, {indef, sql::textOf(q.value(1)).trimmed(), sql::textOf(q.value(2)).trimmed()});
    });
    std::vector<BatchCase> cases;
    cases.reserve(std::size_t(found.size()));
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
