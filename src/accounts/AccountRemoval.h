#pragma once
// Taking an account apart: disbanding it (its cases go back to the cases
// without an account) or deleting it with its cases. An account is one
// number and date written as one ACCOUNT row per organisation of the working
// organisation's set at its formation; these routines touch only the cases
// of the organisations that hold such a row, so a case of another
// organisation that carries the same number and date stays as it is.
//
// They run inside the caller's unit of work (TDM::work) and never commit:
// the account goes as a whole or not at all. The batch dialog's deletion of
// data shares them.

#include "platform/AccountKey.h"

#include <QSqlDatabase>
#include <QStringList>

namespace taven {

class TDM;
class UserDialogs;

// The organisations of `setCodes` (the working organisation's set) that hold
// an ACCOUNT row with the account's number and date, in the set's order.
QStringList accountOrganisations(const QSqlDatabase& db, const QStringList& setCodes, const AccountKey& account);

// Clears ACCOUNT and AC_DATE of the account's cases and deletes its ACCOUNT
// rows; the number of cases freed. Their cost and every other column stay.
int disbandAccount(TDM& dm, const QStringList& setCodes, const AccountKey& account);

// Deletes the account's cases with everything that hangs on them (out-of-
// region rows, movements and their lists, money and KSG rows) and then its
// ACCOUNT rows; the number of cases deleted. A case that has left the
// account since the account's cases were read is not deleted; one that has
// come into it since fails the deletion with DataError naming the case.
// Progress by case when given.
int deleteAccountWithCases(TDM& dm, const QStringList& setCodes, const AccountKey& account,
                           UserDialogs* progress = nullptr);

} // namespace taven
