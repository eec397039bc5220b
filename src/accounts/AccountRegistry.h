#pragma once
// What the registry workbook of one account is built from: the template by
// the account's registry kind, type and period, and the organisations whose
// registry has the extended layout. The main window's registry command and
// the payer package share them.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <optional>

namespace taven {

class IniFile;
struct AccountKey;

// True when the code is one of [SiteRules] ExtendedRegistryLpus, compared as
// whole texts (no trimming, "0631" is not "631"); an empty code never is.
bool IsExtendedRegistryLpu(const QString& code, const IniFile& settings);

// The account's ACCOUNT row of the working organisation as the template
// choice reads it.
struct RegistryAccount {
    std::int32_t workStatus = 0;
    QDate periodEnd;  // invalid when not set
};
// Empty when there is no such row or it cannot be read.
std::optional<RegistryAccount> readRegistryAccount(const QSqlDatabase& db, const QString& lpu,
                                                   const AccountKey& account);

// Template files in `reports`.
inline constexpr const char* RegistryTemplateSod = "report_sod.xlsx";
inline constexpr const char* RegistryTemplateSodExtended = "report_sod_631.xlsx";
inline constexpr const char* RegistryTemplateHmp = "report_hmp.xlsx";
inline constexpr const char* RegistryTemplateSi = "reportsi.xlsx";
inline constexpr const char* RegistryTemplateInoSod = "report_ino_sod.xlsx";
inline constexpr const char* RegistryTemplateIno = "reports_ino.xlsx";
inline constexpr const char* RegistryTemplateRefusal = "reportsi_o.xlsx";

// The template of the registry workbook of a kind (1, 3, 7, 9: insured and
// emergency; 2, 103: out of region; 1002, 1003, 1005, 1103, 1105: refusals);
// empty for any other kind, whose template stays what it was.
QString registryTemplateFile(int registryKind, const std::optional<RegistryAccount>& account,
                             bool extendedRegistryLpu);

} // namespace taven
