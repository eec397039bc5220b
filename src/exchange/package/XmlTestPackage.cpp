/*
 * Runs the older package command and its test run. For each ticked account, runXmlTestPackage
 * saves the test copies, empties the form's own package folder and writes its read-me. packLine
 * then packs that folder into the chosen folder and returns one report line.
 * runXmlTestPackageTwice repeats only the packing step, into the test run folder. preparedFolder
 * normalises and creates every folder before it is used, and a std::runtime_error stops the run
 * with the report lines gathered so far.
 */
#include "exchange/package/XmlTestPackage.h"

#include "exchange/package/PackageTestCopies.h"
#include "exchange/registry/AccountXmlExport.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace taven::exchange {

namespace {

// holdsRegistryData compares file names without case, so "README.TXT" also counts as the read-me.
const QLatin1String kReadMe("readme.txt");

// Whether the folder holds a file besides the read-me.
bool holdsRegistryData(const QString& folder)
{
    // Subfolders, hidden files and system files all count, so a file anywhere below the folder
    // makes it hold data; an empty or missing folder gives false.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).fileName().compare(kReadMe, Qt::CaseInsensitive) != 0)
            return true;
    return false;
}

// The folder as typed, created, without one trailing separator.
QString preparedFolder(const QString& typed)
{
    QString folder = QDir::fromNativeSeparators(typed.trimmed());
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    // mkpath also succeeds when the folder already exists, so preparing the same folder once per
    // account does not fail.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)).toStdString());
    return folder;
}

QString packLine(const PackageListAccount& account, const QString& folder, const QString& packageFolder,
                 const XmlTestPackageSettings& settings)
{
    // A folder holding only the read-me is reported, not packed, and no archive is made.
    if (!holdsRegistryData(packageFolder))
        return QStringLiteral("Пакет по счету ") + packageAccountText(account.key)
            + QStringLiteral(" не сформирован: нет данных реестра для архива (только readme.txt)\n");
    // The parts are copied so the caller's settings stay untouched while the working organisation
    // replaces whatever lpu they carried.
    PackageNameParts parts = settings.parts;
    parts.lpu = settings.lpu;
    const PackageArchiveResult archive =
        packPackage(folder, packageFolder, parts, settings.today, PackageNaming::XmlTestPackage);
    if (!archive.ok)
        return QStringLiteral("Ошибка формирования пакета по счету ") + packageAccountText(account.key) + u'\n';
    return QStringLiteral("Пакет по счету ") + packageAccountText(account.key) + QStringLiteral(" сохранен в ")
        + QDir::toNativeSeparators(folder + u'/' + archive.name) + u'\n';
}

} // namespace

QString xmlTestPackageFolder(const QString& programDir, const QString& lpu)
{
    // Example: lpu "123" gives the folder "123xml" inside the program folder.
    return QDir(programDir).filePath(lpu + QStringLiteral("xml"));
}

namespace {

QString settingOr(const SettingsFile& settings, const TextSetting& setting, const QString& programDir,
                  const char* folder)
{
    // A blank or whitespace-only setting falls back to the named folder inside the program folder.
    const QString named = settings.read(setting).trimmed();
    return named.isEmpty() ? QDir(programDir).filePath(QString::fromLatin1(folder)) : named;
}

} // namespace

QString xmlTestCopyFolder(const SettingsFile& settings, const QString& programDir)
{
    return xmlTestFolderOf(settings, programDir);
}

QString xmlTestRunFolder(const SettingsFile& settings, const QString& programDir)
{
    return settingOr(settings, SiteXmlTestPackageFolder, programDir, "xmltestpac");
}

void writePackageReadMe(const QString& folder, const QString& caption)
{
    // The caption is encoded before the file is opened, so a character code page 866 lacks leaves
    // any earlier read-me in place.
    const QByteArray bytes = encodeText(caption, CodePage::Ibm866);
    QSaveFile file(QDir(folder).filePath(kReadMe));
    // QSaveFile replaces the target only on commit, so a short write leaves no half-written
    // read-me.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("Не удалось записать файл %1").arg(file.fileName()).toStdString());
}

XmlTestPackageResult runXmlTestPackage(const QSqlDatabase& db, const std::vector<PackageListAccount>& ticked,
                                       const QString& chosenFolder, const XmlTestPackageSettings& settings,
                                       UserDialogs& dialogs)
{
    XmlTestPackageResult result;
    // An empty tick list counts as a completed run with an empty report, before any setting is
    // checked.
    if (ticked.empty()) {
        result.completed = true;
        return result;
    }
    if (settings.testFolder.trimmed().isEmpty()) {
        dialogs.message(QStringLiteral("Не задана папка тестовой выгрузки XML ([Site] XmlTestFolder)"), MessageKind::Warning);
        return result;
    }
    if (chosenFolder.trimmed().isEmpty()) {
        dialogs.message(QStringLiteral("Выберите папку для выгрузки"), MessageKind::Warning);
        return result;
    }
    const QString packageFolder = xmlTestPackageFolder(settings.programDir, settings.lpu);
    try {
        for (const PackageListAccount& account : ticked) {
            const TestCopyAccount copy{settings.lpu, account.key, settings.regionCode, settings.today};
            // This runs once per account at the same paths, so each account's test.xml overwrites
            // the previous one and only the last account's persons copy remains.
            const QString testFolder = preparedFolder(settings.testFolder);
            saveTestCopy(personsTestCopy(db, copy), QDir(testFolder).filePath(QStringLiteral("test.xml")));
            // Account types that savesDataTestCopy rejects get only the persons copy.
            if (savesDataTestCopy(account.caption))
                saveTestCopy(dataTestCopy(db, copy),
                             QDir(testFolder).filePath(QStringLiteral("test_") + account.caption + QStringLiteral(".xml")));

            preparedFolder(packageFolder);
            // The read-me is written after this call so that emptying the folder cannot remove it.
            DeleteFolderFiles(packageFolder);
            writePackageReadMe(packageFolder, settings.caption);

            const QString folder = preparedFolder(chosenFolder);
            // rememberFolder is optional, and an empty std::function is skipped.
            if (settings.rememberFolder)
                settings.rememberFolder(QDir::toNativeSeparators(folder));
            result.report += packLine(account, folder, packageFolder, settings);
            // The whole report so far is shown after each account, not only the new line.
            dialogs.message(result.report);
        }
    } catch (const std::runtime_error& e) {
        // A database or file failure ends the run, as any unhandled error would.
        dialogs.message(QString::fromStdString(e.what()), MessageKind::Error);
        // completed stays false, and report keeps the lines of the accounts already packed.
        return result;
    }
    result.completed = true;
    return result;
}

XmlTestPackageResult runXmlTestPackageTwice(const QSqlDatabase& db, const std::vector<PackageListAccount>& ticked,
                                            const QString& chosenFolder, const QString& testPackageFolder,
                                            const XmlTestPackageSettings& settings, UserDialogs& dialogs)
{
    XmlTestPackageResult result = runXmlTestPackage(db, ticked, chosenFolder, settings, dialogs);
    // A failed or empty first run is returned unchanged, so an empty tick list completes without a
    // second pack.
    if (!result.completed || ticked.empty())
        return result;
    if (testPackageFolder.trimmed().isEmpty()) {
        dialogs.message(QStringLiteral("Не задана папка тестового пакета ([Site] XmlTestPackageFolder)"), MessageKind::Warning);
        // The first run's report is kept, but completed is cleared because the second pack never
        // took place.
        result.completed = false;
        return result;
    }
    try {
        const QString folder = preparedFolder(testPackageFolder);
        // The folder is remembered again, so the test run folder replaces the chosen folder
        // remembered during the first run.
        if (settings.rememberFolder)
            settings.rememberFolder(QDir::toNativeSeparators(folder));
        const QString line =
            packLine(ticked.back(), folder, xmlTestPackageFolder(settings.programDir, settings.lpu), settings);
        result.report += line;
        // Only the new line is shown here, unlike the first run, which shows the whole report
        // after each account.
        dialogs.message(line);
    } catch (const std::runtime_error& e) {
        dialogs.message(QString::fromStdString(e.what()), MessageKind::Error);
        result.completed = false;
    }
    return result;
}

} // namespace taven::exchange
