/*
 * Dialogs for one oncology case, each a thin view over an editor or picker object that holds the
 * rules. OncologyCaseForm shows a header row and tabs for histology signs, markers,
 * contraindications, the consilium, suspicion with referrals, and treatments. Each click is passed
 * to its OncologyEditor, and refresh then redraws every widget from the editor's data. The
 * m_refreshing flag and signal blockers stop that redraw from being written back into the editor.
 * ReferralDialog, TreatmentForm and OncoPickerDialog are opened from it through the ModalRunner
 * m_run. Failures from the editors are shown to the user through reportFailures or caught
 * DataError messages.
 */
#include "card/gui/OncologyForms.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/ReportFailures.h"
#include "data/Sql.h"
#include "platform/UserDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace taven {

namespace {

// l converts ASCII-only literals such as formats, masks, patterns and style sheets from Latin-1. u
// converts the Cyrillic captions from UTF-8.
QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// A calendar-popup date box in day.month.year format, limited to 1980-01-01 through 3000-12-31 and
// starting at today's date. OncologyCaseForm's constructor reads that starting date as the default
// for signs and markers that have no stored date.
QDateEdit* pickerDate(QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(l("dd.MM.yyyy"));
    box->setDateRange(QDate(1980, 1, 1), QDate(3000, 12, 31));
    box->setDate(QDate::currentDate());
    return box;
}

// Builds a table with no rows and one titled column per GridColumn, not editable, selecting one
// whole row at a time. Its rows come later from fillGrid.
QTableWidget* readOnlyGrid(QWidget* parent, std::span<const onco::GridColumn> columns)
{
    auto* grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList titles;
    for (const onco::GridColumn& c : columns)
        titles << u(c.title);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// The value of a grid's column in its current row; null without rows.
QVariant currentValue(const QTableWidget* grid, int column)
{
    // Uses the current row, or row 0 when none is current but rows exist, or -1 on an empty grid.
    // For example, with three rows and nothing selected, row 0 is read. The value returned is the
    // UserRole data that fillGrid stored, so a date column yields the raw date, not its display
    // text.
    const int row = grid->currentRow() >= 0 ? grid->currentRow() : (grid->rowCount() > 0 ? 0 : -1);
    if (row < 0 || !grid->item(row, column))
        return {};
    return grid->item(row, column)->data(Qt::UserRole);
}

}  // namespace

// Returns what the user sees, with the mask's '_' blanks turned into spaces. An untouched box
// gives "  .  .    ". Callers receive this raw text, not a parsed date.
QString maskedDateText(const QLineEdit& box)
{
    QString text = box.displayText();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}

// Eight digit places with fixed dots. Blanks show as '_', which maskedDateText turns into spaces.
QLineEdit* newMaskedDateBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setInputMask(l("99.99.9999;_"));
    return box;
}

// ---- picker ------------------------------------------------------------------------------------

OncoPickerDialog::OncoPickerDialog(TDM& dm, UserDialogs& dialogs, onco::PickerMode mode,
                                   onco::PickerContext context, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_picker(dm, mode, std::move(context))
{
    // m_picker is already built from dm, mode and context by the initialiser list. Which optional
    // controls show, the years and the all-drugs box, is asked of the picker.
    setWindowTitle(u(onco::kPickerCaption));
    auto* top = new QHBoxLayout;
    m_label = new QLabel(onco::searchLabel(mode), this);
    m_search = new QLineEdit(this);
    auto* find = new QPushButton(u("найти"), this);
    top->addWidget(m_label);
    top->addWidget(m_search);
    top->addWidget(find);
    // One radio button per year, stored at index year - kFirstYear. The last year starts checked.
    // Each click passes its year to yearClick.
    for (int year = onco::kFirstYear; year <= onco::kLastYear; ++year) {
        auto* b = new QRadioButton(QString::number(year), this);
        b->setChecked(year == onco::kLastYear);
        b->setVisible(m_picker.yearsShown());
        connect(b, &QRadioButton::clicked, this, [this, year] { yearClick(year); });
        m_years[year - onco::kFirstYear] = b;
        top->addWidget(b);
    }
    m_allDrugs = new QCheckBox(u(onco::kShowAllDrugs), this);
    m_allDrugs->setVisible(m_picker.allDrugsShown());
    top->addWidget(m_allDrugs);

    // Two columns: the row's code in column 0 and its caption in column 1, both written by fill.
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);

    connect(find, &QPushButton::clicked, this, [this] { searchClick(); });
    connect(m_allDrugs, &QCheckBox::clicked, this, [this](bool on) { allDrugsClick(on); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { chooseRow(row); });
    // The first list is loaded before the dialog is shown. If opening fails, the failure is
    // reported and the grid still shows whatever rows the picker holds.
    run([this] { m_picker.open(); });
}

// Every picker action goes through here. A failure is reported rather than thrown, and the grid is
// redrawn from the picker's rows either way, so the two never drift apart.
void OncoPickerDialog::run(const std::function<void()>& action)
{
    reportFailures(m_dialogs, action);
    fill();
}

// Setting the row count first drops any rows left from a longer earlier list. Each remaining cell
// gets a new item.
void OncoPickerDialog::fill()
{
    const auto& rows = m_picker.rows();
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(rows[i].code));
        m_grid->setItem(i, 1, new QTableWidgetItem(rows[i].caption));
    }
}

// A search may change the picker's all-drugs state, so the check box is brought in line
// afterwards. The blocker keeps that update from reaching any handler.
void OncoPickerDialog::searchClick()
{
    run([this] { m_picker.search(m_search->text()); });
    const QSignalBlocker block(m_allDrugs);
    m_allDrugs->setChecked(m_picker.allDrugs());
}

void OncoPickerDialog::yearClick(int year)
{
    // The current search text is passed along, so the new year's list keeps the same filter.
    // allDrugsClick does the same.
    run([&] { m_picker.chooseYear(year, m_search->text()); });
}

void OncoPickerDialog::allDrugsClick(bool on)
{
    run([&] { m_picker.setAllDrugs(on, m_search->text()); });
}

// Rejects a row outside the picker's list. Otherwise it keeps a copy of the row and accepts.
// Callers read it through picked() once m_run returns, and a dialog closed any other way leaves
// nothing picked.
void OncoPickerDialog::chooseRow(int row)
{
    if (row < 0 || row >= int(m_picker.rows().size()))
        return;
    m_picked = m_picker.rows()[row];
    accept();
}

// ---- referral ----------------------------------------------------------------------------------

ReferralDialog::ReferralDialog(OncologyEditor& editor, TDM& dm, UserDialogs& dialogs, ModalRunner run,
                               QWidget* parent)
    : QDialog(parent), m_editor(editor), m_dm(dm), m_dialogs(dialogs), m_run(std::move(run))
{
    // Builds the referral form: a masked date, a digits-only organisation code, kind ticks, method
    // ticks hidden at first, and a service code filled only by the picker. Nothing reaches the
    // editor until Add.
    setWindowTitle(u("ЗНО"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u("Дата направления"), this));
    m_date = newMaskedDateBox(this);
    layout->addWidget(m_date);
    layout->addWidget(new QLabel(u("Куда оформленно направление"), this));
    auto* moRow = new QHBoxLayout;
    moRow->addWidget(new QLabel(u("Код МО"), this));
    m_organisation = new QLineEdit(this);
    m_organisation->setToolTip(u("Куда оформленно направление"));
    // The pattern also accepts an empty box, so an empty organisation code can still reach
    // addReferral.
    m_organisation->setValidator(new QRegularExpressionValidator(QRegularExpression(l("[0-9]*")), m_organisation));
    moRow->addWidget(m_organisation);
    layout->addLayout(moRow);
    layout->addWidget(new QLabel(u("Вид направления"), this));
    // Kinds and methods are stored at index code - 1. addClick reads indices 0 to 3 of both
    // arrays.
    for (const onco::Choice& c : onco::referralKinds()) {
        m_kinds[c.code - 1] = new QCheckBox(u(c.caption), this);
        layout->addWidget(m_kinds[c.code - 1]);
        connect(m_kinds[c.code - 1], &QCheckBox::clicked, this, [this] { kindClick(); });
    }
    layout->addWidget(new QLabel(u("Метод диагностического исследования "), this));
    for (const onco::Choice& c : onco::referralMethods()) {
        m_methods[c.code - 1] = new QCheckBox(u(c.caption), this);
        m_methods[c.code - 1]->setVisible(false);
        layout->addWidget(m_methods[c.code - 1]);
    }
    auto* service = new QHBoxLayout;
    service->addWidget(new QLabel(u("Номенклатура"), this));
    m_service = new QLabel(this);
    service->addWidget(m_service);
    auto* find = new QPushButton(u("Поиск"), this);
    service->addWidget(find);
    layout->addLayout(service);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(u("Добавить"), this);
    auto* cancel = new QPushButton(u("Отмена"), this);
    buttons->addWidget(m_add);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(find, &QPushButton::clicked, this, [this] { searchClick(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs on every kind click. The methods are visible only while the kind at index 2 is ticked.
// addClick reads their ticks whether they are visible or not.
void ReferralDialog::kindClick()
{
    // hiding keeps the methods' ticks
    for (QCheckBox* m : m_methods)
        m->setVisible(m_kinds[2]->isChecked());
}

void ReferralDialog::searchClick()
{
    // The service picker gets the editor's diagnosis code as context. A pick puts its code into
    // the label. A picker closed without a pick leaves the earlier code in place.
    OncoPickerDialog picker(m_dm, m_dialogs, onco::PickerMode::ReferralService, {m_editor.mkb(), {}}, this);
    m_run(picker);
    if (picker.picked())
        m_service->setText(picker.picked()->code);
}

// Gathers the typed values and hands them to the editor. The dialog closes only when addReferral
// returns true; otherwise it stays open with everything as typed, so the user can correct it.
void ReferralDialog::addClick()
{
    onco::ReferralInput input;
    input.dateText = maskedDateText(*m_date);
    for (int i = 0; i < 4; ++i) {
        input.kinds[i] = m_kinds[i]->isChecked();
        input.methods[i] = m_methods[i]->isChecked();
    }
    input.service = m_service->text();
    input.organisation = m_organisation->text();
    if (m_editor.addReferral(input))
        accept();
}

// ---- the oncology case editor ----------------------------------------------------------------------

OncologyCaseForm::OncologyCaseForm(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_editor(dm, pacmov, dialogs)
{
    // The editor is opened before anything reads its data, because build, the date defaults and
    // refresh all depend on it.
    setWindowTitle(u(onco::kCaption));
    m_editor.open();
    // Every treatment window is built through this function. A failure while building or running
    // it is reported instead of escaping into the click handler. Edit mode passes the row's id;
    // add mode passes no id.
    m_treatment = [this, &dm, &pacmov, &dialogs](bool edit, const QVariant& id) {
        reportFailures(m_dialogs, [&] {
            TreatmentForm form(dm, pacmov, dialogs, m_editor.mkb(),
                               edit ? std::optional<int>(id.toInt()) : std::nullopt, m_run, this);
            m_run(form);
            // however it was closed: a new service not saved takes its injections along
            form.editor().dropUnsaved();
        });
    };
    // build must come first: the loops below read the date boxes it creates, and their dates are
    // still the current date that pickerDate set. Those dates are stored before the dateChanged
    // handlers ever fire.
    build();
    // a sign or marker without a stored date starts at its picker's date
    for (int sign = 1; sign <= 10; ++sign)
        if (!m_editor.data().signs[sign - 1].date.isValid())
            m_editor.setSignDate(sign, m_signDateEdits[sign - 1]->date());
    for (int marker = 1; marker <= 12; ++marker)
        if (!m_editor.data().markers[marker - 1].date.isValid())
            m_editor.setMarkerDate(marker, m_markerDateEdits[marker - 1]->date());
    // Fills the header from the editor, syncs every tab, loads both grids, and then opens the tab
    // chosen by firstPage for this diagnosis and criterion.
    showHeader();
    refresh();
    reloadLists();
    m_pages->setCurrentIndex(int(onco::firstPage(m_editor.mkb(), m_editor.criterion())));
}

// Lays out a one-row header table, then the tabs in this order: histology (index 0, hence the
// tooltip on tab 0), markers, contraindications, consilium, suspicion, treatment. Below them sit
// the diagnosis and criterion labels with OK and Cancel.
void OncologyCaseForm::build()
{
    auto* layout = new QVBoxLayout(this);
    const auto columns = onco::headerColumns();
    m_header = new QTableWidget(1, int(columns.size()), this);
    QStringList titles;
    for (const auto& c : columns)
        titles << u(c.title);
    m_header->setHorizontalHeaderLabels(titles);
    m_header->setMaximumHeight(70);
    layout->addWidget(m_header);

    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // histology
    auto* histology = new QWidget;
    auto* hg = new QGridLayout(histology);
    hg->addWidget(new QLabel(u("Р Е З У Л Ь Т А Т"), histology), 0, 0);
    hg->addWidget(new QLabel(u("Дата взятия материала"), histology), 0, 6);
    int row = 1;
    // Result boxes fill columns 0 onwards. The date tick sits in column 5, the date box in column
    // 6 and the hint in column 7. Result codes index one flat array across all signs, while the
    // caption labels are kept per sign so refresh can bold them.
    for (const onco::HistologySign& s : onco::histologySigns()) {
        int col = 0;
        for (const onco::Choice& c : s.results) {
            auto* box = new QCheckBox(histology);
            auto* caption = new QLabel(u(c.caption), histology);
            m_signCaptions[s.sign - 1].push_back(caption);
            m_signResults[c.code - 1] = box;
            auto* cell = new QHBoxLayout;
            cell->addWidget(box);
            cell->addWidget(caption);
            hg->addLayout(cell, row, col++);
            // The editor decides how a click changes the sign's group. refresh then redraws every
            // box, so any ticks the editor cleared disappear from the screen.
            connect(box, &QCheckBox::clicked, this, [this, sign = s.sign, code = c.code](bool on) {
                m_editor.clickSignResult(sign, code, on);
                refresh();
            });
        }
        m_signDates[s.sign - 1] = new QCheckBox(histology);
        m_signDateEdits[s.sign - 1] = pickerDate(histology);
        m_signHints[s.sign - 1] = new QLabel(histology);
        hg->addWidget(m_signDates[s.sign - 1], row, 5);
        hg->addWidget(m_signDateEdits[s.sign - 1], row, 6);
        hg->addWidget(m_signHints[s.sign - 1], row, 7);
        connect(m_signDates[s.sign - 1], &QCheckBox::clicked, this, [this, sign = s.sign](bool on) {
            m_editor.clickSignDate(sign, on);
            refresh();
        });
        // Skipped while refresh is running, so a date that refresh shows is never written back as
        // though the user had changed it.
        connect(m_signDateEdits[s.sign - 1], &QDateEdit::dateChanged, this, [this, sign = s.sign](const QDate& d) {
            if (!m_refreshing)
                m_editor.setSignDate(sign, d);
        });
        ++row;
    }
    m_pages->addTab(histology, u("гистологический признак"));
    m_pages->setTabToolTip(0, u("Галочки ставятся, когда результат известен"));

    // markers
    auto* markers = new QWidget;
    auto* mg = new QGridLayout(markers);
    mg->addWidget(new QLabel(u("Иммуногистохимия маркёры:"), markers), 0, 0);
    row = 1;
    // Marker results start at column 1, with the date tick in column 4 and the date in column 5. A
    // result that hiddenMarkerResult flags is still created and kept in sync by refresh, but never
    // shown.
    for (const onco::Marker& m : onco::markers()) {
        m_markerCaptions[m.marker - 1] = new QLabel(u(m.caption), markers);
        mg->addWidget(m_markerCaptions[m.marker - 1], row, 0);
        int col = 1;
        for (const onco::Choice& c : m.results) {
            auto* box = new QCheckBox(u(c.caption), markers);
            box->setVisible(!onco::hiddenMarkerResult(c.code));
            m_markerResults[c.code - 1] = box;
            mg->addWidget(box, row, col++);
            connect(box, &QCheckBox::clicked, this, [this, marker = m.marker, code = c.code](bool on) {
                m_editor.clickMarkerResult(marker, code, on);
                refresh();
            });
        }
        m_markerDates[m.marker - 1] = new QCheckBox(markers);
        m_markerDateEdits[m.marker - 1] = pickerDate(markers);
        mg->addWidget(m_markerDates[m.marker - 1], row, 4);
        mg->addWidget(m_markerDateEdits[m.marker - 1], row, 5);
        connect(m_markerDates[m.marker - 1], &QCheckBox::clicked, this, [this, marker = m.marker](bool on) {
            m_editor.clickMarkerDate(marker, on);
            refresh();
        });
        connect(m_markerDateEdits[m.marker - 1], &QDateEdit::dateChanged, this,
                [this, marker = m.marker](const QDate& d) {
                    if (!m_refreshing)
                        m_editor.setMarkerDate(marker, d);
                });
        ++row;
    }
    m_pages->addTab(markers, u("маркёр (ИГХ)"));

    // contraindications and refusals
    auto* prot = new QWidget;
    auto* pg = new QGridLayout(prot);
    pg->addWidget(new QLabel(u("Противопоказания и отказы и дата регистрации:"), prot), 0, 0);
    // Each contraindication takes the row equal to its code. A click on the box or a change of
    // date sends the tick and the date together, and not while refresh runs. refresh handles codes
    // 1 to 8.
    for (const onco::Choice& c : onco::contraindications()) {
        m_prot[c.code - 1] = new QCheckBox(u(c.caption), prot);
        m_protDates[c.code - 1] = pickerDate(prot);
        pg->addWidget(m_prot[c.code - 1], c.code, 0);
        pg->addWidget(m_protDates[c.code - 1], c.code, 1);
        const auto store = [this, code = c.code] {
            if (!m_refreshing)
                m_editor.setContraindication(code, m_prot[code - 1]->isChecked(), m_protDates[code - 1]->date());
        };
        connect(m_prot[c.code - 1], &QCheckBox::clicked, this, store);
        connect(m_protDates[c.code - 1], &QDateEdit::dateChanged, this, store);
    }
    m_pages->addTab(prot, u("Противопоказания и отказы"));

    // consilium
    auto* cons = new QWidget;
    auto* cl = new QVBoxLayout(cons);
    cl->addWidget(new QLabel(u("Проведение консилиума"), cons));
    m_consDateLabel = new QLabel(u("Дата проведение консилиума"), cons);
    m_consDate = newMaskedDateBox(cons);
    cl->addWidget(m_consDateLabel);
    cl->addWidget(m_consDate);
    cl->addWidget(new QLabel(u("Цель проведения консилиума"), cons));
    // Purposes are indexed by the code itself, not code - 1. refresh reads indices 0 to 4.
    for (const onco::Choice& c : onco::consiliumPurposes()) {
        m_purposes[c.code] = new QCheckBox(u(c.caption), cons);
        cl->addWidget(m_purposes[c.code]);
        connect(m_purposes[c.code], &QCheckBox::clicked, this, [this, purpose = c.code](bool on) {
            m_editor.setPurpose(purpose, on);
            refresh();
        });
    }
    // Filled before the handler is connected, so loading does not echo back. After that every
    // keystroke sends the masked text to the editor. refresh only shows or hides this box and
    // never rewrites it.
    m_consDate->setText(m_editor.data().consiliumDate);
    connect(m_consDate, &QLineEdit::textChanged, this, [this] { m_editor.setConsiliumDate(maskedDateText(*m_consDate)); });
    m_pages->addTab(cons, u("Проведение консилиума"));

    // suspicion and referrals
    auto* susp = new QWidget;
    auto* sl = new QVBoxLayout(susp);
    m_suspicion = new QCheckBox(u("Подозрение  ЗНО"), susp);
    sl->addWidget(m_suspicion);
    m_referrals = readOnlyGrid(susp, onco::referralColumns());
    sl->addWidget(m_referrals);
    auto* sb = new QHBoxLayout;
    auto* addRef = new QPushButton(u("Добавить"), susp);
    auto* delRef = new QPushButton(u("Удалить"), susp);
    sb->addWidget(addRef);
    sb->addWidget(delRef);
    sl->addLayout(sb);
    // The editor's suspicion flag drives the box's text and colour, which refresh sets: blue when
    // on, red when off.
    connect(m_suspicion, &QCheckBox::clicked, this, [this](bool on) {
        m_editor.setSuspicion(on);
        refresh();
    });
    connect(addRef, &QPushButton::clicked, this, [this] { addReferralClick(); });
    connect(delRef, &QPushButton::clicked, this, [this] { deleteReferralClick(); });
    m_pages->addTab(susp, u("Подозрение на ЗНО"));

    // treatment
    auto* treat = new QWidget;
    auto* tl = new QVBoxLayout(treat);
    m_treatments = readOnlyGrid(treat, onco::treatmentColumns());
    tl->addWidget(m_treatments);
    auto* tb = new QHBoxLayout;
    auto* editT = new QPushButton(u("Редактировать Лечение"), treat);
    auto* delT = new QPushButton(u("Удалить"), treat);
    auto* addT = new QPushButton(u("Добавить Лечение"), treat);
    tb->addWidget(editT);
    tb->addWidget(delT);
    tb->addWidget(addT);
    tl->addLayout(tb);
    connect(editT, &QPushButton::clicked, this, [this] { editTreatmentClick(); });
    connect(delT, &QPushButton::clicked, this, [this] { deleteTreatmentClick(); });
    connect(addT, &QPushButton::clicked, this, [this] { addTreatmentClick(); });
    m_pages->addTab(treat, u("Лечение"));

    // bottom panel
    auto* bottom = new QHBoxLayout;
    // Set once from the editor when built; nothing later updates these labels.
    m_mkb = new QLabel(m_editor.mkb(), this);
    m_criterion = new QLabel(m_editor.criterion(), this);
    auto* ok = new QPushButton(l("OK"), this);
    auto* cancel = new QPushButton(u("Отмена"), this);
    bottom->addWidget(m_mkb);
    bottom->addWidget(m_criterion);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Catches F1 on the header; see eventFilter.
    m_header->installEventFilter(this);
}

// The flag covers the whole pass because the date boxes are not blocked and rely on it. The check
// boxes are blocked one by one. A date box is set only when the stored date is valid, so one
// without a stored date keeps the date it already shows.
void OncologyCaseForm::refresh()
{
    m_refreshing = true;
    const onco::OncoCase& d = m_editor.data();
    for (const onco::HistologySign& s : onco::histologySigns()) {
        const onco::Group& g = d.signs[s.sign - 1];
        for (const onco::Choice& c : s.results) {
            const QSignalBlocker block(m_signResults[c.code - 1]);
            m_signResults[c.code - 1]->setChecked(g.has(c.code));
        }
        for (QLabel* caption : m_signCaptions[s.sign - 1]) {
            QFont f = caption->font();
            f.setBold(m_editor.signBold(s.sign));
            caption->setFont(f);
        }
        const QSignalBlocker block(m_signDates[s.sign - 1]);
        m_signDates[s.sign - 1]->setChecked(g.dateTick);
        m_signDateEdits[s.sign - 1]->setEnabled(g.dateEnabled);
        if (g.date.isValid())
            m_signDateEdits[s.sign - 1]->setDate(g.date);
        // Sign 1's hint has an extra first line; every other sign shows only its own hint.
        m_signHints[s.sign - 1]->setText(s.sign == 1 ? m_editor.sign1FirstLine() + l("\n") + m_editor.signHint(1)
                                                     : m_editor.signHint(s.sign));
    }
    for (const onco::Marker& m : onco::markers()) {
        const onco::Group& g = d.markers[m.marker - 1];
        for (const onco::Choice& c : m.results) {
            const QSignalBlocker block(m_markerResults[c.code - 1]);
            m_markerResults[c.code - 1]->setChecked(g.has(c.code));
        }
        QFont f = m_markerCaptions[m.marker - 1]->font();
        f.setBold(m_editor.markerBold(m.marker));
        m_markerCaptions[m.marker - 1]->setFont(f);
        const QSignalBlocker block(m_markerDates[m.marker - 1]);
        m_markerDates[m.marker - 1]->setChecked(g.dateTick);
        m_markerDateEdits[m.marker - 1]->setEnabled(g.dateEnabled);
        if (g.date.isValid())
            m_markerDateEdits[m.marker - 1]->setDate(g.date);
    }
    for (int code = 1; code <= 8; ++code) {
        const QSignalBlocker block(m_prot[code - 1]);
        m_prot[code - 1]->setChecked(d.contraindications[code - 1].ticked);
        if (d.contraindications[code - 1].date.isValid())
            m_protDates[code - 1]->setDate(d.contraindications[code - 1].date);
    }
    // Indices 0 to 4 match the purposes stored by code in build.
    for (int purpose = 0; purpose <= 4; ++purpose) {
        const QSignalBlocker block(m_purposes[purpose]);
        m_purposes[purpose]->setChecked(d.purposes[purpose]);
    }
    // The consilium date and its caption appear or disappear together, as the editor decides.
    m_consDate->setVisible(m_editor.consiliumDateShown());
    m_consDateLabel->setVisible(m_editor.consiliumDateShown());
    {
        const QSignalBlocker block(m_suspicion);
        m_suspicion->setChecked(d.suspicion);
        m_suspicion->setText(u(d.suspicion ? onco::kSuspicionOn : onco::kSuspicionOff));
        m_suspicion->setStyleSheet(d.suspicion ? l("color: blue") : l("color: red"));
    }
    m_refreshing = false;
}

// The first six cells hold the integer fields in column order, and cell 6 holds the dose as a
// number. An absent value shows as an empty cell. Every item is replaced each time, so typed edits
// not yet taken are lost.
void OncologyCaseForm::showHeader()
{
    const onco::Header& h = m_editor.data().header;
    const std::optional<int> ints[] = {h.ds1t, h.stad, h.onkT, h.onkN, h.onkM, h.mtstz};
    for (int c = 0; c < 6; ++c)
        m_header->setItem(0, c, new QTableWidgetItem(ints[c] ? QString::number(*ints[c]) : QString()));
    m_header->setItem(0, 6, new QTableWidgetItem(h.sod ? QString::number(*h.sod) : QString()));
}

// Reverses showHeader. Cells are trimmed, and an empty or non-numeric cell becomes absent. For
// example, "3" becomes 3 and "x" becomes nothing. The dose accepts a comma as well, so "1,5" is
// read as 1.5.
void OncologyCaseForm::takeHeader()
{
    onco::Header& h = m_editor.header();
    const auto cell = [this](int c) { return m_header->item(0, c) ? m_header->item(0, c)->text().trimmed() : QString(); };
    std::optional<int>* ints[] = {&h.ds1t, &h.stad, &h.onkT, &h.onkN, &h.onkM, &h.mtstz};
    for (int c = 0; c < 6; ++c) {
        bool ok = false;
        const int v = cell(c).toInt(&ok);
        *ints[c] = ok ? std::optional<int>(v) : std::nullopt;
    }
    bool ok = false;
    // The copy is needed because replace changes the string it is called on.
    const double sod = QString(cell(6)).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    h.sod = ok ? std::optional<double>(sod) : std::nullopt;
}

// Two columns only show help text and the dose column does nothing. The other four open a picker
// in the matching mode. takeHeader runs before the pick so that values typed into other cells
// survive, since showHeader at the end rewrites the whole row from the editor.
void OncologyCaseForm::headerHelp(onco::HeaderColumn column)
{
    using onco::HeaderColumn;
    onco::PickerMode mode{};
    switch (column) {
    case HeaderColumn::Mtstz:
        m_dialogs.message(u(onco::kMtstzHelp));
        return;
    case HeaderColumn::Ds1t:
        m_dialogs.message(onco::ds1tHelp());
        return;
    case HeaderColumn::Sod:
        return;
    case HeaderColumn::Stage:
        mode = onco::PickerMode::Stage;
        break;
    case HeaderColumn::Tumour:
        mode = onco::PickerMode::Tumour;
        break;
    case HeaderColumn::Nodes:
        mode = onco::PickerMode::Nodes;
        break;
    case HeaderColumn::Metastasis:
        mode = onco::PickerMode::Metastasis;
        break;
    }
    OncoPickerDialog picker(m_dm, m_dialogs, mode, {m_editor.mkb(), {}}, this);
    m_run(picker);
    if (!picker.picked())
        return;
    // The enum's value is used as the header section index, the reverse of the lookup in
    // eventFilter.
    const int index = int(column);
    m_header->horizontalHeaderItem(index)->setText(onco::categoryTitle(mode) + picker.picked()->caption);
    takeHeader();
    // the pick stays in the header whether or not the save took it: a save
    // refused for the consilium date leaves it for the OK
    reportFailures(m_dialogs, [&] { m_editor.pick(column, picker.picked()->code.toInt()); });
    showHeader();
}

// F1 on the header opens help for the current column when there is one. The key is consumed even
// when no column is current. All other events go on to QDialog.
bool OncologyCaseForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        const int column = m_header->currentColumn();
        if (column >= 0 && column < int(onco::headerColumns().size()))
            headerHelp(onco::headerColumns()[column].column);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The header and the consilium text are taken again just before saving, so the editor sees exactly
// what is on screen. A refused save keeps the form open.
void OncologyCaseForm::okClick()
{
    takeHeader();
    m_editor.setConsiliumDate(maskedDateText(*m_consDate));
    if (m_editor.save())
        accept();
}

// Clears the grid, then adds one row per record, finding each column's value by field name. Dates
// are shown through onco::dateText and other values as text. The raw value goes into UserRole for
// currentValue to read.
void OncologyCaseForm::fillGrid(QTableWidget* grid, std::span<const onco::GridColumn> columns, const QSqlDatabase& db,
                                const QString& sql, qint64 id)
{
    QSqlQuery q = sql::run(db, sql, {id});
    grid->setRowCount(0);
    while (q.next()) {
        const int row = grid->rowCount();
        grid->insertRow(row);
        for (int c = 0; c < int(columns.size()); ++c) {
            const QVariant v = q.value(l(columns[c].field));
            auto* item = new QTableWidgetItem(v.typeId() == QMetaType::QDate ? onco::dateText(v.toDate()) : v.toString());
            item->setData(Qt::UserRole, v);
            grid->setItem(row, c, item);
        }
    }
}

// A DataError from the referral grid skips the treatment grid, which then keeps its old rows.
void OncologyCaseForm::reloadLists()
{
    try {
        fillGrid(m_referrals, onco::referralColumns(), m_dm.database(), onco::referralSql(), m_editor.id());
        fillGrid(m_treatments, onco::treatmentColumns(), m_dm.database(), onco::treatmentSql(), m_editor.id());
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

// The grid is reloaded however the dialog was closed.
void OncologyCaseForm::addReferralClick()
{
    ReferralDialog dialog(m_editor, m_dm, m_dialogs, m_run, this);
    m_run(dialog);
    reloadLists();
}

// Column 1 holds the referral's key. On an empty grid a null value is passed. The grid is reloaded
// whether the delete succeeded or failed.
void OncologyCaseForm::deleteReferralClick()
{
    try {
        m_editor.deleteReferral(currentValue(m_referrals, 1));
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    reloadLists();
}

// An empty grid only gets a hint. Otherwise the current or first row's column 1 is passed as the
// treatment id.
void OncologyCaseForm::editTreatmentClick()
{
    if (m_treatments->rowCount() == 0) {
        m_dialogs.message(u(onco::kChooseAddTreatment));
        return;
    }
    if (m_treatment)
        m_treatment(true, currentValue(m_treatments, 1));
    reloadLists();
}

void OncologyCaseForm::addTreatmentClick()
{
    // With edit false the lambda passes no id, so the 1 here is never read.
    if (m_treatment)
        m_treatment(false, 1);
    reloadLists();
}

void OncologyCaseForm::deleteTreatmentClick()
{
    try {
        m_editor.deleteTreatment(currentValue(m_treatments, 1));
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    reloadLists();
}

// ---- treatment -------------------------------------------------------------------------------------

TreatmentForm::TreatmentForm(TDM& dm, Dataset& pacmov, UserDialogs& dialogs, const QString& mkb,
                             std::optional<int> treatmentId, ModalRunner run, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_editor(dm, pacmov, dialogs, mkb, treatmentId),
      m_run(std::move(run)), m_mkb(mkb)
{
    // One check box per kind. Each kind's sub-types are placed right under it: surgery types under
    // kind 1, lines and cycles under kind 2, radio types under kind 3, chemo-radio types under
    // kind 4. showKind decides what is visible.
    setWindowTitle(u(treatment::kCaption));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left);
    const auto boxes = [&](std::span<const treatment::Choice> choices, auto& into, QWidget* owner, QLayout* to) {
        for (const treatment::Choice& c : choices) {
            into[c.code - 1] = new QCheckBox(u(c.caption), owner);
            to->addWidget(into[c.code - 1]);
        }
    };
    for (const treatment::Choice& c : treatment::kinds()) {
        m_kinds[c.code - 1] = new QCheckBox(u(c.caption), this);
        left->addWidget(m_kinds[c.code - 1]);
        connect(m_kinds[c.code - 1], &QCheckBox::clicked, this, [this, kind = c.code](bool on) { kindClick(kind, on); });
        if (c.code == 1) {
            auto* w = new QWidget(this);
            boxes(treatment::surgeryTypes(), m_surgery, w, new QVBoxLayout(w));
            left->addWidget(w);
        } else if (c.code == 2) {
            m_linesBox = new QWidget(this);
            auto* ll = new QVBoxLayout(m_linesBox);
            ll->addWidget(new QLabel(u("Линия лекарственной терапии"), m_linesBox));
            boxes(treatment::lines(), m_lines, m_linesBox, ll);
            left->addWidget(m_linesBox);
            m_cyclesBox = new QWidget(this);
            auto* cl = new QVBoxLayout(m_cyclesBox);
            cl->addWidget(new QLabel(u("Цикл лекарственной терапии "), m_cyclesBox));
            boxes(treatment::cycles(), m_cycles, m_cyclesBox, cl);
            left->addWidget(m_cyclesBox);
        } else if (c.code == 3) {
            auto* w = new QWidget(this);
            boxes(treatment::radioTypes(), m_radio, w, new QVBoxLayout(w));
            left->addWidget(w);
        } else if (c.code == 4) {
            auto* w = new QWidget(this);
            boxes(treatment::chemoRadioTypes(), m_chemoRadio, w, new QVBoxLayout(w));
            left->addWidget(w);
        }
    }
    m_pptr = new QCheckBox(u(treatment::kProphylaxis), this);
    left->addWidget(m_pptr);
    // Builds a captioned box with a maximum length and a pattern. For example, fractions take up
    // to 2 digits and weight up to 5 digits or dots. The holder is returned as the box's parent,
    // which showKind hides.
    const auto field = [&](const char* caption, const char* pattern, int length) {
        // the caption goes and comes with its box
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        auto* box = new QLineEdit(holder);
        box->setMaxLength(length);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(l(pattern)), box));
        row->addWidget(new QLabel(u(caption), holder));
        row->addWidget(box);
        left->addWidget(holder);
        return box;
    };
    m_fractions = field("Количество Фракций", "[0-9]*", 2);
    m_weight = field("Масса тела (кг) ", "[0-9.]*", 5);
    m_height = field("Рост (см) ", "[0-9]*", 3);
    m_area = field("Площадь поверхности тела (м2) ", "[0-9.]*", 4);
    // Connected to textEdited, which is not emitted by the setText calls below, so loading a
    // service never raises the warning.
    for (QLineEdit* box : {m_weight, m_height, m_area})
        connect(box, &QLineEdit::textEdited, this, [this] { checkMeasures(); });

    // the drug panel and the injections
    auto* right = new QVBoxLayout;
    layout->addLayout(right);
    m_drugPanel = new QWidget(this);
    auto* dp = new QGridLayout(m_drugPanel);
    int r = 0;
    // Each call fills the next grid row with a caption, a box and an optional button. The rows
    // run: drug, scheme, date, until, marking, unit, dose, route, count, then the add button.
    const auto panelBox = [&](const char* caption, QPushButton* button = nullptr) {
        auto* box = new QLineEdit(m_drugPanel);
        dp->addWidget(new QLabel(u(caption), m_drugPanel), r, 0);
        dp->addWidget(box, r, 1);
        if (button)
            dp->addWidget(button, r, 2);
        ++r;
        return box;
    };
    auto* findDrug = new QPushButton(u("Поиск"), m_drugPanel);
    auto* findScheme = new QPushButton(u("Поиск"), m_drugPanel);
    m_drug = panelBox("лекарственный препарат", findDrug);
    m_scheme = panelBox("Код схемы", findScheme);
    m_injDate = newMaskedDateBox(m_drugPanel);
    dp->addWidget(new QLabel(u("Дата введения"), m_drugPanel), r, 0);
    dp->addWidget(m_injDate, r++, 1);
    m_until = newMaskedDateBox(m_drugPanel);
    dp->addWidget(new QLabel(u("Добавить  на  каждый день до"), m_drugPanel), r, 0);
    dp->addWidget(m_until, r++, 1);
    m_mark = panelBox("Код маркировки ");
    m_unitPick = new QPushButton(l("..."), m_drugPanel);
    m_routePick = new QPushButton(l("..."), m_drugPanel);
    m_unit = panelBox("Единица измерения", m_unitPick);
    m_dose = panelBox("Доза введения");
    m_route = panelBox("Путь введения", m_routePick);
    m_count = panelBox("Количество введений");
    auto* add = new QPushButton(u("<< добавить"), m_drugPanel);
    dp->addWidget(add, r++, 1);
    right->addWidget(m_drugPanel);
    // Column 0 holds the injection id, which deleteInjectionClick reads back.
    m_injections = new QTableWidget(0, 10, this);
    m_injections->setHorizontalHeaderLabels({u("№"), u("Дата ввода препарата"), u("Название препарата и доза"),
                                             u("Схема"), u("№ Движения"), u("Код маркировки"),
                                             u("Единица измерения"), u("Доза введения"), u("Путь введения"),
                                             u("Кол-во введения")});
    m_injections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_injections->setSelectionBehavior(QAbstractItemView::SelectRows);
    right->addWidget(m_injections);
    auto* ib = new QHBoxLayout;
    auto* del = new QPushButton(u("Удалить>>"), this);
    auto* show = new QPushButton(u("Отобразить Лекарственный препарат"), this);
    ib->addWidget(del);
    ib->addWidget(show);
    right->addLayout(ib);
    auto* bottom = new QHBoxLayout;
    auto* save = new QPushButton(u("Сохранить"), this);
    auto* cancel = new QPushButton(u("Отмена"), this);
    bottom->addWidget(save);
    bottom->addWidget(cancel);
    right->addLayout(bottom);
    connect(findDrug, &QPushButton::clicked, this, [this] { drugSearchClick(); });
    connect(findScheme, &QPushButton::clicked, this, [this] { schemeSearchClick(); });
    connect(m_unitPick, &QPushButton::clicked, this, [this] { unitPickClick(); });
    connect(m_routePick, &QPushButton::clicked, this, [this] { routePickClick(); });
    connect(add, &QPushButton::clicked, this, [this] { addInjectionClick(); });
    connect(del, &QPushButton::clicked, this, [this] { deleteInjectionClick(); });
    connect(show, &QPushButton::clicked, this, [this] { showInjectionClick(); });
    connect(save, &QPushButton::clicked, this, [this] { saveClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // the service as loaded
    const treatment::Service& s = m_editor.service();
    // Copies the stored ticks into the boxes, one per stored tick. The kind boxes are left to
    // showKind. setChecked does not emit clicked, so loading never calls tickKind.
    const auto check = [](auto& boxes, const auto& ticks) {
        for (std::size_t i = 0; i < ticks.size(); ++i)
            boxes[i]->setChecked(ticks[i]);
    };
    check(m_surgery, s.surgery);
    check(m_lines, s.lines);
    check(m_cycles, s.cycles);
    check(m_radio, s.radio);
    check(m_chemoRadio, s.chemoRadio);
    m_pptr->setChecked(s.prophylaxis);
    m_fractions->setText(s.fractions);
    m_weight->setText(s.weight);
    m_height->setText(s.height);
    m_area->setText(s.area);
    showKind();
    reloadInjections();
}

// Exactly one kind box ends up ticked: the service's kind. A kind outside 1 to 6 leaves none
// ticked. What shownFor returns for the kind and the infection flag sets which groups show, hiding
// whole groups with their captions.
void TreatmentForm::showKind()
{
    const int kind = m_editor.service().kind;
    for (int k = 1; k <= 6; ++k)
        m_kinds[k - 1]->setChecked(k == kind);
    const treatment::Shown s = treatment::shownFor(kind, m_editor.infection());
    for (QCheckBox* b : m_surgery)
        b->setVisible(s.surgery);
    m_linesBox->setVisible(s.lines);
    m_cyclesBox->setVisible(s.cycles);
    // the symptomatic type is kept but never offered
    for (int i = 0; i < 2; ++i) {
        m_radio[i]->setVisible(s.radio);
        m_chemoRadio[i]->setVisible(s.chemoRadio);
    }
    m_radio[2]->setVisible(false);
    m_chemoRadio[2]->setVisible(false);
    m_pptr->setVisible(s.prophylaxis);
    m_fractions->parentWidget()->setVisible(s.fractions);
    for (QLineEdit* b : {m_weight, m_height, m_area})
        b->parentWidget()->setVisible(s.measures);
}

// The editor applies the tick first. Redrawing from its stored kind can then untick the other kind
// boxes.
void TreatmentForm::kindClick(int kind, bool on)
{
    m_editor.tickKind(kind, on);
    showKind();
}

// Runs on every keystroke, so the warning repeats for each edit while the three values remain too
// large.
void TreatmentForm::checkMeasures()
{
    if (treatment::tooLarge(m_weight->text(), m_height->text(), m_area->text()))
        m_dialogs.message(u(treatment::kTooLarge), MessageKind::Warning);
}

// The context carries the diagnosis and the scheme typed so far.
void TreatmentForm::drugSearchClick()
{
    OncoPickerDialog picker(m_dm, m_dialogs, onco::PickerMode::Drug, {m_mkb, m_scheme->text()}, this);
    m_run(picker);
    if (picker.picked())
        m_drug->setText(picker.picked()->code);
}

void TreatmentForm::schemeSearchClick()
{
    // Infection diagnoses get their own scheme list.
    const onco::PickerMode mode =
        onco::infectionDiagnosis(m_mkb) ? onco::PickerMode::InfectionScheme : onco::PickerMode::Scheme;
    OncoPickerDialog picker(m_dm, m_dialogs, mode, {m_mkb, {}}, this);
    m_run(picker);
    if (picker.picked())
        m_scheme->setText(picker.picked()->code);
}

void TreatmentForm::unitPickClick() { pickInto(m_unit, operrecord::ListPicker::InjectionUnit); }
void TreatmentForm::routePickClick() { pickInto(m_route, operrecord::ListPicker::InjectionRoute); }

void TreatmentForm::pickInto(QLineEdit* box, operrecord::ListPicker list)
{
    // a list closed without a choice, or on a blank code, leaves the box alone
    if (const auto picked = pickFromPlainList(m_dm, m_dialogs, list, this, m_run))
        box->setText(picked->code);
}

// Copies all nine boxes into one injection. On success the grid is reloaded and the boxes are
// cleared for the next entry. A failure or a refusal keeps the typed values for correction.
void TreatmentForm::addInjectionClick()
{
    treatment::Injection in;
    in.dateText = maskedDateText(*m_injDate);
    in.untilText = maskedDateText(*m_until);
    in.regnum = m_drug->text();
    in.scheme = m_scheme->text();
    in.mark = m_mark->text();
    in.unit = m_unit->text();
    in.dose = m_dose->text();
    in.route = m_route->text();
    in.count = m_count->text();
    bool added = false;
    reportFailures(m_dialogs, [&] { added = m_editor.addInjection(in); });
    if (!added)
        return;
    reloadInjections();
    for (QLineEdit* b : {m_drug, m_scheme, m_injDate, m_until, m_mark, m_unit, m_dose, m_route, m_count})
        b->clear();
}

void TreatmentForm::deleteInjectionClick()
{
    // Falls back to row 0 when nothing is current. An empty table gives row 0 against a count of
    // 0, so the method returns. The id comes from column 0.
    const int row = m_injections->currentRow() >= 0 ? m_injections->currentRow() : 0;
    if (row >= m_injections->rowCount())
        return;
    try {
        m_editor.deleteInjection(m_injections->item(row, 0)->text().toInt());
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    reloadInjections();
}

void TreatmentForm::showInjectionClick()
{
    // Reads the editor's list again and indexes it with the grid's row. This relies on
    // reloadInjections having filled the grid from the same list in the same order. A failed read
    // changes nothing.
    std::vector<treatment::InjectionRow> rows;
    if (!reportFailures(m_dialogs, [&] { rows = m_editor.injections(); }))
        return;
    const int row = m_injections->currentRow() >= 0 ? m_injections->currentRow() : 0;
    if (row >= int(rows.size()))
        return;
    const treatment::InjectionRow& x = rows[row];
    m_drug->setText(x.regnum);
    m_scheme->setText(x.scheme);
    m_injDate->setText(onco::dateText(x.date));
    m_mark->setText(x.mark);
    m_unit->setText(x.unit);
    m_dose->setText(QString::number(x.dose));
    m_route->setText(x.route);
    m_count->setText(QString::number(x.count));
}

// A failed read leaves the list empty, so the grid is cleared to zero rows. Column 4 shows the
// service id on every row.
void TreatmentForm::reloadInjections()
{
    std::vector<treatment::InjectionRow> rows;
    reportFailures(m_dialogs, [&] { rows = m_editor.injections(); });
    m_injections->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const treatment::InjectionRow& x = rows[i];
        const QStringList cells{QString::number(x.id), onco::dateText(x.date), x.regnum, x.scheme,
                                QString::number(m_editor.serviceId()), x.mark, x.unit, QString::number(x.dose),
                                x.route, QString::number(x.count)};
        for (int c = 0; c < cells.size(); ++c)
            m_injections->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

// The reverse of the constructor's loading. The kind is not taken here because tickKind has
// already stored it.
void TreatmentForm::takeService()
{
    treatment::Service& s = m_editor.service();
    const auto take = [](const auto& boxes, auto& ticks) {
        for (std::size_t i = 0; i < ticks.size(); ++i)
            ticks[i] = boxes[i]->isChecked();
    };
    take(m_surgery, s.surgery);
    take(m_lines, s.lines);
    take(m_cycles, s.cycles);
    take(m_radio, s.radio);
    take(m_chemoRadio, s.chemoRadio);
    s.prophylaxis = m_pptr->isChecked();
    s.fractions = m_fractions->text();
    s.weight = m_weight->text();
    s.height = m_height->text();
    s.area = m_area->text();
}

// A refused save keeps the form open. Whether it is accepted or cancelled, the caller's
// dropUnsaved runs after it closes.
void TreatmentForm::saveClick()
{
    takeService();
    if (m_editor.save())
        accept();
}

}  // namespace taven
