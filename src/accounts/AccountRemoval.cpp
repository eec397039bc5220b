/*
 * Takes an account apart in two ways: it frees the account's cases, or it deletes them and then
 * the account's ACCOUNT rows. Both routines first ask accountOrganisations which organisations of
 * the set really hold the account, and they do nothing when none does. conditionOf turns that list
 * and the key into one WHERE text whose values every later statement reuses. Deletion reads the
 * case keys, sorts them with takenBefore, and takes each one through CaseTake. It checks for any
 * case still left in the account before it removes the ACCOUNT rows.
 */
#include "accounts/AccountRemoval.h"

#include "cost/CaseTake.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace taven {

namespace {

// "LPU in (?, ?) and ACCOUNT = ? and AC_DATE = ?" with its values.
struct AccountCondition {
    QString text;
    QVariantList values;
};

// The values follow the order of the placeholders: the codes first, then number, then date. For
// two codes A and B the text reads "LPU in (?, ?) and ACCOUNT = ? and AC_DATE = ?" with four
// values, A, B, number, date.
AccountCondition conditionOf(const QStringList& organisations, const AccountKey& account)
{
    AccountCondition c;
    c.text = QStringLiteral("LPU in (%1) and ACCOUNT = ? and AC_DATE = ?").arg(sql::placeholders(organisations.size()));
    for (const QString& code : organisations)
        c.values << sql::text(code);
    c.values << account.number << account.date;
    return c;
}

} // namespace

// Returns empty without querying when the set is empty or the date is invalid. The LPU values read
// back are trimmed before they are matched. The result keeps setCodes' order and drops codes
// repeated in the set, so two organisations that both hold the account give two entries in set
// order.
QStringList accountOrganisations(const QSqlDatabase& db, const QStringList& setCodes, const AccountKey& account)
{
    if (setCodes.isEmpty() || !account.date.isValid())
        return {};
    const AccountCondition c = conditionOf(setCodes, account);
    QSqlQuery q = sql::run(db, QStringLiteral("select distinct LPU from ACCOUNT where ") + c.text, c.values);
    QStringList held;
    while (q.next())
        held << sql::textOf(q.value(0)).trimmed();
    QStringList out;
    for (const QString& code : setCodes)
        if (held.contains(code) && !out.contains(code))
            out << code;
    return out;
}

// The count returned is the number of PACIENT rows the update touched. It is 0, with nothing
// changed, when no organisation holds the account.
int disbandAccount(TDM& dm, const QStringList& setCodes, const AccountKey& account)
{
    const QSqlDatabase db = dm.database();
    const QStringList organisations = accountOrganisations(db, setCodes, account);
    if (organisations.isEmpty())
        return 0;
    const AccountCondition c = conditionOf(organisations, account);
    const int freed =
        sql::exec(db, QStringLiteral("update PACIENT set ACCOUNT = null, AC_DATE = null where ") + c.text, c.values);
    sql::exec(db, QStringLiteral("delete from ACCOUNT where ") + c.text, c.values);
    return freed;
}

int deleteAccountWithCases(TDM& dm, const QStringList& setCodes, const AccountKey& account, UserDialogs* progress)
{
    const QSqlDatabase db = dm.database();
    const QStringList organisations = accountOrganisations(db, setCodes, account);
    if (organisations.isEmpty())
        return 0;
    const AccountCondition c = conditionOf(organisations, account);
    std::vector<CaseKey> cases;
    {
        // Only the keys are read here, in a scope of their own. Each case is checked again by
        // CaseTake below, so a later change to a case after this read is caught there.
        QSqlQuery q = sql::run(db, QStringLiteral("select LPU, INDEF from PACIENT where ") + c.text, c.values);
        while (q.next())
            cases.push_back({sql::textOf(q.value(0)), sql::intOf(q.value(1))});
    }
    // In the order every run that writes cases takes them.
    std::ranges::stable_sort(cases, takenBefore);
    // The guard's destructor closes the progress bar on every way out. That includes the DataError
    // thrown below and any throw from the loop, so the bar does not stay open after a failed
    // deletion.
    struct Progress {
        UserDialogs* dialogs;
        ~Progress()
        {
            if (dialogs)
                dialogs->progressFinish();
        }
    } shown{progress};
    if (progress)
        progress->progressStart(int(cases.size()), QStringLiteral("Удаление счета"));
    // A case is deleted only while it is still in the account: one taken out
    // of it or moved to another account since it was read stays.
    CaseTake take(db, QStringLiteral("p.account = ? and p.ac_date = ?"), {account.number, account.date});
    sql::Statement deleteCase(db, QStringLiteral("delete from PACIENT where LPU = ? and INDEF = ?"));
    int deleted = 0;
    for (const CaseKey& key : cases) {
        // Held hands the case number to failCaseHeld. Gone means the case left the account after
        // the read: it stays, and it is not counted.
        switch (take.take(key)) {
        case CaseTake::Held:
            failCaseHeld(QString::number(key.indef));
        case CaseTake::Gone:
            break;
        case CaseTake::Taken:
            // The rows hanging on the case go through dm.sets first, then its PACIENT row. Only
            // these count toward the result.
            dm.sets.deleteCaseRows(key.indef);
            deleteCase.exec({sql::text(key.lpu), key.indef});
            ++deleted;
            break;
        }
        if (progress)
            progress->progressStep();
    }
    // A case another user put into the account after the read was neither
    // taken nor deleted: the account stays for it, and the caller's unit
    // undoes the deletion.
    QSqlQuery left = sql::run(db, QStringLiteral("select first 1 NIB, INDEF from PACIENT where ") + c.text, c.values);
    if (left.next()) {
        const QString nib = sql::textOf(left.value(0)).trimmed();
        throw DataError(QStringLiteral("Случай %1 включен в счет другим пользователем во время удаления; счет не удален")
                            .arg(nib.isEmpty() ? QString::number(sql::intOf(left.value(1))) : nib));
    }
    // Reached only when no case is left under the condition, so the ACCOUNT rows never go while a
    // case still points at them.
    sql::exec(db, QStringLiteral("delete from ACCOUNT where ") + c.text, c.values);
    return deleted;
}

} // namespace taven
