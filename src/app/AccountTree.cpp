/*
 * Works out the registry kind, variant and order captions for a selected account from its tree
 * root and stored type, and reads that stored type from the ACCOUNT table. registryChoice is a
 * pure mapping with no database access, while storedAccountType returns the caller's fallback
 * whenever the row is absent or the query throws a DataError.
 */
#include "app/AccountTree.h"

#include "data/DataError.h"
#include "data/Sql.h"

#include <QVariant>

namespace taven {

// ---- registry kind -------------------------------------------------------------

RegistryChoice registryChoice(int root, int workStatus, const QString& nodeText, int lpuCode, int addRegistryMin,
                              int addRegistryMax)
{
    // These captions are the defaults for every root. They stay unless a special status replaces
    // them, so an unknown root returns kind 0, variant 0 and these two texts.
    const QString byDepartmentSurname = QStringLiteral("Упорядоченный по отделению, фамилии");
    const QString byDepartmentHistory = QStringLiteral("Упорядоченный по отделению, № истории");
    RegistryChoice c;
    c.surnameCaption = byDepartmentSurname;
    c.historyCaption = byDepartmentHistory;
    switch (root) {
    case 1:
        c.kind = 1;
        c.variant = nodeText.contains(QStringLiteral("фед"), Qt::CaseSensitive) ? 6 : 0;
        // The checks run in order and a later match overrides an earlier one. For example, status
        // 9 gives kind 9, and status 1005 gives kind 1005 with the surname-only captions.
        if (workStatus == 9 || workStatus == 99 || workStatus == 999 || workStatus == 9999)
            c.kind = 9;
        // Both ends of the range are inclusive. With min 100, max 199, lpuCode 150 and status 7
        // the kind becomes 7; lpuCode 200 keeps kind 1.
        if (lpuCode >= addRegistryMin && lpuCode <= addRegistryMax && workStatus == 7)
            c.kind = 7;
        if (workStatus == 1005 || workStatus == 1105) {
            c.kind = std::int16_t(workStatus);
            c.surnameCaption = QStringLiteral("Упорядоченный по  фамилии");
            c.historyCaption = QStringLiteral("Упорядоченный по  № истории");
        }
        break;
    case 2:
        c.kind = 2;
        c.variant = workStatus == 66 ? 6 : 0;
        if (workStatus == 1003 || workStatus == 1103 || workStatus == 103) {
            // Status 1003 is mapped to kind 1002, while 1103 and 103 keep their own number as the
            // kind.
            c.kind = workStatus == 1003 ? 1002 : std::int16_t(workStatus);
            c.surnameCaption = QStringLiteral("Упорядоченный по фамилии");
            c.historyCaption = QStringLiteral("Упорядоченный по № истории");
        }
        break;
    case 3:
        c.kind = 3;
        c.variant = 0;
        if (workStatus == 1004) {
            // Under root 3 only status 1004 is special, and it becomes kind 1003.
            c.kind = 1003;
            c.surnameCaption = QStringLiteral("Упорядоченный по фамилии");
            c.historyCaption = QStringLiteral("Упорядоченный по № истории");
        }
        break;
    default:
        break;
    }
    return c;
}

int storedAccountType(const QSqlDatabase& db, const QString& lpu, const AccountKey& account, int fallback)
{
    // By number, date and organisation under every root: two organisations
    // may well hold an account of the same number and date.
    QVariant type;
    // Only a DataError is turned into the fallback; any other exception passes to the caller.
    try {
        type = sql::scalar(db, QStringLiteral("select WORK_STATUS from ACCOUNT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"),
                           {account.number, account.date, lpu});
    } catch (const DataError&) {
        return fallback;
    }
    // A null value, meaning no row matched, also yields the fallback.
    return type.isNull() ? fallback : type.toInt();
}

} // namespace taven
