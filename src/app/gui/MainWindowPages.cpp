// The main window's pages: the organisation tree and the pages it shows.

#include "app/gui/Tmainfrm.h"
#include "app/gui/MainWindowParts.h"

#include "app/CaseList.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/DatasetModel.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/Utility.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeWidget>

#include <utility>

namespace taven {

// ---- pages -----------------------------------------------------------------------------------

LeftTab Tmainfrm::currentTab() const
{
    // Index 1 of the page control is the organisation tab; any other index, including -1 with no
    // pages, counts as the accounts tab.
    return m_pageControl->currentIndex() == 1 ? LeftTab::Lpu : LeftTab::Accounts;
}

int Tmainfrm::lpuNodeIndex() const
{
    QTreeWidgetItem* item = m_lpuTree->currentItem();
    // indexOfTopLevelItem finds only top-level items, so a nested item gives -1 as well as no
    // current item does.
    return item ? m_lpuTree->indexOfTopLevelItem(item) : -1;
}

QString Tmainfrm::notebookPage() const
{
    // An empty name when the notebook has no current widget.
    return m_notebook->currentWidget() ? m_notebook->currentWidget()->objectName() : QString();
}

// Re-runs the tab handling, so the shown page and its datasets are set up again.
void Tmainfrm::RefreshPage() { PageControlChange(); }

void Tmainfrm::PageControlChange()
{
    QAction* filter = m_tools.filter;
    if (currentTab() == LeftTab::Accounts) {
        m_notebook->setCurrentWidget(m_pacientPage);
        filter->setToolTip(caseFilterHint(state().ShowSubLpu));
    } else {
        filter->setToolTip(mesFilterHint(state().ValidMesOnly));
        m_notebook->setCurrentWidget(m_rekvizPage);
        m_lpuTree->setFocus();
        QTreeWidgetItem* first = m_lpuTree->topLevelItem(0);
        // Setting the item that is already current changes nothing in the tree, so for the first
        // node the page is built by calling LPUTreeChange directly.
        if (m_lpuTree->currentItem() != first)
            m_lpuTree->setCurrentItem(first);
        else
            LPUTreeChange();
    }
    UpdateToolButtons();
}

void Tmainfrm::rekvizShows(DatasetModel* model)
{
    // The same model again keeps its sort and current row as they are.
    if (m_rekvizShown == model)
        return;
    m_rekvizShown = model;
    // The sort indicator is cleared before the source changes, so no sort of the previous model's
    // column carries over.
    m_rekvizGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_rekvizProxy->setSourceModel(model);
    m_rekvizGrid->setWidthSection(model->dataset()->name());
    // The dataset's current record becomes the grid's current row, mapped through the proxy; a
    // negative record number leaves no row chosen.
    const int row = model->dataset()->recNo();
    if (row >= 0)
        m_rekvizGrid->setCurrentIndex(m_rekvizProxy->mapFromSource(model->index(row, 0)));
}

void Tmainfrm::LPUTreeChange()
{
    const int node = lpuNodeIndex();
    TDMDatasets& sets = m_dm.sets;
    try {
        // Node 0 shows bank details, 1 the profiles with the structure of the plan, 2 the MES
        // list, 3 the doctors.
        switch (node) {
        case 0:
            m_notebook->setCurrentWidget(m_rekvizPage);
            m_rekvizStatus->setText(0, QStringLiteral("Банковские реквизиты"));
            if (!sets.rekviz.isActive())
                sets.rekviz.open();
            rekvizShows(m_rekvizModel);
            break;
        case 1: {
            if (!sets.profiles.isActive())
                sets.profiles.open();
            m_notebook->setCurrentWidget(m_pokazPage);
            // Fields are hidden and shown with captions first, and only then are the model's
            // columns rebuilt, so the grid picks up the visibility changes.
            for (const char* f : {"PLANST9", "PLANST10", "PLANST14", "SUMMA"})
                sets.profiles.setFieldVisible(QString::fromLatin1(f), false);
            const std::pair<const char*, const char*> shown[] = {
                {"KK", "Кол-во коек"}, {"FK", "Ф-ция койки"}, {"SRDL", "Сред. длит."}, {"ZAKAZ", "Заказ"}};
            for (const auto& [f, caption] : shown) {
                sets.profiles.setFieldVisible(QString::fromLatin1(f), true);
                sets.profiles.setFieldCaption(QString::fromLatin1(f), QString::fromUtf8(caption));
            }
            m_profilesModel->rebuildColumns();
            // the kur grid first, so that a failing total below leaves it filled
            if (!sets.qkur.isActive())
                sets.qkur.open();
            for (const auto& [f, caption] :
                 {std::pair<const char*, const char*>{"KUR", "Гр.сложн."}, {"STKD", "Стр-ра к/д (%)"}}) {
                sets.qkur.setFieldVisible(QString::fromLatin1(f), true);
                sets.qkur.setFieldCaption(QString::fromLatin1(f), QString::fromUtf8(caption));
            }
            for (const char* f : {"KDST9", "KDST10", "KDST14", "SUMMA", "all_st9", "all_st10", "all_st14", "all_all"})
                sets.qkur.setFieldVisible(QString::fromLatin1(f), false);
            m_kurModel->rebuildColumns();
            m_pokazGroup->setTitle(QStringLiteral("Структура плана к/д"));

            QSqlQuery q = sql::run(
                m_dm.database(),
                QStringLiteral("select count(*), sum(KK), sum(FK), sum(ZAKAZ), sum(SRDL) from PROFILES where LPU = ?"),
                {workingLpu()});
            // No result row throws DataError, caught below: the status panels and the tool buttons
            // stay as they were.
            if (!q.next())
                throw DataError(QStringLiteral("нет итогов по профилям"));
            const int rows = q.value(0).toInt();
            const qint64 kk = q.value(1).toLongLong();
            m_pokazStatus->setText(0, QStringLiteral("    Итого по ЛПУ"));
            m_pokazStatus->setText(1, q.value(1).toString());
            m_pokazStatus->setText(2, q.value(2).toString());
            if (rows == 0)
                return;  // no average without profile rows: the handling ends here
            // Panel 3 is the average bed count per profile row, e.g. 50 beds over 4 rows gives
            // "12.50"; when rows is 0, panels 3 and 4 keep earlier text and the tool buttons are
            // not updated.
            m_pokazStatus->setText(3, QString::number(double(kk) / rows, 'f', 2));
            m_pokazStatus->setText(4, q.value(3).toString());
            break;
        }
        case 2:
            m_notebook->setCurrentWidget(m_rekvizPage);
            if (!sets.mesall.isActive())
                sets.mesall.open();
            rekvizShows(m_mesallModel);
            m_rekvizStatus->setText(0, sets.mesName);
            break;
        case 3:
            m_notebook->setCurrentWidget(m_rekvizPage);
            m_rekvizStatus->setText(0, QStringLiteral("Врачи ЛПУ"));
            rekvizShows(m_doctorModel);
            if (!sets.doctor.isActive())
                sets.doctor.open();
            break;
        // An unknown node, including -1 when nothing is selected, ends without updating the tool
        // buttons.
        default:
            return;
        }
    } catch (const DataError&) {
        return;  // a failed read ends silently; what was set stays
    }
    // Reached only when a case finished without returning early.
    UpdateToolButtons();
}

void Tmainfrm::selectLpuNode(int node)
{
    // A node out of range gives a null item, which leaves no item current.
    m_lpuTree->setCurrentItem(m_lpuTree->topLevelItem(node));
}

// Accepts "accounts" or "lpu:N"; any other string does nothing. A suffix that is not a number
// reads as 0, so "lpu:x" selects node 0.
void Tmainfrm::showView(const QString& where)
{
    if (where == QLatin1String("accounts")) {
        m_pageControl->setCurrentIndex(0);
        m_notebook->setCurrentWidget(m_pacientPage);
        UpdateToolButtons();
        return;
    }
    if (where.startsWith(QLatin1String("lpu:"))) {
        const int node = where.mid(4).toInt();
        if (m_pageControl->currentIndex() != 1)
            m_pageControl->setCurrentIndex(1);  // lands on node 0
        selectLpuNode(node);
    }
}

void Tmainfrm::mesCellClicked(const QModelIndex& index)
{
    // Reacts only while the MES list is shown. Clicking column 1 shows the name as a tooltip for 5
    // seconds; other columns hide it.
    if (m_rekvizShown != m_mesallModel || !index.isValid())
        return;
    const QString name = m_dm.sets.mesName;
    m_rekvizStatus->setText(0, name);
    if (index.column() == 1)
        QToolTip::showText(QCursor::pos(), name, m_rekvizGrid, QRect(), 5000);
    else
        QToolTip::hideText();
}

void Tmainfrm::profGridDoubleClicked()
{
    // Only for node 2 of the organisation tab; guarded turns data errors and exceptions into error
    // messages.
    if (currentTab() != LeftTab::Lpu || lpuNodeIndex() != 2)
        return;
    guarded([&] {
        TDMDatasets& sets = m_dm.sets;
        if (!sets.mesall.isActive())
            sets.mesall.open();
        if (sets.profiles.isEmpty() || !sets.LPUWork.isActive() || sets.LPUWork.isEmpty())
            return;
        // The code joins the organisation's rank, the profile code and "001", e.g. rank "2" and
        // profile "15" give "215001".
        const QString code = sets.LPUWork.value(QStringLiteral("LPU_RANG")).toString().trimmed()
                             + sets.profiles.value(QStringLiteral("PROF")).toString().trimmed()
                             + QStringLiteral("001");
        // the nearest tariff at or after the code in the list's order by MES
        const int mes = sets.mesall.fieldIndex(QStringLiteral("MES"));
        // A linear scan picks the smallest MES value not below the code, compared as strings: with
        // "214999", "215003" and "216001" it picks "215003". No such value leaves the current
        // record unchanged.
        int nearest = -1;
        for (int r = 0; r < sets.mesall.recordCount(); ++r) {
            const QString value = sets.mesall.valueAt(r, mes).toString();
            if (value >= code && (nearest < 0 || value < sets.mesall.valueAt(nearest, mes).toString()))
                nearest = r;
        }
        if (nearest >= 0)
            sets.mesall.moveTo(nearest);
    });
}

} // namespace taven
