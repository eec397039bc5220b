#pragma once
// What the registry form does without its widgets: its modes as a table
// (page, caption, size), the account list of the certificates, the order
// choice of the account lists, and the account registry workbook run from
// the program's registry selection.

#include "accounts/RegistryWorkbook.h"
#include "platform/AccountKey.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

namespace taven {

class IniFile;
class TDM;
class UserDialogs;

enum class RegistryFormPage { Registry, Tariff, Expression, Structure, Order, AccountList };

// The modes of the registry form by their numbers.
enum class RegistryFormMode : int {
    AccountRegistry = 1,
    GridCopy = 4,
    PlanFinance = 21,
    MesTariffs = 32,
    Expression = 33,
    CurationStructure = 34,
    StatisticsRegistry = 105,
    ProfileBedDayCost = 106,
    PackageOrder = 107,
    AccountTreeOrder = 108,
    BedDayTariffRegistry = 110,
    AccountCostRecalculation = 200,
    ChildrenCertificate = 201,
    ProfileCertificate = 201501,
    TreatedCount = 2201,
    ElderlyCount = 2202,
    AccountCertificate = 2203,
    TreatedPatients = 120420171,
    ProfileAnalysis = 11052018,
    SchemesCertificate = 21112018,
    MkbAndOperations = 22112018,
};

struct RegistryFormModeRow {
    RegistryFormMode mode;
    RegistryFormPage page;
    const char* caption;  // null: left as it is
    int width, height;    // 0: left as it is
};
// Null for a mode the form does nothing in.
const RegistryFormModeRow* registryFormMode(int mode);

// The certificate modes: their list shows "Ок" (Okbtn1) or the counting "Ок" (kolvoprol).
bool isCertificateMode(RegistryFormMode mode);
bool certificateUsesFirstOk(RegistryFormMode mode);

// The label of an account type in the certificate account list; empty for
// a type that list does not name.
QString certificateAccountTypeLabel(int workStatus);

struct CertificateAccount {
    AccountKey key;
    int type = 0;
    QString comment;
};
// The working organisation's accounts by account date: order 0 ascending,
// 1 descending, any other as the database gives them.
std::vector<CertificateAccount> readCertificateAccounts(const QSqlDatabase& db, const QString& lpu, int order);

// The order page: its preset (orderpac for 107, ordertree for 108) and its
// OK, which writes the choice when it changed.
int orderPreset(const IniFile& settings, RegistryFormMode mode);
void applyOrderChoice(IniFile& settings, RegistryFormMode mode, int choice);

// The row count of the builders' blocks: maxsize of constans.
int registryBlockSize(const IniFile& settings);

// The expression dialog's check on OK: true when it may close.
bool expressionMayClose(bool hasValueList, const QString& op, const QString& chosenValue);
inline constexpr const char* ExpressionNoValueText = "Выберите значение поля!";

// What one account registry workbook is built from: the account, its
// registry kind and variant, the template to fill, the case order of the
// list, and where it goes (temp, shown; or a package's folder, only saved).
struct AccountRegistryRequest {
    AccountKey account;
    int kind = 0;
    int variant = 0;
    QString templatePath;
    bool byHistoryNumber = false;  // the list by case-history number, not by surname
    bool forPackage = false;
    QString folder;
};

// The request of the registry command: the account, kind, variant,
// template and order it left in the program's registry selection; saved
// under temp.
AccountRegistryRequest selectedAccountRegistry();

// The workbook of the request; the saved path, or empty.
// Without builders, the standard ones.
QString runAccountRegistry(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                           const AccountRegistryRequest& request, const RegistryProgress& progress = {},
                           const std::optional<RegistrySheetBuilders>& builders = std::nullopt);

// Reprices every case of the current account within the working
// organisation's set, keeps what was priced (one commit) and tells the user
// how it went; false when a case failed or the run did.
bool recalculateAccountCost(TDM& dm, UserDialogs& dialogs);

// The registry of the statistics browser's selection (the statement it left
// in the data module's batch case query): the registry list (mode 105) or
// the list with the bed-day standard (mode 110); the saved path, or empty.
QString runSelectionRegistry(TDM& dm, UserDialogs& dialogs, const IniFile& settings, RegistryFormMode mode,
                             const RegistryProgress& progress = {});

} // namespace taven
