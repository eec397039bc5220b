#pragma once
// The case card form: the header's controls bound to qPacient and qpacino,
// the movement grid on qpacmov, OK and Cancel. The rules live in
// CaseCardData; this form only moves values and focus.

#include "card/CaseSave.h"
#include "card/LpuSel.h"
#include "card/gui/MovementGrid.h"
#include "data/Sprav.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <functional>
#include <optional>

class QComboBox;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
class QVBoxLayout;

namespace taven {


// The card's controls; the comment gives each one's designer name, which is
// also its object name.
struct CardControls {
    // the person
    QComboBox* payType = nullptr;          // paytypecb, PAYTYPE_ID
    QComboBox* anonymity = nullptr;        // anonymcb, ANONYM_ID
    QComboBox* insuranceStatus = nullptr;  // insuredit, INSUR_C
    QLineEdit* historyNumber = nullptr;    // nibedit, NIB
    QLineEdit* surname = nullptr;          // surnameedit, SUR_NAME
    QComboBox* firstName = nullptr;        // firstncb, FIRST_NAME
    QComboBox* patronymic = nullptr;       // lastncb, LAST_NAME
    QLineEdit* birthDate = nullptr;        // bdateedit, BDATE
    QComboBox* sex = nullptr;              // RxDBLookupCombo2, SEX
    QLineEdit* address = nullptr;          // addressedit: opens the address page
    QLineEdit* specialCaseCode = nullptr;  // DBEdit5, OS_SLUCH
    QLineEdit* newbornMark = nullptr;      // DBEdit4, NOVOR
    QCheckBox* geriatric = nullptr;        // DBCheckBox2, GERIA
    // status, documents, insurer
    QComboBox* socialStatus = nullptr;     // sociumcb, SOCIUM
    QComboBox* working = nullptr;          // kontingcb, KONTING
    QLineEdit* documents = nullptr;        // doctypeedit: opens the documents page
    QComboBox* insurer = nullptr;          // smoedit, COMPANY
    QLineEdit* contractNumber = nullptr;   // ndogedit, NDOG
    QCheckBox* childCare = nullptr;        // pr_m, PR_M
    QLineEdit* homeLpu = nullptr;          // lpuhome, LPU_HOME
    QLineEdit* referringLpu = nullptr;     // lpudirect, LPU_DIRECT
    QLineEdit* birthWeight = nullptr;      // birthweight, BIRTHWEIGHT
    QLineEdit* talon = nullptr;            // talon, TAL_NUM
    QLineEdit* talonDate = nullptr;        // DBDateEdit3, TAL_D
    QLineEdit* plannedDate = nullptr;      // DBDateEdit4, TAL_P
    QLineEdit* referralDate = nullptr;     // DBDateEdit2, NPR_DATE
    // the stay
    QComboBox* delivery = nullptr;         // deliverycb, DELIVERY
    QComboBox* deliveryTerm = nullptr;     // diseasehcb, DISEASEH
    QComboBox* careForm = nullptr;         // form_pom, FORM_POM
    QComboBox* hospitalisation = nullptr;  // hospitcb, HOSPIT
    QComboBox* visitResult = nullptr;      // rezobr, REZOBR
    QComboBox* outcome = nullptr;          // ishod, ISHOD
    QComboBox* directedBy = nullptr;       // directedcb, DIRECT_ID
    QComboBox* refusalReason = nullptr;    // otkazcb, OTKAZ
    QLineEdit* injuryDate = nullptr;       // DBDateEdit1, DATE_TR
    QComboBox* injuryKind = nullptr;       // travmacb, VID_TR
    QLineEdit* ksg = nullptr;              // eKSG, KSG
    QComboBox* ksgList = nullptr;          // KSGLook, hidden
    QLineEdit* secondKsg = nullptr;        // Edit14
    QCheckBox* refusal = nullptr;          // CB_otkaz, "Отказник"
    QCheckBox* post = nullptr;             // post, POST
    QCheckBox* comorbidity = nullptr;      // DBCheckBox4, CRIT_SOP
    QCheckBox* rehabilitation = nullptr;   // DBCheckBox3, REAB
    QComboBox* rehabilitationScale = nullptr;  // cbSHRM, SHRM
    QComboBox* localOutcome = nullptr;     // effectcb, EFFECT; hidden until the representative panel is double-clicked
    QComboBox* localResult = nullptr;      // resultcb, RESULT; the same
    // the out-of-region panel (qpacino)
    QLineEdit* birthPlace = nullptr;       // MR
    QComboBox* registrationOkato = nullptr;  // OKATOG
    QComboBox* stayOkato = nullptr;        // OKATOP
    QComboBox* careKind = nullptr;         // VIDPOM
    QLineEdit* specialCase = nullptr;      // os_sl, OS_SL: opens the special-case page
    QPushButton* specialCaseButton = nullptr;  // os_slButton: the same page by mouse
    QLineEdit* workplace = nullptr;        // WORKPL, hidden
    QComboBox* specialty = nullptr;        // PRVS
    QLineEdit* specialtyCode = nullptr;    // PRVS_code
    QComboBox* careProfile = nullptr;      // PROFIL
    QLineEdit* careProfileCode = nullptr;  // PROFIL_code
    // the representative (qpacino)
    QComboBox* representativeStatus = nullptr;    // statuspcb, STATUS_P
    QLineEdit* representativeName = nullptr;      // DBEdit2, FIO
    QLineEdit* representativeSurname = nullptr;   // DBEdit8, FAM_P
    QLineEdit* representativeFirstName = nullptr; // DBEdit9, IM_P
    QLineEdit* representativePatronymic = nullptr;  // DBEdit10, OT_P
    QComboBox* representativeSex = nullptr;       // W_P
    QLineEdit* representativeBirthDate = nullptr; // DR_P
    QLineEdit* representativeSnils = nullptr;     // SNILS
    QPushButton* ok = nullptr;             // okbtn
    QPushButton* cancel = nullptr;         // cancelbtn
};

class Tnewmapfrm : public QDialog {
    Q_OBJECT
public:
    Tnewmapfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~Tnewmapfrm() override;

    CaseCardData& data() { return m_data; }
    const CardSetup& setup() const { return m_setup; }
    bool saved() const { return m_saved; }
    void setReadOnly(bool readOnly);
    void setRefusal(bool on);

    const CardControls& controls() const { return m_c; }
    QGroupBox* inoPanel() const { return m_panel4; }
    QGroupBox* representativePanel() const { return m_panel3; }
    MovementGrid* movementGrid() const { return m_grid; }

    // OK (okbtnClick): checks, saves and closes; Cancel (cancelbtnClick).
    void save();
    void cancel();
    // "Отмена", Esc and the close box: with changes not saved the user is
    // asked first, and a "no" keeps the card open as it is.
    void askToCancel();

    // The dialogs the card opens, replaceable for the tests. A picker gets its
    // mode and hands back its pick (nothing when closed without one); a page
    // of the selection dialog gets its mode and hands back nothing when it
    // was cancelled, else the name it stored (empty for the case pages).
    using PickerOpener = std::function<std::optional<SpravPick>(SpravMode mode, QWidget* owner)>;
    using SelectionOpener = std::function<std::optional<QString>(SelectionMode mode, QWidget* owner)>;
    void setPickerOpener(PickerOpener opener) { m_openPicker = std::move(opener); }
    void setSelectionOpener(SelectionOpener opener) { m_openSelection = std::move(opener); }

    // F1 in the home or referring organisation box; the pages behind the
    // address, documents and special-case boxes.
    enum class OrganisationBox { Home, Referring };
    void pickOrganisation(OrganisationBox which);
    void openAddressPage();
    void openDocumentsPage();
    void openSpecialCasePage();
    // The name lists' menu: a new first name or patronymic through the name
    // page; the chosen one deleted from its table.
    enum class NameList { FirstNames, Patronymics };
    void addName(NameList list);
    void deleteName(NameList list);
    // Where Enter leads from a control (the movement grid among them); null:
    // stay; nothing: the control has no place in the order and Enter goes on
    // in tab order.
    std::optional<QWidget*> enterTarget(QWidget* from) const;
    // Where closing the drop-down list of a box leads; null: stay.
    QWidget* listClosedTarget(QComboBox* box) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addText(QLineEdit*& slot, const QString& name, const QString& field, bool pacino = false,
                       int maxLength = 0);
    QComboBox* addLookup(QComboBox*& slot, const QString& name, const QString& field, Dataset& lookup,
                         const QString& key, const QString& display, bool pacino = false);
    QCheckBox* addCheck(QCheckBox*& slot, const QString& name, const QString& field, const QString& text);
    QWidget* specialtyRow(QComboBox*& list, QLineEdit*& typed, const QString& field, Dataset& lookup,
                          const QString& key, const QString& display);
    void storeValue(Dataset& ds, const QString& field, const QVariant& value);
    void showOutcomeBoxes();
    void commitTypedName(QComboBox* box);
    QLabel* caption(const QString& name, const QString& text);
    void place(int row, int col, QLabel* label, QWidget* editor, int span = 1);
    // The box in a row with its "..." button, which opens the box's page.
    QWidget* withPageButton(QLineEdit* box, std::function<void()> open, QPushButton** held = nullptr);
    void refreshControls();
    void fillControls();
    // Reads the box's look-up table again and keeps the chosen value.
    void reloadLookup(QComboBox* box);
    void fillLookup(QComboBox* box, Dataset& lookup, const QString& key, const QString& display);
    void applyMode();
    void focusFor(CardFocus focus);
    // The pages the constructor builds, in its order.
    void buildPersonColumn();
    void buildInsuranceColumn();
    void buildStayColumn();
    QGroupBox* buildOutOfRegionPanel();
    QGroupBox* buildRepresentativePanel();
    QGroupBox* buildMovements();
    void buildButtons(QVBoxLayout* top);
    void connectFieldRules();
    void labelFieldsByCaptions();
    void buildNavigation();
    bool moveFocusTo(QWidget* target);
    bool navigationKey(QWidget* w, QKeyEvent* key);
    void fillRepresentativeName();

    TDM& m_dm;
    UserDialogs& m_dialogs;
    CaseCardData m_data;
    CardSetup m_setup;
    bool m_saved = false;
    bool m_closing = false;
    bool m_shownOnce = false;
    PickerOpener m_openPicker;
    SelectionOpener m_openSelection;

    struct Binding {
        QString field;
        bool pacino = false;
        Dataset* lookup = nullptr;
        QString key;
        QString display;
    };
    QHash<QWidget*, Binding> m_bindings;
    QHash<QWidget*, QLineEdit*> m_pageBoxes;  // a box's row with its page button -> the box
    QHash<QWidget*, QLabel*> m_captions;
    CardControls m_c;
    // navigation
    QHash<QWidget*, QWidget*> m_enterNext;
    struct Jump {
        QWidget* from;
        int key;
        QWidget* to;
    };
    QList<Jump> m_jumps;
    QList<QComboBox*> m_listMovesOn;
    QHash<QObject*, QComboBox*> m_listViews;  // drop-down list of a box -> the box
    QWidget* m_header = nullptr;
    QGridLayout* m_grid_layout = nullptr;
    QGroupBox* m_panel4 = nullptr;  // Panel4: out-of-region data
    QGroupBox* m_panel3 = nullptr;  // Panel3: the representative
    QGridLayout* m_inoLayout = nullptr;
    MovementGrid* m_grid = nullptr;
    QStatusBar* m_status = nullptr;
};

}  // namespace taven
