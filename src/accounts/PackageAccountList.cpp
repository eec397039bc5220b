/*
 * Lists the organisation's accounts except those with WORK_STATUS 4, each with its key, status,
 * comment and type caption.
 */
#include "accounts/PackageAccountList.h"

#include "accounts/AccountTypes.h"
#include "data/Sql.h"

#include <QSqlQuery>

namespace taven {

std::vector<PackageListAccount> packageAccountList(const QSqlDatabase& db, const QString& lpu, int orderpac)
{
    // orderpac 0 sorts by AC_DATE ascending and 1 sorts descending. Any other value adds no order
    // by, so the rows come in whatever order the database returns.
    const char* order = orderpac == 0 ? " order by AC_DATE" : orderpac == 1 ? " order by AC_DATE desc" : "";
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select ACCOUNT, AC_DATE, WORK_STATUS, COMM1 from ACCOUNT"
                                          " where LPU = ? and WORK_STATUS <> 4")
                               + QString::fromLatin1(order),
                           {lpu});
    std::vector<PackageListAccount> rows;
    while (q.next()) {
        PackageListAccount a;
        a.key = AccountKey{q.value(0).toInt(), q.value(1).toDate()};
        a.workStatus = q.value(2).toInt();
        // A status the type table does not know leaves the caption empty.
        if (const AccountTypeRow* type = accountType(a.workStatus))
            a.caption = QString::fromUtf8(type->caption);
        a.comment = q.value(3).toString();
        rows.push_back(std::move(a));
    }
    return rows;
}

} // namespace taven
