#pragma once
// The main window (form "mainfrm"): the account tree and the organisation tree on the left,
// the case list with its movements, the organisation's bank details, MES
// tariffs, doctors and insurance order on the right, the menus and toolbar
// of every command, and the status bars.

#include "app/AccountTree.h"
#include "app/Commands.h"
#include "app/MainWindowRules.h"
#include "app/gui/FormOpeners.h"
#include "data/Startup.h"

#include <functional>
#include <QMainWindow>
#include <QPointer>

#include <map>

class QAction;
class QGroupBox;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace taven {

class AccountNode;
class CaseListModel;
class DataGrid;
class DatasetModel;
class DatasetSortProxy;
class PanelBar;
class TDM;
class UserDialogs;

class Tmainfrm : public QMainWindow {
    Q_OBJECT
public:
    Tmainfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~Tmainfrm() override;

    // The forms of the other parts; call refreshCommandStates() after wiring.
    FormOpeners& openers() { return m_openers; }
    void refreshCommandStates();

    // ---- the data module's start
    // The organisation choice at start (mode 19).
    void chooseOrganisation();
    // After the start: what the start left for the window (the parts of the
    // steps it reached), then the grids take the fields as it left them.
    // The datasets the window has set up (the current case), opened by the
    // data module's start once the database is up to date.
    void openDatasets();
    void afterDataModuleStart(const StartupResult& start);

    void resetCaseListSort();
    void showOrganisation(const QString& code, const QString& shortName, const QString& levelName);
    void setFilterButtonHint(const QString& hint);
    void fillAccountTree(bool byYear);
    void setMovementGridColumns(const QList<MovementGridColumn>& columns);
    void button1Click();
    void setDuplicateCheckVisible(bool visible);
    // True once the data module's start is over: from then on the window
    // is the user's, and the organisation choice comes from its menu.
    bool isStarted() const { return m_started; }

    // ---- account tree and case list
    void FillAccountTree();
    void FillAccountTreeByYear();
    // The builder that kv.ini's accounttree names.
    void rebuildAccountTree();
    void AccountTreeChange(QTreeWidgetItem* node);
    void selectRootZero();
    AccountNode* nodeOf(QTreeWidgetItem* item) const;
    // Opens the case list of the current node again, on the same case.
    void reloadCaseList();
    // Where the case list stands: the case under the cursor, its row and column.
    struct CaseListPlace {
        QVariant key;
        int row = 0;
        int column = 0;
    };
    CaseListPlace caseListPlace() const;
    void reloadCaseListAt(const CaseListPlace& place);
    // How many times the case list was read again (tests count them).
    int caseListLoads() const { return m_caseListLoads; }
    void writeCaseCount();

    // ---- pages, filters, sort
    void RefreshPage();
    void PageControlChange();
    void LPUTreeChange();
    void switchFilter();   // filterbtn
    void sortCaseList();   // sortbtn
    void UpdateToolButtons();
    void EnableToolButtons(bool on);
    void showSiteReports();  // the site reports for Site/ReportLpu
    void setSiteReportsVisible(bool visible);
    // The case grid's organisation column: its title and whether it shows.
    void setLpuColumn(const QString& title, bool visible);

    // ---- records and other own commands
    // The record commands of the page and node that are current (Addbtn,
    // Editbtn, delbtn), the grid search (searchbtn), "Другие документы"
    // (openexcel1) and the help file (N6).
    void addRecord();
    void editRecord();
    void recordCommand(const std::function<bool()>& onCase, const std::function<void(int)>& onLpuNode);
    void deleteRecord();
    void searchGrid();
    void openDocument();
    void openHelp();
    // The focused grid into a workbook (toolbar Excel and the case grid's item).
    void excelbtnClick();
    // The account selected in the tree; null on any other node.
    const AccountNode* currentAccount() const;
    // After an account command changed the accounts: the tree read anew and
    // root 0 selected, its list read again.
    void showCasesWithoutAccount();
    // Around a backup or restore, which close the connection: everything that
    // reads through it lets go first, and afterwards the working
    // organisation and the lists are read anew. Other data in place (a
    // restore that got through): the tree is read anew and root 0 selected;
    // the same data: the tree stands and the case list is where it was.
    void releaseDatabase();
    void databaseReopened(bool dataReplaced);
    // Runs a command of the table as its target says.
    void runCommand(const CommandDef& command);

    // The main window's own state shared with the sort dialog.
    QString OrderByText = QStringLiteral(" ");
    QString SortCaption = QStringLiteral(" ");
    int ReestrOrder = 1;

    // ---- widgets, for the parts that work on them and for tests
    QAction* action(const QString& item) const;
    QMenu* accountMenu() const { return m_accountMenu; }
    QMenu* caseGridMenu() const { return m_caseGridMenu; }
    QMenu* lpuTreeMenu() const { return m_lpuTreeMenu; }
    QTabWidget* pageControl() const { return m_pageControl; }
    QTreeWidget* accountTree() const { return m_accountTree; }
    QTreeWidget* lpuTree() const { return m_lpuTree; }
    QStackedWidget* notebook() const { return m_notebook; }
    QString notebookPage() const;
    DataGrid* caseGrid() const { return m_pacientGrid; }
    DataGrid* movementGrid() const { return m_pacmovGrid; }
    // The grid that last had the focus: the column settings and the search work on it.
    DataGrid* activeGrid() const;
    DataGrid* rekvizGrid() const { return m_rekvizGrid; }
    DataGrid* pokazGrid() const { return m_pokazGrid; }
    DataGrid* pokaz2Grid() const { return m_pokaz2Grid; }
    DataGrid* profGrid() const { return m_profGrid; }
    CaseListModel* caseList() const { return m_caseModel; }
    PanelBar* pacStatusBar() const { return m_pacStatus; }
    PanelBar* peopleStatusBar() const { return m_peopleStatus; }
    PanelBar* rekvizStatusBar() const { return m_rekvizStatus; }
    PanelBar* pokazStatusBar() const { return m_pokazStatus; }
    PanelBar* lpuStatusBar() const { return m_lpuStatus; }
    QGroupBox* pokazGroup() const { return m_pokazGroup; }
    LeftTab currentTab() const;
    int lpuNodeIndex() const;
    TDM& dm() { return m_dm; }

    // The end asked for from outside (a signal): every open dialog goes as
    // with its Cancel, then the window closes without questions, what is
    // not saved is rolled back and the database closed.
    void endWithoutQuestions();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void countCases(int request);
    // Both account trees: flat or by year.
    void buildAccountTree(bool byYear);
    void buildLayout();
    void buildCommands();
    QMenu* menuOfPath(const QString& path);
    void connectGrids();
    void applyLayoutSettings();
    void saveLayoutSettings();
    void setAccountItemsState(bool onAccount, bool onRootZero);
    void setRegistryCaptions(const QString& surname, const QString& history);
    bool commandAvailable(const CommandDef& c) const;
    bool addAvailable() const;
    bool editAvailable() const;
    void showAccountTree(const AccountTreeRoots& roots);
    void clearAccountNodes();
    void openCaseList(const QString& sql, const std::optional<AccountKey>& account);
    void syncCurrentCase();
    void scheduleCaseSync();
    void caseGridRowChanged(int row);
    void showInsurer();
    QString workingLpu() const;
    void showView(const QString& where);
    void selectLpuNode(int node);
    void rekvizShows(DatasetModel* model);
    void reportError(const std::exception& e);
    bool shutdownAllowed();
    void closeFromOutermostLoop();
    void cancelPendingEdits();
    void mesCellClicked(const QModelIndex& index);
    void profGridDoubleClicked();
    template <class F> void guarded(F&& work);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    FormOpeners m_openers;
    std::map<QString, QAction*> m_actions;              // by item, for action()
    std::map<const CommandDef*, QAction*> m_commandActions;
    // The actions the window itself enables, hides or gives a hint.
    struct ToolActions {
        QAction* add = nullptr;             // Addbtn
        QAction* edit = nullptr;            // Editbtn
        QAction* remove = nullptr;          // delbtn
        QAction* search = nullptr;          // searchbtn
        QAction* sort = nullptr;            // sortbtn
        QAction* filter = nullptr;          // filterbtn
        QAction* excel = nullptr;           // excelbtn
        QAction* caseAdd = nullptr;         // pmAdd
        QAction* caseEdit = nullptr;        // pmEdit
        QAction* duplicateCheck = nullptr;  // N54
    } m_tools;
    std::map<QString, QMenu*> m_menus;
    QMenu* m_accountMenu = nullptr;
    QMenu* m_caseGridMenu = nullptr;
    QMenu* m_lpuTreeMenu = nullptr;
    QToolBar* m_toolBar = nullptr;

    QSplitter* m_mainSplitter = nullptr;
    QTabWidget* m_pageControl = nullptr;
    QTreeWidget* m_accountTree = nullptr;
    QTreeWidget* m_lpuTree = nullptr;
    QSplitter* m_lpuSplitter = nullptr;
    DataGrid* m_profGrid = nullptr;
    QStackedWidget* m_notebook = nullptr;
    QWidget* m_pacientPage = nullptr;
    QWidget* m_rekvizPage = nullptr;
    QWidget* m_pokazPage = nullptr;
    QSplitter* m_caseSplitter = nullptr;
    QSplitter* m_pokazSplitter = nullptr;
    DataGrid* m_pacientGrid = nullptr;
    DataGrid* m_pacmovGrid = nullptr;
    DataGrid* m_rekvizGrid = nullptr;
    DataGrid* m_pokazGrid = nullptr;
    DataGrid* m_pokaz2Grid = nullptr;
    QPointer<DataGrid> m_activeGrid;
    QGroupBox* m_pokazGroup = nullptr;
    PanelBar* m_pacStatus = nullptr;
    PanelBar* m_peopleStatus = nullptr;
    PanelBar* m_rekvizStatus = nullptr;
    PanelBar* m_pokazStatus = nullptr;
    PanelBar* m_lpuStatus = nullptr;

    CaseListModel* m_caseModel = nullptr;
    DatasetModel* m_pacmovModel = nullptr;
    DatasetModel* m_rekvizModel = nullptr;
    DatasetModel* m_mesallModel = nullptr;
    DatasetModel* m_doctorModel = nullptr;
    DatasetModel* m_profilesModel = nullptr;
    DatasetModel* m_kurModel = nullptr;
    DatasetModel* m_profListModel = nullptr;
    DatasetSortProxy* m_rekvizProxy = nullptr;
    DatasetModel* m_rekvizShown = nullptr;

    QPointer<AccountNode> m_rootZero;
    // The node of the last right-click or selection in the account tree,
    // which the filter button reloads.
    QPointer<AccountNode> m_currentAccountNode;
    bool m_accountTreeByYear = false;
    bool m_caseSyncPending = false;
    bool m_forceCaseSync = false;
    int m_caseListLoads = 0;
    bool m_shownOnce = false;
    bool m_started = false;
    bool m_closing = false;
    bool m_connectionClosed = false;
    bool m_endWithoutQuestions = false;
    int m_countRequest = 0;  // the case count shown belongs to the latest list
    int m_countAfterPaint = 0;  // a count waiting for the window's first paint
    bool m_painted = false;
    QStringList m_reopenAfterRestore;  // the datasets open before the connection closed
    CaseListPlace m_placeAfterRestore;  // where the case list stood
};

// The program-wide instance (the form variable of the main window); null
// before it is created and after it is gone.
Tmainfrm* mainfrm();

} // namespace taven
