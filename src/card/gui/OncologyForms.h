#pragma once
// The oncology case editor of a movement, its referral dialog and the
// classifier picker. The rules live in OncologyEditor and OncoPicker; these
// forms only bind widgets to them. Nested dialogs are shown through a
// ModalRunner so that tests can drive them.

#include "card/OncoPicker.h"
#include "card/Oncology.h"
#include "card/Treatment.h"
#include "card/gui/OperChildDialogs.h"

#include <QDialog>
#include <QSqlDatabase>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace taven {

// The text of a masked date box as typed, blanks as spaces ("  .  .    ").
QString maskedDateText(const QLineEdit& box);
// A masked "dd.mm.yyyy" box.
QLineEdit* newMaskedDateBox(QWidget* parent);

// The classifier picker: the list of its mode, the search, the year choices
// and the "all drugs" tick. A double click closes it with the row's code.
class OncoPickerDialog : public QDialog {
public:
    OncoPickerDialog(TDM& dm, UserDialogs& dialogs, onco::PickerMode mode, onco::PickerContext context,
                     QWidget* parent = nullptr);

    // The code and caption of the row double-clicked; nothing otherwise.
    const std::optional<onco::PickRow>& picked() const { return m_picked; }

    void searchClick();
    void yearClick(int year);
    void allDrugsClick(bool on);
    void chooseRow(int row);

    QTableWidget* grid() const { return m_grid; }
    QLineEdit* searchBox() const { return m_search; }
    QLabel* searchLabel() const { return m_label; }
    QRadioButton* yearButton(int year) const { return m_years[year - onco::kFirstYear]; }
    QCheckBox* allDrugsBox() const { return m_allDrugs; }

private:
    void run(const std::function<void()>& action);
    void fill();

    UserDialogs& m_dialogs;
    onco::OncoPicker m_picker;
    std::optional<onco::PickRow> m_picked;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_label = nullptr;
    std::array<QRadioButton*, onco::kLastYear - onco::kFirstYear + 1> m_years{};
    QCheckBox* m_allDrugs = nullptr;
};

// Adds one referral to the movement of the oncology case editor.
class ReferralDialog : public QDialog {
public:
    ReferralDialog(OncologyEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent = nullptr);

    void kindClick();
    void searchClick();
    void addClick();

    QLineEdit* dateBox() const { return m_date; }
    QLineEdit* organisationBox() const { return m_organisation; }
    QCheckBox* kindBox(int kind) const { return m_kinds[kind - 1]; }
    QCheckBox* methodBox(int method) const { return m_methods[method - 1]; }
    QLabel* serviceLabel() const { return m_service; }
    QPushButton* addButton() const { return m_add; }

private:
    OncologyEditor& m_editor;
    TDM& m_dm;
    UserDialogs& m_dialogs;
    ModalRunner m_run;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_organisation = nullptr;
    std::array<QCheckBox*, 4> m_kinds{};
    std::array<QCheckBox*, 4> m_methods{};
    QLabel* m_service = nullptr;
    QPushButton* m_add = nullptr;
};

// A treatment service with its drug injections.
class TreatmentForm : public QDialog {
public:
    TreatmentForm(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, const QString& mkb, std::optional<int> treatmentId,
                  ModalRunner run, QWidget* parent = nullptr);

    TreatmentEditor& editor() { return m_editor; }
    void kindClick(int kind, bool on);
    void drugSearchClick();
    void schemeSearchClick();
    // "..." at the unit and at the route: their reference lists.
    void unitPickClick();
    void routePickClick();
    void addInjectionClick();
    void deleteInjectionClick();
    void showInjectionClick();
    void saveClick();

    QCheckBox* kindBox(int kind) const { return m_kinds[kind - 1]; }
    QCheckBox* surgeryBox(int code) const { return m_surgery[code - 1]; }
    QCheckBox* lineBox(int code) const { return m_lines[code - 1]; }
    QCheckBox* cycleBox(int code) const { return m_cycles[code - 1]; }
    QCheckBox* radioBox(int code) const { return m_radio[code - 1]; }
    QCheckBox* chemoRadioBox(int code) const { return m_chemoRadio[code - 1]; }
    QCheckBox* prophylaxisBox() const { return m_pptr; }
    QLineEdit* fractionsBox() const { return m_fractions; }
    QLineEdit* weightBox() const { return m_weight; }
    QLineEdit* heightBox() const { return m_height; }
    QLineEdit* areaBox() const { return m_area; }
    QLineEdit* drugBox() const { return m_drug; }
    QLineEdit* schemeBox() const { return m_scheme; }
    QLineEdit* injectionDateBox() const { return m_injDate; }
    QLineEdit* untilBox() const { return m_until; }
    QLineEdit* doseBox() const { return m_dose; }
    QLineEdit* unitBox() const { return m_unit; }
    QLineEdit* routeBox() const { return m_route; }
    QPushButton* unitButton() const { return m_unitPick; }
    QPushButton* routeButton() const { return m_routePick; }
    QTableWidget* injectionGrid() const { return m_injections; }
    QWidget* drugPanel() const { return m_drugPanel; }

private:
    void showKind();
    void takeService();
    void reloadInjections();
    void checkMeasures();
    void pickInto(QLineEdit* box, operrecord::ListPicker list);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    TreatmentEditor m_editor;
    ModalRunner m_run;
    QString m_mkb;
    std::array<QCheckBox*, 6> m_kinds{};
    std::array<QCheckBox*, 6> m_surgery{};
    std::array<QCheckBox*, 8> m_lines{};
    std::array<QCheckBox*, 4> m_cycles{};
    std::array<QCheckBox*, 3> m_radio{};
    std::array<QCheckBox*, 3> m_chemoRadio{};
    QWidget* m_linesBox = nullptr;
    QWidget* m_cyclesBox = nullptr;
    QCheckBox* m_pptr = nullptr;
    QLineEdit* m_fractions = nullptr;
    QLineEdit* m_weight = nullptr;
    QLineEdit* m_height = nullptr;
    QLineEdit* m_area = nullptr;
    QWidget* m_drugPanel = nullptr;
    QLineEdit* m_drug = nullptr;
    QLineEdit* m_scheme = nullptr;
    QLineEdit* m_injDate = nullptr;
    QLineEdit* m_until = nullptr;
    QLineEdit* m_mark = nullptr;
    QLineEdit* m_unit = nullptr;
    QPushButton* m_unitPick = nullptr;
    QLineEdit* m_dose = nullptr;
    QLineEdit* m_route = nullptr;
    QPushButton* m_routePick = nullptr;
    QLineEdit* m_count = nullptr;
    QTableWidget* m_injections = nullptr;
};

// The oncology case editor of the card's current movement.
class OncologyCaseForm : public QDialog {
public:
    // Opens the editor on the movement (giving it an oncology id when needed).
    OncologyCaseForm(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, QWidget* parent = nullptr);

    void setModalRunner(ModalRunner run) { m_run = run ? std::move(run) : execRunner(); }
    // Opens the treatment editor: true for editing the given row, false for
    // adding one. The treatment form by default; tests replace it.
    using TreatmentOpener = std::function<void(bool edit, const QVariant& id)>;
    void setTreatmentOpener(TreatmentOpener opener) { m_treatment = std::move(opener); }

    OncologyEditor& editor() { return m_editor; }

    // F1 on a column of the header grid.
    void headerHelp(onco::HeaderColumn column);
    // OK: saves and closes; a refused save keeps the editor open.
    void okClick();
    void addReferralClick();
    void deleteReferralClick();
    void editTreatmentClick();
    void addTreatmentClick();
    void deleteTreatmentClick();
    void reloadLists();

    QTableWidget* headerGrid() const { return m_header; }
    QTabWidget* pages() const { return m_pages; }
    QCheckBox* signResultBox(int code) const { return m_signResults[code - 1]; }
    QCheckBox* signDateBox(int sign) const { return m_signDates[sign - 1]; }
    QDateEdit* signDateEdit(int sign) const { return m_signDateEdits[sign - 1]; }
    QLabel* signHintLabel(int sign) const { return m_signHints[sign - 1]; }
    QCheckBox* markerResultBox(int code) const { return m_markerResults[code - 1]; }
    QCheckBox* markerDateBox(int marker) const { return m_markerDates[marker - 1]; }
    QDateEdit* markerDateEdit(int marker) const { return m_markerDateEdits[marker - 1]; }
    QCheckBox* contraindicationBox(int code) const { return m_prot[code - 1]; }
    QDateEdit* contraindicationDate(int code) const { return m_protDates[code - 1]; }
    QCheckBox* purposeBox(int purpose) const { return m_purposes[purpose]; }
    QLineEdit* consiliumDateBox() const { return m_consDate; }
    QCheckBox* suspicionBox() const { return m_suspicion; }
    QTableWidget* referralGrid() const { return m_referrals; }
    QTableWidget* treatmentGrid() const { return m_treatments; }
    QLabel* diagnosisLabel() const { return m_mkb; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void refresh();
    void takeHeader();
    void showHeader();
    static void fillGrid(QTableWidget* grid, std::span<const onco::GridColumn> columns, const QSqlDatabase& db,
                         const QString& sql, qint64 id);

    TDM& m_dm;
    UserDialogs& m_dialogs;
    OncologyEditor m_editor;
    ModalRunner m_run = execRunner();
    TreatmentOpener m_treatment;
    bool m_refreshing = false;

    QTableWidget* m_header = nullptr;
    QTabWidget* m_pages = nullptr;
    std::array<QCheckBox*, 25> m_signResults{};
    std::array<QCheckBox*, 10> m_signDates{};
    std::array<QDateEdit*, 10> m_signDateEdits{};
    std::array<QLabel*, 10> m_signHints{};
    std::array<std::vector<QLabel*>, 10> m_signCaptions{};
    std::array<QCheckBox*, 26> m_markerResults{};
    std::array<QCheckBox*, 12> m_markerDates{};
    std::array<QDateEdit*, 12> m_markerDateEdits{};
    std::array<QLabel*, 12> m_markerCaptions{};
    std::array<QCheckBox*, 8> m_prot{};
    std::array<QDateEdit*, 8> m_protDates{};
    std::array<QCheckBox*, 5> m_purposes{};
    QLineEdit* m_consDate = nullptr;
    QLabel* m_consDateLabel = nullptr;
    QCheckBox* m_suspicion = nullptr;
    QTableWidget* m_referrals = nullptr;
    QTableWidget* m_treatments = nullptr;
    QLabel* m_mkb = nullptr;
    QLabel* m_criterion = nullptr;
};

}  // namespace taven
