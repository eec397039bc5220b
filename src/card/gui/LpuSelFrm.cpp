#include "card/gui/LpuSelFrm.h"

#include "card/gui/OperListPage.h"

#include "data/DM.h"
#include "data/Dataset.h"
#include "data/gui/Spravfrm.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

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

#include <stdexcept>

namespace taven {

namespace {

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
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
}

QString fieldText(Dataset& ds, const QString& field)
{
    if (!ds.isActive() || ds.recNo() < 0 || !ds.hasField(field))
        return QString();
    return ds.text(field);
}

}  // namespace

Tselectlpufrm::Tselectlpufrm(TDM& dm, UserDialogs& dialogs, OrganisationWindow* window, SearchGrid* grid,
                             QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_window(window), m_grid(grid)
{
    setObjectName(QStringLiteral("selectlpufrm"));
    m_mode = state().ActionCode;
    m_def = lpusel::modeDef(m_mode);
    m_notebook = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_notebook);

    // the dialog's own region and country lists
    try {
        m_dm.sets.area_real.open();
        m_dm.sets.oksm.open();
    } catch (const std::exception&) {
    }
    if (!m_def)
        return;
    using P = lpusel::Page;
    try {
        switch (m_def->page) {
        case P::LpuSelect: buildLpuPage(); break;
        case P::Search: buildSearchPage(); break;
        case P::AddRekviz: buildRekvizPage(); break;
        case P::AddDoctor: buildDoctorPage(); break;
        case P::AddName: buildNamePage(); break;
        case P::Address: buildAddressPage(false); break;
        case P::Address2: buildAddressPage(true); break;
        case P::Doc: buildDocPage(); break;
        case P::Doc2: buildDoc2Page(); break;
        case P::Os: buildOsPage(); break;
        case P::OperList: buildListPage(); break;
        }
    } catch (const std::exception& e) {
        fail(e);
    }
    if (m_def->caption)
        setWindowTitle(QString::fromUtf8(m_def->caption));
    resize(m_def->width, m_def->height);
    if (m_def->keyboard == lpusel::Keyboard::Russian)
        SwitchKeyboardLayout(QStringLiteral("Ru"));
    else if (m_def->keyboard == lpusel::Keyboard::English)
        SwitchKeyboardLayout(QStringLiteral("En"));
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
    QWidget* page = m_notebook->currentWidget();
    return page ? page->objectName() : QString();
}

QPushButton* Tselectlpufrm::button(const QString& objectName) const
{
    QWidget* page = m_notebook->currentWidget();
    return page ? page->findChild<QPushButton*>(objectName) : nullptr;
}

QRadioButton* Tselectlpufrm::radio(int n) const
{
    const int index = n == 7 ? 3 : n - 1;
    return index >= 0 && index < 4 ? m_radio[index] : nullptr;
}

QLineEdit* Tselectlpufrm::edit(const QString& name) const { return m_edits.value(name.toUpper()); }
QComboBox* Tselectlpufrm::lookup(const QString& field) const { return m_lookups.value(field.toUpper()); }
QCheckBox* Tselectlpufrm::osBox(int n) const { return n >= 1 && n <= 4 ? m_os[n - 1] : nullptr; }

void Tselectlpufrm::fail(const std::exception& e)
{
    m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
}

// ---- building blocks --------------------------------------------------------------------

QWidget* Tselectlpufrm::addPage(const char* name)
{
    auto* page = new QWidget(m_notebook);
    page->setObjectName(QString::fromLatin1(name));
    m_notebook->addWidget(page);
    m_notebook->setCurrentWidget(page);
    m_pages.insert(page->objectName(), page);
    return page;
}

QPushButton* Tselectlpufrm::makeButton(QWidget* page, const QString& objectName, const QString& text)
{
    auto* b = new QPushButton(text, page);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* Tselectlpufrm::dataEdit(QWidget* page, Dataset& ds, const QString& field, int maxLength, bool upper)
{
    auto* e = new QLineEdit(page);
    e->setObjectName(field);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    e->setText(fieldText(ds, field));
    if (upper)
        upperCase(e);
    connect(e, &QLineEdit::textEdited, this, [this, e, &ds, field] {
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setText(field, e->text());
        } catch (const std::exception& ex) {
            fail(ex);
        }
    });
    m_edits.insert(field.toUpper(), e);
    return e;
}

QComboBox* Tselectlpufrm::lookupCombo(QWidget* page, Dataset& ds, const QString& field, const QString& sql)
{
    auto* c = new QComboBox(page);
    c->setObjectName(field);
    c->addItem(QString(), QVariant());
    QSqlQuery q(m_dm.database());
    if (q.exec(sql))
        while (q.next())
            c->addItem(q.value(1).toString(), q.value(0));
    const QVariant current = ds.isActive() && ds.recNo() >= 0 && ds.hasField(field) ? ds.value(field) : QVariant();
    if (!current.isNull())
        for (int i = 1; i < c->count(); ++i)
            if (c->itemData(i).toString().trimmed() == current.toString().trimmed())
                c->setCurrentIndex(i);
    connect(c, &QComboBox::activated, this, [this, c, &ds, field](int index) {
        try {
            if (!ds.isEditing())
                ds.edit();
            ds.setValue(field, c->itemData(index));
        } catch (const std::exception& ex) {
            fail(ex);
        }
    });
    m_lookups.insert(field.toUpper(), c);
    return c;
}

void Tselectlpufrm::focusOrder(QWidget* from, QWidget* enter, QWidget* down, QWidget* up)
{
    m_focus.insert(from, Focus{enter, down, up});
    from->installEventFilter(this);
}

void Tselectlpufrm::keyboardOnEntry(QWidget* w, const char* layout)
{
    m_layouts.insert(w, layout);
    w->installEventFilter(this);
}

bool Tselectlpufrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (const char* layout = m_layouts.value(watched))
            SwitchKeyboardLayout(QString::fromLatin1(layout));
        if (watched == m_lpuEdit && m_lpuLabel)
            m_lpuLabel->setStyleSheet(QStringLiteral("color: red"));
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == m_lpuEdit && m_lpuLabel)
            m_lpuLabel->setStyleSheet(QString());
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && watched == m_lpuEdit) {
            lpuOk();
            return true;
        }
        if (enter && watched == m_valueEdit) {
            if (QPushButton* find = button(QStringLiteral("Button1")); find && find->isEnabled())
                find->click();
            return true;
        }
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

void Tselectlpufrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_def && m_def->page == lpusel::Page::Doc)
        if (QLineEdit* e = edit(QStringLiteral("Edit8")))
            e->setFocus();
    if (m_def && m_def->page == lpusel::Page::Search && m_valueEdit)
        m_valueEdit->setFocus();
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

void Tselectlpufrm::buildLpuPage()
{
    QWidget* page = addPage("lpuselect");
    m_choice = std::make_unique<LpuChoice>(m_dm, m_dialogs, m_window);
    auto* grid = new QGridLayout(page);
    m_lpuLabel = new QLabel(QStringLiteral("Код ЛПУ"), page);
    m_lpuEdit = new QLineEdit(m_choice->startCode(), page);
    m_lpuEdit->setObjectName(QStringLiteral("lpuedit"));
    m_lpuEdit->setMaxLength(6);
    m_lpuEdit->installEventFilter(this);
    QPushButton* book = makeButton(page, QStringLiteral("BitBtn3"), QStringLiteral("Справочник"));
    m_showCheck = new QCheckBox(QStringLiteral("Показывать при старте"), page);
    m_showCheck->setObjectName(QStringLiteral("ShowCheckBox"));
    m_showCheck->setChecked(m_choice->showAtStart());
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn1"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn2"), QStringLiteral("Отмена"));
    grid->addWidget(m_lpuLabel, 0, 0);
    grid->addWidget(m_lpuEdit, 0, 1);
    grid->addWidget(book, 0, 2);
    grid->addWidget(m_showCheck, 1, 0, 1, 3);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(ok, &QPushButton::clicked, this, &Tselectlpufrm::lpuOk);
    connect(cancel, &QPushButton::clicked, this, &Tselectlpufrm::lpuCancel);
    connect(book, &QPushButton::clicked, this, &Tselectlpufrm::lpuBook);
    m_lpuEdit->setFocus();
}

void Tselectlpufrm::lpuOk()
{
    try {
        if (m_choice->confirm(m_lpuEdit->text(), m_showCheck->isChecked()) == LpuChoice::Result::Close)
            accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

void Tselectlpufrm::lpuCancel()
{
    m_endProgram = m_choice->cancelEndsProgram();
    reject();
}

// The picker hands its code back only when it is closed with a choice.
void Tselectlpufrm::lpuBook()
{
    ActionCodeScope keep(41);
    state().PickedCode.clear();
    Tspravfrm picker(m_dm, m_dialogs, this);
    const int result = picker.exec();
    const QString code = state().PickedCode.trimmed();
    if (result == QDialog::Accepted && !code.isEmpty())
        m_lpuEdit->setText(code);
    m_lpuEdit->setFocus();
    m_lpuEdit->setCursorPosition(std::min(4, int(m_lpuEdit->text().size())));
}

// ---- search page ------------------------------------------------------------------------

void Tselectlpufrm::buildSearchPage()
{
    QWidget* page = addPage("search");
    auto* grid = new QGridLayout(page);
    m_searchBox = new QComboBox(page);
    m_searchBox->setObjectName(QStringLiteral("SearchBox"));
    m_valueEdit = new QLineEdit(page);
    m_valueEdit->setObjectName(QStringLiteral("ValueEdit"));
    upperCase(m_valueEdit);
    m_valueEdit->installEventFilter(this);
    QPushButton* find = makeButton(page, QStringLiteral("Button1"), QStringLiteral("Найти"));
    QPushButton* next = makeButton(page, QStringLiteral("Button2"), QStringLiteral("Искать дальше"));
    QPushButton* stop = makeButton(page, QStringLiteral("Button3"), QStringLiteral("Стоп"));
    QPushButton* cancel = makeButton(page, QStringLiteral("Button4"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(QStringLiteral("Поле"), page), 0, 0);
    grid->addWidget(m_searchBox, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Значение"), page), 1, 0);
    grid->addWidget(m_valueEdit, 1, 1, 1, 3);
    grid->addWidget(find, 2, 0);
    grid->addWidget(next, 2, 1);
    grid->addWidget(stop, 2, 2);
    grid->addWidget(cancel, 2, 3);
    next->setEnabled(false);
    stop->setEnabled(false);
    if (m_grid) {
        m_search = std::make_unique<GridSearch>(*m_grid, m_dialogs, &m_dm.sets.mesall);
        for (const SearchGrid::Column& c : m_search->columns())
            m_searchBox->addItem(c.title, c.field);
        m_searchBox->setCurrentIndex(m_search->initialColumn());
    }
    connect(m_searchBox, &QComboBox::activated, this, [this](int index) {
        if (m_grid && index >= 0)
            m_grid->selectColumn(m_searchBox->itemData(index).toString());
        searchEnable();
    });
    connect(m_valueEdit, &QLineEdit::textChanged, this, &Tselectlpufrm::searchEnable);
    connect(find, &QPushButton::clicked, this, &Tselectlpufrm::searchFind);
    connect(next, &QPushButton::clicked, this, &Tselectlpufrm::searchNext);
    connect(stop, &QPushButton::clicked, this, &Tselectlpufrm::searchStop);
    connect(cancel, &QPushButton::clicked, this, &Tselectlpufrm::searchCancel);
    searchEnable();
}

void Tselectlpufrm::searchEnable()
{
    if (QPushButton* find = button(QStringLiteral("Button1")); find && m_searchBox->isEnabled())
        find->setEnabled(!m_valueEdit->text().isEmpty() && m_searchBox->currentIndex() >= 0);
}

void Tselectlpufrm::storePosition()
{
    if (SettingsFile* ini = settingsOrNull()) {
        ini->write(kv::ConstansLeft, x());
        ini->write(kv::ConstansTop, y());
    }
}

void Tselectlpufrm::searchFind()
{
    storePosition();
    if (!m_search)
        return;
    const GridSearch::Result r = m_search->find(m_searchBox->currentIndex(), m_valueEdit->text());
    if (r == GridSearch::Result::MesPositioned) {
        accept();
        return;
    }
    if (r != GridSearch::Result::Found)
        return;
    button(QStringLiteral("Button1"))->setEnabled(false);
    m_searchBox->setEnabled(false);
    m_valueEdit->setEnabled(false);
    button(QStringLiteral("Button2"))->setEnabled(true);
    button(QStringLiteral("Button3"))->setEnabled(true);
}

void Tselectlpufrm::searchNext()
{
    if (m_search && m_search->findNext() == GridSearch::Result::NoMore)
        button(QStringLiteral("Button2"))->setEnabled(false);
}

void Tselectlpufrm::searchStop()
{
    m_searchBox->setEnabled(true);
    m_valueEdit->setEnabled(true);
    button(QStringLiteral("Button1"))->setEnabled(true);
    button(QStringLiteral("Button2"))->setEnabled(false);
    button(QStringLiteral("Button3"))->setEnabled(false);
    searchEnable();
}

void Tselectlpufrm::searchCancel()
{
    storePosition();
    reject();
}

// ---- bank details, doctor, names --------------------------------------------------------

void Tselectlpufrm::buildRekvizPage()
{
    QWidget* page = addPage("addrekviz");
    auto* grid = new QGridLayout(page);
    m_rekvizBox = new QComboBox(page);
    m_rekvizBox->setObjectName(QStringLiteral("ComboBox1"));
    Dataset& work = m_dm.sets.LPUWork;
    const QString lpu = work.isActive() && !work.isEmpty() ? work.value(QStringLiteral("LPU")).toString() : QString();
    m_rekvizBox->addItems(rekvizChoices(m_dm, lpu));
    m_rekvizBox->setCurrentIndex(m_rekvizBox->count() > 0 ? 0 : -1);
    QPushButton* next = makeButton(page, QStringLiteral("Button5"), QStringLiteral("Далее"));
    QPushButton* cancel = makeButton(page, QStringLiteral("Button6"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(QStringLiteral("Выбор организации"), page), 0, 0, 1, 2);
    grid->addWidget(m_rekvizBox, 1, 0, 1, 2);
    grid->addWidget(next, 2, 0);
    grid->addWidget(cancel, 2, 1);
    state().PickedRekvizName.clear();
    connect(next, &QPushButton::clicked, this, [this] {
        state().PickedRekvizName = m_rekvizBox->currentText();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselectlpufrm::buildDoctorPage()
{
    QWidget* page = addPage("adddoctor");
    Dataset& doctor = m_dm.sets.doctor;
    auto* form = new QFormLayout(page);
    QLineEdit* code = dataEdit(page, doctor, QStringLiteral("CODE"), 5);
    QLineEdit* sname = dataEdit(page, doctor, QStringLiteral("SNAME"), 24);
    QLineEdit* fname = dataEdit(page, doctor, QStringLiteral("FNAME"), 16);
    QLineEdit* lname = dataEdit(page, doctor, QStringLiteral("LNAME"), 16);
    form->addRow(QStringLiteral("Код"), code);
    form->addRow(QStringLiteral("Фамилия"), sname);
    form->addRow(QStringLiteral("Имя"), fname);
    form->addRow(QStringLiteral("Отчество"), lname);
    focusOrder(code, sname);
    focusOrder(sname, fname);
    focusOrder(fname, lname);
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn7"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn8"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    form->addRow(row);
    connect(ok, &QPushButton::clicked, this, [this] {
        saveDoctor(m_dm);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        cancelDoctor(m_dm);
        reject();
    });
}

void Tselectlpufrm::buildNamePage()
{
    QWidget* page = addPage("addname");
    const QString title = QString::fromUtf8(m_def->caption);
    auto* grid = new QGridLayout(page);
    m_nameEdit = new QLineEdit(page);
    m_nameEdit->setObjectName(QStringLiteral("Edit1"));
    upperCase(m_nameEdit);
    m_sexBox = new QComboBox(page);
    m_sexBox->setObjectName(QStringLiteral("ComboBox2"));
    m_sexBox->addItems({QStringLiteral("М"), QStringLiteral("Ж")});
    m_sexBox->setCurrentIndex(0);
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn9"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn10"), QStringLiteral("Отмена"));
    grid->addWidget(new QLabel(title, page), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(m_sexBox, 0, 2);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    focusOrder(m_nameEdit, m_sexBox);
    prepareName(m_dm, nameKindOfMode(m_mode));
    connect(ok, &QPushButton::clicked, this, &Tselectlpufrm::nameOk);
    connect(cancel, &QPushButton::clicked, this, [this] {
        cancelName(m_dm, nameKindOfMode(m_mode));
        reject();
    });
}

void Tselectlpufrm::nameOk()
{
    if (confirmName(m_dm, m_dialogs, nameKindOfMode(m_mode), m_nameEdit->text(), m_sexBox->currentText()))
        accept();
}

// ---- address pages ----------------------------------------------------------------------

void Tselectlpufrm::buildAddressPage(bool coded)
{
    QWidget* page = addPage(coded ? "addresspage2" : "addresspage");
    Dataset& p = m_dm.sets.qPacient;
    m_address.save(p);
    auto* form = new QFormLayout(page);
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn11"), QStringLiteral("Ok"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn12"), QStringLiteral("Отмена"));
    if (!coded) {
        QLineEdit* idx = dataEdit(page, p, QStringLiteral("POST_IDX"), 6, true);
        QLineEdit* raion = dataEdit(page, p, QStringLiteral("RAION"), 150, true);
        QLineEdit* place = dataEdit(page, p, QStringLiteral("PLACE"), 150, true);
        QLineEdit* street = dataEdit(page, p, QStringLiteral("STREET"), 150, true);
        QLineEdit* home = dataEdit(page, p, QStringLiteral("HOME"), 5, true);
        QLineEdit* room = dataEdit(page, p, QStringLiteral("ROOM"), 5, true);
        form->addRow(QStringLiteral("Индекс"), idx);
        form->addRow(QStringLiteral("Район"), raion);
        form->addRow(QStringLiteral("Нас. пункт"), place);
        form->addRow(QStringLiteral("Улица"), street);
        form->addRow(QStringLiteral("Дом"), home);
        form->addRow(QStringLiteral("Кв."), room);
        focusOrder(idx, raion, raion);
        focusOrder(raion, place, place, idx);
        focusOrder(place, street, street, raion);
        focusOrder(street, home, home, place);
        focusOrder(home, room, room, street);
        focusOrder(room, ok, ok, home);
    } else {
        m_dm.sets.spr_punkt.open();
        m_dm.sets.spr_street.open();
        QLineEdit* raion = dataEdit(page, p, QStringLiteral("RAION"), 150, true);
        QComboBox* kodPlace = lookupCombo(page, p, QStringLiteral("KOD_PLACE"),
                                          QStringLiteral("select COD, NAME_PUNKT from SPR_PUNKT order by NAME_PUNKT"));
        QLineEdit* place = dataEdit(page, p, QStringLiteral("PLACE"), 150, true);
        QComboBox* kodStreet = lookupCombo(page, p, QStringLiteral("KOD_STREET"),
                                           QStringLiteral("select COD, NAME_STREET from SPR_STREET order by NAME_STREET"));
        QLineEdit* street = dataEdit(page, p, QStringLiteral("STREET"), 150, true);
        QLineEdit* home = dataEdit(page, p, QStringLiteral("HOME"), 5, true);
        QLineEdit* korp = dataEdit(page, p, QStringLiteral("KORP"), 5, true);
        QLineEdit* room = dataEdit(page, p, QStringLiteral("ROOM"), 5, true);
        form->addRow(QStringLiteral("Район"), raion);
        form->addRow(QStringLiteral("Код нас. пункта"), kodPlace);
        form->addRow(QStringLiteral("Нас. пункт"), place);
        form->addRow(QStringLiteral("Код улицы"), kodStreet);
        form->addRow(QStringLiteral("Улица"), street);
        form->addRow(QStringLiteral("Дом"), home);
        form->addRow(QStringLiteral("Корпус"), korp);
        form->addRow(QStringLiteral("Кв."), room);
        focusOrder(raion, kodPlace, kodPlace, room);
        focusOrder(kodPlace, place);
        focusOrder(place, kodStreet, kodStreet, kodPlace);
        focusOrder(kodStreet, street);
        focusOrder(street, home, home, kodStreet);
        focusOrder(home, korp, korp, street);
        focusOrder(korp, room, room, home);
        focusOrder(room, ok, ok, korp);
        // close-up of a look-up's list moves on as Enter does
        connect(kodPlace, &QComboBox::activated, place, [place] { place->setFocus(); });
        connect(kodStreet, &QComboBox::activated, street, [street] { street->setFocus(); });
    }
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    form->addRow(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, [this, coded] {
        try {
            m_address.restore(m_dm.sets.qPacient, coded);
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
    auto* e = new QLineEdit(page);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}
}  // namespace

void Tselectlpufrm::buildDocPage()
{
    QWidget* page = addPage("docpage");
    Dataset& p = m_dm.sets.qPacient;
    if (SettingsFile* ini = settingsOrNull())
        m_seriesRule = person::parseSeriesCompanyRule(ini->read(kv::SitePolicySeriesCompany));
    else
        m_seriesRule = person::parseSeriesCompanyRule(QString::fromUtf8(kv::SitePolicySeriesCompany.def));
    auto* outer = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Данные полиса"), page);
    auto* g = new QGridLayout(group);
    const char* captions[] = {"Полис", "ЕНП (Новый полис)", "Полис инобл.", "Временн. свид."};
    const char* names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton7"};
    for (int i = 0; i < 4; ++i) {
        m_radio[i] = new QRadioButton(QString::fromUtf8(captions[i]), group);
        m_radio[i]->setObjectName(QString::fromLatin1(names[i]));
        g->addWidget(m_radio[i], i, 0);
    }
    struct E {
        const char* name;
        int max;
        int row, col;
    };
    const E defs[] = {{"Edit8", 15, 0, 1}, {"Edit9", 2, 0, 2}, {"Edit10", 15, 0, 3},
                      {"Edit11", 15, 1, 1}, {"Edit12", 15, 1, 3}, {"Edit13", 15, 2, 1},
                      {"Edit14", 15, 2, 3}, {"Edit43", 3, 3, 1}, {"Edit40", 6, 3, 3}};
    for (const E& d : defs) {
        QLineEdit* e = plainEdit(group, d.name, d.max);
        m_edits.insert(QString::fromLatin1(d.name).toUpper(), e);
        g->addWidget(e, d.row, d.col);
    }
    outer->addWidget(group);
    m_status1 = new QStatusBar(page);
    m_status1->setObjectName(QStringLiteral("StatusBar1"));
    m_status1->setSizeGripEnabled(false);
    for (auto*& panel : m_status1Panels) {
        panel = new QLabel(m_status1);
        m_status1->addWidget(panel, 1);
    }
    outer->addWidget(m_status1);

    auto* form = new QFormLayout;
    QComboBox* type = lookupCombo(page, p, QStringLiteral("PASPORTTYPE"),
                                  QStringLiteral("select DOCTYPE_ID, DOCTYPE_NAME from DOCTYPEFED order by 1"));
    QLineEdit* pseria = dataEdit(page, p, QStringLiteral("PSERIA"), 9);
    QLineEdit* pnumber = dataEdit(page, p, QStringLiteral("PNUMBER"), 8);
    QLineEdit* docdate = dataEdit(page, p, QStringLiteral("DOCDATE"), 10);
    QLineEdit* docorg = dataEdit(page, p, QStringLiteral("DOCORG"), 250);
    form->addRow(QStringLiteral("Тип документа"), type);
    form->addRow(QStringLiteral("Серия"), pseria);
    form->addRow(QStringLiteral("Номер"), pnumber);
    form->addRow(QStringLiteral("Дата выдачи"), docdate);
    form->addRow(QStringLiteral("Кем выдан"), docorg);
    outer->addLayout(form);
    m_status2 = new QStatusBar(page);
    m_status2->setObjectName(QStringLiteral("StatusBar2"));
    m_status2->setSizeGripEnabled(false);
    for (auto*& panel : m_status2Panels) {
        panel = new QLabel(m_status2);
        m_status2->addWidget(panel, 1);
    }
    outer->addWidget(m_status2);
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn13"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn14"), QStringLiteral("Отмена"));
    QPushButton* del = makeButton(page, QStringLiteral("BitBtn15"), QStringLiteral("Удалить"));
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(del);
    outer->addLayout(row);

    // current values
    const QString seria = fieldText(p, QStringLiteral("SERIA"));
    const QString number = fieldText(p, QStringLiteral("NUMBER"));
    m_status1Panels[1]->setText(person::seriesAndNumber(seria, number));
    const int ptype = p.isActive() && p.recNo() >= 0 ? p.value(QStringLiteral("PASPORTTYPE")).toInt() : 0;
    m_status2Panels[0]->setText(person::passportKindText(ptype));
    m_status2Panels[1]->setText(person::seriesAndNumber(fieldText(p, QStringLiteral("PSERIA")),
                                                        fieldText(p, QStringLiteral("PNUMBER"))));
    showPolicy(person::loadPolicy(fieldText(p, QStringLiteral("DOCTYPE")),
                                  p.isActive() && p.recNo() >= 0 ? p.value(QStringLiteral("INSUR_C")).toInt() : 0,
                                  seria, number));

    // typing checks the kind and clears the others
    using K = person::PolicyKind;
    const QList<QPair<const char*, K>> kinds = {{"Edit8", K::Policy},   {"Edit9", K::Policy},    {"Edit10", K::Policy},
                                                {"Edit11", K::Enp},     {"Edit12", K::Enp},      {"Edit13", K::Foreign},
                                                {"Edit14", K::Foreign}, {"Edit43", K::Temporary}, {"Edit40", K::Temporary}};
    for (const auto& k : kinds) {
        const K kind = k.second;
        connect(edit(QString::fromLatin1(k.first)), &QLineEdit::textEdited, this, [this, kind] { policyTyped(kind); });
    }
    auto jumpWhenLonger = [this](const char* from, const char* to, int limit) {
        QLineEdit* a = edit(QString::fromLatin1(from));
        QLineEdit* b = edit(QString::fromLatin1(to));
        connect(a, &QLineEdit::textEdited, b, [a, b, limit] {
            if (a->text().size() > limit) {
                b->setFocus();
                b->setCursorPosition(0);
            }
        });
    };
    jumpWhenLonger("Edit11", "Edit12", 14);
    jumpWhenLonger("Edit13", "Edit14", 9);
    jumpWhenLonger("Edit43", "Edit40", 2);

    focusOrder(edit(QStringLiteral("Edit8")), edit(QStringLiteral("Edit9")));
    focusOrder(edit(QStringLiteral("Edit9")), edit(QStringLiteral("Edit10")));
    focusOrder(edit(QStringLiteral("Edit10")), docdate);
    focusOrder(edit(QStringLiteral("Edit12")), docdate);
    focusOrder(edit(QStringLiteral("Edit14")), docdate);
    focusOrder(edit(QStringLiteral("Edit11")), edit(QStringLiteral("Edit12")));
    focusOrder(edit(QStringLiteral("Edit13")), edit(QStringLiteral("Edit14")));
    focusOrder(edit(QStringLiteral("Edit43")), edit(QStringLiteral("Edit40")));
    focusOrder(docdate, docorg);
    focusOrder(docorg, ok);
    focusOrder(type, pseria);
    focusOrder(pseria, pnumber, pnumber, type);
    focusOrder(pnumber, docdate, docdate, pseria);
    connect(type, &QComboBox::activated, pseria, [pseria] { pseria->setFocus(); });

    keyboardOnEntry(edit(QStringLiteral("Edit8")), "En");
    for (const char* ru : {"Edit9", "Edit11", "Edit13", "Edit14", "Edit43", "Edit40"})
        keyboardOnEntry(edit(QString::fromLatin1(ru)), "Ru");
    keyboardOnEntry(pnumber, "Ru");
    connect(type, &QComboBox::activated, this, [type] {
        const int t = type->currentData().toInt();
        if (t == 1 || t == 3)
            SwitchKeyboardLayout(QStringLiteral("En"));
    });
    connect(pseria, &QLineEdit::textEdited, this, [type, pseria] {
        const int t = type->currentData().toInt();
        if ((t == 1 || t == 3) && pseria->text().endsWith(QLatin1Char('-')))
            SwitchKeyboardLayout(QStringLiteral("Ru"));
    });

    connect(ok, &QPushButton::clicked, this, &Tselectlpufrm::docOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(del, &QPushButton::clicked, this, &Tselectlpufrm::docDelete);
}

person::PolicyEdits Tselectlpufrm::policyEdits() const
{
    person::PolicyEdits e;
    using K = person::PolicyKind;
    e.kind = m_radio[0]->isChecked()   ? K::Policy
             : m_radio[1]->isChecked() ? K::Enp
             : m_radio[2]->isChecked() ? K::Foreign
             : m_radio[3]->isChecked() ? K::Temporary
                                       : K::None;
    e.policySeries = edit(QStringLiteral("Edit8"))->text();
    e.policySuffix = edit(QStringLiteral("Edit9"))->text();
    e.policyNumber = edit(QStringLiteral("Edit10"))->text();
    e.enpSeries = edit(QStringLiteral("Edit11"))->text();
    e.enpNumber = edit(QStringLiteral("Edit12"))->text();
    e.foreignSeries = edit(QStringLiteral("Edit13"))->text();
    e.foreignNumber = edit(QStringLiteral("Edit14"))->text();
    e.tempSeries = edit(QStringLiteral("Edit43"))->text();
    e.tempNumber = edit(QStringLiteral("Edit40"))->text();
    return e;
}

void Tselectlpufrm::showPolicy(const person::PolicyEdits& e)
{
    using K = person::PolicyKind;
    edit(QStringLiteral("Edit8"))->setText(e.policySeries);
    edit(QStringLiteral("Edit9"))->setText(e.policySuffix);
    edit(QStringLiteral("Edit10"))->setText(e.policyNumber);
    edit(QStringLiteral("Edit11"))->setText(e.enpSeries);
    edit(QStringLiteral("Edit12"))->setText(e.enpNumber);
    edit(QStringLiteral("Edit13"))->setText(e.foreignSeries);
    edit(QStringLiteral("Edit14"))->setText(e.foreignNumber);
    edit(QStringLiteral("Edit43"))->setText(e.tempSeries);
    edit(QStringLiteral("Edit40"))->setText(e.tempNumber);
    const int index = e.kind == K::Policy ? 0 : e.kind == K::Enp ? 1 : e.kind == K::Foreign ? 2 : e.kind == K::Temporary ? 3 : -1;
    for (int i = 0; i < 4; ++i) {
        m_radio[i]->setAutoExclusive(false);
        m_radio[i]->setChecked(i == index);
        m_radio[i]->setAutoExclusive(true);
    }
}

void Tselectlpufrm::policyTyped(person::PolicyKind kind)
{
    using K = person::PolicyKind;
    const int index = kind == K::Policy ? 0 : kind == K::Enp ? 1 : kind == K::Foreign ? 2 : 3;
    m_radio[index]->setChecked(true);
    auto clear = [this](std::initializer_list<const char*> names) {
        for (const char* n : names)
            edit(QString::fromLatin1(n))->clear();
    };
    if (kind == K::Policy)
        clear({"Edit11", "Edit12", "Edit13", "Edit14"});
    else if (kind == K::Enp)
        clear({"Edit8", "Edit9", "Edit10", "Edit13", "Edit14"});
    else
        clear({"Edit8", "Edit9", "Edit10", "Edit11", "Edit12"});
}

void Tselectlpufrm::docOk()
{
    try {
        if (person::confirmDocuments(m_dm.sets.qPacient, m_dialogs, policyEdits(), m_seriesRule))
            accept();
    } catch (const std::exception& e) {
        fail(e);
    }
}

void Tselectlpufrm::docDelete()
{
    try {
        person::deletePolicy(m_dm.sets.qPacient);
    } catch (const std::exception& e) {
        fail(e);
        return;
    }
    showPolicy(person::PolicyEdits{});
    m_status1Panels[1]->setText(person::seriesAndNumber(fieldText(m_dm.sets.qPacient, QStringLiteral("SERIA")),
                                                        fieldText(m_dm.sets.qPacient, QStringLiteral("NUMBER"))));
}

// ---- out-of-region documents page -------------------------------------------------------

void Tselectlpufrm::buildDoc2Page()
{
    QWidget* page = addPage("docpage2");
    Dataset& p = m_dm.sets.qPacient;
    Dataset& ino = m_dm.sets.qpacino;
    auto* outer = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    QComboBox* terr = lookupCombo(page, ino, QStringLiteral("TERR"),
                                  QStringLiteral("select CODE, NAME from AREA where COD2 is not null and COD2 <> '' "
                                                 "and COD2 <> '0' order by NAME"));
    QLineEdit* company = dataEdit(page, ino, QStringLiteral("COMPANY"), 100, true);
    QPushButton* pick = makeButton(page, QStringLiteral("SpeedButton1"), QStringLiteral("..."));
    QLineEdit* ogrn = dataEdit(page, ino, QStringLiteral("OGRN_SMO"), 15);
    QLineEdit* seria = dataEdit(page, p, QStringLiteral("SERIA"), 15);
    QLineEdit* number = dataEdit(page, p, QStringLiteral("NUMBER"), 15);
    QComboBox* vpolis = lookupCombo(page, ino, QStringLiteral("VPOLIS"),
                                    QStringLiteral("select ID_VPOLIS, VPOLIS_NAME from SPR_VPOLIS order by 1"));
    QLineEdit* pBegin = dataEdit(page, ino, QStringLiteral("P_BEGIN"), 10);
    QLineEdit* pEnd = dataEdit(page, ino, QStringLiteral("P_END"), 10);
    QLineEdit* terrReg = dataEdit(page, ino, QStringLiteral("TERR_REG"), 10);
    terrReg->hide();
    QComboBox* grajd = lookupCombo(page, ino, QStringLiteral("GRAJD"),
                                   QStringLiteral("select KOD, NAME11 from OKSM order by NAME11"));
    QComboBox* type = lookupCombo(page, p, QStringLiteral("PASPORTTYPE"),
                                  QStringLiteral("select DOCTYPE_ID, DOCTYPE_NAME from DOCTYPEFED order by 1"));
    QLineEdit* pseria = dataEdit(page, p, QStringLiteral("PSERIA"), 10);
    QLineEdit* s1 = plainEdit(page, "Edit41", 7);
    QLineEdit* s2 = plainEdit(page, "Edit42", 2);
    m_edits.insert(QStringLiteral("EDIT41"), s1);
    m_edits.insert(QStringLiteral("EDIT42"), s2);
    QLineEdit* pnumber = dataEdit(page, p, QStringLiteral("PNUMBER"), 10);
    QLineEdit* docorg = dataEdit(page, p, QStringLiteral("DOCORG"), 250);
    QLineEdit* docdate = dataEdit(page, p, QStringLiteral("DOCDATE"), 10);
    auto* companyRow = new QHBoxLayout;
    companyRow->addWidget(company);
    companyRow->addWidget(pick);
    auto* seriesRow = new QHBoxLayout;
    seriesRow->addWidget(pseria);
    seriesRow->addWidget(s1);
    seriesRow->addWidget(s2);
    form->addRow(QStringLiteral("Территория"), terr);
    form->addRow(QStringLiteral("СМО"), companyRow);
    form->addRow(QStringLiteral("ОГРН СМО"), ogrn);
    form->addRow(QStringLiteral("Серия полиса"), seria);
    form->addRow(QStringLiteral("Номер полиса"), number);
    form->addRow(QStringLiteral("Вид полиса"), vpolis);
    form->addRow(QStringLiteral("Начало"), pBegin);
    form->addRow(QStringLiteral("Окончание"), pEnd);
    form->addRow(QStringLiteral("Гражданство"), grajd);
    form->addRow(QStringLiteral("Документ"), type);
    form->addRow(QStringLiteral("Серия"), seriesRow);
    form->addRow(QStringLiteral("Номер"), pnumber);
    form->addRow(QStringLiteral("Дата выдачи"), docdate);
    form->addRow(QStringLiteral("Кем выдан"), docorg);
    outer->addLayout(form);
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn16"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn17"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    outer->addLayout(row);

    const auto parts = person::splitPassportSeries(fieldText(p, QStringLiteral("PASPORTTYPE")),
                                                   fieldText(p, QStringLiteral("PSERIA")));
    s1->setText(parts.first);
    s2->setText(parts.second);
    doc2TypeChanged();
    connect(type, &QComboBox::activated, this, &Tselectlpufrm::doc2TypeChanged);

    focusOrder(terr, company);
    focusOrder(company, ogrn, ogrn, terr);
    focusOrder(ogrn, seria, seria, company);
    focusOrder(seria, number, number, ogrn);
    focusOrder(number, vpolis, pBegin, seria);
    focusOrder(vpolis, pBegin);
    focusOrder(pBegin, pEnd, pEnd, number);
    focusOrder(pEnd, grajd, terrReg, pBegin);
    focusOrder(terrReg, grajd);
    focusOrder(grajd, type);
    focusOrder(s1, s2, s2, type);
    focusOrder(s2, pnumber, pnumber, s1);
    focusOrder(pseria, pnumber, pnumber, type);
    focusOrder(docdate, docorg);
    focusOrder(docorg, ok);
    // PASPORTTYPE and PNUMBER go to the edit that is shown
    type->installEventFilter(this);
    m_focus.insert(type, Focus{pseria, nullptr, nullptr});
    pnumber->installEventFilter(this);
    m_focus.insert(pnumber, Focus{docdate, ok, pseria});
    connect(type, &QComboBox::activated, this, [this, type, pseria, s1, pnumber, s2, docdate, ok] {
        QWidget* next = pseria->isHidden() ? static_cast<QWidget*>(s1) : pseria;
        m_focus[type] = Focus{next, nullptr, nullptr};
        m_focus[pnumber] = Focus{docdate, ok, pseria->isHidden() ? static_cast<QWidget*>(s2) : pseria};
        next->setFocus();
    });
    if (pseria->isHidden()) {
        m_focus[type] = Focus{s1, nullptr, nullptr};
        m_focus[pnumber] = Focus{docdate, ok, s2};
    }
    connect(terr, &QComboBox::activated, company, [company] { company->setFocus(); });
    connect(vpolis, &QComboBox::activated, pBegin, [pBegin] { pBegin->setFocus(); });
    connect(grajd, &QComboBox::activated, type, [type] { type->setFocus(); });

    keyboardOnEntry(s1, "En");
    for (QWidget* w : {static_cast<QWidget*>(s2), static_cast<QWidget*>(pseria), static_cast<QWidget*>(pnumber)})
        keyboardOnEntry(w, "Ru");
    connect(s1, &QLineEdit::editingFinished, this, [] { SwitchKeyboardLayout(QStringLiteral("Ru")); });

    // F1 in the insurer edit picks without the OGRN
    company->installEventFilter(this);
    auto* f1 = new QAction(company);
    f1->setShortcut(Qt::Key_F1);
    f1->setShortcutContext(Qt::WidgetShortcut);
    company->addAction(f1);
    connect(f1, &QAction::triggered, this, [this] { pickInsurer(false); });
    connect(pick, &QPushButton::clicked, this, [this] { pickInsurer(true); });
    connect(ok, &QPushButton::clicked, this, &Tselectlpufrm::doc2Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselectlpufrm::doc2TypeChanged()
{
    QComboBox* type = lookup(QStringLiteral("PASPORTTYPE"));
    const int t = type ? type->currentData().toInt() : 0;
    const bool two = person::twoPartPassportSeries(t);
    edit(QStringLiteral("PSERIA"))->setHidden(two);
    edit(QStringLiteral("Edit41"))->setHidden(!two);
    edit(QStringLiteral("Edit42"))->setHidden(!two);
}

void Tselectlpufrm::doc2Ok()
{
    try {
        person::confirmForeignDocuments(m_dm.sets.qPacient, edit(QStringLiteral("Edit41"))->text(),
                                        edit(QStringLiteral("Edit42"))->text(), edit(QStringLiteral("PSERIA"))->text());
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
        ActionCodeScope keep(425);
        smo.open();
        const QVariant terr = ino.isActive() && ino.recNo() >= 0 ? ino.value(QStringLiteral("TERR")) : QVariant();
        if (!terr.isNull()) {
            smo.setFilter([terr](const Dataset& d) { return d.value(QStringLiteral("COD")) == terr; });
            smo.refresh();
        }
        state().PickedCode.clear();
        int result = QDialog::Rejected;
        {
            Tspravfrm picker(m_dm, m_dialogs, this);
            result = picker.exec();
        }
        smo.setFilter({});
        smo.refresh();
        const QString name = state().PickedCode.trimmed();
        if (result == QDialog::Accepted && !name.isEmpty()) {
            person::applyPickedInsurer(m_dm, ino, name, withOgrn);
            if (QLineEdit* e = edit(QStringLiteral("COMPANY")))
                e->setText(fieldText(ino, QStringLiteral("COMPANY")));
            if (QLineEdit* e = edit(QStringLiteral("OGRN_SMO")))
                e->setText(fieldText(ino, QStringLiteral("OGRN_SMO")));
        }
    } catch (const std::exception& e) {
        smo.setFilter({});
        fail(e);
    }
}

// ---- special-case page ------------------------------------------------------------------

void Tselectlpufrm::buildOsPage()
{
    QWidget* page = addPage("ospage");
    auto* outer = new QVBoxLayout(page);
    const char* captions[] = {"Отсутствие полиса ОМС", "Помощь оказана новорожденному",
                              "Предьявлены полис и документы родителей (представителей)",
                              "Отсутствие отчества в документах удостоверяющих личность"};
    const auto boxes = person::specialCaseBoxes(fieldText(m_dm.sets.qpacino, QStringLiteral("OS_SL")));
    for (int i = 0; i < 4; ++i) {
        m_os[i] = new QCheckBox(QString::fromUtf8(captions[i]), page);
        m_os[i]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        m_os[i]->setChecked(boxes[size_t(i)]);
        outer->addWidget(m_os[i]);
    }
    QPushButton* ok = makeButton(page, QStringLiteral("BitBtn18"), QStringLiteral("Ок"));
    QPushButton* cancel = makeButton(page, QStringLiteral("BitBtn19"), QStringLiteral("Отмена"));
    auto* row = new QHBoxLayout;
    row->addWidget(ok);
    row->addWidget(cancel);
    outer->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &Tselectlpufrm::osOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tselectlpufrm::osOk()
{
    try {
        std::array<bool, 4> boxes{};
        for (int i = 0; i < 4; ++i)
            boxes[size_t(i)] = m_os[i]->isChecked();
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
    auto* list = new OperListPage(m_dm, m_dm.sets.qpacmov, m_dialogs,
                                  m_mode == 2101 ? MovementListsPage::Kind::Diagnoses
                                                 : MovementListsPage::Kind::Operations,
                                  page);
    outer->addWidget(list);
    m_listGrid = list->grid();
}

void Tselectlpufrm::RefrList(int)
{
    if (auto* list = m_notebook->findChild<OperListPage*>())
        list->refreshList();
}

// ---- entry for the case card ------------------------------------------------------------

bool openCasePage(TDM& dm, UserDialogs& dialogs, int mode, QWidget* parent)
{
    ActionCodeScope keep(mode);
    Tselectlpufrm dlg(dm, dialogs, nullptr, nullptr, parent);
    return dlg.exec() == QDialog::Accepted;
}

}  // namespace taven
