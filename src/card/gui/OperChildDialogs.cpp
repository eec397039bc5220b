/*
 * Builds the modal dialogs that add an implanted device, a medical worker or a MES service through
 * the operation record editor, and the plain-list picker they share. Each concrete constructor
 * fills a QFormLayout inside a QVBoxLayout it sets on the dialog, then calls finishLayout, which
 * appends the button row and connects the add button to addClick. addClick runs the subclass's
 * write inside reportFailures and closes only on success, so a refused value keeps the dialog open
 * with what was typed. Code boxes get a "..." button from pickerBox that opens pickFromPlainList
 * through the dialog's own ModalRunner, so nested pickers run the same way the dialog does.
 */
#include "card/gui/OperChildDialogs.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/ReportFailures.h"
#include "data/gui/Spravfrm.h"
#include "platform/UserDialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace taven {

namespace {

// Turns a Latin-1 C string into a QString; used for object names, which are plain ASCII.
QString l(const char* s) { return QString::fromLatin1(s); }

// A date box with a calendar popup that shows dates as day.month.year with a four-digit year.
QDateEdit* dateBox(QWidget* parent, const char* name)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(l(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return box;
}

QLineEdit* textBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(l(name));
    return box;
}

}  // namespace

// The default runner: QDialog::exec blocks until the dialog closes and its result code is passed
// back unchanged.
ModalRunner execRunner()
{
    return [](QDialog& dialog) { return dialog.exec(); };
}

// Every step runs inside reportFailures, so a failure while opening the list or reading the chosen
// row leaves picked empty and the failure is told through dialogs.
std::optional<operrecord::Picked> pickFromPlainList(TDM& dm, UserDialogs& dialogs, operrecord::ListPicker picker,
                                                    QWidget* owner, const ModalRunner& run)
{
    std::optional<operrecord::Picked> picked;
    reportFailures(dialogs, [&] {
        const operrecord::PlainList list = operrecord::plainList(picker);
        Tspravfrm form(dm, dialogs, SpravMode::CallerList, owner);
        Dataset& rows = dm.sets.SprQuery;
        // The list is opened into the shared SprQuery dataset that the form is then bound to.
        operrecord::openPlainList(rows, list);
        form.bindSprQuery();
        form.setColumnTitle(0, QStringLiteral("№"), 50);
        form.setColumnTitle(1, QStringLiteral("Наименование"), 200);
        form.setWindowTitle(list.caption);
        form.resize(operrecord::kPlainListWidth, form.height());
        // Only an Accepted result counts as a choice; pickedFromList receives that flag along with
        // the rows, so a cancelled form passes false.
        const bool chosen = run(form) == QDialog::Accepted;
        picked = operrecord::pickedFromList(rows, list, chosen);
    });
    return picked;
}

// ---- the common frame ------------------------------------------------------------------

OperChildDialog::OperChildDialog(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run,
                                 QWidget* parent)
    : QDialog(parent), m_editor(editor), m_dm(dm), m_dialogs(dialogs), m_run(run ? std::move(run) : execRunner())
{
    // The initialiser replaces an empty runner with execRunner, so m_run can always be called.
    setModal(true);
}

void OperChildDialog::finishLayout()
{
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Добавить"), this);
    m_add->setObjectName(l("bAdd"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(l("bCancel"));
    // As the default button, Add is what Enter in any box triggers.
    m_add->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(m_cancel);
    // The cast assumes the subclass has already set a QVBoxLayout on this dialog; the button row
    // goes under its form, which is why every constructor calls this last.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &OperChildDialog::addClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* OperChildDialog::pickerBox(QLineEdit* box, operrecord::ListPicker picker, const QString& buttonName)
{
    // A holder widget carries the box and its button, so the form row receives a single field
    // widget.
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    // textBox created the box with the dialog as parent; it is moved into the holder so both sit
    // in one row.
    box->setParent(holder);
    row->addWidget(box);
    auto* button = new QPushButton(QStringLiteral("..."), holder);
    button->setObjectName(buttonName);
    // With auto-default off, Enter in the box still reaches the Add button instead of opening the
    // picker.
    button->setAutoDefault(false);
    button->setFixedWidth(28);
    row->addWidget(button);
    // The chosen code replaces the box text; closing the picker without a choice, or a failure
    // reading the list, leaves the text as it was.
    connect(button, &QPushButton::clicked, this, [this, box, picker] {
        if (const auto picked = pickFromPlainList(m_dm, m_dialogs, picker, this, m_run))
            box->setText(picked->code);
    });
    return holder;
}

void OperChildDialog::addClick()
{
    // Accepts only when write finished without a reported failure; otherwise the message is shown
    // and the entered values stay for correction.
    if (reportFailures(m_dialogs, [this] { write(); }))
        accept();
}

// ---- devices ---------------------------------------------------------------------------

TfrmMED_DEV::TfrmMED_DEV(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent)
    : OperChildDialog(editor, dm, dialogs, std::move(run), parent)
{
    setObjectName(l("frmMED_DEV"));
    setWindowTitle(QStringLiteral("Добавить изделие"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_date = dateBox(this, "DATE_MED");
    m_code = textBox(this, "CODE_MEDDEV");
    m_serial = textBox(this, "NUMBER_SER");
    // The serial number is limited to 100 characters as typed.
    m_serial->setMaxLength(100);
    form->addRow(QStringLiteral("Дата"), m_date);
    form->addRow(QStringLiteral("Код изделия"), pickerBox(m_code, operrecord::ListPicker::Device, l("bCODE_MEDDEV")));
    form->addRow(QStringLiteral("Серийный номер"), m_serial);
    layout->addLayout(form);
    finishLayout();
    // Fixed width, height from the size hint so every row fits.
    resize(420, sizeHint().height());
}

// Resets every box, so one dialog instance can be prepared and shown again for the next row.
void TfrmMED_DEV::prepare(const QDate& installed)
{
    m_date->setDate(installed);
    m_code->clear();
    m_serial->clear();
}

void TfrmMED_DEV::write()
{
    // The device code text goes through integerValue; the serial is passed exactly as typed.
    m_editor.addDevice(m_date->date(), operrecord::integerValue(m_code->text()), m_serial->text());
}

// ---- workers ---------------------------------------------------------------------------

TfrmMR_USL_N::TfrmMR_USL_N(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent)
    : OperChildDialog(editor, dm, dialogs, std::move(run), parent)
{
    setObjectName(l("frmMR_USL_N"));
    setWindowTitle(QStringLiteral("Сведения о медицинских работниках, выполнивших услугу"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_number = textBox(this, "MR_N");
    m_specialty = textBox(this, "PRVS");
    m_worker = textBox(this, "CODE_MD");
    // The worker code is limited to 25 characters.
    m_worker->setMaxLength(25);
    form->addRow(QStringLiteral("НПП"), m_number);
    form->addRow(QStringLiteral("Специальность"),
                 pickerBox(m_specialty, operrecord::ListPicker::Specialty, l("bPRVS")));
    form->addRow(QStringLiteral("Код медицинского работника"), m_worker);
    layout->addLayout(form);
    finishLayout();
    resize(460, sizeHint().height());
}

void TfrmMR_USL_N::prepare(const QString& specialty)
{
    // The worker number always starts at "1"; the specialty comes from the caller and can still be
    // picked.
    m_number->setText(QStringLiteral("1"));
    m_specialty->setText(specialty);
    m_worker->clear();
}

void TfrmMR_USL_N::write()
{
    // Both the number and the specialty text go through integerValue; the worker code stays text.
    m_editor.addWorker(operrecord::integerValue(m_number->text()), operrecord::integerValue(m_specialty->text()),
                       m_worker->text());
}

// ---- MES services ----------------------------------------------------------------------

TfrmOPER_USL::TfrmOPER_USL(OperRecordEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run, QWidget* parent)
    : OperChildDialog(editor, dm, dialogs, std::move(run), parent)
{
    setObjectName(l("frmOPER_USL"));
    setWindowTitle(QStringLiteral("Добавление услуги для МЭСа"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_date = dateBox(this, "DATE_USL");
    m_code = textBox(this, "CODE_USL");
    m_code->setMaxLength(50);
    // textEdited fires only for user edits, not for setText, so the setText below does not call
    // this again, and a code put in by the picker is not changed.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end, so its position is kept: typing "a" into "AB" after
        // "A" gives "AaB" with the cursor at 2, which becomes "AAB" with the cursor still at 2.
        const int cursor = m_code->cursorPosition();
        m_code->setText(upper);
        m_code->setCursorPosition(cursor);
    });
    form->addRow(QStringLiteral("Дата"), m_date);
    form->addRow(QStringLiteral("Услуга"), pickerBox(m_code, operrecord::ListPicker::Service, l("bCODE_USL")));
    layout->addLayout(form);
    finishLayout();
    resize(420, sizeHint().height());
}

void TfrmOPER_USL::prepare(const QDate& day)
{
    m_date->setDate(day);
    m_code->clear();
}

// The code is passed as shown in the box, already upper-cased when typed.
void TfrmOPER_USL::write() { m_editor.addService(m_date->date(), m_code->text()); }

}  // namespace taven
