/*
 * Holds the registry form's logic apart from its widgets: a table of modes with page, caption and
 * two numbers each, certificate account lookups and labels, order and block-size settings, and the
 * entry points that print registries or recalculate an account's cost. Both print entry points
 * follow one path. They build a RegistryPrint from program state and the working organisation's
 * set, open an OutputSnapshot so every later read sees one database state, fix the headings'
 * insurer, and hand off to the workbook printer. A DataError during that setup is reported through
 * the dialogs and yields an empty path.
 */
#include "accounts/RegistryForm.h"

#include "accounts/RegistryCaseRows.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/OutputSnapshot.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QSqlQuery>

#include <algorithm>

namespace taven {

namespace {

using M = RegistryFormMode;
using P = RegistryFormPage;

// Searched linearly by mode. A mode with no row makes registryFormMode return null and
// isCertificateMode false. The AccountList rows mark the certificate modes.
constexpr RegistryFormModeRow ModeRows[] = {
    {M::AccountRegistry, P::Registry, "Формирование реестра", 337, 76},
    {M::GridCopy, P::Registry, "Переброска данных в Excel", 337, 68},
    {M::PlanFinance, P::Registry, "Планово-финансовые показатели", 339, 71},
    {M::MesTariffs, P::Tariff, "Формирование справочника МЭС", 417, 385},
    {M::Expression, P::Expression, "Параметры", 402, 115},
    {M::CurationStructure, P::Structure, nullptr, 730, 259},
    {M::StatisticsRegistry, P::Registry, "Формирование реестра", 337, 76},
    {M::ProfileBedDayCost, P::Tariff, "Формирование стоимости к/д по профилям", 417, 385},
    {M::PackageOrder, P::Order, "", 195, 146},
    {M::AccountTreeOrder, P::Order, "", 195, 146},
    {M::BedDayTariffRegistry, P::Registry, "Формирование реестра", 337, 76},
    {M::AccountCostRecalculation, P::Registry, "Пересчет стоимости", 337, 68},
    {M::ChildrenCertificate, P::AccountList, nullptr, 0, 0},
    {M::ProfileCertificate, P::AccountList, nullptr, 0, 0},
    {M::TreatedCount, P::AccountList, nullptr, 0, 0},
    {M::ElderlyCount, P::AccountList, nullptr, 0, 0},
    {M::AccountCertificate, P::AccountList, nullptr, 0, 0},
    {M::TreatedPatients, P::AccountList, nullptr, 0, 0},
    {M::ProfileAnalysis, P::AccountList, nullptr, 0, 0},
    {M::SchemesCertificate, P::AccountList, nullptr, 0, 0},
    {M::MkbAndOperations, P::AccountList, nullptr, 0, 0},
};

struct TypeLabel {
    int type;
    const char* label;
};
// Maps an account's WORK_STATUS to its label; an unlisted status gets an empty label.
constexpr TypeLabel CertificateLabels[] = {
    {1, "Работающие"},
    {2, "Неработающие"},
    {3, "Иногородние(осн.)"},
    {4, "Экстренная помощь(осн.)"},
    {5, "Застрахованные(осн.)"},
    {6, "Застрахованные(Фед. осн.)"},
    {7, "Застрахованные(доп.)"},
    {8, "Застрахованные(сверхбазовые.)"},
    {9, "Застрахованные(ВМП)"},
    {66, "Иногородние(Фед.)"},
    {99, "Иногородние(ВМП)"},
    {103, "Иногородние(ЗНО.)"},
    {105, "Застрахованные(ЗНО.)"},
    {1003, "Иногородние(отказ)"},
    {1005, "Застрахованные(отказ)"},
    {1103, "Иногородние(отказ ЗНО)"},
    {1105, "Застрахованные(отказ ЗНО)"},
};

// The insurer the registries of a statistics selection name.
constexpr int SelectionRegistryCompany = 10;

// Takes only the setting's section; callers pass its key and default themselves.
QString constans(const IntSetting& s) { return QString::fromUtf8(s.section); }

} // namespace

// The int is cast to the enum unchecked; a value with no row simply finds nothing.
const RegistryFormModeRow* registryFormMode(int mode)
{
    const auto it = std::ranges::find(ModeRows, M(mode), &RegistryFormModeRow::mode);
    return it == std::end(ModeRows) ? nullptr : &*it;
}

bool isCertificateMode(RegistryFormMode mode)
{
    const RegistryFormModeRow* row = registryFormMode(int(mode));
    return row && row->page == P::AccountList;
}

bool certificateUsesFirstOk(RegistryFormMode mode)
{
    return mode == M::ChildrenCertificate || mode == M::ProfileCertificate;
}

QString certificateAccountTypeLabel(int workStatus)
{
    const auto it = std::ranges::find(CertificateLabels, workStatus, &TypeLabel::type);
    return it == std::end(CertificateLabels) ? QString() : QString::fromUtf8(it->label);
}

// order 0 sorts by date ascending and 1 by date descending. Any other value adds no order by,
// leaving the database's own order.
std::vector<CertificateAccount> readCertificateAccounts(const QSqlDatabase& db, const QString& lpu, int order)
{
    QString text = QStringLiteral("select ACCOUNT, AC_DATE, WORK_STATUS, COMM1 from ACCOUNT where LPU = ?");
    if (order == 0)
        text += QStringLiteral(" order by AC_DATE");
    else if (order == 1)
        text += QStringLiteral(" order by AC_DATE desc");
    QSqlQuery q = sql::run(db, text, {sql::text(lpu)});
    std::vector<CertificateAccount> out;
    while (q.next())
        out.push_back({{sql::intOf(q.value(0)), sql::dateOf(q.value(1))}, sql::intOf(q.value(2)),
                       sql::textOf(q.value(3)).trimmed()});
    return out;
}

// PackageOrder reads the package key; every other mode, not only AccountTreeOrder, reads the tree
// key.
int orderPreset(const IniFile& settings, RegistryFormMode mode)
{
    const IntSetting& s = mode == M::PackageOrder ? kv::ConstansOrderpac : kv::ConstansOrdertree;
    return settings.readInt(constans(s), QString::fromUtf8(s.key), s.def);
}

// The ini is written only when the choice differs from what it currently reads, so an unchanged
// choice leaves the file untouched.
void applyOrderChoice(IniFile& settings, RegistryFormMode mode, int choice)
{
    if (mode != M::PackageOrder && mode != M::AccountTreeOrder)
        return;
    const IntSetting& s = mode == M::PackageOrder ? kv::ConstansOrderpac : kv::ConstansOrdertree;
    if (settings.readInt(constans(s), QString::fromUtf8(s.key), s.def) != choice)
        settings.writeInt(constans(s), QString::fromUtf8(s.key), choice);
}

int registryBlockSize(const IniFile& settings)
{
    const IntSetting& s = kv::ConstansMaxsize;
    return settings.readInt(constans(s), QString::fromUtf8(s.key), s.def);
}

// A value list requires a chosen value, except with IS NULL, which takes none. Without a list the
// dialog may always close.
bool expressionMayClose(bool hasValueList, const QString& op, const QString& chosenValue)
{
    return !hasValueList || op == QStringLiteral("IS NULL") || !chosenValue.isEmpty();
}


// Only the sort field "p.nib" selects case-history order; any other value means surname order.
// "temp" is appended directly to ProgramDir, so ProgramDir must end with a separator.
AccountRegistryRequest selectedAccountRegistry()
{
    const ProgramState& st = state();
    AccountRegistryRequest request;
    request.account = st.CurrentAccount;
    request.kind = st.RegistryKind;
    request.variant = st.RegistryVariant;
    request.templatePath = st.RegistryTemplatePath;
    request.byHistoryNumber = st.RegistrySortField == QStringLiteral("p.nib");
    request.folder = st.ProgramDir + QStringLiteral("temp");
    return request;
}

namespace {

// The request within the working organisation's set.
RegistryPrint registryPrintOf(TDM& dm, const IniFile& settings, const AccountRegistryRequest& request,
                              const RegistryProgress& progress)
{
    RegistryPrint print;
    print.progress = progress;
    print.scope.account = request.account;
    print.scope.workingLpu = workingLpuCode(dm);
    print.scope.lpuCodes = dm.sets.BuildLpuFilters().codes;
    print.kind = request.kind;
    print.variant = request.variant;
    print.templatePath = request.templatePath;
    print.forPackage = request.forPackage;
    print.folder = request.folder;
    // Reads the extended rules for the working code set just above.
    print.rules = readExtendedRegistryRules(settings, print.scope.workingLpu);
    return print;
}

} // namespace

QString runAccountRegistry(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                           const AccountRegistryRequest& request, const RegistryProgress& progress,
                           const std::optional<RegistrySheetBuilders>& builders)
{
    RegistryPrint print = registryPrintOf(dm, settings, request, progress);
    // Every sheet reads the account as it stood at one moment: the totals
    // of the list, the invoice and the certificate agree.
    std::optional<OutputSnapshot> oneState;
    // The snapshot opens before the insurer query, so that query too sees the frozen state.
    // oneState lives until the function returns, which keeps the snapshot open through printing.
    try {
        oneState.emplace(dm.database());
        // The insurer of the headings: that of the account's first case.
        print.scope.company =
            RegistryReader(dm.database(), print.scope).firstCaseCompany(request.byHistoryNumber);
    } catch (const DataError& e) {
        reportRegistryFailure(dialogs, e);
        return {};
    }
    // Builders passed in replace the standard set. The standard builders get the variant, the sort
    // flag, the block size from the settings and the progress callback.
    return printRegistryWorkbook(
        dm.database(), dialogs, print,
        builders.value_or(standardRegistrySheetBuilders(
            {request.variant, request.byHistoryNumber, registryBlockSize(settings), progress})));
}

QString runSelectionRegistry(TDM& dm, UserDialogs& dialogs, const IniFile& settings, RegistryFormMode mode,
                             const RegistryProgress& progress)
{
    RegistryPrint print = registryPrintOf(dm, settings, selectedAccountRegistry(), progress);
    // A selection's registries name this fixed insurer instead of the one on a first case.
    print.scope.company = SelectionRegistryCompany;
    const Dataset& cases = dm.sets.tmpqpacient;
    CaseSelection selection{cases.sql(), {}};
    // Reruns the dataset's own SQL with its current parameter values, so the registry prints the
    // cases the dataset selects.
    for (const QString& name : cases.paramNames())
        selection.params.append({name, cases.param(name)});
    std::vector<CaseKey> refs;
    std::optional<OutputSnapshot> oneState;
    try {
        oneState.emplace(dm.database());
        refs = readSelection(dm.database(), selection);
    } catch (const DataError& e) {
        reportRegistryFailure(dialogs, e);
        return {};
    }
    // BedDayTariffRegistry gets the bed-day tariff layout; every other mode gets the list.
    return printSelectionRegistry(dm.database(), dialogs, print, refs,
                                  mode == RegistryFormMode::BedDayTariffRegistry ? SelectionRegistry::BedDayTariff
                                                                                 : SelectionRegistry::List,
                                  registryBlockSize(settings));
}

} // namespace taven

namespace taven {

// Collects the account's cases within the organisation set and prices them inside dm.work. A
// runtime_error from either step is shown as an error and returns false before any result messages
// appear.
bool recalculateAccountCost(TDM& dm, UserDialogs& dialogs)
{
    const ProgramState& st = state();
    RegistryScope scope;
    scope.account = st.CurrentAccount;
    scope.workingLpu = workingLpuCode(dm);
    scope.lpuCodes = dm.sets.BuildLpuFilters().codes;
    const RegistryReader reader(dm.database(), scope);
    RecalcCostResult result;
    try {
        std::vector<CaseKey> cases;
        QSqlQuery q = sql::run(dm.database(),
                               QStringLiteral("select p.INDEF, p.LPU from PACIENT p where p.ACCOUNT = ? and p.AC_DATE = ?") +
                                   reader.lpuCondition("p.LPU"),
                               reader.accountValues());
        while (q.next())
            cases.push_back({sql::textOf(q.value(1)).trimmed(), sql::intOf(q.value(0))});
        // The cases keep their account; what was priced is kept. The old MES
        // engines price by the service command the batch dialog last opened with.
        RecalcCostRequest request;
        request.serviceCommand = st.LastServiceCommand;
        dm.work([&] { result = RecalcCost(dm, cases, request); });
    } catch (const std::runtime_error& e) {
        dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
        return false;
    }
    // Per-case messages come first. The warning follows only when some case failed, and the result
    // is true only when none did.
    showRecalcCostMessages(dialogs, result);
    // A run that priced every case says nothing.
    if (result.anyFailed)
        dialogs.message(recalcCostFailedText(result), MessageKind::Warning);
    return !result.anyFailed;
}

} // namespace taven
