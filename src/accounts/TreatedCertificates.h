#pragma once
// Certificates of treated patients over the accounts ticked on the registry
// form's account list: distinct persons, elderly patients per account, and
// the sums and counts of each account by organisation. Each is one table put
// into the treated-patients template in one block.

#include "accounts/AccountCertificates.h"
#include "accounts/RegistryForm.h"
#include "platform/workbook/Worksheet.h"

namespace taven {

// The pension ages of the elderly certificate, in full years.
struct PensionAges {
    int men = 61;
    int women = 56;
};

// The ticked accounts as "(ACCOUNT = ? and AC_DATE = ?) or ..." over the
// given alias, every number and date bound; "1 = 0" for none.
struct TickedAccountsCondition {
    QString sql;
    QVariantList values;
};
TickedAccountsCondition tickedAccountsCondition(const std::vector<AccountKey>& accounts,
                                                const QString& alias = QString());

bool isTreatedCertificate(RegistryFormMode mode);

// The tables of the four certificates. setCodes: the organisations of the
// working set.
ValueBlock treatedCountTable(const QSqlDatabase& db, const QStringList& setCodes,
                             const std::vector<AccountKey>& accounts);
ValueBlock elderlyTable(const QSqlDatabase& db, const QStringList& setCodes, const std::vector<AccountKey>& accounts,
                        const PensionAges& ages);
ValueBlock accountSumsTable(const QSqlDatabase& db, const QStringList& setCodes,
                            const std::vector<AccountKey>& accounts);
ValueBlock treatedPatientsTable(const QSqlDatabase& db, const QStringList& setCodes,
                                const std::vector<AccountKey>& accounts);

// Opens the template and puts the table of the mode where that certificate
// goes: the counts bordered on the first sheet, the sums on the second.
// Throws WorkbookError when the template has fewer than two sheets.
void writeTreatedCertificate(ReportWorkbook& book, RegistryFormMode mode, const ValueBlock& table);

class TDM;
class UserDialogs;
// "Ок" of the counting button for these certificates: builds the table over
// the working set, fills the template and shows the workbook. False when
// nothing was built (no account ticked, or a failure the user was told of).
bool runTreatedCertificate(TDM& dm, UserDialogs& dialogs, RegistryFormMode mode,
                           const std::vector<AccountKey>& accounts, const PensionAges& ages = {});

} // namespace taven
