#pragma once
// The statistics browser: a set of cases with the movements of the current
// case and three bars of totals. It shows nothing until a command fills it:
// "Все записи", the selection dialog, or a case report of the batch dialog
// (through showCases). The case grid reads its rows on demand; statquery
// holds the current case whole (its fields give the grid's columns) and
// statmov its movements. The bars are filled after the first screen.

#include "batch/Selection.h"
#include "batch/StatBrowser.h"
#include "data/Dataset.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QAction;
class QLabel;
class QTableView;

namespace taven {

class DatasetModel;
class RowCursorModel;
class TDM;
class UserDialogs;

// Forms of other parts the browser's menu opens; an empty one leaves its
// command disabled.
struct StatFormOpeners {
    std::function<void()> casesOutsideAccounts;  // batch dialog, report of cases outside accounts
    // the settings dialog on its column page for the dataset of the grid
    // that last had the focus; `changed` follows a stored change
    std::function<void(Dataset& grid, std::function<void()> changed)> columnSettings;
    // 105, 110 (registry), 4 (grid copy of `copied`), 34 (structure)
    std::function<void(int mode, const QTableView* copied)> registryForm;
};

class Tstatfrm : public QDialog {
    Q_OBJECT
public:
    Tstatfrm(TDM& dm, UserDialogs& dialogs, StatFormOpeners openers = {}, QWidget* parent = nullptr);
    ~Tstatfrm() override;

    // The current case.
    Dataset& statquery() { return m_statquery; }
    Dataset& statmov() { return m_statmov; }
    QString workingLpu() const;

    // "Все записи".
    void ShowAllRecords();
    // Shows the cases of the statement (whole PACIENT rows) and hands the same
    // statement to the data module's batch case query; throws DataError.
    void showCases(const BoundSql& cases);
    // A confirmed selection: the cases and the bars; throws DataError.
    void showSelection(const SelectionSql& selection);
    // The statement of the cases shown.
    const BoundSql& shownCases() const { return m_shown; }
    void setBars(const StatBars& bars);
    // The bars, filled first when their totals are still to be read.
    StatBars bars();
    QString statusText() const;
    // The text colour of a case row.
    QVariant rowColour(int row) const;

    QTableView* caseGrid() const { return m_caseGrid; }
    QTableView* movementGrid() const { return m_movementGrid; }
    QAction* action(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void updateStatus();
    void showCurrentCase(int row);
    // The bars are read after the first screen is shown.
    void fillBarsLater(std::function<StatBars()> read);
    void fillPendingBars();
    void openSelectionDialog();
    void openCasesOutsideAccounts();
    void columnSettings();
    void document(int which);
    void registry(int mode, const QString& question);
    // False, with the user told, when no command has shown any case.
    bool casesShown();

    TDM& m_dm;
    UserDialogs& m_dialogs;
    StatFormOpeners m_openers;
    Dataset m_statquery;
    Dataset m_statmov;
    RowCursorModel* m_caseModel = nullptr;
    DatasetModel* m_movementModel = nullptr;
    QTableView* m_caseGrid = nullptr;
    QTableView* m_movementGrid = nullptr;
    QTableView* m_activeGrid = nullptr;  // the grid that last had the focus
    QLabel* m_status = nullptr;
    QLabel* m_bar[8] = {};
    BoundSql m_shown;
    std::function<StatBars()> m_pendingBars;
    QHash<QString, QString> m_profileNames;
};

} // namespace taven
