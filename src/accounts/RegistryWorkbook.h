#pragma once
// The registry workbook of one account: the template's sheets that the
// registry kind keeps, the registry list on the first, the invoice on the
// second, then the certificate or the annex, saved as the kind's prefix, the
// account and the date, and handed to the user unless a package is built.

#include "accounts/RegistrySheets.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <stdexcept>

namespace taven {

class UserDialogs;
class Worksheet;

// Sheets whose builders live elsewhere; an empty one leaves its sheet as the
// template has it.
using RegistrySheetBuilder = std::function<void(Worksheet&, const RegistryReader&, RegistryHeading&)>;
struct RegistrySheetBuilders {
    RegistrySheetBuilder highTechList;
    RegistrySheetBuilder certificate;
    RegistrySheetBuilder certificateVisits;
    RegistrySheetBuilder outOfRegionAnnex;
    RegistrySheetBuilder outOfRegionAnnex2009;
};

// What the standard builders need beyond the sheet, the reader and the heading.
struct RegistryBuildOptions {
    int variant = 0;              // RegistryVariant
    bool byHistoryNumber = false; // RegistrySortField is the case-history number
    int blockSize = 200;          // maxsize of constans
    RegistryProgress progress;
};
// The high-tech list, the certificates and the annexes.
RegistrySheetBuilders standardRegistrySheetBuilders(const RegistryBuildOptions& options);

struct RegistryPrint {
    RegistryScope scope;
    int kind = 0;       // RegistryKind
    int variant = 0;    // RegistryVariant
    QString templatePath;
    QString folder;     // temp, or the package folder
    bool forPackage = false; // saved only, not shown
    QDate today = QDate::currentDate();
    ExtendedRegistryRules rules;
    RegistryProgress progress;  // per case of each sheet
};

// prefix + account number + "_" + account date + "_" + today, dates as ddmmyyyy.
QString registryFileName(const QString& prefix, const AccountKey& account, const QDate& today);
// Deletes the account's own earlier registry workbooks in the folder, of
// any prefix and day; other accounts' files stay.
void removeEarlierRegistryFiles(const QString& folder, const AccountKey& account);

// "Ошибка при формировании реестра: " and the failure's text.
void reportRegistryFailure(UserDialogs& dialogs, const std::runtime_error& failure);

// Builds and saves the workbook; the saved path, or empty when nothing was
// saved (the user has been told why).
QString printRegistryWorkbook(const QSqlDatabase& db, UserDialogs& dialogs, const RegistryPrint& print,
                              const RegistrySheetBuilders& builders = {});

// The registries of a statistics selection, one sheet saved as "rz_" and
// the date: the registry list (its cases, not the current account's) or
// the list with the bed-day standard. The saved path, or empty.
enum class SelectionRegistry { List, BedDayTariff };
QString printSelectionRegistry(const QSqlDatabase& db, UserDialogs& dialogs, const RegistryPrint& print,
                               const std::vector<CaseKey>& cases, SelectionRegistry which, int blockSize);

} // namespace taven
