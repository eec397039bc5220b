#pragma once
// Certificates over the accounts ticked on the registry form's account list:
// the services to children aged 0-17 by account, and the case amounts by the
// profile of the last movement.

#include "platform/AccountKey.h"
#include "platform/Money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace taven {

class ReportWorkbook;

struct ChildrenCertificateRow {
    QString label;  // "№12 от 01.02.2024", "Итого" in the total row
    int cases = 0;
    int bedDays = 0;
    Money st1, st2, st9, st10, st14, summa;
};

inline constexpr const char* NoAccountTickedText = "Не выбран ни один счет";

// One row per ticked account of the cases of the organisation set whose
// discharge comes before the 18th birthday, then the total row.
std::vector<ChildrenCertificateRow> readChildrenCertificate(const QSqlDatabase& db, const QStringList& setCodes,
                                                            const std::vector<AccountKey>& accounts);
// The rows into the children template from A3, bordered, saved as temp/ch_<date>.
QString writeChildrenCertificate(ReportWorkbook& book, const std::vector<ChildrenCertificateRow>& rows);

// The fixed profile codes of the profile certificate; code i owns sheet row i + 2.
const QStringList& certificateProfileCodes();
// Totals per profile code (index into certificateProfileCodes) over the
// working organisation's cases of the ticked accounts; none for a profile
// no case has.
std::vector<std::optional<Money>> readProfileCertificate(const QSqlDatabase& db, const QString& workingLpu,
                                                         const std::vector<AccountKey>& accounts);
// A new one-sheet workbook named after the last account; rows of profiles
// without cases stay empty, a profile whose cases total 0.00 has its row.
void writeProfileCertificate(ReportWorkbook& book, const std::vector<std::optional<Money>>& totals,
                             const std::vector<AccountKey>& accounts);

} // namespace taven

#include <functional>

namespace taven {
class TDM;
class UserDialogs;
// Runs the work of a certificate; a database or workbook failure is shown to
// the user and makes it false.
bool showingFailures(UserDialogs& dialogs, const std::function<void()>& work);
// "Ок" of the first button: the children certificate (saved and shown) or,
// for the profile mode, the profile certificate (shown, kept under temp).
// False when nothing was built.
bool runFirstCertificate(TDM& dm, UserDialogs& dialogs, bool profileCertificate,
                         const std::vector<AccountKey>& accounts);
} // namespace taven
