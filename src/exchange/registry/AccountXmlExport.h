#pragma once
// One account written as its XML pair (data file and persons file) with the
// log xml.log beside it. The exporter keeps its log for its whole life, so
// every xml.log it saves holds the lines of all accounts it has written so
// far, in order. A pair that cannot be written whole is removed, and the
// outcome names the file that failed.

#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryExport.h"
#include "exchange/xml/XmlLogMemo.h"
#include "platform/SettingsIni.h"

#include <QString>
#include <QStringList>

namespace taven {

class UserDialogs;

// [Site] XmlTestFolder: where the test export of the account page writes its
// pairs (the region code is kv::SiteRegionCode).
inline constexpr TextSetting SiteXmlTestFolder{kv::Site, "XmlTestFolder", ""};

// The folder [Site] XmlTestFolder names, else "xmltest" in the program folder.
QString xmlTestFolderOf(const IniFile& settings, const QString& programDir);

struct AccountXmlOutcome {
    bool ok = false;
    QString message;      // why it failed; empty on success
    QString dataPath;     // the files written
    QString personsPath;
    QStringList keptOut;  // cases left out of the registry
    qint64 packageNumber = 0;  // the number in the file names; 0 none
};

// "Пара <data file> и <persons file> записана в папку <folder>": what the
// test export logs of each pair it wrote.
QString testExportText(const AccountXmlOutcome& written, const QString& folder);

class AccountXmlExport {
public:
    // setCodes: the working organisation's set; dialogs (may be null) shows
    // a refusal or a failure. An empty regionCode refuses every export.
    AccountXmlExport(RegistryExportSource& source, QString regionCode, QStringList setCodes,
                     UserDialogs* dialogs = nullptr);

    // The pair into the folder, then the log as folder/xml.log.
    AccountXmlOutcome ExportAccount(const Struct_Account& account, const QString& folder);
    // The pair alone (the test export writes no log).
    AccountXmlOutcome WriteAccountXml(const Struct_Account& account, const QString& folder);

    // The test export of the account page: the ticked accounts of the
    // organisation, each written as its pair into the folder (see
    // xmlTestFolderOf; made when missing), without xml.log; the log takes a
    // line for each pair written (testExportText). Nothing is written when
    // no row is ticked.
    QList<AccountXmlOutcome> WriteTestExport(const QString& lpu, const std::vector<LpuAccountRow>& ticked,
                                             const QString& folder);

    const XmlLogMemo& Log() const { return m_log; }
    // The region and the working organisation's set of the next exports
    // (the organisation may have changed since the exporter was made).
    void SetScope(QString regionCode, QStringList setCodes);

private:
    AccountXmlOutcome fail(AccountXmlOutcome outcome, const QString& message);
    // Every export refuses without the region: the codes and the file names
    // would come out short.
    bool regionMissing() const;

    RegistryExportSource& m_source;
    QString m_region;
    QStringList m_setCodes;
    UserDialogs* m_dialogs = nullptr;
    XmlLogMemo m_log;
};

} // namespace taven
