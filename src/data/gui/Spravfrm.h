#pragma once
// The reference-book form: one modal window for every reference table, as a
// viewer and in-place editor, as a picker that hands a code back, and as the
// editor of the bank details and the insurance order. It is made for one
// mode:
//
//   if (const auto pick = pickFromSprav(dm, dialogs, SpravMode::Lpu, this))
//       use(pick->code);  // the form was closed with a pick
//
// A dialog may also show a list of its own: create the form in
// SpravMode::CallerList, give SprQuery a statement and open it, call
// bindSprQuery() and the titles, exec(), and read the current row of
// SprQuery afterwards.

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
    Tspravfrm(TDM& dm, SpravMode mode, QWidget* parent = nullptr, SpravOptions options = {});
    // Dialogs given by the caller (tests, batch runs).
    Tspravfrm(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* parent = nullptr, SpravOptions options = {});
    ~Tspravfrm() override;

    SpravBook& book() { return *m_book; }
    // What the user picked; nothing when the form was closed without a pick.
    const std::optional<SpravPick>& picked() const { return m_picked; }
    // The organisation status bar's texts after the own bank details were
    // saved; nothing otherwise.
    std::optional<QStringList> organisationShown() const;

    // The controls (their object names are the designer's: "spravgrid",
    // "Edit1", "Label3", "Label29", "Panel1", "addsb", "editsb", "delsb").
    QTableView* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* searchLabel() const { return m_searchLabel; }
    QLabel* periodLabel() const { return m_periodLabel; }
    QWidget* buttonPanel() const { return m_panel; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QMenu* gridMenu() const { return m_menu; }
    QList<QAbstractButton*> periodButtons() const;
    SpravRekvizPage* rekvizPage() const { return m_rekvizPage; }
    SpravZakazPage* zakazPage() const { return m_zakazPage; }
    // The page shown: the list, the bank details or the insurance order.
    SpravPage currentPage() const;

    // A plain list of the caller in SprQuery.
    void bindSprQuery();
    void setColumnTitle(int column, const QString& title, int width = 0);

    // What the grid's double click, its Enter and the pop-up menu item do.
    void pickByDoubleClick();
    void pickByEnter();
    void copyToExcel();
    // Enter in the search box.
    void searchFromBox();

    // The selection dialog's page that completes a new doctor or name and
    // changes a doctor (the dialog lives in a later layer). Without one the
    // new row is typed in the grid.
    using RowDialogOpener = std::function<void(RowDialog page, QWidget* owner)>;
    void setRowDialogOpener(RowDialogOpener opener) { m_rowDialog = std::move(opener); }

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
    std::optional<SpravPick> m_picked;
    RowDialogOpener m_rowDialog;

    QStackedWidget* m_notebook = nullptr;  // Notebook1
    QWidget* m_listPage = nullptr;         // "spravpage"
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

// Opens the form modally in a mode; what the user picked, nothing when the
// form was closed without a pick.
std::optional<SpravPick> pickFromSprav(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* owner,
                                       SpravOptions options = {});

}  // namespace taven
