#include "exchange/package/DatabasePackageSteps.h"

#include "accounts/AccountRegistry.h"
#include "accounts/AccountRemoval.h"
#include "accounts/AccountTypes.h"
#include "accounts/RegistryForm.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"

#include <QSqlQuery>

#include <tuple>

namespace taven::exchange {

std::vector<qint64> packageCaseIds(const QSqlDatabase& db, const QString& lpu, const PackageAccount& account)
{
    // Ordered, so that the first case (whose insurer names the archive) is
    // the same on every run.
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select INDEF from PACIENT where ACCOUNT = ? and AC_DATE = ? and LPU = ?"
                                          " order by INDEF"),
                           {account.number, account.date, lpu});
    std::vector<qint64> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    return ids;
}

DatabasePackageSteps::DatabasePackageSteps(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                                           DatabasePackageSetup setup)
    : m_dm(dm), m_dialogs(dialogs), m_settings(settings), m_setup(std::move(setup)), m_source(dm.database()),
      m_xml(m_source, m_setup.regionCode, m_setup.setCodes, &dialogs)
{
}

DatabasePackageSteps::~DatabasePackageSteps() = default;

QString DatabasePackageSteps::exportFolder() const
{
    return dbfExportFolder(m_setup.programDir, m_setup.workingLpu, true);
}

DbfExportResult DatabasePackageSteps::dbfSet(const PackageAccount& account)
{
    DbfExportRequest request;
    request.caseIds = packageCaseIds(m_dm.database(), m_setup.workingLpu, account);
    request.folder = exportFolder();
    request.packageMode = true;
    request.settings.workingLpu = m_setup.workingLpu;
    request.settings.regionCode = m_setup.regionCode;
    request.settings.article9Lpus = m_setup.article9Lpus;
    request.logPath = m_setup.programDir + QStringLiteral("kv.log");
    request.accountNumber = account.number;
    request.accountDate = account.date;
    request.programVersion = m_setup.programVersion;
    return exportDbfSet(m_dm.database(), request, m_dialogs, m_setup.progress);
}

bool DatabasePackageSteps::registryWorkbook(const PackageAccount& account, const RegistryKindRow& kind)
{
    ProgramState& st = state();
    // The registry form reads the account from the program state; the
    // account tree's choice comes back afterwards.
    const auto kept = std::make_tuple(st.CurrentAccountNumber, st.CurrentAccountDate, st.RegistryKind,
                                      st.RegistryVariant, st.RegistrySortField, st.RegistryTemplatePath,
                                      st.BatchRegistryFlag, st.ExportFolder);
    const AccountKey key{account.number, account.date};
    st.CurrentAccountNumber = account.number;
    st.CurrentAccountDate = account.date;
    st.RegistryKind = kind.kind;
    st.RegistryVariant = kind.variant;
    st.RegistrySortField = m_setup.byHistoryNumber ? QStringLiteral("p.nib") : QStringLiteral("p.sur_name");
    const QString file = registryTemplateFile(kind.kind, readRegistryAccount(m_dm.database(), m_setup.workingLpu, key),
                                              IsExtendedRegistryLpu(m_setup.workingLpu, m_settings));
    if (!file.isEmpty())
        st.RegistryTemplatePath = m_setup.programDir + QStringLiteral("reports/") + file;
    st.BatchRegistryFlag = true;
    st.ExportFolder = exportFolder();
    struct Restore {
        ProgramState& st;
        const decltype(kept)& saved;
        ~Restore()
        {
            std::tie(st.CurrentAccountNumber, st.CurrentAccountDate, st.RegistryKind, st.RegistryVariant,
                     st.RegistrySortField, st.RegistryTemplatePath, st.BatchRegistryFlag, st.ExportFolder) = saved;
        }
    } restore{st, kept};
    return !runAccountRegistry(m_dm, m_dialogs, m_settings).isEmpty();
}

bool DatabasePackageSteps::xmlPair(const PackageAccount& account)
{
    Struct_Account record;
    record.AccountId = -1;
    record.AccountLpu = m_setup.workingLpu;
    record.AccountNumber = QString::number(account.number);
    record.AccountDate = account.date.toString(QStringLiteral("dd.MM.yyyy"));
    record.XmlType = XmlFileTypeOf(account.workStatus);
    record.WorkStatus = account.workStatus;
    if (m_setup.xmlPair)
        return m_setup.xmlPair(record, exportFolder() + u'/');
    return m_xml.ExportAccount(record, exportFolder() + u'/').ok;
}

} // namespace taven::exchange
