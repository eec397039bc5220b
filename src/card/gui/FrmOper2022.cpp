/*
 * A modal dialog for one service record: it lays out boxes for the nomenclature, profile and
 * specialty, a month, year and calendar date picker, and three child lists (implanted devices,
 * workers, nomenclatures for the MES), each a read-only grid with Add and Delete buttons. What is
 * typed stays in the widgets until takeBoxes copies it into m_editor, which happens before the
 * nomenclature pick and before a save. Each time the dialog is shown, and after every add or
 * delete, activate has the editor reload the three lists and decide which Add buttons are enabled.
 * Child dialogs and pickers all run through m_run, and failures become messages through m_dialogs.
 */
#include "card/gui/FrmOper2022.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/ReportFailures.h"
#include "data/gui/Spravfrm.h"
#include "platform/UserDialogs.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace taven {

using operrecord::ChildList;

namespace {

// Used only for ASCII object, table and field names; the Cyrillic texts go through QStringLiteral
// or QString::fromUtf8 instead.
QString l(const char* s) { return QString::fromLatin1(s); }

// In calendar order, so combo index i stands for month i + 1, as setDate and monthChosen assume.
const char* const kMonths[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                               "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// Index into m_parts: Devices gives 0, Workers 1, and any other list (Services) 2.
int slot(ChildList list) { return list == ChildList::Devices ? 0 : list == ChildList::Workers ? 1 : 2; }

// autoDefault is off so that Enter in a neighbouring box does not press this picker button.
QPushButton* pickerButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(l(name));
    b->setAutoDefault(false);
    b->setFixedWidth(28);
    return b;
}

}  // namespace

// The same runner m_run is handed to every child dialog and picker, so all of them are shown the
// same way.
TfrmOPER2022::TfrmOPER2022(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_pacmov(pacmov), m_dialogs(dialogs), m_editor(dm, pacmov, dialogs),
      m_run(execRunner())
{
    // build must come first, since setDate writes into the calendar, month list and year box it
    // creates.
    build();
    // a fresh form starts on today's month and year
    setDate(QDate::currentDate());
}

TfrmOPER2022::~TfrmOPER2022()
{
    // the grids let go of their lists before the lists go
    for (ChildPart& p : m_parts)
        if (p.grid)
            p.grid->setModel(nullptr);
}

void TfrmOPER2022::build()
{
    setObjectName(l("frmOPER2022"));
    setWindowTitle(QStringLiteral("Информация об оказанной услуге"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QGridLayout;
    m_oper = new QLineEdit(this);
    m_oper->setObjectName(l("eOPER"));
    m_oper->setMaxLength(50);
    // Only a starting text; prepare overwrites it with the record's nomenclature.
    m_oper->setText(QStringLiteral("ВВЕДИТЕ НОМЕКЛАТУРУ"));
    m_profile = new QLineEdit(QStringLiteral("0"), this);
    m_profile->setObjectName(l("Edit3"));
    m_specialty = new QLineEdit(QStringLiteral("0"), this);
    m_specialty->setObjectName(l("Edit4"));
    m_profileName = new QLabel(this);
    m_profileName->setObjectName(l("Label1"));
    m_specialtyName = new QLabel(this);
    m_specialtyName->setObjectName(l("Label2"));
    for (QLabel* name : {m_profileName, m_specialtyName})
        name->setWordWrap(true);
    QPushButton* operButton = pickerButton(this, "bOPER");
    QPushButton* profileButton = pickerButton(this, "bPROFIL");
    QPushButton* specialtyButton = pickerButton(this, "bPRVS");
    top->addWidget(new QLabel(QStringLiteral("Номенклатура"), this), 0, 0);
    top->addWidget(m_oper, 0, 1);
    top->addWidget(operButton, 0, 2);
    top->addWidget(new QLabel(QStringLiteral("Профиль МП"), this), 1, 0);
    top->addWidget(m_profile, 1, 1);
    top->addWidget(profileButton, 1, 2);
    top->addWidget(m_profileName, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Специальность"), this), 2, 0);
    top->addWidget(m_specialty, 2, 1);
    top->addWidget(specialtyButton, 2, 2);
    top->addWidget(m_specialtyName, 2, 3);
    for (QLineEdit* box : {m_oper, m_profile, m_specialty})
        box->setMinimumWidth(220);
    top->setColumnStretch(3, 1);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* dateBox = new QGroupBox(QStringLiteral("Дата"), this);
    auto* dateLayout = new QVBoxLayout(dateBox);
    auto* monthYear = new QHBoxLayout;
    m_month = new QComboBox(dateBox);
    m_month->setObjectName(l("ComboBox1"));
    for (const char* month : kMonths)
        m_month->addItem(QString::fromUtf8(month));
    m_year = new QSpinBox(dateBox);
    m_year->setObjectName(l("SpinEdit1"));
    // A year outside 1900..2100 given to setDate is clamped by the spin box, while the calendar
    // keeps the real year.
    m_year->setRange(1900, 2100);
    monthYear->addWidget(m_month, 1);
    monthYear->addWidget(m_year);
    dateLayout->addLayout(monthYear);
    m_calendar = new QCalendarWidget(dateBox);
    m_calendar->setObjectName(l("Calendar1"));
    // month and year come from the list and the box above
    m_calendar->setNavigationBarVisible(false);
    // Russian locale and a Monday start for the day names, since the navigation bar is hidden and
    // the month and year come from the list and box.
    m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);
    dateLayout->addWidget(m_calendar);
    dateLayout->addStretch();
    middle->addWidget(dateBox);

    auto* lists = new QVBoxLayout;
    lists->addWidget(buildChild(ChildList::Devices,
                                QStringLiteral("Медицинские изделия, имплантируемые в организм человека"), "MED_DEV"));
    lists->addWidget(
        buildChild(ChildList::Workers, QStringLiteral("Медицинские работники, выполнившие услугу"), "MR_USL_N"));
    lists->addWidget(buildChild(ChildList::Services, QStringLiteral("Номенклатуры для МЭСа"), "OPER_USL"));
    middle->addLayout(lists, 1);
    layout->addLayout(middle, 1);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Сохранить"), this);
    save->setObjectName(l("bSave"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(l("bCancel"));
    for (QPushButton* b : {save, cancel})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(operButton, &QPushButton::clicked, this, &TfrmOPER2022::nomenclatureClick);
    connect(profileButton, &QPushButton::clicked, this, &TfrmOPER2022::profileClick);
    connect(specialtyButton, &QPushButton::clicked, this, &TfrmOPER2022::specialtyClick);
    connect(m_month, &QComboBox::currentIndexChanged, this, &TfrmOPER2022::monthChosen);
    connect(m_year, &QSpinBox::valueChanged, this, &TfrmOPER2022::yearChosen);
    // A calendar click goes back through setDate to move the month list and year; setDate's guard
    // stops the echo of its own setSelectedDate from looping.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { setDate(m_calendar->selectedDate()); });
    connect(save, &QPushButton::clicked, this, &TfrmOPER2022::saveClick);
    // Cancel rejects without copying the boxes into the editor.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(part(ChildList::Devices).add, &QPushButton::clicked, this, &TfrmOPER2022::addDeviceClick);
    connect(part(ChildList::Workers).add, &QPushButton::clicked, this, &TfrmOPER2022::addWorkerClick);
    connect(part(ChildList::Services).add, &QPushButton::clicked, this, &TfrmOPER2022::addServiceClick);
    // list is captured by value, so each Delete button passes its own list.
    for (ChildList list : {ChildList::Devices, ChildList::Workers, ChildList::Services})
        connect(part(list).del, &QPushButton::clicked, this, [this, list] { deleteChildClick(list); });
}

// For table "MED_DEV" this makes the dataset "qMED_DEV", the box "gMED_DEV", the grid
// "DBGridMED_DEV" and the buttons "addMED_DEV" and "delMED_DEV". The dataset belongs to the part
// through unique_ptr while the model belongs to the dialog, which is why the destructor detaches
// the grids.
QGroupBox* TfrmOPER2022::buildChild(ChildList list, const QString& title, const char* table)
{
    ChildPart& p = part(list);
    p.rows = std::make_unique<Dataset>(m_dm.connection(), QStringLiteral("q") + l(table));
    p.box = new QGroupBox(title, this);
    p.box->setObjectName(QStringLiteral("g") + l(table));
    auto* layout = new QHBoxLayout(p.box);
    p.grid = new QTableView(p.box);
    p.grid->setObjectName(QStringLiteral("DBGrid") + l(table));
    p.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    p.grid->verticalHeader()->hide();
    p.grid->horizontalHeader()->setStretchLastSection(true);
    p.model = new DatasetModel(p.rows.get(), this);
    p.model->setReadOnly(true);
    p.grid->setModel(p.model);
    connect(p.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, p.model,
            [model = p.model](const QModelIndex& current) {
                // An invalid index, as when the selection is cleared, leaves the model's current
                // row as it was.
                if (current.isValid())
                    model->setCurrentRow(current.row());
            });
    layout->addWidget(p.grid, 1);
    auto* buttons = new QVBoxLayout;
    p.add = new QPushButton(QStringLiteral("Добавить"), p.box);
    p.add->setObjectName(QStringLiteral("add") + l(table));
    p.del = new QPushButton(QStringLiteral("Удалить"), p.box);
    p.del->setObjectName(QStringLiteral("del") + l(table));
    for (QPushButton* b : {p.add, p.del}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    return p.box;
}

// All four accessors below go through slot, so each list always reaches the same part.
TfrmOPER2022::ChildPart& TfrmOPER2022::part(ChildList list) { return m_parts[slot(list)]; }
const TfrmOPER2022::ChildPart& TfrmOPER2022::part(ChildList list) const { return m_parts[slot(list)]; }
QPushButton* TfrmOPER2022::addButton(ChildList list) const { return part(list).add; }
QPushButton* TfrmOPER2022::deleteButton(ChildList list) const { return part(list).del; }
QTableView* TfrmOPER2022::grid(ChildList list) const { return part(list).grid; }
Dataset& TfrmOPER2022::rows(ChildList list) const { return *part(list).rows; }

// ---- boxes and date ----------------------------------------------------------------------

void TfrmOPER2022::prepare(const OperEditorStart& start)
{
    m_oper->setText(start.nomenclature);
    m_profile->setText(start.profile);
    m_specialty->setText(start.specialty);
    // The name labels are filled only by the pickers, so a new start clears them rather than
    // leaving an older record's names.
    m_profileName->clear();
    m_specialtyName->clear();
    // An invalid start date falls back to today.
    setDate(start.date.isValid() ? start.date : QDate::currentDate());
}

QDate TfrmOPER2022::operationDate() const { return m_calendar->selectedDate(); }

void TfrmOPER2022::setDate(const QDate& date)
{
    // Invalid dates are ignored, and the flag makes the month and year signals raised below return
    // early instead of calling back in.
    if (m_settingDate || !date.isValid())
        return;
    m_settingDate = true;
    m_calendar->setSelectedDate(date);
    // The calendar has no navigation bar, so its page is set explicitly to show the chosen month.
    m_calendar->setCurrentPage(date.year(), date.month());
    m_month->setCurrentIndex(date.month() - 1);
    m_year->setValue(date.year());
    m_settingDate = false;
}

void TfrmOPER2022::monthChosen(int index)
{
    // Index -1 (an emptied list) is ignored; choosing "Март", index 2, asks withMonth for month 3
    // of the current date.
    if (!m_settingDate && index >= 0)
        setDate(operrecord::withMonth(operationDate(), index + 1));
}

void TfrmOPER2022::yearChosen(int year)
{
    if (!m_settingDate)
        setDate(operrecord::withYear(operationDate(), year));
}

// The editor sees only what is copied here, so a pick or save that relies on the boxes must call
// this first.
void TfrmOPER2022::takeBoxes()
{
    m_editor.nomenclature = m_oper->text();
    m_editor.profile = m_profile->text();
    m_editor.specialty = m_specialty->text();
    m_editor.date = operationDate();
}

// ---- activation and child lists ----------------------------------------------------------

void TfrmOPER2022::showEvent(QShowEvent* event)
{
    // Reloads the lists on every show, not only the first.
    QDialog::showEvent(event);
    activate();
}

void TfrmOPER2022::activate()
{
    // Each list is opened on its own, so a DataError in one is shown and the others still load.
    for (ChildList list : {ChildList::Devices, ChildList::Workers, ChildList::Services}) {
        try {
            m_editor.openChildList(list, *part(list).rows);
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
        }
    }
    const operrecord::AddButtons add = m_editor.addButtons();
    part(ChildList::Services).add->setEnabled(add.service);
    part(ChildList::Devices).add->setEnabled(add.device);
    part(ChildList::Workers).add->setEnabled(add.worker);
}

// Any std::exception becomes a message and false, and the add handlers then stop before opening
// their dialog.
bool TfrmOPER2022::ensureKeys()
{
    try {
        m_editor.ensureKeys();
        return true;
    } catch (const std::exception& e) {
        m_dialogs.message(spravErrorText(e), MessageKind::Error);
        return false;
    }
}

void TfrmOPER2022::addDeviceClick()
{
    if (!ensureKeys())
        return;
    TfrmMED_DEV dialog(m_editor, m_dm, m_dialogs, m_run, this);
    dialog.prepare(operationDate());
    m_run(dialog);
    // Reloads whatever way the child dialog closed, so a row it added appears and the Add buttons
    // are decided again.
    activate();
}

void TfrmOPER2022::addWorkerClick()
{
    if (!ensureKeys())
        return;
    TfrmMR_USL_N dialog(m_editor, m_dm, m_dialogs, m_run, this);
    // The worker dialog gets the specialty as typed in the box, not the editor's copy.
    dialog.prepare(m_specialty->text());
    m_run(dialog);
    activate();
}

void TfrmOPER2022::addServiceClick()
{
    if (!ensureKeys())
        return;
    TfrmOPER_USL dialog(m_editor, m_dm, m_dialogs, m_run, this);
    dialog.prepare(operationDate());
    m_run(dialog);
    activate();
}

void TfrmOPER2022::deleteChildClick(ChildList list)
{
    ChildPart& p = part(list);
    const QModelIndex index = p.grid->currentIndex();
    // Nothing happens with an inactive or empty dataset or without a current grid row.
    if (!p.rows->isActive() || p.rows->isEmpty() || !index.isValid())
        return;
    reportFailures(m_dialogs, [&] {
        // The dataset is moved to the grid's row so that NPP is read from the row the user chose.
        p.rows->moveTo(index.row());
        m_editor.deleteChild(list, p.rows->value(l("NPP")));
    });
    // Runs even when the delete failed, so the grid shows the lists as they now stand.
    activate();
}

// ---- pickers -------------------------------------------------------------------------------

void TfrmOPER2022::nomenclatureClick()
{
    reportFailures(m_dialogs, [this] { pickNomenclature(); });
}

void TfrmOPER2022::pickNomenclature()
{
    // When the editor takes the nomenclature from the MES list, the plain-list pick sets the code
    // as picked and the reference form is not opened.
    if (m_editor.nomenclatureFromMesList()) {
        if (const auto picked = pickFromPlainList(m_dm, m_dialogs, operrecord::ListPicker::MesNomenclature, this, m_run))
            m_oper->setText(picked->code);
        return;
    }
    // The editor works out the nomenclature date after the boxes are copied, so it sees the date
    // now chosen.
    takeBoxes();
    SpravOptions options;
    options.date = m_editor.nomenclatureDate();
    Tspravfrm form(m_dm, m_dialogs, SpravMode::OperationCodes, this, options);
    m_run(form);
    // closed without a choice: the box keeps what it had
    if (form.picked())
        if (const auto code = operrecord::takenCode(true, form.picked()->code))
            m_oper->setText(*code);
}

void TfrmOPER2022::profileClick()
{
    // A cancelled pick leaves both the code box and the name label as they were.
    if (const auto picked = pickFromPlainList(m_dm, m_dialogs, operrecord::ListPicker::Profile, this, m_run)) {
        m_profile->setText(picked->code);
        m_profileName->setText(picked->name);
    }
}

void TfrmOPER2022::specialtyClick()
{
    // Only the profile is copied, because the editor decides from it whether a specialty may be
    // picked; when refused, the click does nothing.
    m_editor.profile = m_profile->text();
    if (!m_editor.specialtyPickAllowed())
        return;
    if (const auto picked = pickFromPlainList(m_dm, m_dialogs, operrecord::ListPicker::Specialty, this, m_run)) {
        m_specialty->setText(picked->code);
        m_specialtyName->setText(picked->name);
    }
}

// ---- save ------------------------------------------------------------------------------------

void TfrmOPER2022::saveClick()
{
    takeBoxes();
    bool saved = false;
    // Only the Saved result closes the dialog; any other result or a reported failure leaves it
    // open with the boxes as typed.
    reportFailures(m_dialogs, [&] { saved = m_editor.save() == OperRecordEditor::SaveResult::Saved; });
    if (saved)
        accept();
}

}  // namespace taven
