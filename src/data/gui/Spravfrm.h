#pragma once
// The reference-book form: one modal window for every reference table, as a
// viewer and in-place editor, as a picker that hands a code back through
// the program state, and as the editor of the bank details and the
// insurance order. The mode is ActionCode at creation:
//
//   ActionCodeScope keep(41);
//   Tspravfrm form(dm, this);
//   form.exec();
//   const QString code = state().PickedCode.trimmed();  // empty: nothing picked
//
// A dialog may also show a list of its own: set ActionCode to 2100, create
// the form, give SprQuery a statement and open it, call bindSprQuery() and
// the titles, exec(), and read the current row of SprQuery afterwards.

#include "data/Sprav.h"
#include "data/SpravPages.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolBar;
class QWidget;

namespace taven {

class DatasetModel;
class SpravRekvizPage;
class SpravZakazPage;
class TDM;
class UserDialogs;

class Tspravfrm : public QDialog {
    Q_OBJECT
public:
    // Dialogs on Qt's message boxes.
    explicit Tspravfrm(TDM& dm, QWidget* parent = nullptr, SpravOptions options = {});
    // Dialogs given by the caller (tests, batch runs).
    Tspravfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr, SpravOptions options = {});
    ~Tspravfrm() override;

    SpravBook& book() { return *m_book; }

    // The controls by their names.
    QStackedWidget* Notebook1() const { return m_notebook; }
    QTableView* spravgrid() const { return m_grid; }
    QLineEdit* Edit1() const { return m_search; }
    QLabel* Label3() const { return m_searchLabel; }
    QLabel* Label29() const { return m_periodLabel; }
    QWidget* Panel1() const { return m_panel; }
    QPushButton* addsb() const { return m_add; }
    QPushButton* editsb() const { return m_edit; }
    QPushButton* delsb() const { return m_delete; }
    QMenu* gridMenu() const { return m_menu; }
    QList<QAbstractButton*> periodButtons() const;
    SpravRekvizPage* rekvizPage() const { return m_rekvizPage; }
    SpravZakazPage* zakazPage() const { return m_zakazPage; }
    QString currentPageName() const;

    // A plain list of the caller in SprQuery.
    void bindSprQuery();
    void setColumnTitle(int column, const QString& title, int width = 0);

    // What the grid's double click, its Enter and the pop-up menu item do.
    void pickByDoubleClick();
    void pickByEnter();
    void copyToExcel();
    // Enter in the search box.
    void searchFromBox();

    // The selection dialog that completes a new doctor or name and changes a
    // doctor (its pages live with the main window); set once at start.
    static std::function<void(QWidget* owner)>& selectionDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void build();
    void setUpMode();
    void showList();
    void applyColumnWidths();
    void bindModel(Dataset* dataset);
    void cellClicked(int row, int column);
    void gridKey(QKeyEvent* event, bool& handled);
    void periodChosen(QAbstractButton* button);
    void markPeriod();
    void addRecord();
    void editRecord();
    void deleteRecord();
    void reportFailure(const std::exception& e);

    TDM& m_dm;
    std::unique_ptr<UserDialogs> m_ownDialogs;
    UserDialogs& m_dialogs;
    std::unique_ptr<SpravBook> m_book;

    QStackedWidget* m_notebook = nullptr;
    QWidget* m_listPage = nullptr;
    QToolBar* m_toolbar = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_searchLabel = nullptr;
    QLabel* m_periodLabel = nullptr;
    QButtonGroup* m_periods = nullptr;
    QList<QAction*> m_periodActions;
    QTableView* m_grid = nullptr;
    DatasetModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    SpravRekvizPage* m_rekvizPage = nullptr;
    SpravZakazPage* m_zakazPage = nullptr;
};

}  // namespace taven
