/*
 * Implements the package writers over one database connection. Each step turns a PackageAccount
 * into the request of an existing exporter (the DBF set, the unattended registry workbook or the
 * XML pair), and every step aims at the same export folder of the working organisation.
 * packageCaseIds supplies the case keys that the DBF step exports. oneState wraps the writers in
 * an OutputSnapshot that lives for the whole call, so reads made inside it see one state of the
 * connection.
 */
#include "exchange/package/DatabasePackageSteps.h"

#include "accounts/AccountRegistry.h"
#include "platform/AccountKey.h"
#include "accounts/AccountTypes.h"
#include "accounts/RegistryForm.h"
#include "data/DM.h"
#include "data/OutputSnapshot.h"
#include "data/Sql.h"

#include <QSqlQuery>

namespace taven::exchange {

// Reads the account's case keys (matched on number and date) for the given organisation from
// PACIENT. An account without cases gives an empty vector.
std::vector<qint64> packageCaseIds(const QSqlDatabase& db, const QString& lpu, const PackageAccount& account)
{
    // Ordered, so that the first case (whose insurer names the archive) is
    // the same on every run.
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select INDEF from PACIENT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"
                                          " order by INDEF"),
                           {account.key.number, account.key.date, lpu});
    std::vector<qint64> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}

// Member order matters here: m_setup is moved in before m_xml is built, and m_xml reads m_setup's
// region and set codes and the already built m_source.
DatabasePackageSteps::DatabasePackageSteps(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                                           DatabasePackageSetup setup)
    : m_dm(dm), m_dialogs(dialogs), m_settings(settings), m_setup(std::move(setup)), m_source(dm.database()),
      m_xml(m_source, m_setup.regionCode, m_setup.setCodes, &dialogs)
{
}

DatabasePackageSteps::~DatabasePackageSteps() = default;

QString DatabasePackageSteps::exportFolder() const
{
    // Every step writes into this one folder, which the package run empties before an account and
    // zips after it.
    return dbfExportFolder(m_setup.programDir, m_setup.workingLpu, true);
}

DbfExportResult DatabasePackageSteps::dbfSet(const PackageAccount& account)
{
    DbfExportRequest request;
    // Cases are chosen for the working organisation of the setup, not for any organisation held by
    // the account.
    request.caseIds = packageCaseIds(m_dm.database(), m_setup.workingLpu, account);
    request.folder = exportFolder();
    request.packageMode = true;
    request.settings.workingLpu = m_setup.workingLpu;
    request.settings.regionCode = m_setup.regionCode;
    request.settings.article9Lpus = m_setup.article9Lpus;
    // programDir already ends in "/", so the log lands directly in the program folder.
    request.logPath = m_setup.programDir + QStringLiteral("kv.log");
    request.account = account.key;
    request.programVersion = m_setup.programVersion;
    return exportDbfSet(m_dm.database(), request, m_dialogs, m_setup.progress);
}

bool DatabasePackageSteps::registryWorkbook(const PackageAccount& account, const RegistryKindRow& kind)
{
    AccountRegistryRequest request;
    request.account = account.key;
    request.kind = kind.kind;
    request.variant = kind.variant;
    request.byHistoryNumber = m_setup.byHistoryNumber;
    // The template depends on the registry kind, the account as read back from the database and
    // whether the working organisation is an extended-registry one. An empty name leaves
    // templatePath unset.
    const QString file =
        registryTemplateFile(kind.kind, readRegistryAccount(m_dm.database(), m_setup.workingLpu, request.account),
                             IsExtendedRegistryLpu(m_setup.workingLpu, m_settings));
    if (!file.isEmpty())
        request.templatePath = m_setup.programDir + QStringLiteral("reports/") + file;
    request.forPackage = true;
    request.folder = exportFolder();
    // Success means runAccountRegistry returned a non-empty result.
    return !runAccountRegistry(m_dm, m_dialogs, m_settings, request).isEmpty();
}

void DatabasePackageSteps::oneState(const std::function<void()>& writers)
{
    // The snapshot is held until this method returns, so every writer called inside runs under it.
    // The local name shadows the method only in this scope.
    const OutputSnapshot oneState(m_dm.database());
    writers();
}

bool DatabasePackageSteps::xmlPair(const PackageAccount& account)
{
    // The record is filled here rather than read: AccountId is set to -1 and the rest comes from
    // the package account and the setup.
    Struct_Account record;
    record.AccountId = -1;
    record.AccountLpu = m_setup.workingLpu;
    record.Account = account.key;
    record.XmlType = XmlFileTypeOf(account.workStatus);
    record.WorkStatus = account.workStatus;
    // A writer supplied by the setup (the package form's progress window) takes precedence over
    // the steps' own AccountXmlExport. Both get the folder with a trailing slash.
    if (m_setup.xmlPair)
        return m_setup.xmlPair(record, exportFolder() + u'/');
    return m_xml.ExportAccount(record, exportFolder() + u'/').ok;
}

} // namespace taven::exchange
