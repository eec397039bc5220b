#pragma once
// Breakdowns of the working organisation's cases in the ticked accounts, each
// a new one-sheet workbook written cell by cell: by discharge department and
// profile (all accounts together), by treatment scheme and by diagnosis and
// operation (a workbook per account).

#include "accounts/AccountCertificates.h"
#include "accounts/RegistryForm.h"

#include <QDate>

namespace taven {

bool isCaseBreakdown(RegistryFormMode mode);

struct DepartmentProfileGroup {
    QString department;
    QString profile;
    QString profileName;
    int cases = 0;
    int bedDays = 0;
    Money summa;
};
// Groups by (department, profile code, profile name) in that order; cases
// without a department or with a profile the profile table lacks are left out.
std::vector<DepartmentProfileGroup> readDepartmentProfiles(const QSqlDatabase& db, const QString& workingLpu,
                                                           const std::vector<AccountKey>& accounts);
// The numbers of the ticked accounts each followed by ",", then "0": the sheet's name.
QString accountListText(const std::vector<AccountKey>& accounts);
void writeDepartmentProfiles(ReportWorkbook& book, const std::vector<DepartmentProfileGroup>& groups,
                             const QString& sheetName);

struct SchemeCount {
    QString scheme;
    int movements = 0;
};
// The account's movements with a scheme, counted by scheme in code order.
std::vector<SchemeCount> readSchemes(const QSqlDatabase& db, const QString& workingLpu, const AccountKey& account);
void writeSchemes(ReportWorkbook& book, const QString& workingLpu, const AccountKey& account,
                  const std::vector<SchemeCount>& schemes);

struct MovementDiagnosisRow {
    QString nib, profile, mkb, secondaryMkb, operation;
    QDate operationDate;
};
// Every movement of the account's cases with each secondary diagnosis and
// each operation (a movement with neither is one row).
std::vector<MovementDiagnosisRow> readMovementDiagnoses(const QSqlDatabase& db, const QString& workingLpu,
                                                        const AccountKey& account);
void writeMovementDiagnoses(ReportWorkbook& book, const QString& workingLpu, const AccountKey& account,
                            const std::vector<MovementDiagnosisRow>& rows);

class TDM;
class UserDialogs;
// The counting "Ок" for the breakdowns: the workbooks are shown one by one
// (each kept under temp). Nothing ticked builds nothing, except the
// department listing, which shows its header row alone.
void runCaseBreakdown(TDM& dm, UserDialogs& dialogs, RegistryFormMode mode, const std::vector<AccountKey>& accounts);

} // namespace taven
