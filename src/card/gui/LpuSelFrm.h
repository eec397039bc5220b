#pragma once
// The selection dialog: one small modal dialog with a page per mode: the
// organisation choice, the search in a grid, the organisation of new bank
// details, the doctor, a new first name or patronymic, and the case card's
// pages: address, documents, special case and the operation and diagnosis
// lists of a movement (SelectionMode).
//
//   Tselectlpufrm dlg(dm, dialogs, SelectionMode::Organisation, &organisationWindow);
//   dlg.exec();
//   if (dlg.programEndRequested()) ...  // cancelled at start
//
// The case card opens its pages with openSelectionPage().

#include "card/LpuSel.h"
#include "card/PersonPages.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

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

class OperListPage;

// The controls of each page; their object names are the designer's (given
// in the comments) or, for a box bound to the case, its field's name.
namespace selection {

struct OrganisationPage {               // "lpuselect"
    QLineEdit* code = nullptr;          // lpuedit
    QLabel* codeLabel = nullptr;        // "Код ЛПУ", red while the code has the focus
    QCheckBox* showAtStart = nullptr;   // ShowCheckBox
    QPushButton* book = nullptr;        // "Справочник", BitBtn3
    QPushButton* ok = nullptr;          // BitBtn1
    QPushButton* cancel = nullptr;      // BitBtn2
};

struct SearchPage {                     // "search"
    QComboBox* column = nullptr;        // SearchBox
    QLineEdit* value = nullptr;         // ValueEdit
    QPushButton* find = nullptr;        // "Найти", Button1
    QPushButton* findNext = nullptr;    // "Искать дальше", Button2
    QPushButton* stop = nullptr;        // "Стоп", Button3
    QPushButton* cancel = nullptr;      // Button4
};

struct PayerPage {                      // "addrekviz"
    QComboBox* organisations = nullptr; // ComboBox1
    QPushButton* next = nullptr;        // "Далее", Button5
    QPushButton* cancel = nullptr;      // Button6
};

struct DoctorPage {                     // "adddoctor"
    QLineEdit* code = nullptr;          // CODE
    QLineEdit* surname = nullptr;       // SNAME
    QLineEdit* firstName = nullptr;     // FNAME
    QLineEdit* patronymic = nullptr;    // LNAME
    QPushButton* ok = nullptr;          // BitBtn7
    QPushButton* cancel = nullptr;      // BitBtn8
};

struct NamePage {                       // "addname"
    QLineEdit* name = nullptr;          // Edit1
    QComboBox* sex = nullptr;           // ComboBox2
    QPushButton* ok = nullptr;          // BitBtn9
    QPushButton* cancel = nullptr;      // BitBtn10
};

struct AddressPage {                    // "addresspage", "addresspage2" (coded)
    QLineEdit* postIndex = nullptr;     // POST_IDX (plain layout)
    QLineEdit* region = nullptr;        // RAION
    QComboBox* placeCode = nullptr;     // KOD_PLACE (coded layout)
    QLineEdit* place = nullptr;         // PLACE
    QComboBox* streetCode = nullptr;    // KOD_STREET (coded layout)
    QLineEdit* street = nullptr;        // STREET
    QLineEdit* house = nullptr;         // HOME
    QLineEdit* building = nullptr;      // KORP (coded layout)
    QLineEdit* flat = nullptr;          // ROOM
    QPushButton* ok = nullptr;          // BitBtn11
    QPushButton* cancel = nullptr;      // BitBtn12
};

struct DocumentsPage {                  // "docpage"
    QRadioButton* policy = nullptr;     // "Полис", RadioButton1
    QRadioButton* enp = nullptr;        // "ЕНП (Новый полис)", RadioButton2
    QRadioButton* foreign = nullptr;    // "Полис инобл.", RadioButton3
    QRadioButton* temporary = nullptr;  // "Временн. свид.", RadioButton7
    QLineEdit* policySeries = nullptr;  // Edit8
    QLineEdit* policySuffix = nullptr;  // Edit9
    QLineEdit* policyNumber = nullptr;  // Edit10
    QLineEdit* enpSeries = nullptr;     // Edit11
    QLineEdit* enpNumber = nullptr;     // Edit12
    QLineEdit* foreignSeries = nullptr; // Edit13
    QLineEdit* foreignNumber = nullptr; // Edit14
    QLineEdit* tempSeries = nullptr;    // Edit43
    QLineEdit* tempNumber = nullptr;    // Edit40
    QComboBox* passportType = nullptr;  // PASPORTTYPE
    QLineEdit* passportSeries = nullptr;  // PSERIA
    QLineEdit* passportNumber = nullptr;  // PNUMBER
    QLineEdit* issueDate = nullptr;     // DOCDATE
    QLineEdit* issuedBy = nullptr;      // DOCORG
    QStatusBar* policyBar = nullptr;    // StatusBar1: the stored policy
    QStatusBar* passportBar = nullptr;  // StatusBar2: the stored identity document
    QLabel* policyPanels[2] = {};
    QLabel* passportPanels[2] = {};
    QPushButton* ok = nullptr;          // BitBtn13
    QPushButton* cancel = nullptr;      // BitBtn14
    QPushButton* deletePolicy = nullptr;  // "Удалить", BitBtn15
};

struct OutOfRegionPage {                // "docpage2"
    QComboBox* territory = nullptr;     // TERR
    QLineEdit* insurer = nullptr;       // COMPANY
    QPushButton* pickInsurer = nullptr; // SpeedButton1
    QLineEdit* insurerOgrn = nullptr;   // OGRN_SMO
    QLineEdit* policySeries = nullptr;  // SERIA
    QLineEdit* policyNumber = nullptr;  // NUMBER
    QComboBox* policyKind = nullptr;    // VPOLIS
    QLineEdit* policyBegin = nullptr;   // P_BEGIN
    QLineEdit* policyEnd = nullptr;     // P_END
    QLineEdit* registrationTerritory = nullptr;  // TERR_REG, hidden
    QComboBox* citizenship = nullptr;   // GRAJD
    QComboBox* passportType = nullptr;  // PASPORTTYPE
    QLineEdit* passportSeries = nullptr;  // PSERIA, one edit
    QLineEdit* seriesFirst = nullptr;   // Edit41: the series in two edits
    QLineEdit* seriesSecond = nullptr;  // Edit42
    QLineEdit* passportNumber = nullptr;  // PNUMBER
    QLineEdit* issuedBy = nullptr;      // DOCORG
    QLineEdit* issueDate = nullptr;     // DOCDATE
    QPushButton* ok = nullptr;          // BitBtn16
    QPushButton* cancel = nullptr;      // BitBtn17
};

struct SpecialCasePage {                // "ospage"
    QCheckBox* marks[4] = {};           // CheckBox1 .. CheckBox4
    QPushButton* ok = nullptr;          // BitBtn18
    QPushButton* cancel = nullptr;      // BitBtn19
};

}  // namespace selection

class Tselectlpufrm : public QDialog {
    Q_OBJECT
public:
    // grid: the grid the search page walks through.
    Tselectlpufrm(TDM& dm, UserDialogs& dialogs, SelectionMode mode, OrganisationWindow* window = nullptr,
                  SearchGrid* grid = nullptr, QWidget* parent = nullptr);
    ~Tselectlpufrm() override;

    SelectionMode mode() const { return m_mode; }
    // The organisation chosen for new bank details, or the first name or
    // patronymic stored; empty when none.
    QString pickedName() const { return m_pickedName; }
    // The object name of the page shown ("lpuselect", "docpage", ...).
    QString currentPageName() const;
    // Cancel of the organisation page before the main window was shown: the
    // caller closes the connection and ends the program.
    bool programEndRequested() const { return m_endProgram; }

    // The controls of the page shown (the others stay empty).
    const selection::OrganisationPage& organisationPage() const { return m_organisation; }
    const selection::SearchPage& searchPage() const { return m_search; }
    const selection::PayerPage& payerPage() const { return m_payer; }
    const selection::DoctorPage& doctorPage() const { return m_doctor; }
    const selection::NamePage& namePage() const { return m_name; }
    const selection::AddressPage& addressPage() const { return m_address; }
    const selection::DocumentsPage& documentsPage() const { return m_documents; }
    const selection::OutOfRegionPage& outOfRegionPage() const { return m_outOfRegion; }
    const selection::SpecialCasePage& specialCasePage() const { return m_specialCase; }
    OperListPage* listPage() const { return m_listPage; }

    // The list page's refresh after a change (RefrList).
    void refreshList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildOrganisationPage();
    void buildSearchPage();
    void buildPayerPage();
    void buildDoctorPage();
    void buildNamePage();
    void buildAddressPage(bool coded);
    void buildDocumentsPage();
    void buildOutOfRegionPage();
    void buildSpecialCasePage();
    void buildListPage();
    QWidget* addPage(const char* name);
    QPushButton* makeButton(QWidget* page, const QString& objectName, const QString& text);
    QLineEdit* dataEdit(QWidget* page, Dataset& ds, const QString& field, int maxLength = 0, bool upper = false);
    // A date box (ДД.ММ.ГГГГ under a mask), its field named by caption.
    QLineEdit* dateEdit(QWidget* page, Dataset& ds, const QString& field, const QString& caption);
    // The box's typing into its field; false (message shown, focus back in
    // the box) when the field refuses it.
    bool writeDate(QLineEdit* box);
    // Every date box of the page, before its OK.
    bool writeDates();
    QComboBox* lookupCombo(QWidget* page, Dataset& ds, const QString& field, const QString& sql);
    void focusOrder(QWidget* from, QWidget* enter, QWidget* down = nullptr, QWidget* up = nullptr);
    void keyboardOnEntry(QWidget* w, const char* layout);

    void confirmOrganisation();
    void cancelOrganisation();
    void pickOrganisationCode();
    void find();
    void findNext();
    void stopSearch();
    void cancelSearch();
    void enableFind();
    void storePosition();
    void confirmName();
    void confirmDocuments();
    void deletePolicy();
    void policyTyped(person::PolicyKind kind);
    void confirmOutOfRegionDocuments();
    void passportTypeChanged();
    void pickInsurer(bool withOgrn);
    void confirmSpecialCase();
    void fail(const std::exception& e);
    // The case of the card's pages belongs to an account.
    bool caseInAccount() const;

    person::PolicyEdits policyEdits() const;
    void showPolicy(const person::PolicyEdits& e);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    OrganisationWindow* m_window;
    SearchGrid* m_grid;
    SelectionMode m_mode;
    const lpusel::ModeDef* m_def = nullptr;
    bool m_endProgram = false;
    QString m_pickedName;

    QStackedWidget* m_notebook = nullptr;
    struct Focus {
        QPointer<QWidget> enter, down, up;
    };
    QHash<QObject*, Focus> m_focus;
    QHash<QObject*, const char*> m_layouts;
    struct DateBinding {
        QLineEdit* box = nullptr;
        Dataset* ds = nullptr;
        QString field;
    };
    QList<DateBinding> m_dates;  // in page order

    // organisation page
    std::unique_ptr<LpuChoice> m_choice;
    selection::OrganisationPage m_organisation;
    // search page
    std::unique_ptr<GridSearch> m_gridSearch;
    selection::SearchPage m_search;
    // payer choice, doctor, names
    selection::PayerPage m_payer;
    selection::DoctorPage m_doctor;
    selection::NamePage m_name;
    // address
    selection::AddressPage m_address;
    person::AddressSnapshot m_addressBefore;
    // documents
    selection::DocumentsPage m_documents;
    QList<QPair<QString, int>> m_seriesRule;
    selection::OutOfRegionPage m_outOfRegion;
    // special case
    selection::SpecialCasePage m_specialCase;
    // lists
    OperListPage* m_listPage = nullptr;
};

// Opens the dialog modally in a page that needs nothing of the main window
// (the case pages and the name pages) on the data module's datasets. Nothing
// when it was closed without confirming; else the name it picked or stored,
// empty for a page that picks none.
std::optional<QString> openSelectionPage(TDM& dm, UserDialogs& dialogs, SelectionMode mode,
                                         QWidget* parent = nullptr);

}  // namespace taven
