/*
 * Shows one modal page picked by the selection mode: an organisation code, a search over a grid, a
 * payer, a doctor, a name, an address in free or coded form, policy and identity documents,
 * out-of-region documents, special-case marks, or a movement list. The constructor looks up the
 * mode's definition and builds only that page into a stacked widget. It then sets the caption,
 * size, keyboard layout and position. Page boxes write into the shared TDM datasets while the user
 * types, except dates, which are written whole by writeDate. One event filter handles Enter,
 * arrow-key focus chains, keyboard switching on entry and the code label colour. done() sends
 * Escape and the close box to the page's cancel.
 */
#include "card/gui/LpuSelFrm.h"

#include "card/gui/OperListPage.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/ReportFailures.h"
#include "data/gui/Spravfrm.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"
#include "platform/gui/DateBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace taven {

namespace {

// Returns null only when settingsIni throws std::logic_error, so callers fall back to the keys'
// defaults instead of failing. Any other exception type still propagates to the caller.
SettingsFile* settingsOrNull()
{
    try {
        return &settingsIni();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

// Keeps an edit in upper case as the user types.
void upperCase(QLineEdit* e)
{
    // Only textEdited is hooked, and programmatic setText does not emit it, so this never loops
    // and text set by code is left as it is. The cursor is saved and restored because setText
    // moves it to the end. Example: typing "a" between "A" and "B" gives "AaB", which becomes
    // "AAB" with the cursor still after the new letter.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
}

// Returns empty unless the dataset is open, positioned on a record (recNo >= 0) and has the field.
// This lets a page be built over a closed or empty dataset.
QString fieldText(Dataset& ds, const QString& field)
{
    if (!ds.isActive() || ds.recNo() < 0 || !ds.hasField(field))
        return QString();
    return ds.text(field);
}

}  // namespace

Tselectlpufrm::Tselectlpufrm(TDM& dm, UserDialogs& dialogs, SelectionMode mode, OrganisationWindow* window,
                             SearchGrid* grid, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_window(window), m_grid(grid), m_mode(mode)
{
    setObjectName(QStringLiteral("selectlpufrm"));
    // A null m_def means the mode has no page definition. The constructor then returns early,
    // leaving an empty stacked widget with no caption, size, keyboard layout or position.
    m_def = lpusel::modeDef(m_mode);
    m_notebook = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notebook);

    // the dialog's own region and country lists
    try {
        // An exception while opening either list is swallowed, so the page is still built when
        // these lists stay closed.
        m_dm.sets.area_real.open();
        m_dm.sets.oksm.open();
    } catch (const std::exception&) {
    }
    if (!m_def)
        return;
    using P = lpusel::Page;
    // A page builder that throws is reported through fail() and construction goes on. The caption,
    // size, layout and position are therefore still applied to a partly built page.
    try {
        switch (m_def->page) {
        case P::LpuSelect: buildOrganisationPage(); break;
        case P::Search: buildSearchPage(); break;
        case P::AddRekviz: buildPayerPage(); break;
        case P::AddDoctor: buildDoctorPage(); break;
        case P::AddName: buildNamePage(); break;
        case P::Address: buildAddressPage(false); break;
        case P::Address2: buildAddressPage(true); break;
        case P::Doc: buildDocumentsPage(); break;
        case P::Doc2: buildOutOfRegionPage(); break;
        case P::Os: buildSpecialCasePage(); break;
        case P::OperList: buildListPage(); break;
        }
    } catch (const std::exception& e) {
        fail(e);
    }
    if (m_def->caption)
        setWindowTitle(QString::fromUtf8(m_def->caption));
    resize(m_def->width, m_def->height);
    // The keyboard layout is switched once when the dialog is created. Per-box switching happens
    // later through keyboardOnEntry and the event filter.
    if (m_def->keyboard == lpusel::Keyboard::Russian)
        SwitchKeyboardLayout(QStringLiteral("Ru"));
    else if (m_def->keyboard == lpusel::Keyboard::English)
        SwitchKeyboardLayout(QStringLiteral("En"));
    // A non-centred page opens where the search page last stored itself (storePosition writes
    // ConstansLeft/Top). Without a settings file it uses the keys' defaults. A centred page puts
    // its top-left at the screen's available centre minus half its size. Example: a 400x300 page
    // on a centre of (960,540) moves to (760,390).
    if (!m_def->centred) {
        SettingsFile* ini = settingsOrNull();
        move(ini ? ini->read(kv::ConstansLeft) : kv::ConstansLeft.def, ini ? ini->read(kv::ConstansTop) : kv::ConstansTop.def);
    } else if (QScreen* screen = QApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - QPoint(m_def->width / 2, m_def->height / 2));
    }
}

Tselectlpufrm::~Tselectlpufrm() = default;

QString Tselectlpufrm::currentPageName() const
{
    // Only one page is ever added, so this is that page's object name, for example "lpuselect". It
    // is empty when no page was built.
    QWidget* page = m_notebook->currentWidget();
    return page ? page->objectName() : QString();
}

bool Tselectlpufrm::caseInAccount() const
{
    // a case inside an account is only looked at: its pages write nothing
    const Dataset& p = m_dm.sets.qPacient;
    // The record must be current and ACCOUNT must be non-null. The address page then hides its OK,
    // and the out-of-region and special-case pages disable theirs.
    return p.isActive() && p.recNo() >= 0 && p.hasField(QStringLiteral("ACCOUNT"))
           && !p.value(QStringLiteral("ACCOUNT")).isNull();
}

void Tselectlpufrm::fail(const std::exception& e)
{
    // Every try block in the dialog ends here, so an exception from the data layer never leaves a
    // Qt slot. The user sees its what() text as an error.
    m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
}

// ---- building blocks --------------------------------------------------------------------

QWidget* Tselectlpufrm::addPage(const char* name)
{
    // The page is parented to the stacked widget and made current at once. Since the constructor
    // builds a single page, it is the one shown. Its object name is what currentPageName()
    // returns.
    auto* page = new QWidget(m_notebook);
    page->setObjectName(QString::fromLatin1(name));
    m_notebook->addWidget(page);
    m_notebook->setCurrentWidget(page);
    return page;
}

QPushButton* Tselectlpufrm::makeButton(QWidget* page, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, page);
    b->setObjectName(objectName);
    // no default button, so Enter in a box never confirms a page; Enter on
    // a focused button presses it (eventFilter)
    b->setAutoDefault(false);
    // This filter lets eventFilter turn a bare Enter on the focused button into a click, because
    // the button is not a default button.
    b->installEventFilter(this);
    return b;
}

QLineEdit* Tselectlpufrm::dataEdit(QWidget* page, Dataset& ds, const QString& field, int maxLength, bool upper)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(field);
    // The length comes from ds.boxLength with maxLength as its argument. A zero result leaves the
    // QLineEdit's own default limit in place.
    if (const int length = ds.boxLength(field, maxLength))
        e->setMaxLength(length);
    e->setText(fieldText(ds, field));
    if (upper)
        upperCase(e);
    // Each user edit puts the dataset into edit state when needed and writes the whole text to the
    // field, so the record changes with every keystroke. A refused write is shown through fail()
    // and the box keeps its text. The dataset is captured by reference, so it must outlive the
    // box; the m_dm.sets members passed here belong to the data module.
    connect(e, &QLineEdit::textEdited, this, [this, e, &ds, field] {
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setText(field, e->text());
        } catch (const std::exception& ex) {
            fail(ex);
        }
    });
    return e;
}

QLineEdit* Tselectlpufrm::dateEdit(QWidget* page, Dataset& ds, const QString& field, const QString& caption)
{
    auto* e = new DateBox(page);
    e->setObjectName(field);
    e->setText(fieldText(ds, field));
    // a refused date is named as the page captions its box
    if (ds.isActive() && ds.hasField(field))
        ds.setFieldLabel(field, caption);
    // The binding is what writeDate and writeDates look up later. Every date box on the page must
    // be registered here, or the page's OK would not write it.
    m_dates.append(DateBinding{e, &ds, field});
    // written when whole (Enter, leaving the box) or at the page's OK, never
    // digit by digit
    connect(e, &QLineEdit::editingFinished, this, [this, e] { writeDate(e); });
    return e;
}

bool Tselectlpufrm::writeDate(QLineEdit* box)
{
    // A box that was never bound, or whose text the user has not changed since the last write,
    // counts as written. This keeps a second call (editingFinished, then OK) from writing the same
    // text twice.
    const auto binding =
        std::ranges::find_if(m_dates, [box](const DateBinding& b) { return b.box == box; });
    if (binding == m_dates.end() || !box->isModified())
        return true;
    // an emptied box reads "__.__.____" and clears the date
    QString text = box->displayText();
    // Any text without a single digit counts as empty. A cleared mask is therefore stored as an
    // empty date rather than as mask characters.
    if (std::ranges::none_of(text, [](QChar c) { return c.isDigit(); }))
        text.clear();
    try {
        if (!binding->ds->isEditing())
            binding->ds->edit();
        binding->ds->setText(binding->field, text);
    } catch (const SilentAbort&) {
        return false;
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        box->setFocus();
        return false;
    }
    // Cleared only after a successful write, so a refused date is tried again at the next
    // editingFinished or at OK.
    box->setModified(false);
    return true;
}

bool Tselectlpufrm::writeDates()
{
    // all_of stops at the first refused date, so the later boxes are not written. The confirm that
    // called this returns without accepting.
    return std::ranges::all_of(m_dates, [this](const DateBinding& b) { return writeDate(b.box); });
}

QComboBox* Tselectlpufrm::lookupCombo(QWidget* page, Dataset& ds, const QString& field, const QString& sql)
{
    auto* c = new QComboBox(page);
    c->setObjectName(field);
    // The first item is blank and carries a null QVariant, standing for no value. Choosing it
    // clears the field. If the query fails, only this item remains.
    c->addItem(QString(), QVariant());
    QSqlQuery q(m_dm.database());
    if (q.exec(sql))
        while (q.next())
            c->addItem(q.value(1).toString(), q.value(0));
    const QVariant current = ds.isActive() && ds.recNo() >= 0 && ds.hasField(field) ? ds.value(field) : QVariant();
    // Codes are compared as trimmed strings, so a padded character code still matches. The loop
    // does not stop at a match, so the last matching item is selected. A null current value leaves
    // the blank item selected.
    if (!current.isNull())
        for (int i = 1; i < c->count(); ++i)
            if (c->itemData(i).toString().trimmed() == current.toString().trimmed())
                c->setCurrentIndex(i);
    // activated fires only on a user choice, not on the setCurrentIndex above, so opening the page
    // writes nothing.
    connect(c, &QComboBox::activated, this, [this, c, &ds, field](int index) {
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(field, c->itemData(index));
        } catch (const std::exception& ex) {
            fail(ex);
        }
    });
    return c;
}

void Tselectlpufrm::focusOrder(QWidget* from, QWidget* enter, QWidget* down, QWidget* up)
{
    // Records where Enter, Down and Up send focus from this widget. A later call for the same
    // widget replaces the earlier entry, which the out-of-region page relies on when it recomputes
    // its targets.
    m_focus.insert(from, Focus{enter, down, up});
    from->installEventFilter(this);
}

void Tselectlpufrm::keyboardOnEntry(QWidget* w, const char* layout)
{
    // Only the pointer is stored, so the layout name must outlive the dialog. Every caller passes
    // a string literal.
    m_layouts.insert(w, layout);
    w->installEventFilter(this);
}

bool Tselectlpufrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (const char* layout = m_layouts.value(watched))
            SwitchKeyboardLayout(QString::fromLatin1(layout));
        // The code label turns red while the code box has focus and goes back to its style sheet
        // when focus leaves.
        if (watched == m_organisation.code)
            m_organisation.codeLabel->setStyleSheet(QStringLiteral("color: red"));
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_organisation.code)
            m_organisation.codeLabel->setStyleSheet(QString());
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A bare Enter on any filtered push button clicks it if it is enabled. The key is consumed
        // either way, so Enter on a disabled button does nothing at all.
        if (enter && key->modifiers() == Qt::NoModifier) {
            if (auto* button = qobject_cast<QPushButton*>(watched)) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
        // Reached only for non-button widgets. Enter in the organisation code box confirms even
        // with modifiers held, since this check ignores them.
        if (enter && watched == m_organisation.code) {
            confirmOrganisation();
            return true;
        }
        // Enter in the search value clicks Find only while it is enabled, for example not while a
        // found search holds the fields locked.
        if (enter && watched == m_search.value) {
            if (m_search.find->isEnabled())
                m_search.find->click();
            return true;
        }
        // Enter goes to the entry's enter target, Down to its down target and Up to its up target.
        // A missing target, or any other key, falls through to QDialog.
        if (m_focus.contains(watched)) {
            const Focus f = m_focus.value(watched);
            QWidget* target = enter ? f.enter.data()
                              : key->key() == Qt::Key_Down ? f.down.data()
                              : key->key() == Qt::Key_Up   ? f.up.data()
                                                           : nullptr;
            // a combo keeps its arrow keys for its list
            if (qobject_cast<QComboBox*>(watched) && !enter)
                target = nullptr;
            if (target) {
                target->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The checks run in order and a later setFocus overrides an earlier one. Focus is set here, after
// the base showEvent, because focus set before showing may not stick.
void Tselectlpufrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_documents.policySeries)
        m_documents.policySeries->setFocus();
    if (m_address.postIndex)
        m_address.postIndex->setFocus();
    else if (m_address.region)
        m_address.region->setFocus();
    if (m_search.value)
        m_search.value->setFocus();
}

void Tselectlpufrm::done(int result)
{
    // Escape and the window's close box count as the page's cancel.
    if (result != QDialog::Accepted && m_def) {
        try {
            if (m_def->page == lpusel::Page::LpuSelect && m_choice)
                m_endProgram = m_choice->cancelEndsProgram();
            else if (m_def->page == lpusel::Page::AddDoctor)
                cancelDoctor(m_dm);
            else if (m_def->page == lpusel::Page::AddName)
                cancelName(m_dm, nameKindOfMode(m_mode));
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    // The documents page closes the patient's documents on every exit, accepted or not.
    if (m_def && m_def->page == lpusel::Page::Doc) {
        try {
            person::closeDocuments(m_dm.sets.qPacient);
        } catch (const std::exception& e) {
            fail(e);
        }
    }
    QDialog::done(result);
}

// ---- organisation page ------------------------------------------------------------------

void Tselectlpufrm::buildOrganisationPage()
{
    QWidget* page = addPage("lpuselect");
    // LpuChoice holds the page's rules. It supplies the starting code and the show-at-start flag,
    // and it decides on confirm whether the dialog closes.
    m_choice = std::make_unique<LpuChoice>(m_dm, m_dialogs, m_window);
    selection::OrganisationPage& o = m_organisation;
    auto* grid = new QGridLayout(page);
    o.codeLabel = new QLabel(QStringLiteral("Код ЛПУ"), page);
    o.code = new QLineEdit(m_choice->startCode(), page);
    o.code->setObjectName(QStringLiteral("lpuedit"));
    o.code->setMaxLength(6);
    // Filtered so that Enter confirms and so that the label colour follows focus (see
    // eventFilter).
    o.code->installEventFilter(this);
    o.book = makeButton(page, QStringLiteral("BitBtn3"), QStringLiteral("Справочник"));
    o.showAtStart = new QCheckBox(QStringLiteral("Показывать при старте"), page);
    o.showAtStart->setObjectName(QStringLiteral("ShowCheckBox"));
    o.showAtStart->setChecked(m_choice->showAtStart());
    o.ok = makeButton(page, QStringLiteral("BitBtn1"), QStringLiteral("Ок"));
    o.cancel = makeButton(page, QStringLiteral("BitBtn2"), QStringLiteral("Отмена"));
    grid->addWidget(o.codeLabel, 0, 0);
    grid->addWidget(o.code, 0, 1);
    grid->addWidget(o.book, 0, 2);
    grid->addWidget(o.showAtStart, 1, 0, 1, 3);
    grid->addWidget(o.ok, 2, 1);
    grid->addWidget(o.cancel, 2, 2);
    connect(o.ok, &QPushButton::clicked, this, &Tselectlpufrm::confirmOrganisation);
    connect(o.cancel, &QPushButton::clicked, this, &Tselectlpufrm::cancelOrganisation);
    connect(o.book, &QPushButton::clicked, this, &Tselectlpufrm::pickOrganisationCode);
    o.code->setFocus();
}

void Tselectlpufrm::confirmOrganisation()
{
    try {
        // The dialog closes only when confirm returns Close. Any other result keeps the page open
        // for another code.
        if (m_choice->confirm(m_organisation.code->text(), m_organisation.showAtStart->isChecked()) ==
            LpuChoice::Result::Close)
            accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

void Tselectlpufrm::cancelOrganisation()
{
    // Taken before reject(). done() then asks LpuChoice again for the same flag.
    m_endProgram = m_choice->cancelEndsProgram();
    reject();
}

// "Справочник": the picker hands its code back only when it is closed with a choice.
void Tselectlpufrm::pickOrganisationCode()
{
    QLineEdit* code = m_organisation.code;
    std::optional<SpravPick> pick;
    // A failing picker is shown by reportFailures and leaves pick empty. In that case, and for a
    // blank or whitespace-only code, the box keeps its current text.
    reportFailures(m_dialogs, [&] { pick = pickFromSprav(m_dm, m_dialogs, SpravMode::Lpu, this); });
    const QString picked = pick ? pick->code.trimmed() : QString();
    if (!picked.isEmpty())
        code->setText(picked);
    code->setFocus();
    // The cursor goes to position 4, or to the end of a shorter code. Example: "12" puts it at 2,
    // "123456" at 4.
    code->setCursorPosition(std::min(4, int(code->text().size())));
}

// ---- search page ------------------------------------------------------------------------

void Tselectlpufrm::buildSearchPage()
{
    QWidget* page = addPage("search");
    selection::SearchPage& p = m_search;
    auto* grid = new QGridLayout(page);
    p.column = new QComboBox(page);
    p.column->setObjectName(QStringLiteral("SearchBox"));
    p.value = new QLineEdit(page);
    p.value->setObjectName(QStringLiteral("ValueEdit"));
    upperCase(p.value);
    // Filtered so that Enter in the value clicks Find.
    p.value->installEventFilter(this);
    p.find = makeButton(page, QStringLiteral("Button1"), QStringLiteral("Найти"));
    p.findNext = makeButton(page, QStringLiteral("Button2"), QStringLiteral("Искать дальше"));
    p.stop = makeButton(page, QStringLiteral("Button3"), QStringLiteral("Стоп"));
    p.cancel = makeButton(page, QStringLiteral("Button4"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(QStringLiteral("Поле"), page), 0, 0);
    grid->addWidget(p.column, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Значение"), page), 1, 0);
    grid->addWidget(p.value, 1, 1, 1, 3);
    grid->addWidget(p.find, 2, 0);
    grid->addWidget(p.findNext, 2, 1);
    grid->addWidget(p.stop, 2, 2);
    grid->addWidget(p.cancel, 2, 3);
    // Find next and Stop stay off until a find succeeds (see find()).
    p.findNext->setEnabled(false);
    p.stop->setEnabled(false);
    // Without a grid there is no GridSearch and the column list stays empty. currentIndex() is
    // then -1, so enableFind keeps Find disabled.
    if (m_grid) {
        m_gridSearch = std::make_unique<GridSearch>(*m_grid, m_dialogs, &m_dm.sets.mesall);
        for (const SearchGrid::Column& c : m_gridSearch->columns())
            p.column->addItem(c.title, c.field);
        p.column->setCurrentIndex(m_gridSearch->initialColumn());
    }
    // Choosing a column also selects that column's field in the grid, then Find is re-checked.
    connect(p.column, &QComboBox::activated, this, [this](int index) {
        if (m_grid && index >= 0)
            m_grid->selectColumn(m_search.column->itemData(index).toString());
        enableFind();
    });
    connect(p.value, &QLineEdit::textChanged, this, &Tselectlpufrm::enableFind);
    connect(p.find, &QPushButton::clicked, this, &Tselectlpufrm::find);
    connect(p.findNext, &QPushButton::clicked, this, &Tselectlpufrm::findNext);
    connect(p.stop, &QPushButton::clicked, this, &Tselectlpufrm::stopSearch);
    connect(p.cancel, &QPushButton::clicked, this, &Tselectlpufrm::cancelSearch);
    enableFind();
}

// "Найти" only while both the value and the column are given.
void Tselectlpufrm::enableFind()
{
    // Does nothing while the column box is disabled, which is the case during a found search.
    // Typing therefore cannot re-enable Find until Stop.
    if (m_search.column->isEnabled())
        m_search.find->setEnabled(!m_search.value->text().isEmpty() && m_search.column->currentIndex() >= 0);
}

void Tselectlpufrm::storePosition()
{
    // Without a settings file nothing is stored and the page keeps opening at the defaults.
    if (SettingsFile* ini = settingsOrNull()) {
        ini->write(kv::ConstansLeft, x());
        ini->write(kv::ConstansTop, y());
    }
}

void Tselectlpufrm::find()
{
    // a settings file that cannot be written keeps the last place; the search goes on
    reportFailures(m_dialogs, [this] { storePosition(); });
    if (!m_gridSearch)
        return;
    // Starts as Error, so a find that throws leaves every button as it was.
    GridSearch::Result r = GridSearch::Result::Error;
    reportFailures(m_dialogs, [&] { r = m_gridSearch->find(m_search.column->currentIndex(), m_search.value->text()); });
    // A hit that positions a MES closes the dialog as accepted. A plain Found keeps it open for
    // Find next.
    if (r == GridSearch::Result::MesPositioned) {
        accept();
        return;
    }
    if (r != GridSearch::Result::Found)
        return;
    // A found search locks the column and value and switches to Find next/Stop, until stopSearch
    // unlocks them.
    m_search.find->setEnabled(false);
    m_search.column->setEnabled(false);
    m_search.value->setEnabled(false);
    m_search.findNext->setEnabled(true);
    m_search.stop->setEnabled(true);
}

void Tselectlpufrm::findNext()
{
    reportFailures(m_dialogs, [this] {
        // NoMore disables only Find next. Stop stays enabled and is the way back to a new search.
        if (m_gridSearch && m_gridSearch->findNext() == GridSearch::Result::NoMore)
            m_search.findNext->setEnabled(false);
    });
}

void Tselectlpufrm::stopSearch()
{
    m_search.column->setEnabled(true);
    m_search.value->setEnabled(true);
    m_search.find->setEnabled(true);
    m_search.findNext->setEnabled(false);
    m_search.stop->setEnabled(false);
    // Find is enabled first and then re-checked. Example: an empty value makes enableFind switch
    // it off again.
    enableFind();
}

void Tselectlpufrm::cancelSearch()
{
    // a settings file that cannot be written keeps the last place
    reportFailures(m_dialogs, [this] { storePosition(); });
    reject();
}

// ---- bank details, doctor, names --------------------------------------------------------

void Tselectlpufrm::buildPayerPage()
{
    QWidget* page = addPage("addrekviz");
    selection::PayerPage& p = m_payer;
    auto* grid = new QGridLayout(page);
    p.organisations = new QComboBox(page);
    p.organisations->setObjectName(QStringLiteral("ComboBox1"));
    Dataset& work = m_dm.sets.LPUWork;
    // The organisation's LPU is read only when LPUWork is open and not empty. Otherwise an empty
    // code is passed to rekvizChoices.
    const QString lpu = work.isActive() && !work.isEmpty() ? work.value(QStringLiteral("LPU")).toString() : QString();
    p.organisations->addItems(rekvizChoices(m_dm, lpu));
    // The first choice is selected, or none (-1) when there are no choices.
    p.organisations->setCurrentIndex(p.organisations->count() > 0 ? 0 : -1);
    p.next = makeButton(page, QStringLiteral("Button5"), QStringLiteral("Далее"));
    p.cancel = makeButton(page, QStringLiteral("Button6"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(QStringLiteral("Выбор организации"), page), 0, 0, 1, 2);
    grid->addWidget(p.organisations, 1, 0, 1, 2);
    grid->addWidget(p.next, 2, 0);
    grid->addWidget(p.cancel, 2, 1);
    connect(p.next, &QPushButton::clicked, this, [this] {
        // The shown text is the result that openSelectionPage returns to its caller.
        m_pickedName = m_payer.organisations->currentText();
        accept();
    });
    connect(p.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselectlpufrm::buildDoctorPage()
{
    QWidget* page = addPage("adddoctor");
    Dataset& doctor = m_dm.sets.doctor;
    selection::DoctorPage& p = m_doctor;
    auto* form = new QFormLayout(page);
    // The lengths are upper bounds passed to boxLength. Each box writes into the doctor dataset as
    // the user types, so OK only needs to save.
    p.code = dataEdit(page, doctor, QStringLiteral("CODE"), 5);
    p.surname = dataEdit(page, doctor, QStringLiteral("SNAME"), 24);
    p.firstName = dataEdit(page, doctor, QStringLiteral("FNAME"), 16);
    p.patronymic = dataEdit(page, doctor, QStringLiteral("LNAME"), 16);
    form->addRow(QStringLiteral("Код"), p.code);
    form->addRow(QStringLiteral("Фамилия"), p.surname);
    form->addRow(QStringLiteral("Имя"), p.firstName);
    form->addRow(QStringLiteral("Отчество"), p.patronymic);
    focusOrder(p.code, p.surname);
    focusOrder(p.surname, p.firstName);
    focusOrder(p.firstName, p.patronymic);
    p.ok = makeButton(page, QStringLiteral("BitBtn7"), QStringLiteral("Ок"));
    p.cancel = makeButton(page, QStringLiteral("BitBtn8"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(p.ok);
    row->addWidget(p.cancel);
    form->addRow(row);
    // Saves the record typed into the doctor dataset, then closes as accepted. Cancel drops the
    // edits through cancelDoctor.
    connect(p.ok, &QPushButton::clicked, this, [this] {
        saveDoctor(m_dm);
        accept();
    });
    connect(p.cancel, &QPushButton::clicked, this, [this] {
        cancelDoctor(m_dm);
        reject();
    });
}

void Tselectlpufrm::buildNamePage()
{
    QWidget* page = addPage("addname");
    selection::NamePage& p = m_name;
    // m_def is not null here, because a page builder runs only after the null check in the
    // constructor.
    const QString title = QString::fromUtf8(m_def->caption);
    auto* grid = new QGridLayout(page);
    p.name = new QLineEdit(page);
    p.name->setObjectName(QStringLiteral("Edit1"));
    upperCase(p.name);
    p.sex = new QComboBox(page);
    p.sex->setObjectName(QStringLiteral("ComboBox2"));
    p.sex->addItems({QStringLiteral("М"), QStringLiteral("Ж")});
    p.sex->setCurrentIndex(0);
    p.ok = makeButton(page, QStringLiteral("BitBtn9"), QStringLiteral("Ок"));
    p.cancel = makeButton(page, QStringLiteral("BitBtn10"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(title, page), 0, 0);
    grid->addWidget(p.name, 0, 1);
    grid->addWidget(p.sex, 0, 2);
    grid->addWidget(p.ok, 1, 1);
    grid->addWidget(p.cancel, 1, 2);
    focusOrder(p.name, p.sex);
    // Called before the user can type, so the name dataset is ready when confirmName stores into
    // it.
    prepareName(m_dm, nameKindOfMode(m_mode));
    connect(p.ok, &QPushButton::clicked, this, &Tselectlpufrm::confirmName);
    connect(p.cancel, &QPushButton::clicked, this, [this] {
        cancelName(m_dm, nameKindOfMode(m_mode));
        reject();
    });
}

void Tselectlpufrm::confirmName()
{
    const QString name = m_name.name->text();
    bool stored = false;
    reportFailures(m_dialogs, [&] {
        // The namespace qualifier is needed because this member function hides the free
        // confirmName. A failure is shown and leaves stored false, so the dialog stays open.
        stored = taven::confirmName(m_dm, m_dialogs, nameKindOfMode(m_mode), name, m_name.sex->currentText());
    });
    if (stored) {
        m_pickedName = name;
        accept();
    }
}

// ---- address pages ----------------------------------------------------------------------

void Tselectlpufrm::buildAddressPage(bool coded)
{
    QWidget* page = addPage(coded ? "addresspage2" : "addresspage");
    Dataset& p = m_dm.sets.qPacient;
    selection::AddressPage& a = m_address;
    // The address is saved before any box is bound, so Cancel can restore what the keystrokes have
    // already written.
    m_addressBefore.save(p);
    auto* form = new QFormLayout(page);
    a.ok = makeButton(page, QStringLiteral("BitBtn11"), QStringLiteral("Ok"));
    a.cancel = makeButton(page, QStringLiteral("BitBtn12"), QStringLiteral("Отмена"));
    if (!coded) {
        a.postIndex = dataEdit(page, p, QStringLiteral("POST_IDX"), 6, true);
        a.region = dataEdit(page, p, QStringLiteral("RAION"), 150, true);
        a.place = dataEdit(page, p, QStringLiteral("PLACE"), 150, true);
        a.street = dataEdit(page, p, QStringLiteral("STREET"), 150, true);
        a.house = dataEdit(page, p, QStringLiteral("HOME"), 5, true);
        a.flat = dataEdit(page, p, QStringLiteral("ROOM"), 5, true);
        form->addRow(QStringLiteral("Индекс"), a.postIndex);
        form->addRow(QStringLiteral("Район"), a.region);
        form->addRow(QStringLiteral("Нас. пункт"), a.place);
        form->addRow(QStringLiteral("Улица"), a.street);
        form->addRow(QStringLiteral("Дом"), a.house);
        form->addRow(QStringLiteral("Кв."), a.flat);
        // Enter and Down both go to the next box and Up to the previous one. The postal index has
        // no Up target and the flat leads on to OK.
        focusOrder(a.postIndex, a.region, a.region);
        focusOrder(a.region, a.place, a.place, a.postIndex);
        focusOrder(a.place, a.street, a.street, a.region);
        focusOrder(a.street, a.house, a.house, a.place);
        focusOrder(a.house, a.flat, a.flat, a.street);
        focusOrder(a.flat, a.ok, a.ok, a.house);
    } else {
        // These opens are not caught here. A failure ends the build and is reported by the
        // constructor's catch.
        m_dm.sets.spr_punkt.open();
        m_dm.sets.spr_street.open();
        a.region = dataEdit(page, p, QStringLiteral("RAION"), 150, true);
        a.placeCode = lookupCombo(page, p, QStringLiteral("KOD_PLACE"),
                                  QStringLiteral("select COD, NAME_PUNKT from SPR_PUNKT order by NAME_PUNKT"));
        a.place = dataEdit(page, p, QStringLiteral("PLACE"), 150, true);
        a.streetCode = lookupCombo(page, p, QStringLiteral("KOD_STREET"),
                                   QStringLiteral("select COD, NAME_STREET from SPR_STREET order by NAME_STREET"));
        a.street = dataEdit(page, p, QStringLiteral("STREET"), 150, true);
        a.house = dataEdit(page, p, QStringLiteral("HOME"), 5, true);
        a.building = dataEdit(page, p, QStringLiteral("KORP"), 5, true);
        a.flat = dataEdit(page, p, QStringLiteral("ROOM"), 5, true);
        form->addRow(QStringLiteral("Район"), a.region);
        form->addRow(QStringLiteral("Код нас. пункта"), a.placeCode);
        form->addRow(QStringLiteral("Нас. пункт"), a.place);
        form->addRow(QStringLiteral("Код улицы"), a.streetCode);
        form->addRow(QStringLiteral("Улица"), a.street);
        form->addRow(QStringLiteral("Дом"), a.house);
        form->addRow(QStringLiteral("Корпус"), a.building);
        form->addRow(QStringLiteral("Кв."), a.flat);
        // In the coded form, Up from the region wraps round to the flat. The look-up combos get
        // only an Enter target because combos keep their arrow keys for their list.
        focusOrder(a.region, a.placeCode, a.placeCode, a.flat);
        focusOrder(a.placeCode, a.place);
        focusOrder(a.place, a.streetCode, a.streetCode, a.placeCode);
        focusOrder(a.streetCode, a.street);
        focusOrder(a.street, a.house, a.house, a.streetCode);
        focusOrder(a.house, a.building, a.building, a.street);
        focusOrder(a.building, a.flat, a.flat, a.house);
        focusOrder(a.flat, a.ok, a.ok, a.building);
        // close-up of a look-up's list moves on as Enter does
        connect(a.placeCode, &QComboBox::activated, a.place, [place = a.place] { place->setFocus(); });
        connect(a.streetCode, &QComboBox::activated, a.street, [street = a.street] { street->setFocus(); });
    }
    auto* row = new QHBoxLayout;
    row->addWidget(a.ok);
    row->addWidget(a.cancel);
    form->addRow(row);
    QWidget::setTabOrder(a.flat, a.ok);
    QWidget::setTabOrder(a.ok, a.cancel);
    // For a case in an account, OK is hidden, leaving only Cancel (which restores the saved
    // address) or Escape.
    a.ok->setVisible(!caseInAccount());
    connect(a.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(a.cancel, &QPushButton::clicked, this, [this, coded] {
        try {
            // When the restore fails, the error is shown and the dialog stays open with whatever
            // the dataset now holds.
            m_addressBefore.restore(m_dm.sets.qPacient, coded);
        } catch (const std::exception& e) {
            fail(e);
            return;
        }
        reject();
    });
}

// ---- documents page ---------------------------------------------------------------------

namespace {
QLineEdit* plainEdit(QWidget* page, const char* name, int maxLength)
{
    // Not bound to any dataset. Its text is read only when the page confirms.
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}
}  // namespace

void Tselectlpufrm::buildDocumentsPage()
{
    QWidget* page = addPage("docpage");
    Dataset& p = m_dm.sets.qPacient;
    selection::DocumentsPage& d = m_documents;
    // The series-to-insurer rule comes from the site setting, or from the key's default text when
    // there is no settings file. confirmDocuments uses it later.
    if (SettingsFile* ini = settingsOrNull())
        m_seriesRule = person::parseSeriesCompanyRule(ini->read(kv::SitePolicySeriesCompany));
    else
        m_seriesRule = person::parseSeriesCompanyRule(QString::fromUtf8(kv::SitePolicySeriesCompany.def));
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Данные полиса"), page);
    auto* g = new QGridLayout(group);
    // The member pointers let one loop create each radio button and store it in its DocumentsPage
    // field. The table order gives the grid rows 0 to 3.
    const struct {
        QRadioButton* selection::DocumentsPage::*member;
        const char* caption;
        const char* name;
    } radios[] = {{&selection::DocumentsPage::policy, "Полис", "RadioButton1"},
                  {&selection::DocumentsPage::enp, "ЕНП (Новый полис)", "RadioButton2"},
                  {&selection::DocumentsPage::foreign, "Полис инобл.", "RadioButton3"},
                  {&selection::DocumentsPage::temporary, "Временн. свид.", "RadioButton7"}};
    int r = 0;
    for (const auto& radio : radios) {
        QRadioButton* b = new QRadioButton(QString::fromUtf8(radio.caption), group);
        b->setObjectName(QString::fromLatin1(radio.name));
        g->addWidget(b, r++, 0);
        d.*radio.member = b;
    }
    // The rows match the radio rows: 0 policy, 1 ENP, 2 foreign, 3 temporary. Column 1 holds the
    // series, 2 the policy suffix and 3 the number.
    const struct {
        QLineEdit* selection::DocumentsPage::*member;
        const char* name;
        int max;
        int row, col;
    } edits[] = {{&selection::DocumentsPage::policySeries, "Edit8", 15, 0, 1},
                 {&selection::DocumentsPage::policySuffix, "Edit9", 2, 0, 2},
                 {&selection::DocumentsPage::policyNumber, "Edit10", 15, 0, 3},
                 {&selection::DocumentsPage::enpSeries, "Edit11", 15, 1, 1},
                 {&selection::DocumentsPage::enpNumber, "Edit12", 15, 1, 3},
                 {&selection::DocumentsPage::foreignSeries, "Edit13", 15, 2, 1},
                 {&selection::DocumentsPage::foreignNumber, "Edit14", 15, 2, 3},
                 {&selection::DocumentsPage::tempSeries, "Edit43", 3, 3, 1},
                 {&selection::DocumentsPage::tempNumber, "Edit40", 6, 3, 3}};
    for (const auto& e : edits) {
        QLineEdit* box = plainEdit(group, e.name, e.max);
        g->addWidget(box, e.row, e.col);
        d.*e.member = box;
    }
    outer->addWidget(group);
    d.policyBar = new QStatusBar(page);
    d.policyBar->setObjectName(QStringLiteral("StatusBar1"));
    d.policyBar->setSizeGripEnabled(false);
    // Each panel is a stretching label. policyPanels[1] shows the stored series and number;
    // passportPanels[0] shows the document kind and passportPanels[1] its series and number.
    for (auto*& panel : d.policyPanels) {
        panel = new QLabel(d.policyBar);
        d.policyBar->addWidget(panel, 1);
    }
    outer->addWidget(d.policyBar);

    auto* form = new QFormLayout;
    // These boxes write straight into qPacient as the user types, unlike the policy boxes above,
    // which are read at OK.
    d.passportType = lookupCombo(page, p, QStringLiteral("PASPORTTYPE"),
                                 QStringLiteral("select DOCTYPE_ID, DOCTYPE_NAME from DOCTYPEFED order by 1"));
    d.passportSeries = dataEdit(page, p, QStringLiteral("PSERIA"), 9);
    d.passportNumber = dataEdit(page, p, QStringLiteral("PNUMBER"), 8);
    d.issueDate = dateEdit(page, p, QStringLiteral("DOCDATE"), QStringLiteral("Дата выдачи"));
    d.issuedBy = dataEdit(page, p, QStringLiteral("DOCORG"), 250);
    form->addRow(QStringLiteral("Тип документа"), d.passportType);
    form->addRow(QStringLiteral("Серия"), d.passportSeries);
    form->addRow(QStringLiteral("Номер"), d.passportNumber);
    form->addRow(QStringLiteral("Дата выдачи"), d.issueDate);
    form->addRow(QStringLiteral("Кем выдан"), d.issuedBy);
    outer->addLayout(form);
    d.passportBar = new QStatusBar(page);
    d.passportBar->setObjectName(QStringLiteral("StatusBar2"));
    d.passportBar->setSizeGripEnabled(false);
    for (auto*& panel : d.passportPanels) {
        panel = new QLabel(d.passportBar);
        d.passportBar->addWidget(panel, 1);
    }
    outer->addWidget(d.passportBar);
    d.ok = makeButton(page, QStringLiteral("BitBtn13"), QStringLiteral("Ок"));
    d.cancel = makeButton(page, QStringLiteral("BitBtn14"), QStringLiteral("Отмена"));
    d.deletePolicy = makeButton(page, QStringLiteral("BitBtn15"), QStringLiteral("Удалить"));
    auto* row = new QHBoxLayout;
    row->addWidget(d.ok);
    row->addWidget(d.cancel);
    row->addWidget(d.deletePolicy);
    outer->addLayout(row);

    // current values
    const QString seria = fieldText(p, QStringLiteral("SERIA"));
    const QString number = fieldText(p, QStringLiteral("NUMBER"));
    d.policyPanels[1]->setText(person::seriesAndNumber(seria, number));
    // The type is 0 when there is no current record. The kind text is whatever passportKindText
    // gives for that value.
    const int ptype = p.isActive() && p.recNo() >= 0 ? p.value(QStringLiteral("PASPORTTYPE")).toInt() : 0;
    d.passportPanels[0]->setText(person::passportKindText(ptype));
    d.passportPanels[1]->setText(person::seriesAndNumber(fieldText(p, QStringLiteral("PSERIA")),
                                                         fieldText(p, QStringLiteral("PNUMBER"))));
    // Fills the policy boxes and radio from DOCTYPE, INSUR_C, series and number. setText does not
    // emit textEdited, so the clearing handlers connected below are not triggered.
    showPolicy(person::loadPolicy(fieldText(p, QStringLiteral("DOCTYPE")),
                                  p.isActive() && p.recNo() >= 0 ? p.value(QStringLiteral("INSUR_C")).toInt() : 0,
                                  seria, number));

    // typing checks the kind and clears the others
    using K = person::PolicyKind;
    const QList<QPair<QLineEdit*, K>> kinds = {
        {d.policySeries, K::Policy},   {d.policySuffix, K::Policy},  {d.policyNumber, K::Policy},
        {d.enpSeries, K::Enp},         {d.enpNumber, K::Enp},        {d.foreignSeries, K::Foreign},
        {d.foreignNumber, K::Foreign}, {d.tempSeries, K::Temporary}, {d.tempNumber, K::Temporary}};
    // Typing in any box of a kind checks that kind's radio and clears the boxes of the other kinds
    // (see policyTyped).
    for (const auto& k : kinds) {
        const K kind = k.second;
        connect(k.first, &QLineEdit::textEdited, this, [this, kind] { policyTyped(kind); });
    }
    // Focus moves to the number once the series is longer than the limit. Example: the temporary
    // series allows 3 characters with a limit of 2, so the third character sends focus on. The ENP
    // series moves on at its 15th, which is also its last allowed character.
    auto jumpWhenLonger = [this](QLineEdit* a, QLineEdit* b, int limit) {
        connect(a, &QLineEdit::textEdited, b, [a, b, limit] {
            if (a->text().size() > limit) {
                b->setFocus();
                b->setCursorPosition(0);
            }
        });
    };
    jumpWhenLonger(d.enpSeries, d.enpNumber, 14);
    jumpWhenLonger(d.foreignSeries, d.foreignNumber, 9);
    jumpWhenLonger(d.tempSeries, d.tempNumber, 2);

    focusOrder(d.policySeries, d.policySuffix);
    focusOrder(d.policySuffix, d.policyNumber);
    // The policy, ENP and foreign number boxes all lead on to the issue date. The temporary number
    // has no entry, so Enter stays in it.
    focusOrder(d.policyNumber, d.issueDate);
    focusOrder(d.enpNumber, d.issueDate);
    focusOrder(d.foreignNumber, d.issueDate);
    focusOrder(d.enpSeries, d.enpNumber);
    focusOrder(d.foreignSeries, d.foreignNumber);
    focusOrder(d.tempSeries, d.tempNumber);
    focusOrder(d.issueDate, d.issuedBy);
    focusOrder(d.issuedBy, d.ok);
    focusOrder(d.passportType, d.passportSeries);
    focusOrder(d.passportSeries, d.passportNumber, d.passportNumber, d.passportType);
    focusOrder(d.passportNumber, d.issueDate, d.issueDate, d.passportSeries);
    connect(d.passportType, &QComboBox::activated, d.passportSeries,
            [series = d.passportSeries] { series->setFocus(); });

    keyboardOnEntry(d.policySeries, "En");
    for (QLineEdit* ru : {d.policySuffix, d.enpSeries, d.foreignSeries, d.foreignNumber, d.tempSeries, d.tempNumber})
        keyboardOnEntry(ru, "Ru");
    keyboardOnEntry(d.passportNumber, "Ru");
    // For types whose data is 1 or 3, choosing the type switches to English. A series ending in
    // '-' then switches back to Russian for what follows.
    connect(d.passportType, &QComboBox::activated, this, [type = d.passportType] {
        const int t = type->currentData().toInt();
        if (t == 1 || t == 3)
            SwitchKeyboardLayout(QStringLiteral("En"));
    });
    connect(d.passportSeries, &QLineEdit::textEdited, this, [type = d.passportType, series = d.passportSeries] {
        const int t = type->currentData().toInt();
        if ((t == 1 || t == 3) && series->text().endsWith(QLatin1Char('-')))
            SwitchKeyboardLayout(QStringLiteral("Ru"));
    });

    connect(d.ok, &QPushButton::clicked, this, &Tselectlpufrm::confirmDocuments);
    connect(d.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(d.deletePolicy, &QPushButton::clicked, this, &Tselectlpufrm::deletePolicy);
}

person::PolicyEdits Tselectlpufrm::policyEdits() const
{
    const selection::DocumentsPage& d = m_documents;
    person::PolicyEdits e;
    using K = person::PolicyKind;
    // The first checked radio in this order gives the kind, and None when no radio is checked.
    e.kind = d.policy->isChecked()      ? K::Policy
             : d.enp->isChecked()       ? K::Enp
             : d.foreign->isChecked()   ? K::Foreign
             : d.temporary->isChecked() ? K::Temporary
                                        : K::None;
    e.policySeries = d.policySeries->text();
    e.policySuffix = d.policySuffix->text();
    e.policyNumber = d.policyNumber->text();
    e.enpSeries = d.enpSeries->text();
    e.enpNumber = d.enpNumber->text();
    e.foreignSeries = d.foreignSeries->text();
    e.foreignNumber = d.foreignNumber->text();
    e.tempSeries = d.tempSeries->text();
    e.tempNumber = d.tempNumber->text();
    return e;
}

void Tselectlpufrm::showPolicy(const person::PolicyEdits& e)
{
    const selection::DocumentsPage& d = m_documents;
    using K = person::PolicyKind;
    d.policySeries->setText(e.policySeries);
    d.policySuffix->setText(e.policySuffix);
    d.policyNumber->setText(e.policyNumber);
    d.enpSeries->setText(e.enpSeries);
    d.enpNumber->setText(e.enpNumber);
    d.foreignSeries->setText(e.foreignSeries);
    d.foreignNumber->setText(e.foreignNumber);
    d.tempSeries->setText(e.tempSeries);
    d.tempNumber->setText(e.tempNumber);
    const QPair<QRadioButton*, K> radios[] = {
        {d.policy, K::Policy}, {d.enp, K::Enp}, {d.foreign, K::Foreign}, {d.temporary, K::Temporary}};
    for (const auto& [radio, kind] : radios) {
        // An auto-exclusive radio that is checked cannot be unchecked by setChecked(false).
        // Exclusivity is turned off while setting, so kind None leaves all four unchecked.
        radio->setAutoExclusive(false);
        radio->setChecked(e.kind == kind);
        radio->setAutoExclusive(true);
    }
}

void Tselectlpufrm::policyTyped(person::PolicyKind kind)
{
    const selection::DocumentsPage& d = m_documents;
    using K = person::PolicyKind;
    const auto clear = [](std::initializer_list<QLineEdit*> boxes) {
        for (QLineEdit* box : boxes)
            box->clear();
    };
    // Policy clears the ENP and foreign boxes, and Enp clears the policy and foreign boxes.
    // Foreign and Temporary share one branch that clears the policy and ENP boxes. So in this
    // method no kind clears the temporary boxes, and typing in the temporary boxes does not clear
    // the foreign ones.
    switch (kind) {
    case K::Policy:
        d.policy->setChecked(true);
        clear({d.enpSeries, d.enpNumber, d.foreignSeries, d.foreignNumber});
        break;
    case K::Enp:
        d.enp->setChecked(true);
        clear({d.policySeries, d.policySuffix, d.policyNumber, d.foreignSeries, d.foreignNumber});
        break;
    default:
        (kind == K::Foreign ? d.foreign : d.temporary)->setChecked(true);
        clear({d.policySeries, d.policySuffix, d.policyNumber, d.enpSeries, d.enpNumber});
        break;
    }
}

void Tselectlpufrm::confirmDocuments()
{
    // Dates are written first. A refused date stops the confirm with focus left on that box.
    if (!writeDates())
        return;
    try {
        // The dialog closes only when confirmDocuments returns true. A false result leaves the
        // page open with its boxes as they are.
        if (person::confirmDocuments(m_dm.sets.qPacient, m_dialogs, policyEdits(), m_seriesRule))
            accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

void Tselectlpufrm::deletePolicy()
{
    try {
        // If the delete fails, the boxes and panels are left unchanged.
        person::deletePolicy(m_dm.sets.qPacient);
    } catch (const std::exception& e) {
        fail(e);
        return;
    }
    // Clears every policy box and unchecks all four radios. The panel is then read back from SERIA
    // and NUMBER, so it shows what the dataset holds after the delete.
    showPolicy(person::PolicyEdits{});
    m_documents.policyPanels[1]->setText(person::seriesAndNumber(fieldText(m_dm.sets.qPacient, QStringLiteral("SERIA")),
                                                                 fieldText(m_dm.sets.qPacient, QStringLiteral("NUMBER"))));
}

// ---- out-of-region documents page -------------------------------------------------------

void Tselectlpufrm::buildOutOfRegionPage()
{
    QWidget* page = addPage("docpage2");
    Dataset& p = m_dm.sets.qPacient;
    Dataset& ino = m_dm.sets.qpacino;
    selection::OutOfRegionPage& o = m_outOfRegion;
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // Only AREA rows whose COD2 is set, not empty and not '0' are offered as territories.
    o.territory = lookupCombo(page, ino, QStringLiteral("TERR"),
                              QStringLiteral("select CODE, NAME from AREA where COD2 is not null and COD2 <> '' "
                                             "and COD2 <> '0' order by NAME"));
    o.insurer = dataEdit(page, ino, QStringLiteral("COMPANY"), 100, true);
    o.pickInsurer = makeButton(page, QStringLiteral("SpeedButton1"), QStringLiteral("..."));
    o.insurerOgrn = dataEdit(page, ino, QStringLiteral("OGRN_SMO"), 15);
    o.policySeries = dataEdit(page, p, QStringLiteral("SERIA"), 15);
    o.policyNumber = dataEdit(page, p, QStringLiteral("NUMBER"), 15);
    o.policyKind = lookupCombo(page, ino, QStringLiteral("VPOLIS"),
                               QStringLiteral("select ID_VPOLIS, VPOLIS_NAME from SPR_VPOLIS order by 1"));
    o.policyBegin = dateEdit(page, ino, QStringLiteral("P_BEGIN"), QStringLiteral("Начало"));
    o.policyEnd = dateEdit(page, ino, QStringLiteral("P_END"), QStringLiteral("Окончание"));
    // Hidden but still part of the focus chain: Down from the policy end date moves focus here.
    o.registrationTerritory = dataEdit(page, ino, QStringLiteral("TERR_REG"), 10);
    o.registrationTerritory->hide();
    o.citizenship = lookupCombo(page, ino, QStringLiteral("GRAJD"),
                                QStringLiteral("select KOD, NAME11 from OKSM order by NAME11"));
    o.passportType = lookupCombo(page, p, QStringLiteral("PASPORTTYPE"),
                                 QStringLiteral("select DOCTYPE_ID, DOCTYPE_NAME from DOCTYPEFED order by 1"));
    o.passportSeries = dataEdit(page, p, QStringLiteral("PSERIA"), 10);
    // These two boxes are not bound to the dataset. Their texts reach PSERIA only through
    // confirmForeignDocuments.
    o.seriesFirst = plainEdit(page, "Edit41", 7);
    o.seriesSecond = plainEdit(page, "Edit42", 2);
    o.passportNumber = dataEdit(page, p, QStringLiteral("PNUMBER"), 10);
    o.issuedBy = dataEdit(page, p, QStringLiteral("DOCORG"), 250);
    o.issueDate = dateEdit(page, p, QStringLiteral("DOCDATE"), QStringLiteral("Дата выдачи"));
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(o.insurer);
    companyRow->addWidget(o.pickInsurer);
    auto* seriesRow = new QHBoxLayout;
    seriesRow->addWidget(o.passportSeries);
    seriesRow->addWidget(o.seriesFirst);
    seriesRow->addWidget(o.seriesSecond);
    form->addRow(QStringLiteral("Территория"), o.territory);
    form->addRow(QStringLiteral("СМО"), companyRow);
    form->addRow(QStringLiteral("ОГРН СМО"), o.insurerOgrn);
    form->addRow(QStringLiteral("Серия полиса"), o.policySeries);
    form->addRow(QStringLiteral("Номер полиса"), o.policyNumber);
    form->addRow(QStringLiteral("Вид полиса"), o.policyKind);
    form->addRow(QStringLiteral("Начало"), o.policyBegin);
    form->addRow(QStringLiteral("Окончание"), o.policyEnd);
    form->addRow(QStringLiteral("Гражданство"), o.citizenship);
    form->addRow(QStringLiteral("Документ"), o.passportType);
    form->addRow(QStringLiteral("Серия"), seriesRow);
    form->addRow(QStringLiteral("Номер"), o.passportNumber);
    form->addRow(QStringLiteral("Дата выдачи"), o.issueDate);
    form->addRow(QStringLiteral("Кем выдан"), o.issuedBy);
    outer->addLayout(form);
    o.ok = makeButton(page, QStringLiteral("BitBtn16"), QStringLiteral("Ок"));
    // Disabled rather than hidden for a case in an account, unlike the address page.
    o.ok->setEnabled(!caseInAccount());
    o.cancel = makeButton(page, QStringLiteral("BitBtn17"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(o.ok);
    row->addWidget(o.cancel);
    outer->addLayout(row);

    // The stored series is split by the current document type to fill the two-part boxes.
    const auto parts = person::splitPassportSeries(fieldText(p, QStringLiteral("PASPORTTYPE")),
                                                   fieldText(p, QStringLiteral("PSERIA")));
    o.seriesFirst->setText(parts.first);
    o.seriesSecond->setText(parts.second);
    // Run once before connecting, so the shown series boxes match the stored type when the page
    // opens.
    passportTypeChanged();
    connect(o.passportType, &QComboBox::activated, this, &Tselectlpufrm::passportTypeChanged);

    focusOrder(o.territory, o.insurer);
    focusOrder(o.insurer, o.insurerOgrn, o.insurerOgrn, o.territory);
    focusOrder(o.insurerOgrn, o.policySeries, o.policySeries, o.insurer);
    focusOrder(o.policySeries, o.policyNumber, o.policyNumber, o.insurerOgrn);
    focusOrder(o.policyNumber, o.policyKind, o.policyBegin, o.policySeries);
    focusOrder(o.policyKind, o.policyBegin);
    focusOrder(o.policyBegin, o.policyEnd, o.policyEnd, o.policyNumber);
    focusOrder(o.policyEnd, o.citizenship, o.registrationTerritory, o.policyBegin);
    focusOrder(o.registrationTerritory, o.citizenship);
    focusOrder(o.citizenship, o.passportType);
    focusOrder(o.seriesFirst, o.seriesSecond, o.seriesSecond, o.passportType);
    focusOrder(o.seriesSecond, o.passportNumber, o.passportNumber, o.seriesFirst);
    focusOrder(o.passportSeries, o.passportNumber, o.passportNumber, o.passportType);
    focusOrder(o.issueDate, o.issuedBy);
    focusOrder(o.issuedBy, o.ok);
    // the document type and the number go to the series edit that is shown
    const auto seriesFocus = [this] {
        const selection::OutOfRegionPage& o = m_outOfRegion;
        const bool split = o.passportSeries->isHidden();
        m_focus[o.passportType] = Focus{split ? o.seriesFirst : o.passportSeries, nullptr, nullptr};
        m_focus[o.passportNumber] = Focus{o.issueDate, o.ok, split ? o.seriesSecond : o.passportSeries};
    };
    o.passportType->installEventFilter(this);
    o.passportNumber->installEventFilter(this);
    seriesFocus();
    // Connected after passportTypeChanged, and Qt calls slots in connection order. The visibility
    // is therefore updated before seriesFocus reads isHidden, and focus then goes to the series
    // box that is shown.
    connect(o.passportType, &QComboBox::activated, this, [this, seriesFocus] {
        seriesFocus();
        m_focus.value(m_outOfRegion.passportType).enter->setFocus();
    });
    connect(o.territory, &QComboBox::activated, o.insurer, [insurer = o.insurer] { insurer->setFocus(); });
    connect(o.policyKind, &QComboBox::activated, o.policyBegin, [begin = o.policyBegin] { begin->setFocus(); });
    connect(o.citizenship, &QComboBox::activated, o.passportType, [type = o.passportType] { type->setFocus(); });

    keyboardOnEntry(o.seriesFirst, "En");
    for (QWidget* w : {o.seriesSecond, o.passportSeries, o.passportNumber})
        keyboardOnEntry(w, "Ru");
    // Leaving the first part switches to Russian for the second part, which is also registered for
    // Russian on entry.
    connect(o.seriesFirst, &QLineEdit::editingFinished, this, [] { SwitchKeyboardLayout(QStringLiteral("Ru")); });

    // F1 in the insurer edit picks without the OGRN
    o.insurer->installEventFilter(this);
    // A widget-context F1 action works only while the insurer box has focus. It picks without the
    // OGRN, whereas the "..." button picks with it.
    auto* f1 = new QAction(o.insurer);
    f1->setShortcut(Qt::Key_F1);
    f1->setShortcutContext(Qt::WidgetShortcut);
    o.insurer->addAction(f1);
    connect(f1, &QAction::triggered, this, [this] { pickInsurer(false); });
    connect(o.pickInsurer, &QPushButton::clicked, this, [this] { pickInsurer(true); });
    connect(o.ok, &QPushButton::clicked, this, &Tselectlpufrm::confirmOutOfRegionDocuments);
    connect(o.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The identity document's series in two edits or in one, by its type.
void Tselectlpufrm::passportTypeChanged()
{
    const selection::OutOfRegionPage& o = m_outOfRegion;
    // A two-part type shows the first and second series boxes and hides the single one; any other
    // type does the reverse.
    const bool two = person::twoPartPassportSeries(o.passportType->currentData().toInt());
    o.passportSeries->setHidden(two);
    o.seriesFirst->setHidden(!two);
    o.seriesSecond->setHidden(!two);
}

void Tselectlpufrm::confirmOutOfRegionDocuments()
{
    const selection::OutOfRegionPage& o = m_outOfRegion;
    // Dates are written first, and a refused one keeps the page open.
    if (!writeDates())
        return;
    try {
        // All three series texts are passed on, including those of the hidden boxes. Which ones
        // are used depends on confirmForeignDocuments.
        person::confirmForeignDocuments(m_dm.sets.qPacient, o.seriesFirst->text(), o.seriesSecond->text(),
                                        o.passportSeries->text());
        accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

// The insurer picker takes a name only when it is closed with a choice.
void Tselectlpufrm::pickInsurer(bool withOgrn)
{
    Dataset& ino = m_dm.sets.qpacino;
    Dataset& smo = m_dm.sets.smo_ino;
    try {
        smo.open();
        // The insurer list is narrowed to rows whose COD equals the chosen territory. With no
        // territory, or no current record, the whole list is offered.
        const QVariant terr = ino.isActive() && ino.recNo() >= 0 ? ino.value(QStringLiteral("TERR")) : QVariant();
        if (!terr.isNull()) {
            smo.setFilter([terr](const Dataset& d) { return d.value(QStringLiteral("COD")) == terr; });
            smo.refresh();
        }
        const std::optional<SpravPick> pick =
            pickFromSprav(m_dm, m_dialogs, SpravMode::OutOfRegionInsurers, this);
        // The filter is cleared right after the picker closes, so later users of smo_ino see the
        // full list again.
        smo.setFilter({});
        smo.refresh();
        // The picked code is used as the insurer name. An empty or blank pick leaves the boxes and
        // dataset unchanged.
        const QString name = pick ? pick->code.trimmed() : QString();
        if (!name.isEmpty()) {
            person::applyPickedInsurer(m_dm, ino, name, withOgrn);
            // Both boxes are refilled from the dataset, because applyPickedInsurer writes the
            // dataset and setText does not trigger the boxes' write handlers.
            m_outOfRegion.insurer->setText(fieldText(ino, QStringLiteral("COMPANY")));
            m_outOfRegion.insurerOgrn->setText(fieldText(ino, QStringLiteral("OGRN_SMO")));
        }
    } catch (const std::exception& e) {
        smo.setFilter({});
        fail(e);
    }
}

// ---- special-case page ------------------------------------------------------------------

void Tselectlpufrm::buildSpecialCasePage()
{
    QWidget* page = addPage("ospage");
    selection::SpecialCasePage& c = m_specialCase;
    auto* outer = new QVBoxLayout(page);
    const char* captions[] = {"Отсутствие полиса ОМС", "Помощь оказана новорожденному",
                              "Предьявлены полис и документы родителей (представителей)",
                              "Отсутствие отчества в документах удостоверяющих личность"};
    // The four marks come from OS_SL, which is empty when qpacino has no current record, through
    // specialCaseBoxes. Mark i matches caption i.
    const auto boxes = person::specialCaseBoxes(fieldText(m_dm.sets.qpacino, QStringLiteral("OS_SL")));
    for (int i = 0; i < 4; ++i) {
        c.marks[i] = new QCheckBox(QString::fromUtf8(captions[i]), page);
        c.marks[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        c.marks[i]->setChecked(boxes[size_t(i)]);
        outer->addWidget(c.marks[i]);
    }
    c.ok = makeButton(page, QStringLiteral("BitBtn18"), QStringLiteral("Ок"));
    c.ok->setEnabled(!caseInAccount());
    c.cancel = makeButton(page, QStringLiteral("BitBtn19"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(c.ok);
    row->addWidget(c.cancel);
    outer->addLayout(row);
    connect(c.ok, &QPushButton::clicked, this, &Tselectlpufrm::confirmSpecialCase);
    connect(c.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselectlpufrm::confirmSpecialCase()
{
    try {
        // The states are collected in the same order as the captions, and confirmSpecialCase
        // writes them into qpacino. A failure keeps the dialog open.
        std::array<bool, 4> boxes{};
        for (int i = 0; i < 4; ++i)
            boxes[size_t(i)] = m_specialCase.marks[i]->isChecked();
        person::confirmSpecialCase(m_dm.sets.qpacino, boxes);
        accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

// ---- list pages -------------------------------------------------------------------------

void Tselectlpufrm::buildListPage()
{
    QWidget* page = addPage("operlist");
    auto* outer = new QVBoxLayout(page);
    // Only Diagnoses mode shows diagnoses; every other mode that reaches this page shows
    // operations. The list reads the movement dataset qpacmov.
    m_listPage = new OperListPage(m_dm, m_dm.sets.qpacmov, m_dialogs,
                                  m_mode == SelectionMode::Diagnoses ? MovementListsPage::Kind::Diagnoses
                                                                     : MovementListsPage::Kind::Operations,
                                  page);
    outer->addWidget(m_listPage);
}

void Tselectlpufrm::refreshList()
{
    // Does nothing on any page other than the list page, where m_listPage stays null.
    if (m_listPage)
        m_listPage->refreshList();
}

// ---- entry for the case card ------------------------------------------------------------

std::optional<QString> openSelectionPage(TDM& dm, UserDialogs& dialogs, SelectionMode mode, QWidget* parent)
{
    // No window or grid is passed, so a search page opened here has no columns and Find stays
    // disabled. The dialog runs modally on the stack.
    Tselectlpufrm dlg(dm, dialogs, mode, nullptr, nullptr, parent);
    // Any result other than Accepted gives nullopt. Otherwise the result is the picked name, which
    // only the payer and name pages set.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.pickedName();
}

}  // namespace taven
