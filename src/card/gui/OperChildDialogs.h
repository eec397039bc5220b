#pragma once
// The small dialogs of the operation record editor: adding an implanted
// device, a medical worker or a MES service to the record, and the plain
// code lists they and the editor pick from (the reference-book form over
// SprQuery).

#include "card/OperRecord.h"

#include <QDialog>

#include <functional>
#include <optional>

class QDateEdit;
class QLineEdit;
class QPushButton;

namespace taven {

class TDM;
class UserDialogs;

// Shows a dialog modally and returns its result; tests drive the dialogs
// through it.
using ModalRunner = std::function<int(QDialog&)>;
ModalRunner execRunner();

// Shows the reference-book form over one of the plain lists. Nothing when it
// was closed without a choice or the list could not be read (then told).
std::optional<operrecord::Picked> pickFromPlainList(TDM& dm, UserDialogs& dialogs, operrecord::ListPicker picker,
                                                    QWidget* owner, const ModalRunner& run);

// "Добавить" writes the row and closes; a refused value is told and the
// dialog stays open. "Отмена" closes without writing.
class OperChildDialog : public QDialog {
public:
    QPushButton* addButton() const { return m_add; }
    QPushButton* cancelButton() const { return m_cancel; }
    void addClick();

protected:
    OperChildDialog(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent);
    // Adds the buttons under the boxes already laid out.
    void finishLayout();
    // A code box with its picker button; the code goes into the box when one is chosen.
    QWidget* pickerBox(QLineEdit* box, operrecord::ListPicker picker, const QString& buttonName);
    virtual void write() = 0;

    OperRecordEditor& m_editor;
    TDM& m_dm;
    UserDialogs& m_dialogs;
    ModalRunner m_run;

private:
    QPushButton* m_add = nullptr;
    QPushButton* m_cancel = nullptr;
};

class TfrmMED_DEV : public OperChildDialog {
public:
    TfrmMED_DEV(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent = nullptr);
    // Installation date; code and serial number empty.
    void prepare(const QDate& installed);

    // DATE_MED, CODE_MEDDEV, NUMBER_SER
    QDateEdit* installDateBox() const { return m_date; }
    QLineEdit* deviceCodeBox() const { return m_code; }
    QLineEdit* serialNumberBox() const { return m_serial; }

protected:
    void write() override;

private:
    QDateEdit* m_date = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_serial = nullptr;
};

class TfrmMR_USL_N : public OperChildDialog {
public:
    TfrmMR_USL_N(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent = nullptr);
    // Number "1", the editor's specialty, worker code empty.
    void prepare(const QString& specialty);

    // MR_N, PRVS, CODE_MD
    QLineEdit* workerNumberBox() const { return m_number; }
    QLineEdit* specialtyBox() const { return m_specialty; }
    QLineEdit* workerCodeBox() const { return m_worker; }

protected:
    void write() override;

private:
    QLineEdit* m_number = nullptr;
    QLineEdit* m_specialty = nullptr;
    QLineEdit* m_worker = nullptr;
};

class TfrmOPER_USL : public OperChildDialog {
public:
    TfrmOPER_USL(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent = nullptr);
    // Date of the service; code empty (typed in upper case).
    void prepare(const QDate& day);

    // DATE_USL, CODE_USL
    QDateEdit* serviceDateBox() const { return m_date; }
    QLineEdit* serviceCodeBox() const { return m_code; }

protected:
    void write() override;

private:
    QDateEdit* m_date = nullptr;
    QLineEdit* m_code = nullptr;
};

}  // namespace taven
