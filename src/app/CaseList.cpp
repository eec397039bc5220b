/*
 * Builds the case list statements for the account tree's nodes by appending the organisation
 * filter to a fixed select on the patient table, and binds an account's number and date to them.
 */
#include "app/CaseList.h"

#include "app/AccountTree.h"

namespace taven {

QString casesWithoutAccountSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where  ") + pacientFilter + QStringLiteral(" and account is null ");
}

QString casesOfAccountSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where ") + pacientFilter
           + QStringLiteral("and  account=:ac  and ac_date =:ac_d ");
}

QString allCasesSql(const QString& pacientFilter)
{
    return QStringLiteral("select * from pacient where  ") + pacientFilter;
}

// The names ac and ac_d match the placeholders of casesOfAccountSql; without an account nothing is
// bound.
NamedValues accountParams(const std::optional<AccountKey>& account)
{
    if (!account)
        return {};
    return {{QStringLiteral("ac"), QVariant(account->number)}, {QStringLiteral("ac_d"), QVariant(account->date)}};
}

} // namespace taven
