#pragma once
// The main window's side of the selection dialog: what the organisation
// choice changes in the window, the grid the search page walks through, and
// the opener that the window calls with the page's mode (search,
// organisation, bank details, doctor).

#include "card/LpuSel.h"

#include <QPalette>

#include <optional>

class QAbstractItemModel;
class QSortFilterProxyModel;

namespace taven {

class CaseListModel;
class DataGrid;
class DatasetModel;
class TDM;
class Tmainfrm;
class UserDialogs;

// Thrown by the opener when the organisation choice was cancelled during the
// start: the program ends before the window is shown. Not a std::exception,
// so the guards of the window and of the start let it through.
struct ProgramEndRequest {};

class MainWindowOrganisation : public OrganisationWindow {
public:
    explicit MainWindowOrganisation(Tmainfrm& window) : m_window(window) {}
    bool isShown() const override;
    void setSiteReportsVisible(bool visible) override;
    void setDuplicateCheckVisible(bool visible) override;
    void showOrganisation(const QString& code, const QString& shortName, const QString& name) override;
    void resetCaseListSort() override;
    void setLpuColumn(const QString& title, bool visible) override;
    void rebuildAccountTree(bool byYear) override;
    void selectRootZero() override;

private:
    Tmainfrm& m_window;
};

// A grid of the main window as the search page sees it: its columns in the
// order shown, its rows in the order shown. The case list reads further
// rows only as far as the search walks.
class DataGridSearch : public SearchGrid {
public:
    explicit DataGridSearch(DataGrid& grid);
    ~DataGridSearch() override;

    QList<Column> columns() const override;
    int currentColumn() const override;
    int rowCount() const override;
    QVariant value(int row, const QString& field) const override;
    int currentRow() const override;
    void setCurrentRow(int row) override;
    void selectColumn(const QString& field) override;
    void setDetached(bool detached) override;

private:
    int columnOf(const QString& field) const;
    void moveTo(int row, int column);

    DataGrid& m_grid;
    QAbstractItemModel* m_model = nullptr;
    CaseListModel* m_cases = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    DatasetModel* m_rows = nullptr;
    QPalette m_savedPalette;  // the grid shows its selection without focus meanwhile
};

// The selection dialog in a mode, modal over the window; the name picked on
// the payer choice page, nothing when none was picked. The search walks the
// grid last entered of the window.
std::optional<QString> openSelectionDialog(Tmainfrm& window, TDM& dm, UserDialogs& dialogs, SelectionMode mode);

} // namespace taven
