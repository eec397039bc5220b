#pragma once
// The payer package run over the ticked accounts of the batch dialog's
// package page: for each account the DBF set, the registry workbook and the
// XML pair into the emptied export folder, zipped into the package folder.
// A failing account is reported and skipped; the report of every account is
// always shown at the end.

#include "exchange/dbf/DbfExport.h"
#include "platform/SettingsIni.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace taven {
class UserDialogs;
struct RegistryKindRow;
}

namespace taven::exchange {

// [SiteRules] NoXmlPackageLpus: organisations whose packages carry no XML pair.
inline constexpr TextSetting SiteRulesNoXmlPackageLpus{kv::SiteRules, "NoXmlPackageLpus", ""};

// Whether [Start] Lpu's packages carry the XML pair: the codes are compared
// as whole numbers.
bool packageCarriesXml(const QString& startLpu, const QString& noXmlLpus);

struct PackageAccount {
    AccountKey key;
    QString caption;    // type caption as the package list shows it
    int workStatus = 0;
};

// The three writers of one account's files, each into the export folder.
// A step that fails has told the user why and returns false (or throws).
class PackageSteps {
public:
    virtual ~PackageSteps() = default;
    virtual DbfExportResult dbfSet(const PackageAccount& account) = 0;
    virtual bool registryWorkbook(const PackageAccount& account, const RegistryKindRow& kind) = 0;
    virtual bool xmlPair(const PackageAccount& account) = 0;
    // Runs the writers of one account: writers over rows that can change
    // meanwhile read them all as they stood at one moment, so that the
    // three files carry the same cases and totals.
    virtual void oneState(const std::function<void()>& writers) { writers(); }
};

struct PackageRunSettings {
    QString lpu;            // the working organisation's code as stored
    QString exportFolder;
    QString packageFolder;  // as typed; created when missing
    bool withXml = true;
    QDate today = QDate::currentDate();
    std::function<void(const QString&)> status;           // "Формируется пакет по счету №..."
    std::function<void(const QString&)> statusMarker;     // kDbfFieldErrorsMarker, in red
    std::function<void(const QString&)> rememberFolder;   // [PathAcc] path
};

// One line per account; shown in one message when not empty.
QString runPayerPackage(const std::vector<PackageAccount>& ticked, PackageSteps& steps,
                        const PackageRunSettings& settings, UserDialogs& dialogs);

} // namespace taven::exchange
