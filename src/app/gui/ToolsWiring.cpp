/*
 * Wires the main window's settings, sort, report, repair and case commands into its FormOpeners:
 * settingsDialog picks the sort dialog or the settings dialog by mode, and itemWork maps menu item
 * names to closures. Every closure captures the window, data module and dialogs by reference, so
 * those must outlive the openers. Period reports ask for a period through ReportParamsDialog and
 * only then fill a ReportWorkbook rooted at the program directory and show it. The case commands
 * take their case from the current row of the case grid.
 */
#include "app/gui/ToolsWiring.h"

#include "app/AdHocReports.h"
#include "app/DataRepairs.h"
#include "app/OncoExtract.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/ReportParamsDialog.h"
#include "app/gui/ServiceDialog.h"
#include "app/gui/PrvsRecodeForm.h"
#include "app/gui/Tmainfrm.h"
#include "data/DM.h"
#include "data/Startup.h"
#include "data/gui/Spravfrm.h"
#include "platform/ProgramState.h"
#include "platform/Utility.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QAbstractProxyModel>
#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromUtf8(s); }

// Returns the working organisation's code, trimmed, or an empty string when LPUWork is closed or
// has no rows, so no value is read from an empty set.
QString workingLpuOf(TDM& dm)
{
    Dataset& work = dm.sets.LPUWork;
    return work.isActive() && !work.isEmpty() ? work.value(QStringLiteral("LPU")).toString().trimmed() : QString();
}

// The case under the cursor of the case list; nothing when there is none.
std::optional<CaseKey> currentCase(Tmainfrm& window)
{
    // The row is -1 when the grid has no current index; the two checks turn that, and any row past
    // the model's end, into no case.
    const int row = window.caseGrid()->currentIndex().row();
    if (row < 0 || row >= window.caseList()->rowCount())
        return std::nullopt;
    return CaseKey{window.caseList()->value(row, QStringLiteral("LPU")).toString(),
                   window.caseList()->value(row, QStringLiteral("INDEF")).toInt()};
}

// The dataset behind a grid of the window.
Dataset* datasetOf(Tmainfrm& window, TDM& dm, QObject* grid)
{
    // Anything that is not a DataGrid, a null active grid included, gives null.
    auto* g = qobject_cast<DataGrid*>(grid);
    if (!g)
        return nullptr;
    // The case grid is answered with qPacient directly rather than through its model.
    if (g == window.caseGrid())
        return &dm.sets.qPacient;
    QAbstractItemModel* model = g->model();
    // Unwinds any chain of proxies down to the source model; a grid whose base model is not a
    // DatasetModel gives null.
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    auto* datasetModel = qobject_cast<DatasetModel*>(model);
    return datasetModel ? datasetModel->dataset() : nullptr;
}

// The organisation picked in the reference book, for the settings page.
std::function<std::optional<QString>()> organisationPicker(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    // Each call opens the reference book modally in Lpu mode; closing it without a pick gives
    // nullopt.
    return [&window, &dm, &dialogs]() -> std::optional<QString> {
        Tspravfrm form(dm, dialogs, SpravMode::Lpu, &window);
        form.exec();
        if (form.picked())
            return form.picked()->code;
        return std::nullopt;
    };
}

void openSettings(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    ServiceContext context;
    context.workingLpu = workingLpuOf(dm);
    Dataset* dataset = datasetOf(window, dm, window.activeGrid());
    context.activeDataset = dataset;
    // The dataset is fixed when the dialog opens; the movement grid and case list rebuild their
    // own columns, while any other grid is looked up again through activeGrid() at the time of the
    // call.
    context.movementFieldsChanged = [&window, &dm, dataset] {
        if (dataset == &dm.sets.qpacmov) {
            // The movement grid's columns are one default MovementGridColumn followed by those the
            // movement dataset describes.
            window.setMovementGridColumns(QList<MovementGridColumn>{MovementGridColumn{}}
                                          + movementGridColumnsOf(dm.sets.qpacmov));
        } else if (dataset == &dm.sets.qPacient) {
            window.caseList()->rebuildColumns();
        } else if (DataGrid* g = window.activeGrid()) {
            QAbstractItemModel* model = g->model();
            while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
                model = proxy->sourceModel();
            if (auto* m = qobject_cast<DatasetModel*>(model))
                m->rebuildColumns();
        }
    };
    context.pickOrganisation = organisationPicker(window, dm, dialogs);
    Tservicefrm dialog(dm, dialogs, SettingsMode::Settings, std::move(context), &window);
    dialog.exec();
}

void openSort(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    ServiceContext context;
    context.workingLpu = workingLpuOf(dm);
    CaseListModel* model = window.caseList();
    // The sort is always of the case grid.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString field = model->fieldOfColumn(c);
        if (!field.isEmpty())
            context.sortColumns << SortColumn{model->headerData(c, Qt::Horizontal).toString(), field};
    }
    // Preselects the column under the cursor; with no current index (-1) nothing is preselected.
    const int current = window.caseGrid()->currentIndex().column();
    if (current >= 0)
        context.selectedColumn = model->headerData(current, Qt::Horizontal).toString();
    Tservicefrm dialog(dm, dialogs, SettingsMode::Sort, std::move(context), &window);
    dialog.exec();
    // With no result the window's order and caption stay as they were; this function only stores
    // them and does not reload the case list.
    if (const auto& result = dialog.sortResult()) {
        window.OrderByText = result->orderBy;
        window.SortCaption = result->caption;
    }
}

// A report of the documents menu: the period first; any answer but OK ends it.
template <class Fill>
std::function<void()> report(Tmainfrm& window, UserDialogs& dialogs, Fill fill)
{
    // The fill is copied into the closure, so it outlives the call that built it.
    return [&window, &dialogs, fill] {
        ReportParamsDialog params(&window);
        if (params.exec() != QDialog::Accepted)
            return;
        const ReportPeriod period = params.period();
        ReportWorkbook book(state().ProgramDir, dialogs);
        // Every fill is handed the KSG conditions; the period reports below drop them.
        fill(book, period, params.ksgConditions());
        book.show();
    };
}

} // namespace

// Like the settings command but on a given dataset and callback, opening at the column page; the
// parent falls back to the window when none is given.
void openColumnSettings(Tmainfrm& window, TDM& dm, UserDialogs& dialogs, Dataset& grid,
                        std::function<void()> columnsChanged, QWidget* parent)
{
    ServiceContext context;
    context.workingLpu = workingLpuOf(dm);
    context.activeDataset = &grid;
    context.movementFieldsChanged = std::move(columnsChanged);
    context.pickOrganisation = organisationPicker(window, dm, dialogs);
    context.columnPage = true;
    // The keyboard layout is switched to Russian before the dialog opens.
    SwitchKeyboardLayout(QStringLiteral("Ru"));
    Tservicefrm dialog(dm, dialogs, SettingsMode::Settings, std::move(context), parent ? parent : &window);
    dialog.exec();
}

void wireToolsAndReports(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    // SettingsMode::Sort goes to the sort dialog; every other mode opens the settings dialog.
    window.openers().settingsDialog = [&window, &dm, &dialogs](SettingsMode mode) {
        if (mode == SettingsMode::Sort)
            openSort(window, dm, dialogs);
        else
            openSettings(window, dm, dialogs);
    };

    auto& work = window.openers().itemWork;
    using Report = void (*)(TDM&, ReportWorkbook&, const ReportPeriod&);
    // Six reports that need only a period share one adapter keyed by their menu item name.
    const std::pair<const char*, Report> periodReports[] = {
        {"Rep3Days", reportCasesWithMovements}, {"RepOtdel", reportByDepartments},
        {"Rep110", reportProfile110},           {"RepAnalizN", reportWorkAnalysis},
        {"RepAnalizPac", reportTreatedAnalysis}, {"RepStat", reportAgeStatistics},
    };
    for (const auto& entry : periodReports) {
        // The function pointer is copied out of the entry so each closure keeps its own report
        // after the loop ends.
        const Report fill = entry.second;
        work[QString::fromLatin1(entry.first)] =
            report(window, dialogs, [&dm, fill](ReportWorkbook& book, const ReportPeriod& p, const KsgConditions&) {
                fill(dm, book, p);
            });
    }
    // N121 is the only report here that uses the KSG conditions.
    work[QStringLiteral("N121")] =
        report(window, dialogs, [&dm](ReportWorkbook& book, const ReportPeriod& p, const KsgConditions& k) {
            reportKsgRange(dm, book, p, k);
        });

    // Without a current case the command does nothing and shows no message.
    work[QStringLiteral("pmOncoExtract")] = [&window, &dm, &dialogs] {
        const std::optional<CaseKey> key = currentCase(window);
        if (!key)
            return;
        ReportWorkbook book(state().ProgramDir, dialogs);
        writeOncoExtract(book, readOncoExtract(dm, *key));
        book.show();
    };

    // Repairs.
    work[QStringLiteral("Button1")] = [&dm] { fillFederalResultCodes(dm); };
    work[QStringLiteral("N95")] = [&dialogs] { showErrorSearchTime(dialogs, QDateTime::currentDateTime()); };
    work[QStringLiteral("N96")] = [&dm, &dialogs] { deleteDrugsOutsideTreatment(dm, dialogs); };
    work[QStringLiteral("N97")] = [&dm, &dialogs] { refreshVmpGroups(dm, dialogs); };
    work[QStringLiteral("N98")] = [&dm, &dialogs] { clearLostAccountLinks(dm, dialogs); };
    work[QStringLiteral("N99")] = [&dm, &dialogs] { clearEmptyIdentityDocuments(dm, dialogs); };
    work[QStringLiteral("N102")] = [&dm, &dialogs] { clearZeroDrugSchemes(dm, dialogs); };
    // Runs only on the "pacient" page and with a current case; otherwise nothing happens.
    work[QStringLiteral("pmClearError")] = [&window, &dm] {
        if (window.notebookPage() != QLatin1String("pacient"))
            return;
        if (const auto key = currentCase(window))
            clearValidationCode(dm, *key);
    };
    work[QStringLiteral("pmRemoveFromAccount")] = [&window, &dm] {
        if (window.notebookPage() != QLatin1String("pacient"))
            return;
        if (const auto key = currentCase(window))
            removeCaseFromAccount(dm, *key, state().AllowAccountEdit);
    };
    work[QStringLiteral("pmUpdateSmo")] = [&dm, &dialogs] { updateInsurerRequisites(dm, dialogs, workingLpuOf(dm)); };
    work[QStringLiteral("pmF003")] = [&dm, &dialogs] { runStatementFile(dm, dialogs, state().ProgramDir); };

    // The recode tool lives for the run: its choices stay as they were left.
    auto recode = std::make_shared<QPointer<PrvsRecodeForm>>();
    // The mode and title are set anew on every call, before the form is shown modally.
    window.openers().specialtyRecode = [&window, &dm, &dialogs, recode] {
        if (!*recode)
            *recode = new PrvsRecodeForm(dm, dialogs, &window);
        (*recode)->setMode(1);
        (*recode)->setWindowTitle(l("СПЕЦИАЛЬНОСТЬ_МП"));
        (*recode)->exec();
    };
}

} // namespace taven
