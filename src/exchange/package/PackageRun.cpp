/*
 * Runs the payer package over the ticked accounts. runPayerPackage calls packAccount for each
 * account inside steps.oneState, so that account's writers see one state of the data. packAccount
 * empties the export folder and then runs the DBF, registry and optional XML steps in that order,
 * stopping at the first failure. It then zips the folder into the package folder and returns
 * either the archive path or a failure text, and each outcome becomes one report line.
 */
#include "exchange/package/PackageRun.h"

#include "accounts/AccountTypes.h"
#include "exchange/package/PackageArchive.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QDir>

#include <stdexcept>

namespace taven::exchange {

namespace {

// The account's package, or why it was not made.
struct AccountOutcome {
    QString archivePath;
    QString failure;
};

AccountOutcome packAccount(const PackageAccount& account, PackageSteps& steps, const PackageRunSettings& settings)
{
    // The type caption selects the registry kind row. Its package code, variant and kind feed both
    // the workbook and the archive name.
    const RegistryKindRow* kind = registryKindOfCaption(account.caption);
    if (!kind)
        return {{}, QStringLiteral("тип счета «%1» не имеет вида реестра").arg(account.caption)};

    // Nothing of the account before may travel in this one's archive.
    if (!QDir().mkpath(settings.exportFolder))
        return {{}, QStringLiteral("папка выгрузки %1 не создаётся").arg(settings.exportFolder)};
    // The folder is emptied after it is created, so that only this account's files get zipped.
    DeleteFolderFiles(settings.exportFolder);

    const DbfExportResult dbf = steps.dbfSet(account);
    // Field errors are passed to the status marker even when the DBF set was still written.
    if (dbf.fieldErrors && settings.statusMarker)
        settings.statusMarker(dbfFieldErrorsMarker(dbf));
    // NothingToExport is checked before ok() so that an account without cases gets its own
    // message.
    if (dbf.status == DbfExportResult::Status::NothingToExport)
        return {{}, QString::fromUtf8(kDbfNoCasesMessage)};
    if (!dbf.ok())
        return {{}, QStringLiteral("не выгружен набор DBF")};
    if (!steps.registryWorkbook(account, *kind))
        return {{}, QStringLiteral("не сформирован реестр")};
    if (settings.withXml && !steps.xmlPair(account))
        return {{}, QStringLiteral("не выгружен XML")};

    const QString folder = QDir::cleanPath(settings.packageFolder);
    if (!QDir().mkpath(folder))
        return {{}, QStringLiteral("папка пакетов %1 не создаётся").arg(folder)};
    if (settings.rememberFolder)
        settings.rememberFolder(QDir::toNativeSeparators(folder));

    // The insurer in the archive name is the one the DBF step reported for the package.
    const PackageNameParts parts{settings.lpu, kind->packageCode, kind->variant, kind->kind, dbf.packageInsurerId};
    // These are stored in the program state before packing, so they stay set even when packing
    // then fails.
    state().PackageCode = parts.packageCode;
    state().PackageInsurerId = parts.insurerId;
    const PackageArchiveResult archive = packPackage(folder, settings.exportFolder, parts, settings.today);
    if (!archive.ok)
        return {{}, archive.error};
    return {QDir::toNativeSeparators(QDir(folder).filePath(archive.name)), {}};
}

} // namespace

bool packageCarriesXml(const QString& startLpu, const QString& noXmlLpus)
{
    bool ok = false;
    // A start code that is not a number matches no entry, so its packages carry the XML pair.
    // Example: startLpu " 120" with noXmlLpus "115, 120" matches 120 and gives false.
    const qlonglong lpu = startLpu.trimmed().toLongLong(&ok);
    if (!ok)
        return true;
    for (const QString& part : noXmlLpus.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool partOk = false;
        // Entries are compared as numbers, so "0120" matches 120. Entries that are not numbers
        // never match.
        if (part.trimmed().toLongLong(&partOk) == lpu && partOk)
            return false;
    }
    return true;
}

QString runPayerPackage(const std::vector<PackageAccount>& ticked, PackageSteps& steps,
                        const PackageRunSettings& settings, UserDialogs& dialogs)
{
    QString report;
    for (const PackageAccount& account : ticked) {
        if (settings.status)
            settings.status(QStringLiteral("Формируется пакет по счету ") + packageAccountText(account.key));
        AccountOutcome outcome;
        try {
            // Only std::runtime_error is caught, whether it is thrown by a writer or by oneState
            // itself. Any other exception ends the whole run and no report is shown.
            steps.oneState([&] { outcome = packAccount(account, steps, settings); });
        } catch (const std::runtime_error& e) {
            // A failure inside one account's writers ends that account only.
            outcome.failure = QString::fromStdString(e.what());
        }
        if (outcome.failure.isEmpty())
            report += QStringLiteral("Пакет по счету ") + packageAccountText(account.key) + QStringLiteral(" сохранен в ")
                + outcome.archivePath + u'\n';
        else
            report += QStringLiteral("Ошибка формирования пакета по счету ") + packageAccountText(account.key)
                + QStringLiteral(": ") + outcome.failure + u'\n';
    }
    // An empty ticked list gives an empty report and no message.
    if (!report.isEmpty())
        dialogs.message(report);
    return report;
}

} // namespace taven::exchange
