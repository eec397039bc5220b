/*
 * Adapts the main window to the two interfaces of the selection dialog and opens that dialog.
 * MainWindowOrganisation forwards what the organisation choice changes to Tmainfrm. DataGridSearch
 * lets the search page read and move through a grid backed by a case list, a proxied dataset or a
 * plain dataset model, and it restores the grid when destroyed. openSelectionDialog builds the
 * side the mode needs and runs the dialog modally. It turns the outcome into a picked name, into
 * nothing, or into a thrown ProgramEndRequest.
 */
#include "app/gui/SelectionDialogSide.h"

#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/Tmainfrm.h"
#include "card/gui/LpuSelFrm.h"
#include "data/Dataset.h"
#include "platform/UserDialogs.h"

#include <QSortFilterProxyModel>
#include <QTreeWidget>

namespace taven {

// ---- the organisation choice ----------------------------------------------------------------

bool MainWindowOrganisation::isShown() const { return m_window.isStarted() || m_window.isVisible(); }

void MainWindowOrganisation::setSiteReportsVisible(bool visible) { m_window.setSiteReportsVisible(visible); }

void MainWindowOrganisation::setDuplicateCheckVisible(bool visible) { m_window.setDuplicateCheckVisible(visible); }

void MainWindowOrganisation::showOrganisation(const QString& code, const QString& shortName, const QString& name)
{
    m_window.showOrganisation(code, shortName, name);
}

void MainWindowOrganisation::resetCaseListSort() { m_window.resetCaseListSort(); }

void MainWindowOrganisation::setLpuColumn(const QString& title, bool visible) { m_window.setLpuColumn(title, visible); }

// The window builds the account tree, grouped by year when byYear is set.
void MainWindowOrganisation::rebuildAccountTree(bool byYear) { m_window.fillAccountTree(byYear); }

void MainWindowOrganisation::selectRootZero()
{
    // During the start the data module opens the lists itself afterwards.
    if (!m_window.isStarted())
        return;
    // Picking root 0 makes the window show its list for the organisation just chosen. An empty
    // tree leaves nothing to pick.
    QTreeWidget* tree = m_window.accountTree();
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root)
        return;
    // root 0 may be selected already: its list is read again for the new
    // organisation all the same
    if (tree->currentItem() != root)
        tree->setCurrentItem(root);
    else
        m_window.AccountTreeChange(root);
}

// ---- the grid of the search -----------------------------------------------------------------

DataGridSearch::DataGridSearch(DataGrid& grid) : m_grid(grid), m_model(grid.model())
{
    // The model is classified once. A CaseListModel is read by field name and fetched as needed.
    // Otherwise the rows come from a DatasetModel, either directly or behind a sort/filter proxy.
    // A model of any other kind leaves all three null, so no column is searchable and value()
    // gives nothing.
    m_cases = qobject_cast<CaseListModel*>(m_model);
    m_proxy = qobject_cast<QSortFilterProxyModel*>(m_model);
    m_rows = qobject_cast<DatasetModel*>(m_proxy ? m_proxy->sourceModel() : m_model);
    m_savedPalette = grid.palette();
    QPalette p = m_savedPalette;
    // The inactive selection colours copy the active ones, so the found row stays highlighted
    // while the dialog, not the grid, has focus.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    grid.setPalette(p);
}

DataGridSearch::~DataGridSearch()
{
    // Updates come back on even if the search left the grid detached, and then the palette saved
    // at construction returns.
    m_grid.setUpdatesEnabled(true);
    m_grid.setPalette(m_savedPalette);
}

// Every column of the view, so that an index here is the view's column;
// hidden ones and those without a stored field are not searched.
QList<SearchGrid::Column> DataGridSearch::columns() const
{
    QList<Column> out;
    if (!m_model)
        return out;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        Column column;
        // The title is whatever the model's horizontal header gives for the view column.
        column.title = m_model->headerData(c, Qt::Horizontal).toString();
        column.stored = false;
        if (m_cases) {
            column.field = m_cases->fieldOfColumn(c);
            // A case-list column is searchable when it maps to a non-empty field name.
            column.stored = !column.field.isEmpty();
        } else if (m_rows && m_rows->dataset()) {
            const int field = m_rows->fieldOfColumn(c);
            if (field >= 0) {
                const FieldDef& def = m_rows->dataset()->fieldDef(field);
                column.field = def.name;
                // Calculated fields and fields outside updates are listed but not searched.
                column.stored = !def.calculated && def.inUpdate;
            }
        }
        // A hidden column keeps its place in the list, so indexes still match the view, but it is
        // never searched.
        if (m_grid.isColumnHidden(c))
            column.stored = false;
        out << column;
    }
    return out;
}

int DataGridSearch::currentColumn() const
{
    const QModelIndex current = m_grid.currentIndex();
    return current.isValid() ? current.column() : -1;
}

int DataGridSearch::rowCount() const
{
    if (!m_model)
        return 0;
    // one more while the case list has unread rows: reading it is left to value()
    const bool more = m_cases && m_cases->canFetchMore(QModelIndex());
    // Example: 200 rows read with more waiting gives 201. The search keeps walking, and value(200)
    // then reads further rows.
    return m_model->rowCount() + (more ? 1 : 0);
}

QVariant DataGridSearch::value(int row, const QString& field) const
{
    if (row < 0)
        return QVariant();
    if (m_cases) {
        // fetchUpTo can stop short of row at the end of the data, hence the second check.
        if (row >= m_cases->rowCount())
            m_cases->fetchUpTo(row);
        return row < m_cases->rowCount() ? m_cases->value(row, field) : QVariant();
    }
    if (!m_rows || !m_rows->dataset() || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return QVariant();
    // Rows are walked in view order; the proxy maps each one to its dataset row after sorting and
    // filtering.
    const int source = m_proxy ? m_proxy->mapToSource(m_proxy->index(row, 0)).row() : row;
    Dataset* ds = m_rows->dataset();
    // The field is found by name in the dataset, not through the view's columns, so a field
    // without a column can still be read.
    const int column = ds->fieldIndex(field);
    if (source < 0 || column < 0)
        return QVariant();
    return ds->valueAt(source, column);
}

int DataGridSearch::currentRow() const
{
    const QModelIndex current = m_grid.currentIndex();
    return current.isValid() ? current.row() : -1;
}

int DataGridSearch::columnOf(const QString& field) const
{
    // Field names match without regard to case, and the first column with that field wins.
    const QList<Column> all = columns();
    for (int c = 0; c < all.size(); ++c)
        if (all[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void DataGridSearch::moveTo(int row, int column)
{
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return;
    // A negative column means there is no current column and falls back to column 0. Rows at or
    // past the model's current row count are ignored.
    const QModelIndex index = m_model->index(row, qMax(0, column));
    m_grid.setCurrentIndex(index);
    m_grid.scrollTo(index);
}

void DataGridSearch::setCurrentRow(int row) { moveTo(row, currentColumn()); }

void DataGridSearch::selectColumn(const QString& field)
{
    const int column = columnOf(field);
    // With no current row, the column is selected on row 0.
    if (column >= 0)
        moveTo(qMax(0, currentRow()), column);
}

// Detaching stops repaints while the search moves through many rows.
void DataGridSearch::setDetached(bool detached) { m_grid.setUpdatesEnabled(!detached); }

// ---- the opener -------------------------------------------------------------------------------

std::optional<QString> openSelectionDialog(Tmainfrm& window, TDM& dm, UserDialogs& dialogs, SelectionMode mode)
{
    // A search returns no name: its result is the grid position it leaves.
    if (mode == SelectionMode::Search) {
        DataGrid* grid = window.activeGrid();
        if (!grid) {
            dialogs.message(QStringLiteral("Не выбрана таблица для поиска"), MessageKind::Error);
            return std::nullopt;
        }
        // Lives until the dialog closes; its destructor then restores the grid's palette and
        // updates.
        DataGridSearch search(*grid);
        Tselectlpufrm dlg(dm, dialogs, mode, nullptr, &search, &window);
        dlg.exec();
        return std::nullopt;
    }
    // The organisation side wraps the window for this one dialog and goes away with it.
    MainWindowOrganisation side(window);
    Tselectlpufrm dlg(dm, dialogs, mode, &side, nullptr, &window);
    const bool confirmed = dlg.exec() == QDialog::Accepted;
    // Checked before the result, so an end request ends the program whatever button closed the
    // dialog.
    if (dlg.programEndRequested())
        throw ProgramEndRequest{};
    // A cancelled dialog and an empty pick both give nothing.
    if (!confirmed || dlg.pickedName().isEmpty())
        return std::nullopt;
    return dlg.pickedName();
}

} // namespace taven
