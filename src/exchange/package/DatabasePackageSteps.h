#pragma once
// The package writers over the database: the DBF set of the account's
// cases, the registry workbook made unattended into the export folder and
// the XML pair with its log.

#include "exchange/package/PackageRun.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryExportSource.h"

#include <memory>

namespace taven {
class IniFile;
class TDM;
} // namespace taven

namespace taven::exchange {

struct DatabasePackageSetup {
    QString programDir;      // with a trailing "/"
    QString programVersion;
    QString workingLpu;
    QStringList setCodes;
    QString regionCode;
    QStringList article9Lpus;
    bool byHistoryNumber = false; // [PathAcc] sort: "Отделение, № истории болезни"
    std::function<void(int, int)> progress;
    // Writes the XML pair instead of the steps' own exporter (the package
    // form's progress window); false when it failed.
    std::function<bool(const Struct_Account&, const QString& folder)> xmlPair;
};

// The account's cases of the organisation, by case key.
std::vector<qint64> packageCaseIds(const QSqlDatabase& db, const QString& lpu, const PackageAccount& account);

class DatabasePackageSteps : public PackageSteps {
public:
    DatabasePackageSteps(TDM& dm, UserDialogs& dialogs, const IniFile& settings, DatabasePackageSetup setup);
    ~DatabasePackageSteps() override;

    QString exportFolder() const;

    DbfExportResult dbfSet(const PackageAccount& account) override;
    bool registryWorkbook(const PackageAccount& account, const RegistryKindRow& kind) override;
    bool xmlPair(const PackageAccount& account) override;
    // In one snapshot of the connection (OutputSnapshot), which the XML
    // pair's own reads join.
    void oneState(const std::function<void()>& writers) override;

private:
    TDM& m_dm;
    UserDialogs& m_dialogs;
    const IniFile& m_settings;
    DatabasePackageSetup m_setup;
    SqlRegistryExportSource m_source;
    AccountXmlExport m_xml;
};

} // namespace taven::exchange
