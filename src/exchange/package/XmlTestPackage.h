#pragma once
// The older package command: for each ticked account the plain-text test
// copies of its registry pair go to the XML test folder, and the form's own
// package folder (never the payer package's) is prepared with its read-me
// and packed into the chosen folder. A package that would hold nothing but
// the read-me is reported as such, not as saved.

#include "accounts/PackageAccountList.h"
#include "exchange/package/PackageArchive.h"
#include "platform/SettingsIni.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace taven {
class UserDialogs;
}

namespace taven::exchange {

// [Site] XmlTestPackageFolder: where the test run packs once more.
inline constexpr TextSetting SiteXmlTestPackageFolder{kv::Site, "XmlTestPackageFolder", ""};

// The form's package folder beside the program: organisation code + "xml".
QString xmlTestPackageFolder(const QString& programDir, const QString& lpu);

// [Site] XmlTestFolder, and [Site] XmlTestPackageFolder of the test run;
// where a site names none, "xmltest" and "xmltestpac" in the program folder.
QString xmlTestCopyFolder(const SettingsFile& settings, const QString& programDir);
QString xmlTestRunFolder(const SettingsFile& settings, const QString& programDir);

// "readme.txt" in the folder: the caption, wholly in code page 866, no line
// break. Throws CodePageError or std::runtime_error.
void writePackageReadMe(const QString& folder, const QString& caption);

struct XmlTestPackageSettings {
    QString programDir;      // with a trailing "/"
    QString lpu;             // the working organisation
    QString regionCode;
    QString testFolder;      // [Site] XmlTestFolder
    QString caption;         // the main window's caption
    PackageNameParts parts;  // what the last payer package and the account tree left
    QDate today = QDate::currentDate();
    std::function<void(const QString&)> rememberFolder;  // [PathAcc] path
};

struct XmlTestPackageResult {
    QString report;          // one line per account, as shown
    bool completed = false;  // every ticked account was handled
};

// The package run over the ticked accounts into the chosen folder; the
// report so far is shown after each account.
XmlTestPackageResult runXmlTestPackage(const QSqlDatabase& db, const std::vector<PackageListAccount>& ticked,
                                       const QString& chosenFolder, const XmlTestPackageSettings& settings,
                                       UserDialogs& dialogs);

// The test run: the package run, then the package folder packed once more
// into [Site] XmlTestPackageFolder, its line naming the last ticked account.
XmlTestPackageResult runXmlTestPackageTwice(const QSqlDatabase& db, const std::vector<PackageListAccount>& ticked,
                                            const QString& chosenFolder, const QString& testPackageFolder,
                                            const XmlTestPackageSettings& settings, UserDialogs& dialogs);

} // namespace taven::exchange
