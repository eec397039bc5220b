// The main window's case grid: the case under its cursor, the filter and
// the sort.

#include "app/gui/Tmainfrm.h"
#include "app/gui/MainWindowParts.h"

#include "app/CaseList.h"
#include "app/gui/AccountNode.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/Utility.h"

#include <QAction>
#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>

namespace taven {

// ---- the case under the cursor -----------------------------------------------------------

void Tmainfrm::caseGridRowChanged(int)
{
    // Row changes only schedule a sync, so quick cursor moves cost one reopen of qPacient instead
    // of one per row.
    scheduleCaseSync();
}

void Tmainfrm::scheduleCaseSync()
{
    // At most one sync is queued at a time. None is queued while the window closes.
    if (m_caseSyncPending || m_closing)
        return;
    m_caseSyncPending = true;
    QTimer::singleShot(0, this, [this] {
        // recordCommand and deleteRecord may run the sync directly before the timer fires. That
        // clears the flag, and the queued call then does nothing.
        if (m_caseSyncPending)
            syncCurrentCase();
    });
}

void Tmainfrm::syncCurrentCase()
{
    // The flag is cleared before the early returns, so a sync skipped for an edit in progress is
    // not queued again by this call.
    m_caseSyncPending = false;
    if (m_closing)
        return;
    const QModelIndex current = m_pacientGrid->currentIndex();
    // With no current row, lpu and indef stay null QVariants, and qPacient is reopened with null
    // parameters.
    const int row = current.isValid() ? current.row() : -1;
    QVariant lpu, indef;
    if (row >= 0 && row < m_caseModel->rowCount()) {
        lpu = m_caseModel->value(row, QStringLiteral("LPU"));
        indef = m_caseModel->value(row, QStringLiteral("INDEF"));
    }
    Dataset& p = m_dm.sets.qPacient;
    if (p.isEditing())
        return;  // a case being edited stays where it is
    // No reopen is needed when qPacient already shows the case under the cursor. reloadCaseListAt
    // sets m_forceCaseSync to get one anyway.
    if (!m_forceCaseSync && p.isActive() && !p.isEmpty() && p.value(QStringLiteral("INDEF")) == indef
        && p.value(QStringLiteral("LPU")) == lpu)
        return;
    m_forceCaseSync = false;
    // Parameters are set between close and open so that the open reads the new case.
    guarded([&] {
        p.close();
        p.setParam(QStringLiteral("lpu"), lpu);
        p.setParam(QStringLiteral("indef"), indef);
        p.open();
    });
}

// ---- filter, sort, toolbar ---------------------------------------------------------------------

void Tmainfrm::switchFilter()
{
    ProgramState& st = state();
    QAction* filter = m_tools.filter;
    SettingsFile* ini = settingsOrNull();
    guarded([&] {
        // On the accounts page the button switches between the working organisation's cases and
        // the cases of its sub-organisations; on the other page it switches the MES filter.
        if (currentTab() == LeftTab::Accounts) {
            Dataset& p = m_dm.sets.qPacient;
            // ShowSubLpu still holds the old state here. Setting it on builds the filter from the
            // working organisation alone and hides the LPU column; setting it off uses LpuFilter
            // and shows the column.
            if (st.ShowSubLpu) {
                filter->setToolTip(caseFilterHint(false));
                if (ini)
                    ini->write(kv::IncludeLpuData, false);
                LpuFilters none;
                st.PacientFilter = pacientFilterText(false, workingLpu(), none);
                p.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("LPU"));
                p.setFieldVisible(QStringLiteral("LPU"), false);
            } else {
                filter->setToolTip(caseFilterHint(true));
                if (ini)
                    ini->write(kv::IncludeLpuData, true);
                st.PacientFilter = st.LpuFilter;
                p.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("ЛПУ"));
                p.setFieldVisible(QStringLiteral("LPU"), true);
            }
            // The new state is read back from the settings file that was just written. Without
            // that file the flag simply flips.
            st.ShowSubLpu = ini ? ini->read(kv::IncludeLpuData) : !st.ShowSubLpu;
            m_caseModel->rebuildColumns();
            AccountNode* node = m_currentAccountNode;
            // Running the node handler again reopens the list with the new PacientFilter. Root 0
            // is used when there is no current node.
            AccountTreeChange(node ? node->item : m_accountTree->topLevelItem(0));
        } else {
            if (st.ValidMesOnly) {
                if (ini)
                    ini->write(kv::ConstantsMesAll, false);
                filter->setToolTip(mesFilterHint(false));
            } else {
                if (ini)
                    ini->write(kv::ConstantsMesAll, true);
                filter->setToolTip(mesFilterHint(true));
            }
            // The MES flag follows the same rule: it is read back from settings, and flips when
            // there is no settings file.
            st.ValidMesOnly = ini ? ini->read(kv::ConstantsMesAll) : !st.ValidMesOnly;
            m_dm.sets.ApplyMesFilter();
        }
    });
}

void Tmainfrm::setLpuColumn(const QString& title, bool visible)
{
    Dataset& p = m_dm.sets.qPacient;
    p.setFieldCaption(QStringLiteral("LPU"), title);
    p.setFieldVisible(QStringLiteral("LPU"), visible);
    m_caseModel->rebuildColumns();
}

void Tmainfrm::sortCaseList()
{
    if (!m_openers.settingsDialog)
        return;
    const ProgramState& st = state();
    const QString before = OrderByText;
    // The sort dialog may change OrderByText. If it is unchanged, nothing is reopened.
    guarded([&] { m_openers.settingsDialog(SettingsMode::Sort); });
    if (OrderByText == before)
        return;
    // Section -1 clears the header's sort indicator, because the order now comes from the SQL
    // ORDER BY.
    m_pacientGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    guarded([&] {
        // With SortAllRecords the list holds every case under PacientFilter and no account key.
        // Otherwise the node's own SQL is kept, along with the model's current account.
        if (st.SortAllRecords)
            openCaseList(allCasesSql(st.PacientFilter) + OrderByText, std::nullopt);
        else
            openCaseList(st.PacientListSql + OrderByText, m_caseModel->account());
    });
    writeCaseCount();
    UpdateToolButtons();
    m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: ") + SortCaption);
}

} // namespace taven
