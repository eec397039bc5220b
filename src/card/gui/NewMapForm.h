#pragma once
// The case card form: the header's controls bound to qPacient and qpacino,
// the movement grid on qpacmov, OK and Cancel. The rules live in
// CaseCardData; this form only moves values and focus.

#include "card/CaseSave.h"
#include "card/gui/MovementGrid.h"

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

namespace taven {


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

    // Controls by their names, for the tests.
    QWidget* control(const QString& name) const { return m_controls.value(name); }
    QGroupBox* inoPanel() const { return m_panel4; }
    QGroupBox* representativePanel() const { return m_panel3; }
    MovementGrid* movementGrid() const { return m_grid; }

    void okbtnClick();
    void cancelbtnClick();

    // The dialogs the card opens, replaceable for the tests. The picker runs
    // with ActionCode already set to its mode and leaves its choice in
    // PickedCode; a case page gets its mode and says whether it was confirmed.
    using PickerOpener = std::function<void(QWidget* owner)>;
    using CasePageOpener = std::function<bool(int mode, QWidget* owner)>;
    void setPickerOpener(PickerOpener opener) { m_openPicker = std::move(opener); }
    void setCasePageOpener(CasePageOpener opener) { m_openCasePage = std::move(opener); }

    // F1 in the home or referring organisation box; the pages behind the
    // address, documents and special-case boxes.
    void pickOrganisation(const QString& boxName);
    void openAddressPage();
    void openDocumentsPage();
    void openSpecialCasePage();
    // The name lists' menu: a new first name or patronymic through the name
    // page; the chosen patronymic deleted from its table.
    void addName(const QString& boxName);
    void deleteName(const QString& boxName);
    // Where Enter leads from a control (by name; "pmgrid" is the movement
    // grid); empty: stay; none: the control has no place in the order and
    // Enter goes on in tab order.
    std::optional<QString> enterTarget(const QString& name) const;
    // Where closing the drop-down list of a box leads; empty: stay.
    QString listClosedTarget(const QString& name) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addText(const QString& name, const QString& field, bool pacino = false, int maxLength = 0);
    QComboBox* addLookup(const QString& name, const QString& field, Dataset& lookup, const QString& key,
                         const QString& display, bool pacino = false);
    QCheckBox* addCheck(const QString& name, const QString& field, const QString& text);
    QWidget* specialtyRow(const QString& field, Dataset& lookup, const QString& key, const QString& display);
    void storeValue(Dataset& ds, const QString& field, const QVariant& value);
    void showOutcomeBoxes();
    void commitTypedName(QComboBox* box);
    QLabel* caption(const QString& name, const QString& text);
    void place(int row, int col, QLabel* label, QWidget* editor, int span = 1);
    QWidget* withPageButton(QLineEdit* box, std::function<void()> open);
    void refreshControls();
    // Reads the box's look-up table again and keeps the chosen value.
    void reloadLookup(QComboBox* box);
    void fillLookup(QComboBox* box, Dataset& lookup, const QString& key, const QString& display);
    void applyMode();
    void focusFor(CardFocus focus);
    bool moveFocusTo(const QString& name);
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
    CasePageOpener m_openCasePage;

    struct Binding {
        QString field;
        bool pacino = false;
        Dataset* lookup = nullptr;
        QString key;
        QString display;
    };
    QHash<QWidget*, Binding> m_bindings;
    QHash<QString, QWidget*> m_controls;
    QHash<QWidget*, QLineEdit*> m_pageBoxes;  // a box's row with its page button -> the box
    QHash<QWidget*, QLabel*> m_captions;
    QWidget* m_header = nullptr;
    QGridLayout* m_grid_layout = nullptr;
    QGroupBox* m_panel4 = nullptr;
    QGroupBox* m_panel3 = nullptr;
    QLineEdit* m_talon = nullptr;
    QComboBox* m_shrm = nullptr;
    QGridLayout* m_inoLayout = nullptr;
    MovementGrid* m_grid = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_documents = nullptr;
    QLineEdit* m_secondKsg = nullptr;
    QCheckBox* m_refusal = nullptr;
    QPushButton* m_ok = nullptr;
    QStatusBar* m_status = nullptr;
};

}  // namespace taven
