#pragma once
// The selection dialog: one small modal dialog with a page per mode
// (ActionCode at creation): the organisation choice (19), the search in a
// grid (2), the organisation of new bank details (1000), the doctor (1004),
// a new first name or patronymic (1005, 1105, 1006), and the case card's
// pages: address (1100, 1110), documents (1101, 1111), special case (1112)
// and the operation and diagnosis lists of a movement (2100, 2101).
//
//   ActionCodeScope keep(19);
//   Tselectlpufrm dlg(dm, dialogs, &organisationWindow);
//   dlg.exec();
//   if (dlg.programEndRequested()) ...  // cancelled at start
//
// The case card opens its pages with openCasePage().

#include "card/LpuSel.h"
#include "card/PersonPages.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStatusBar;
class QTableView;

namespace taven {

class Tselectlpufrm : public QDialog {
    Q_OBJECT
public:
    // grid: the grid the search page (mode 2) walks through.
    Tselectlpufrm(TDM& dm, UserDialogs& dialogs, OrganisationWindow* window = nullptr, SearchGrid* grid = nullptr,
                  QWidget* parent = nullptr);
    ~Tselectlpufrm() override;

    int mode() const { return m_mode; }
    QString currentPageName() const;
    // Cancel of the organisation page before the main window was shown: the
    // caller closes the connection and ends the program.
    bool programEndRequested() const { return m_endProgram; }

    // Controls by their names, for the callers and the tests.
    QLineEdit* lpuedit() const { return m_lpuEdit; }
    QCheckBox* ShowCheckBox() const { return m_showCheck; }
    QComboBox* SearchBox() const { return m_searchBox; }
    QLineEdit* ValueEdit() const { return m_valueEdit; }
    QPushButton* button(const QString& objectName) const;
    QComboBox* ComboBox1() const { return m_rekvizBox; }
    QLineEdit* Edit1() const { return m_nameEdit; }
    QComboBox* ComboBox2() const { return m_sexBox; }
    QRadioButton* radio(int n) const;          // RadioButton1, 2, 3, 7
    QLineEdit* edit(const QString& name) const;  // Edit8 ... Edit43, and the data-aware edits by field name
    QCheckBox* osBox(int n) const;             // 1 ... 4
    QStatusBar* StatusBar1() const { return m_status1; }
    QStatusBar* StatusBar2() const { return m_status2; }
    QTableView* listGrid() const { return m_listGrid; }
    QComboBox* lookup(const QString& field) const;

    // The list page's refresh (kind 1 operations, 2 diagnoses).
    void RefrList(int kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLpuPage();
    void buildSearchPage();
    void buildRekvizPage();
    void buildDoctorPage();
    void buildNamePage();
    void buildAddressPage(bool coded);
    void buildDocPage();
    void buildDoc2Page();
    void buildOsPage();
    void buildListPage();
    QWidget* addPage(const char* name);
    QPushButton* makeButton(QWidget* page, const QString& objectName, const QString& text);
    QLineEdit* dataEdit(QWidget* page, Dataset& ds, const QString& field, int maxLength = 0, bool upper = false);
    QComboBox* lookupCombo(QWidget* page, Dataset& ds, const QString& field, const QString& sql);
    void focusOrder(QWidget* from, QWidget* enter, QWidget* down = nullptr, QWidget* up = nullptr);
    void keyboardOnEntry(QWidget* w, const char* layout);

    void lpuOk();
    void lpuCancel();
    void lpuBook();
    void searchFind();
    void searchNext();
    void searchStop();
    void searchCancel();
    void searchEnable();
    void storePosition();
    void nameOk();
    void docOk();
    void docDelete();
    void policyTyped(person::PolicyKind kind);
    void doc2Ok();
    void doc2TypeChanged();
    void pickInsurer(bool withOgrn);
    void osOk();
    void fail(const std::exception& e);

    person::PolicyEdits policyEdits() const;
    void showPolicy(const person::PolicyEdits& e);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    OrganisationWindow* m_window;
    SearchGrid* m_grid;
    int m_mode = 0;
    const lpusel::ModeDef* m_def = nullptr;
    bool m_endProgram = false;

    QStackedWidget* m_notebook = nullptr;
    QHash<QString, QWidget*> m_pages;
    QHash<QString, QLineEdit*> m_edits;
    QHash<QString, QComboBox*> m_lookups;
    struct Focus {
        QPointer<QWidget> enter, down, up;
    };
    QHash<QObject*, Focus> m_focus;
    QHash<QObject*, const char*> m_layouts;

    // organisation page
    std::unique_ptr<LpuChoice> m_choice;
    QLineEdit* m_lpuEdit = nullptr;
    QLabel* m_lpuLabel = nullptr;
    QCheckBox* m_showCheck = nullptr;
    // search page
    std::unique_ptr<GridSearch> m_search;
    QComboBox* m_searchBox = nullptr;
    QLineEdit* m_valueEdit = nullptr;
    // bank details, names
    QComboBox* m_rekvizBox = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_sexBox = nullptr;
    // documents
    QRadioButton* m_radio[4] = {};
    QStatusBar* m_status1 = nullptr;
    QStatusBar* m_status2 = nullptr;
    QLabel* m_status1Panels[2] = {};
    QLabel* m_status2Panels[2] = {};
    QList<QPair<QString, int>> m_seriesRule;
    // special case
    QCheckBox* m_os[4] = {};
    // address
    person::AddressSnapshot m_address;
    // lists
    QTableView* m_listGrid = nullptr;
};

// Opens the dialog in a case page (1100 ... 2101) on the data module's case
// datasets; true when the page was confirmed.
bool openCasePage(TDM& dm, UserDialogs& dialogs, int mode, QWidget* parent = nullptr);

}  // namespace taven
