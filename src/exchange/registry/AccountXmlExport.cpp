/*
 * Writes one account's registry as a pair of XML files, a data file and a persons file, and keeps
 * a running log in m_log. WriteAccountXml builds the registry from the source inside one read
 * state and hands it to a TXML_PARSER that logs into m_log. The parser then writes the data file
 * before the persons file. ExportAccount also saves that log as xml.log beside the pair, while
 * WriteTestExport loops WriteAccountXml over ticked rows and only appends to the log. When a
 * handled failure comes after a package number was taken, the number goes back to the source.
 */
#include "exchange/registry/AccountXmlExport.h"

#include "exchange/RegionCode.h"
#include "exchange/registry/RegistryValues.h"
#include "exchange/xml/XmlParser.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace taven {

// dialogs may be null, and fail then reports only through the returned outcome.
AccountXmlExport::AccountXmlExport(RegistryExportSource& source, QString regionCode, QStringList setCodes,
                                   UserDialogs* dialogs)
    : m_source(source), m_region(std::move(regionCode)), m_setCodes(std::move(setCodes)), m_dialogs(dialogs)
{
}

void AccountXmlExport::SetScope(QString regionCode, QStringList setCodes)
{
    m_region = std::move(regionCode);
    m_setCodes = std::move(setCodes);
}

bool AccountXmlExport::regionMissing() const { return m_region.trimmed().isEmpty(); }

// The outcome is taken by value and the changed copy is returned, so callers can pass {} or an
// outcome that already carries its paths.
AccountXmlOutcome AccountXmlExport::fail(AccountXmlOutcome outcome, const QString& message)
{
    outcome.ok = false;
    outcome.message = message;
    if (m_dialogs)
        m_dialogs->message(message, MessageKind::Error);
    return outcome;
}

AccountXmlOutcome AccountXmlExport::WriteAccountXml(const Struct_Account& account, const QString& folder)
{
    AccountXmlOutcome outcome;
    // The title holds the account number and its date as dd.MM.yyyy, and every message about this
    // account starts with it.
    const QString title = QStringLiteral("Счёт № %1 от %2")
                              .arg(QString::number(account.Account.number),
                                   account.Account.date.toString(QStringLiteral("dd.MM.yyyy")));
    // Without the region the codes and the file names come out short.
    if (regionMissing())
        return fail(outcome, regionCodeMissingText());
    // Without a type both files would get the same name.
    if (account.XmlType == XmlFileTypeNone)
        return fail(outcome, title + QStringLiteral(": тип файла XML не определён, выгрузка невозможна"));

    TXML_PARSER parser(m_dialogs);
    parser.SetLogMemo(&m_log);
    RegistryExport build(m_source, m_region, [&parser](const QString& line) { parser.Log(line); });
    try {
        // Only RegistryValueError is caught here; any other exception from the build or the read
        // passes to the caller without the number being returned.
        m_source.readOneState([&] { parser.Registry() = build.Build(account, m_setCodes); });
    } catch (const RegistryValueError& e) {
        // Whatever number the build already took is handed back, so a failed account spends none.
        m_source.returnPackageNumber(build.PackageNumber());
        parser.Log(title + QStringLiteral(": ") + e.text());
        return fail(outcome, title + QStringLiteral(": ") + e.text());
    }
    outcome.packageNumber = build.PackageNumber();
    parser.SetFileType(account.XmlType);
    outcome.keptOut = build.KeptOut();

    const QDir dir(folder);
    // The file names come from the built registry's handle, so they exist only after a successful
    // build.
    outcome.dataPath = dir.filePath(parser.Registry().Handle.FileName + QStringLiteral(".xml"));
    outcome.personsPath = dir.filePath(parser.Registry().Handle.PersonFileName + QStringLiteral(".xml"));
    QString failed;
    // The persons file is tried only after the data file is written, so failed names the first
    // file that could not be written.
    if (!parser.WriteDataFile(outcome.dataPath))
        failed = outcome.dataPath;
    else if (!parser.WritePersonsFile(outcome.personsPath))
        failed = outcome.personsPath;
    if (!failed.isEmpty()) {
        // Half a pair is no registry: neither file stays, nor is its number spent.
        QFile::remove(outcome.dataPath);
        QFile::remove(outcome.personsPath);
        m_source.returnPackageNumber(outcome.packageNumber);
        const QString message = QStringLiteral("%1: не удалось записать файл %2: %3")
                                    .arg(title, QDir::toNativeSeparators(failed), parser.LastError());
        parser.Log(message);
        return fail(outcome, message);
    }
    outcome.ok = true;
    return outcome;
}

AccountXmlOutcome AccountXmlExport::ExportAccount(const Struct_Account& account, const QString& folder)
{
    // refused: not even the log is written
    if (regionMissing())
        return fail({}, regionCodeMissingText());
    AccountXmlOutcome outcome = WriteAccountXml(account, folder);
    const QString logPath = QDir(folder).filePath(QStringLiteral("xml.log"));
    QString failure;
    try {
        // The log is saved whether or not the pair succeeded, so a failed account still leaves its
        // reason in xml.log.
        m_log.SaveToFile(logPath);
    } catch (const CodePageError& e) {
        // A code page failure gets a message naming the log file, while a runtime_error's own text
        // is used as it is.
        failure = QStringLiteral("Не удалось записать файл %1: %2")
                      .arg(QDir::toNativeSeparators(logPath), QString::fromUtf8(e.what()));
    } catch (const std::runtime_error& e) {
        failure = QString::fromUtf8(e.what());  // names the file and why
    }
    // A pair that failed keeps its own message (it names the data file).
    if (failure.isEmpty() || !outcome.ok)
        return outcome;
    // The pair goes with its log or not at all: it must not stay under its
    // final names beside a failure, nor keep its package number.
    QFile::remove(outcome.dataPath);
    QFile::remove(outcome.personsPath);
    m_source.returnPackageNumber(outcome.packageNumber);
    return fail(outcome, failure);
}

QString testExportText(const AccountXmlOutcome& written, const QString& folder)
{
    return QStringLiteral("Пара %1 и %2 записана в папку %3")
        .arg(QFileInfo(written.dataPath).fileName(), QFileInfo(written.personsPath).fileName(),
             QDir::toNativeSeparators(folder));
}

QString xmlTestFolderOf(const IniFile& settings, const QString& programDir)
{
    const QString named = settings.readText(QLatin1String(SiteXmlTestFolder.section),
                                            QLatin1String(SiteXmlTestFolder.key), QString()).trimmed();
    return named.isEmpty() ? QDir(programDir).filePath(QStringLiteral("xmltest")) : named;
}

QList<AccountXmlOutcome> AccountXmlExport::WriteTestExport(const QString& lpu, const std::vector<LpuAccountRow>& ticked,
                                                          const QString& folder)
{
    QList<AccountXmlOutcome> outcomes;
    // An empty tick list returns an empty list before the region is checked or the folder is
    // created.
    if (ticked.empty())
        return outcomes;
    if (regionMissing()) {
        // A missing region or a folder that cannot be created yields one failed outcome, not one
        // per row.
        outcomes << fail({}, regionCodeMissingText());
        return outcomes;
    }
    if (!QDir().mkpath(folder)) {
        outcomes << fail({}, QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
        return outcomes;
    }
    // Each row gets one outcome, in row order, and a failed row does not stop the loop.
    for (const LpuAccountRow& row : ticked) {
        Struct_Account account;
        account.AccountLpu = lpu;
        account.Account = AccountKey{row.account, row.acDate};
        account.WorkStatus = row.workStatus;
        // The type comes from the row's work status, so a status that maps to XmlFileTypeNone
        // fails only that row in WriteAccountXml.
        account.XmlType = XmlFileTypeOf(row.workStatus);
        outcomes << WriteAccountXml(account, folder);
        // No window shows this export: the log says what was written where.
        const AccountXmlOutcome& written = outcomes.constLast();
        if (written.ok)
            m_log.AddMessage(testExportText(written, folder));
    }
    return outcomes;
}

} // namespace taven
