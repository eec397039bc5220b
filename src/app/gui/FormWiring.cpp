#include "app/gui/FormOpeners.h"

#include "accounts/AccountBatchActions.h"
#include "accounts/AccountCommands.h"
#include "accounts/gui/Tkdcountfrm.h"
#include "app/MainWindowRules.h"
#include "accounts/gui/Treestrfrm.h"
#include "app/BatchRunActions.h"
#include "app/CaseCostSheet.h"
#include "app/gui/AccountNode.h"
#include "app/gui/SelectionDialogSide.h"
#include "app/gui/Tmainfrm.h"
#include "app/gui/ToolsWiring.h"
#include "batch/gui/Tstatfrm.h"
#include "card/gui/CaseCard.h"
#include "card/gui/LpuSelFrm.h"
#include "data/DM.h"
#include "data/DatabaseBackup.h"
#include "data/gui/Spravfrm.h"
#include "exchange/gui/TXML.h"
#include "exchange/gui/TfXML.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryImport.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QDate>
#include <QPointer>
#include <QTableView>

#include <memory>

namespace taven {

namespace {

// The XML package form, made at its first use and kept until the program
// ends (the window owns it): the package runs write their pairs through it,
// so every xml.log it saves holds all its accounts, and its own command
// shows its pages.
using XmlPackageForm = std::function<TfXML&()>;

XmlPackageForm xmlPackageForm(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    auto form = std::make_shared<QPointer<TfXML>>();
    return [form, &window, &dm, &dialogs]() -> TfXML& {
        const QString region = settingsIni().read(kv::SiteRegionCode);
        const QStringList setCodes = dm.sets.BuildLpuFilters().codes;
        if (!*form) {
            *form = new TfXML(dm.database(), region, setCodes, dialogs, settingsIni(), &window);
            // Its import page writes cases: the case list shows them afterwards.
            (*form)->setImportAction([&window, import = xmlPairImportAction(dm, dialogs)](
                                         const QString& personsFile, const QString& dataFile, int mode,
                                         const XmlImportProgress& progress, XmlLogMemo* log) {
                XmlPairImportResult result = import(personsFile, dataFile, mode, progress, log);
                window.reloadCaseList();
                return result;
            });
        }
        (*form)->setExportScope(region, setCodes);
        return **form;
    };
}

// The commands on the selected account and the service menu's backup and
// restore: headless routines, with the window's tree and lists around them.
void wireAccountCommands(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    auto& work = window.openers().itemWork;
    // disband and delete: whatever the outcome after Yes, the tree anew on root 0
    auto removal = [&window, &dm, &dialogs](auto command) {
        return [&window, &dm, &dialogs, command] {
            const AccountNode* node = window.currentAccount();
            if (!node)
                return;
            const QStringList setCodes = dm.sets.BuildLpuFilters().codes;
            if (command(dm, dialogs, setCodes, node->data.Account) != AccountCommandOutcome::Declined)
                window.showCasesWithoutAccount();
        };
    };
    work[QStringLiteral("DisAccount")] = work[QStringLiteral("disacc2")] = removal(disbandAccountCommand);
    work[QStringLiteral("N36")] = work[QStringLiteral("N37")] = removal(deleteAccountCommand);

    // The account commands name the registry form's mode in their own terms.
    const RegistryFormOpener accountRegistryForm = [&window](AccountRegistryMode mode) {
        window.openers().registryForm(mode == AccountRegistryMode::CostRecalculation
                                          ? RegistryMode::AccountCostRecalculation
                                          : RegistryMode::AccountRegistry);
    };
    auto recalculate = [&dm, &dialogs, &window, accountRegistryForm] {
        if (const AccountNode* node = window.currentAccount())
            recalculateAccountCommand(dm, dialogs, node->data.Account, accountRegistryForm);
    };
    if (!window.openers().registryFormBuilds ||
        window.openers().registryFormBuilds(RegistryMode::AccountCostRecalculation))
        work[QStringLiteral("N57")] = work[QStringLiteral("N56")] = recalculate;

    for (const char* item : {"N38", "N39", "N40", "N41"}) {
        const int order = findCommand(QString::fromLatin1(item))->tag;
        work[QString::fromLatin1(item)] = [&window, &dm, &dialogs, order, accountRegistryForm] {
            const AccountNode* node = window.currentAccount();
            if (!node)
                return;
            window.ReestrOrder = order;
            RegistryWorkbookRequest request;
            request.account = node->data.Account;
            request.order = order;
            request.registryKind = state().RegistryKind;
            request.workingLpu = dm.sets.LPUWork.isActive() && !dm.sets.LPUWork.isEmpty()
                                     ? dm.sets.LPUWork.value(QStringLiteral("LPU")).toString().trimmed()
                                     : QString();
            registryWorkbookCommand(dm, dialogs, settingsIni(), request, accountRegistryForm);
        };
    }
    work[QStringLiteral("N24")] = [&window] {
        window.openers().registryForm(RegistryMode::AccountDateOrder);
        window.rebuildAccountTree();
    };

    work[QStringLiteral("excelbtn")] = work[QStringLiteral("pmExcel")] = [&window] { window.excelbtnClick(); };

    auto session = [&window, &dm] {
        return BackupSession{dm.connection(),
                             [] { return readDatabaseLogin(settingsIni()); },
                             state().ProgramDir,
                             QDate::currentDate(),
                             QString::fromLatin1(GbakProgram),
                             [&window] { window.releaseDatabase(); },
                             [&window](bool dataReplaced) { window.databaseReopened(dataReplaced); }};
    };
    work[QStringLiteral("N9")] = [session, &dialogs] {
        BackupSession s = session();
        backupDatabaseCommand(s, dialogs);
    };
    work[QStringLiteral("N10")] = [session, &dialogs] {
        BackupSession s = session();
        restoreDatabaseCommand(s, dialogs);
    };
}

// "Стоимость случая" on the case under the cursor of the case list.
void wireCaseCostSheet(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    window.openers().itemWork[QStringLiteral("pmCaseCost")] = [&window, &dm, &dialogs] {
        Dataset& cases = dm.sets.qPacient;
        if (window.notebookPage() != QLatin1String("pacient") || !cases.isActive() || cases.isEmpty())
            return;
        CaseCostSheetRequest request;
        request.key = {cases.value(QStringLiteral("LPU")).toString().trimmed(),
                       cases.value(QStringLiteral("INDEF")).toInt()};
        request.regionLpuPrefix = settingsIni().read(kv::SiteRegionLpuPrefix);
        ReportWorkbook workbook(state().ProgramDir, dialogs);
        DatabaseCaseCostEngines engines(dm, dialogs);
        if (fillCaseCostSheet(dm.connection(), engines, dialogs, workbook, request))
            workbook.show();
    };
}

// The batch dialog and the runs of its modes. Each part that builds a run
// adds it to the table here; a mode without one stays disabled in the menus.
std::shared_ptr<const BatchActions> wireBatchDialog(Tmainfrm& window, TDM& dm, UserDialogs& dialogs,
                                                    const XmlPackageForm& xmlForm)
{
    auto actions = std::make_shared<BatchActions>();
    addAccountActions(*actions, dm, {[]() -> SettingsFile& { return settingsIni(); }, programVersionText()});
    BatchRunSetup runs{[]() -> SettingsFile& { return settingsIni(); }, state().ProgramDir, programVersionText(), {}};
    // The package run's XML step writes through the XML package form.
    runs.xmlPackageView = [xmlForm]() -> XmlPairWriter {
        QPointer<TfXML> form = &xmlForm();
        return [form](const Struct_Account& account, const QString& folder) {
            return form && form->ExportAccount(account, folder).ok;
        };
    };
    addBatchRunActions(*actions, dm, runs);

    window.openers().batchDialog = [&window, &dm, &dialogs, actions](BatchMode mode) {
        Tkdcountfrm form(dm, dialogs, settingsIni(), int(mode), *actions,
                         [&window](bool rebuildAccountTree) {
                             window.reloadCaseList();
                             if (rebuildAccountTree)
                                 window.rebuildAccountTree();
                         },
                         &window);
        form.exec();
    };
    window.openers().batchDialogRuns = [actions](BatchMode mode) { return actions->contains(int(mode)); };
    return actions;
}

} // namespace

// Each form is wired here to the window's opener of its kind, and the
// window enables the commands that reach it.
void wireForms(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    window.openers().registryForm = [&window, &dm, &dialogs](RegistryMode mode) {
        Treestrfrm form(dm, dialogs, settingsIni(), RegistryFormMode(int(mode)), &window);
        form.exec();
    };
    window.openers().registryFormBuilds = [](RegistryMode mode) {
        return Treestrfrm::builds(RegistryFormMode(int(mode)));
    };
    wireAccountCommands(window, dm, dialogs);
    const XmlPackageForm xmlForm = xmlPackageForm(window, dm, dialogs);
    window.openers().itemWork[QStringLiteral("fXML")] = [xmlForm, &dm] {
        xmlForm().ShowPages(workingLpuCode(dm));
    };
    const std::shared_ptr<const BatchActions> batchActions = wireBatchDialog(window, dm, dialogs, xmlForm);
    wireToolsAndReports(window, dm, dialogs);
    wireCaseCostSheet(window, dm, dialogs);
    window.openers().xmlExport = [&window, &dm, &dialogs] {
        TXML form(dm, dialogs, settingsIni(), mainWindowCaption(), &window);
        form.exec();
    };
    window.openers().statistics = [&window, &dm, &dialogs, batchActions] {
        // The registries, the grid copy and the structure of the selection.
        StatFormOpeners openers;
        openers.registryForm = [&window, &dm, &dialogs](int mode, const QTableView* copied) {
            Treestrfrm form(dm, dialogs, settingsIni(), RegistryFormMode(mode), &window);
            form.setCopiedGrid(copied);
            form.exec();
        };
        // The batch dialog's report of cases outside accounts fills this browser.
        Tstatfrm* browser = nullptr;
        // "Настройка таблицы": the settings dialog on its column page.
        openers.columnSettings = [&window, &dm, &dialogs, &browser](Dataset& grid, std::function<void()> changed) {
            openColumnSettings(window, dm, dialogs, grid, std::move(changed), browser);
        };
        openers.casesOutsideAccounts = [&window, &dm, &dialogs, &browser, batchActions] {
            BatchActions actions = *batchActions;
            addCasesOutsideAccountsAction(
                actions, dm, []() -> SettingsFile& { return settingsIni(); },
                [&browser](const BoundSql& cases) {
                    if (browser)
                        browser->showCases(cases);
                });
            Tkdcountfrm form(dm, dialogs, settingsIni(), int(BatchMode::CasesOutsideAccounts), actions, {}, &window);
            form.exec();
        };
        Tstatfrm form(dm, dialogs, openers, &window);
        browser = &form;
        form.exec();
    };
    window.openers().caseCard = [&window, &dm, &dialogs](const CaseCardRequest& request) {
        CaseCardOptions options;
        options.isNew = request.isNew;
        options.refusalTicked = request.refusalTicked;
        options.readOnly = request.readOnly;
        openCaseCard(&window, dm, dialogs, options);
    };
    // The reference book's doctors and names are completed on the selection
    // dialog's pages.
    window.openers().referenceBook = [&window, &dm, &dialogs](SpravMode mode) {
        Tspravfrm form(dm, dialogs, mode, &window);
        form.setRowDialogOpener([&dm, &dialogs](RowDialog page, QWidget* owner) {
            const SelectionMode pageMode = page == RowDialog::Doctor      ? SelectionMode::Doctor
                                           : page == RowDialog::FirstName ? SelectionMode::FirstName
                                                                          : SelectionMode::Patronymic;
            openSelectionPage(dm, dialogs, pageMode, owner);
        });
        form.exec();
        if (const auto panels = form.organisationShown(); panels && panels->size() == 3)
            window.showOrganisation(panels->at(0), panels->at(1), panels->at(2));
    };
    // Search, the working organisation (also at start), bank details and doctors.
    window.openers().selectionDialog = [&window, &dm, &dialogs](SelectionMode mode) {
        return openSelectionDialog(window, dm, dialogs, mode);
    };
}

} // namespace taven
