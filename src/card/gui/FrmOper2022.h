#pragma once
// The operation record editor: one operation of the card's current movement
// with its date, federal profile and specialty, and its implanted devices,
// medical workers and MES services. The rules live in OperRecordEditor; the
// list page fills the boxes (prepare) and shows the form modally.

#include "card/CardLists.h"
#include "card/OperRecord.h"
#include "card/gui/OperChildDialogs.h"

#include <QDialog>

#include <memory>

class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;

namespace taven {

class DatasetModel;

class TfrmOPER2022 : public QDialog {
public:
    TfrmOPER2022(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, QWidget* parent = nullptr);
    ~TfrmOPER2022() override;

    // How the pickers and add dialogs are shown (tests drive them).
    void setModalRunner(ModalRunner run) { m_run = run ? std::move(run) : execRunner(); }

    // The boxes, labels and date from the list page.
    void prepare(const OperEditorStart& start);
    // Reopens the child lists and sets the add buttons by the movement's MES.
    void activate();

    QDate operationDate() const;

    // Buttons of the form.
    void nomenclatureClick();
    void profileClick();
    void specialtyClick();
    void addDeviceClick();
    void addWorkerClick();
    void addServiceClick();
    void deleteChildClick(operrecord::ChildList list);
    void saveClick();

    // The controls (designer names eOPER, Edit3, Edit4, Label1, Label2,
    // Calendar1, ComboBox1, SpinEdit1).
    QLineEdit* nomenclatureBox() const { return m_oper; }
    QLineEdit* profileBox() const { return m_profile; }
    QLineEdit* specialtyBox() const { return m_specialty; }
    QLabel* profileNameLabel() const { return m_profileName; }
    QLabel* specialtyNameLabel() const { return m_specialtyName; }
    QCalendarWidget* calendar() const { return m_calendar; }
    QComboBox* monthBox() const { return m_month; }
    QSpinBox* yearBox() const { return m_year; }
    QPushButton* addButton(operrecord::ChildList list) const;
    QPushButton* deleteButton(operrecord::ChildList list) const;
    QTableView* grid(operrecord::ChildList list) const;
    Dataset& rows(operrecord::ChildList list) const;
    OperRecordEditor& editor() { return m_editor; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ChildPart {
        std::unique_ptr<Dataset> rows;
        DatasetModel* model = nullptr;
        QGroupBox* box = nullptr;
        QTableView* grid = nullptr;
        QPushButton* add = nullptr;
        QPushButton* del = nullptr;
    };

    void build();
    QGroupBox* buildChild(operrecord::ChildList list, const QString& title, const char* table);
    ChildPart& part(operrecord::ChildList list);
    const ChildPart& part(operrecord::ChildList list) const;
    void setDate(const QDate& date);
    void monthChosen(int index);
    void yearChosen(int year);
    void takeBoxes();
    bool ensureKeys();
    void pickNomenclature();

    TDM& m_dm;
    Dataset& m_pacmov;
    UserDialogs& m_dialogs;
    OperRecordEditor m_editor;
    ModalRunner m_run;
    bool m_settingDate = false;

    QLineEdit* m_oper = nullptr;
    QLineEdit* m_profile = nullptr;
    QLineEdit* m_specialty = nullptr;
    QLabel* m_profileName = nullptr;
    QLabel* m_specialtyName = nullptr;
    QCalendarWidget* m_calendar = nullptr;
    QComboBox* m_month = nullptr;
    QSpinBox* m_year = nullptr;
    ChildPart m_parts[3];
};

}  // namespace taven
