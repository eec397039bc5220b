/*
 * Registers the batch dialog's runs in a table of actions keyed by mode number, each a closure
 * over the data module and a copy of the setup. A typical run picks its dialogs (the input's own
 * or the data module's) and builds the case selection. The selection comes from the page's filter,
 * the working organisation and the organisation set codes, under that mode's filter rules. The run
 * then hands the case ids and a progress callback to a lower layer and returns how the dialog
 * should end. The data module is captured by reference, so it must outlive the table; settings are
 * fetched through the setup's function on every run.
 */
#include "app/BatchRunActions.h"

#include "app/PayerPackageAction.h"

#include "accounts/BatchCaseFilter.h"
#include "batch/BatchRuns.h"
#include "batch/CaseReports.h"
#include "batch/Selection.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfImport.h"
#include "exchange/RegionCode.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"

#include <memory>

namespace taven {

// Splitting drops empty pieces before trimming, so "a, b,,c " gives a, b and c; a piece of blanks
// such as " " survives the split and is kept as an empty string.
QStringList listSetting(const SettingsFile& settings, const TextSetting& setting)
{
    QStringList out;
    for (const QString& part : settings.read(setting).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.trimmed();
    return out;
}

namespace {

// A run's "position of maximum" on the dialog's bar.
std::function<void(int, int)> barOf(UserDialogs& dialogs)
{
    // The state sits behind a shared pointer so every copy of the returned function moves the same
    // bar; maximum starts at -1 so the first call always starts the bar.
    struct State {
        int maximum = -1;
        int position = 0;
    };
    auto state = std::make_shared<State>();
    return [&dialogs, state](int position, int maximum) {
        // A new maximum or a step backwards restarts the bar from zero. Example: calls (0,10),
        // (3,10), (10,10) start a bar of 10, step it by 3, then by 7 and finish it; a later (2,10)
        // starts it again. The dialogs are held by reference, so the function must not be called
        // once they are gone.
        if (maximum != state->maximum || position < state->position) {
            dialogs.progressStart(maximum);
            state->maximum = maximum;
            state->position = 0;
        }
        if (position > state->position)
            dialogs.progressStep(position - state->position);
        state->position = position;
        // Finishing is told on every call whose position has reached the maximum, so repeating the
        // final position finishes again, and a first call (0,0) starts and finishes at once.
        if (position >= maximum)
            dialogs.progressFinish();
    };
}

// The outcome of one filtering: the case ids together with the working organisation and set codes
// they were built from, which mode 6 reuses for the dissolution.
struct Selection {
    std::vector<qint64> cases;
    QString workingLpu;
    QStringList setCodes;
};

// The month setting is read on every call, and the working organisation and set codes come from
// the data module as it stands at the time of the run.
Selection select(TDM& dm, const BatchRunInput& in, const SettingsFile& settings)
{
    Selection s;
    s.workingLpu = workingLpuCode(dm);
    s.setCodes = dm.sets.BuildLpuFilters().codes;
    const CaseFilterRules rules = batchRunFilterRules(in.actionCode, settings.read(kv::ConstansMonthp));
    s.cases = selectCaseIds(dm.database(), BuildCaseFilter(in.filter, s.workingLpu, s.setCodes, rules));
    return s;
}

// A dialogs object given with the input takes precedence over the data module's own.
UserDialogs& dialogsOf(TDM& dm, const BatchRunInput& in) { return in.dialogs ? *in.dialogs : dm.dialogs(); }

} // namespace

// Modes not listed keep the default rules; monthp only takes effect for modes 20 and 22.
CaseFilterRules batchRunFilterRules(int actionCode, int monthp)
{
    CaseFilterRules rules;
    switch (actionCode) {
    case 6:   // the accounts of the period are dissolved first, so their cases qualify
    case 17:  // "Включать данные счетов"
        rules.account = CaseFilterRules::Account::UnlessTicked;
        break;
    case 20:
        rules.widenMonths = monthp;
        break;
    case 22:  // a case taken out of an account keeps its date but is in none
        rules.widenMonths = monthp;
        rules.account = CaseFilterRules::Account::NumberOnly;
        break;
    default:
        break;
    }
    return rules;
}

void addBatchRunActions(BatchActions& actions, TDM& dm, BatchRunSetup setup)
{
    // The runs over the selected cases, each with its error list in the
    // working folder and its progress on the dialog's bar.
    using Run = BatchRunResult (*)(TDM&, UserDialogs&, const CaseRunInput&);
    // Modes 1, 2 and 7 share one closure shape and differ only in the run function; the run's
    // result is dropped and the dialog gets a default end.
    const std::pair<int, Run> listed[] = {{1, recountBedDays}, {2, checkValidity}, {7, recalcCostForPeriod}};
    for (const auto& [code, run] : listed) {
        actions[code] = [&dm, setup, run](const BatchRunInput& in) {
            UserDialogs& dialogs = dialogsOf(dm, in);
            CaseRunInput input;
            input.cases = select(dm, in, setup.settings()).cases;
            input.progress = barOf(dialogs);
            // The mode number itself goes on as the service command.
            input.serviceCommand = in.actionCode;
            run(dm, dialogs, input);
            return BatchRunEnd{};
        };
    }

    actions[6] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        const Selection s = select(dm, in, setup.settings());
        CaseRunInput input;
        input.cases = s.cases;
        input.progress = barOf(dialogs);
        // A dissolution is only asked for when the filter includes accounts. It then covers the
        // whole organisation set when included organisations are ticked, otherwise only the
        // working one, and it is bounded by the period only when the filter is by date.
        std::optional<AccountDissolution> dissolve;
        if (in.filter.includeAccounts) {
            dissolve.emplace();
            dissolve->organisations = in.filter.includedLpus ? s.setCodes : QStringList{s.workingLpu};
            if (in.filter.byDate) {
                dissolve->from = in.filter.from;
                dissolve->to = in.filter.to;
            }
        }
        deleteCases(dm, dialogs, input, dissolve);
        return BatchRunEnd{};
    };

    actions[17] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        const SettingsFile& settings = setup.settings();
        // The region code is read before any case is selected.
        const QString region = requiredRegionCode(settings);
        const Selection s = select(dm, in, settings);
        exchange::DbfExportRequest request;
        request.caseIds = s.cases;
        // The export folder is derived from the program folder and the working organisation, and
        // the log goes beside the program.
        request.folder = exchange::dbfExportFolder(setup.programDir, s.workingLpu, false);
        request.settings.workingLpu = s.workingLpu;
        request.settings.regionCode = region;
        request.settings.article9Lpus = listSetting(settings, kv::SiteRulesHospPayArticle9Lpus);
        request.logPath = setup.programDir + QStringLiteral("kv.log");
        if (in.filter.byDate) {
            request.periodBegin = in.filter.from;
            request.periodEnd = in.filter.to;
        }
        request.programVersion = setup.programVersion;
        const exchange::DbfExportResult r = exchange::exportDbfSet(dm.database(), request, dialogs, barOf(dialogs));
        // The export's success goes in the first field of the end, the field mode 16 fills from
        // closesDialog().
        return BatchRunEnd{r.ok(), std::nullopt};
    };

    actions[16] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        SettingsFile& settings = setup.settings();
        const QString region = requiredRegionCode(settings);
        // The folder is kept before any file is looked at; a folder or a
        // settings file that cannot be kept is told and the import goes on.
        keepSettingsText(dialogs, settings, kv::InputPathForDbfPath, QStringLiteral("Папка с данными для приема"),
                         in.importFolder);
        exchange::DbfImportRequest request;
        request.folder = in.importFolder;
        // The import mode arrives as a plain integer, so it must hold a value of DbfImportMode.
        request.mode = static_cast<exchange::DbfImportMode>(in.importMode);
        // The duplicate check mode comes from the program-wide state, not from the page.
        request.duplicateCheckMode = state().DuplicateCheckMode;
        request.regionCode = region;
        // The import does no case selection; it only takes the organisation set codes.
        request.organisations = dm.sets.BuildLpuFilters().codes;
        // The check pass holds the data module and dialogs by reference, so it is only valid while
        // importDbfSet runs.
        const auto passes = [&dm, &dialogs](const std::vector<exchange::DbfImportedCase>& cases,
                                            exchange::DbfImportPassLog& log) {
            checkImportedCases(dm, dialogs, cases, log);
        };
        const exchange::DbfImportResult r = exchange::importDbfSet(dm, dialogs, request, passes, barOf(dialogs));
        return BatchRunEnd{r.closesDialog(), std::nullopt};
    };

    actions[18] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        // Everything for the payer package, including the setup's XML window hook, is left to
        // runPayerPackageAction.
        return runPayerPackageAction(dm, in, dialogs, barOf(dialogs), setup);
    };

    actions[22] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        const Selection s = select(dm, in, setup.settings());
        // The duplicate stays of the selected cases go to a workbook, given the program folder.
        duplicatesToWorkbook(dm.database(), dialogs, s.cases, setup.programDir, barOf(dialogs));
        return BatchRunEnd{};
    };

    actions[50] = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = dialogsOf(dm, in);
        // The death register ignores the page's case selection; its period and optional insurer
        // come from the formation part of the input.
        DeathRegisterRequest request;
        request.begin = in.formation.periodBegin;
        request.end = in.formation.periodEnd;
        if (in.formation.insurerId)
            request.insurer = *in.formation.insurerId;
        request.lpu = workingLpuCode(dm);
        Dataset& lpu = dm.sets.LPUWork;
        // The short name is taken only from an open, non-empty organisation dataset; otherwise it
        // stays unset.
        if (lpu.isActive() && !lpu.isEmpty())
            request.shortName = lpu.value(QStringLiteral("SHORTNAME")).toString().trimmed();
        request.organisations = dm.sets.BuildLpuFilters().codes;
        request.programDir = setup.programDir;
        request.progress = barOf(dialogs);
        const CaseReportResult r = deathRegister(dm.database(), dialogs, request);
        // Without an insurer the page stays for the user to choose one; the
        // setting that keeps the dialog open after a formation keeps it here too.
        const bool noInsurer = r.path.isEmpty() && !in.formation.insurerId;
        // Example: with no insurer chosen and no file written, noInsurer is true and the dialog
        // stays; with a file written it closes unless the CardAccountClose setting is on.
        return BatchRunEnd{!noInsurer && !setup.settings().read(kv::CardAccountClose), std::nullopt};
    };
}

void addCasesOutsideAccountsAction(BatchActions& actions, TDM& dm, std::function<SettingsFile&()> settings,
                                   std::function<void(const BoundSql&)> showCases)
{
    // The settings function is called on each run, and the statement built from the selected case
    // ids goes to showCases; the dialog is given a default end.
    actions[20] = [&dm, settings, showCases](const BatchRunInput& in) {
        showCases(casesOutsideAccountsSql(select(dm, in, settings()).cases));
        return BatchRunEnd{};
    };
}

} // namespace taven
