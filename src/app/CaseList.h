#pragma once
// The case list of the main window: its statement per node of the account
// tree, read on demand (RowCursor).

#include "app/AccountTree.h"
#include "data/RowCursor.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace taven {

// "select * from pacient where  " + filter + " and account is null "
QString casesWithoutAccountSql(const QString& pacientFilter);
// "select * from pacient where " + filter + "and  account=:ac  and ac_date =:ac_d "
QString casesOfAccountSql(const QString& pacientFilter);
// Every case of the organisation filter (the sort's scope "all").
QString allCasesSql(const QString& pacientFilter);

// The values of :ac and :ac_d of an account's statement; none without one.
NamedValues accountParams(const std::optional<AccountKey>& account);

// The case list: rows keyed by INDEF.
class CaseList : public RowCursor {
public:
    explicit CaseList(const QSqlDatabase& db) : RowCursor(db, QStringLiteral("INDEF")) {}

    // Opens the statement (named parameters :ac and :ac_d are bound from
    // `account` when it is given) and reads the first `rows` rows. Throws
    // DataError when the statement fails; the list is then closed.
    void open(const QString& sql, const std::optional<AccountKey>& account, int rows)
    {
        RowCursor::open(sql, accountParams(account), rows);
    }
};

} // namespace taven
