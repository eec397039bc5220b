/*
 * A modal dialog with two uses, chosen by mode. In settings mode it builds tabbed pages for
 * included organisations, defaults of a new case, general options, grid columns, load options and
 * case removal. It fills them from the settings file and the active dataset. On OK it writes them
 * back through writeSettings, then updates the grid and the program state. In sort mode it moves
 * fields into an ordered list marked ascending or descending, and "Далее" turns that list into a
 * SortOrder kept in m_sortResult.
 */
#include "app/gui/ServiceDialog.h"

#include "app/gui/CaseRemovalPage.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Sql.h"
#include "data/Startup.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace taven {

namespace {

QString l(const char* s) { return QString::fromUtf8(s); }

// The defaults of a new case as the page shows them: tick caption and, for
// a lookup, its table, code column and shown column (constants of the code).
struct DefaultRow {
    // The key pairs a row with kv::CardDefaultPairs and with the values read from and written to
    // the settings page.
    const char* flagKey;
    const char* caption;
    const char* table;  // null: a text box
    const char* code;
    const char* shown;
    bool hidden;
};
// Rows with a table become lookup combo boxes and the rest become text boxes; the last row is
// built but kept hidden.
const DefaultRow DefaultRows[] = {
    {"IndexA", "Индекс", nullptr, nullptr, nullptr, false},
    {"RegionA", "Район", nullptr, nullptr, nullptr, false},
    {"PlaceA", "Нас. пункт", nullptr, nullptr, nullptr, false},
    {"LpuHomeA", "ЛПУ по  жительству", nullptr, nullptr, nullptr, false},
    {"LpuDirectA", "Направившее ЛПУ", nullptr, nullptr, nullptr, false},
    {"strahA", "Страх. статус ", "INSUR_C", "INSURID", "INSURSHORTNAME", false},
    {"socA", "Признак работ.", "SOCIUM", "SOCIUM_ID", "SOCIUM_NAME", false},
    {"fopA", "Ф.О._помощи", "SPR_FORM_POM", "ID", "NAME", false},
    {"mesA", "МЭС", "MES_ALL_NEW", "MES", "MES", false},
    {"profA", "Профиль", "PROF_ALL", "PROF", "PROF", false},
    {"kontingA", "Соц. пол-е", "KONTING", "CODE", "NAME", false},
    {"delivA", "Вид доставки", "DELIVERY", "DELIVERY_ID", "DELIVERY_NAME", false},
    {"disA", "Срок дост-ки", "DISEASE_H", "DISEASEHID", "DISEASEHNAME", false},
    {"hospitA", "Вид госпит.", "HOSPIT", "HOSPIT_ID", "HOSPIT_NAME", false},
    {"effectA", "Исход леч.", "EFFECT", "EFFECT_ID", "EFFECT_NAME", false},
    {"resultA", "Результат", "RESULT", "RESULTID", "RESULTNAME", false},
    {"directedA", "Кем направ-н", "DIRECT", "DIRECT_ID", "DIRECT_NAME", false},
    {"prichA", "Причина Отк", "SPR_OTKAZ", "OTKAZ_ID", "OTKAZ_NAME", true},
};

// A linear search by flag key. A key with no row gives null, and its default is left off the page.
const DefaultRow* defaultRow(const char* flagKey)
{
    for (const DefaultRow& r : DefaultRows)
        if (qstrcmp(r.flagKey, flagKey) == 0)
            return &r;
    return nullptr;
}

void selectCode(QComboBox* box, const QString& code)
{
    // Codes are stored as item data, while the item text shows the table's shown column.
    int index = box->findData(code);
    if (index < 0) {  // a code the table lacks is still the stored value
        // Example: a stored code 99 missing from the lookup is appended with 99 as both text and
        // data. Saving without a change then writes 99 back instead of another code.
        box->addItem(code, code);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

Tservicefrm::Tservicefrm(TDM& dm, UserDialogs& dialogs, SettingsMode mode, ServiceContext context, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_mode(mode), m_context(std::move(context))
{
    setObjectName(QStringLiteral("servicefrm"));
    // Built once before either page is built; writeSettings builds them again after a successful
    // save.
    m_dm.sets.BuildLpuFilters();
    if (mode == SettingsMode::Settings) {
        setWindowTitle(l("Параметры"));
        resize(576, 400);
        buildSettingsPage();
        // fillSettings needs the widgets made by buildSettingsPage. Its live handlers are
        // connected only after the values are set, so filling writes nothing.
        fillSettings();
        fillColumnList();
    } else {
        setWindowTitle(l("Сортировка"));
        resize(424, 255);
        buildSortPage();
    }
}

Tservicefrm::~Tservicefrm() = default;

// ---- settings page -----------------------------------------------------------------------------

void Tservicefrm::buildSettingsPage()
{
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    m_pages = tabs;
    layout->addWidget(tabs);

    auto* lpuPage = new QWidget;
    auto* lpuLayout = new QVBoxLayout(lpuPage);
    // The region beside the working organisation: the exchange builds the
    // organisation's codes from both.
    auto* site = new QFormLayout;
    // The label is the code, a space and the trimmed short name, trimmed again; with no name the
    // trailing space goes and the code stands alone.
    const QVariant name = sql::scalar(m_dm.database(), l("select shortname from lpu_all where lpu = ?"),
                                      {sql::text(m_context.workingLpu)});
    m_workingLpu = new QLabel((m_context.workingLpu + QLatin1Char(' ') + sql::textOf(name).trimmed()).trimmed());
    site->addRow(l("Рабочее ЛПУ"), m_workingLpu);
    m_regionCode = new QLineEdit;
    m_regionCode->setObjectName(QStringLiteral("RegionCode"));
    // Two characters and a digits-only validator hold the box to at most two digits; the width
    // fits about four digits plus a margin.
    m_regionCode->setMaxLength(2);
    m_regionCode->setMaximumWidth(m_regionCode->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    m_regionCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")),
                                                               m_regionCode));
    m_regionCode->setToolTip(l("Две цифры ([Site] RegionCode): из них строятся коды организаций, плательщика и "
                               "страховых компаний и имена файлов реестров; без них выгрузка и загрузка реестров "
                               "не выполняются"));
    site->addRow(l("Код региона"), m_regionCode);
    lpuLayout->addLayout(site);
    lpuLayout->addWidget(new QLabel(l("ЛПУ входящие в счет")));
    m_lpuList = new QTreeWidget;
    m_lpuList->setHeaderLabels({l("Код ЛПУ"), l("Название ЛПУ")});
    m_lpuList->setRootIsDecorated(false);
    m_lpuList->setColumnWidth(0, 70);
    lpuLayout->addWidget(m_lpuList);
    auto* lpuButtons = new QHBoxLayout;
    auto* add = new QPushButton(l("Добавить"));
    auto* remove = new QPushButton(l("Удалить"));
    connect(add, &QPushButton::clicked, this, &Tservicefrm::addLpu);
    connect(remove, &QPushButton::clicked, this, &Tservicefrm::removeLpu);
    lpuButtons->addWidget(add);
    lpuButtons->addWidget(remove);
    lpuButtons->addStretch();
    lpuLayout->addLayout(lpuButtons);
    tabs->addTab(lpuPage, l("ЛПУ"));

    auto* defaultsPage = new QWidget;
    auto* grid = new QGridLayout(defaultsPage);
    int row = 0;
    // Rows follow the order of kv::CardDefaultPairs, and pairs without a DefaultRow are skipped,
    // so row counts only the rows added.
    for (const kv::CardDefault& d : kv::CardDefaultPairs) {
        const DefaultRow* r = defaultRow(d.flagKey);
        if (!r)
            continue;
        DefaultControls c{d.flagKey};
        c.tick = new QCheckBox(l(r->caption));
        QWidget* box;
        if (r->table) {
            c.lookup = new QComboBox;
            // The table and column names come from the constants above, never from typed text.
            QSqlQuery q = sql::run(m_dm.database(), l("select distinct %1, %2 from %3 order by 1")
                                                        .arg(QLatin1String(r->code), QLatin1String(r->shown),
                                                             QLatin1String(r->table)));
            while (q.next())
                c.lookup->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
            box = c.lookup;
        } else {
            c.text = new QLineEdit;
            box = c.text;
        }
        grid->addWidget(c.tick, row, 0);
        grid->addWidget(box, row, 1);
        // A hidden row stays in m_defaults, so its stored value is still read in and written back.
        c.tick->setVisible(!r->hidden);
        box->setVisible(!r->hidden);
        m_defaults.push_back(c);
        ++row;
        // The УКМП row sits right after the referring organisation. It is not in m_defaults and is
        // handled through m_ukmpTick and m_ukmp alone.
        if (qstrcmp(d.flagKey, "LpuDirectA") == 0) {
            m_ukmpTick = new QCheckBox(l("УКМП"));
            m_ukmp = new QLineEdit;
            // The filter switches the keyboard layout and checks the value as focus enters and
            // leaves; see eventFilter.
            m_ukmp->installEventFilter(this);
            grid->addWidget(m_ukmpTick, row, 0);
            grid->addWidget(m_ukmp, row, 1);
            ++row;
        }
    }
    m_pay = new QCheckBox(l("Вид Оплаты- ОМС"));
    m_anon = new QCheckBox(l("Анонимность"));
    grid->addWidget(m_pay, row++, 0);
    grid->addWidget(m_anon, row++, 0);
    tabs->addTab(defaultsPage, l("Зн-я по умолчанию"));

    auto* generalPage = new QWidget;
    auto* form = new QFormLayout(generalPage);
    m_blockSize = new QSlider(Qt::Horizontal);
    m_blockSize->setRange(100, 2000);
    form->addRow(l("Кол-во строк в блоке при копировании в Excel"), m_blockSize);
    m_months = new QSpinBox;
    m_months->setRange(0, 120);
    form->addRow(l("Доп. месяцы в счете"), m_months);
    m_patronymic = new QCheckBox(l("Фильтр отчеств по полу"));
    form->addRow(m_patronymic);
    m_povtor = new QComboBox;
    m_povtor->addItems({l("По дате начала лечения"), l("По дате окончания лечения"), l("Не проверять")});
    form->addRow(l("Проверка на повтор номера"), m_povtor);
    m_birthDate = new QDateEdit;
    m_birthDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_birthDate->setMinimumDate(QDate(1800, 1, 1));
    form->addRow(l("Предупреждать о дате рождения до"), m_birthDate);
    m_deleteKey = new QComboBox;
    m_deleteKey->addItems({l("Удаляет запись в движении пациента"), l("Удаляет символ")});
    form->addRow(l("Кл. Delete"), m_deleteKey);
    m_treeByYears = new QCheckBox(l("Дерево счетов разбивать по годам"));
    m_keepBatchOpen = new QCheckBox(l("Не закрывать окно после формирования счета "));
    m_allowAccountEdit = new QCheckBox(l("Исправить запись в счете"));
    form->addRow(m_treeByYears);
    form->addRow(m_keepBatchOpen);
    form->addRow(m_allowAccountEdit);
    tabs->addTab(generalPage, l("Общее"));

    auto* columnsPage = new QWidget;
    auto* columnsLayout = new QVBoxLayout(columnsPage);
    columnsLayout->addWidget(new QLabel(l("Показывать столбцы")));
    m_columns = new QListWidget;
    columnsLayout->addWidget(m_columns);
    tabs->addTab(columnsPage, l("Настройка таблиц"));
    // The context can open the dialog straight on the column page.
    if (m_context.columnPage)
        tabs->setCurrentWidget(columnsPage);

    auto* loadPage = new QWidget;
    auto* loadLayout = new QVBoxLayout(loadPage);
    m_npp = new QCheckBox(l("Фильтр NPP и NPPD"));
    // Hidden, but filled and stored like the other ticks.
    m_npp->setVisible(false);
    loadLayout->addWidget(m_npp);
    loadLayout->addStretch();
    tabs->addTab(loadPage, l("Параметры Загрузки"));
    // The removal page gets the same data module and dialogs as this dialog and works on its own
    // tab.
    m_removal = new CaseRemovalPage(m_dm, m_dialogs);
    tabs->addTab(m_removal, l("Обновление"));

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(l("Ок"));
    auto* cancel = new QPushButton(l("Отмена"));
    // OK closes only after a complete save; on any failure the dialog stays open with everything
    // as typed.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (storeSettings())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void Tservicefrm::fillSettings()
{
    const SettingsPageValues v = readSettingsPage(settingsIni(), m_context.workingLpu);
    m_regionCode->setText(v.regionCode);
    for (const QString& code : v.includedLpus)
        addLpuRow(code);
    // Each control row takes the value with its key. A key missing from v.defaults leaves the
    // control in its initial state.
    for (std::size_t i = 0; i < m_defaults.size(); ++i) {
        DefaultControls& c = m_defaults[i];
        for (const CardDefaultValue& d : v.defaults) {
            if (qstrcmp(d.flagKey, c.flagKey) != 0)
                continue;
            c.tick->setChecked(d.ticked);
            if (c.text)
                c.text->setText(d.value);
            else
                selectCode(c.lookup, d.value);
        }
    }
    m_ukmpTick->setChecked(v.ukmpOn);
    m_ukmp->setText(QString::number(v.ukmp));
    m_pay->setChecked(v.payTicked);
    m_anon->setChecked(v.anonTicked);
    m_npp->setChecked(v.nppTicked);
    m_patronymic->setChecked(v.patronymicBySex);
    // The indexes follow the items added in buildSettingsPage: 0 is the start date, 1 the end
    // date, 2 no check. For the Delete key, 0 deletes the record and 1 deletes a character.
    m_povtor->setCurrentIndex(v.povtor);
    m_birthDate->setDate(v.birthDateWarning);
    m_deleteKey->setCurrentIndex(v.deleteKey);
    m_blockSize->setValue(v.blockSize);
    m_months->setValue(v.extraMonths);
    m_treeByYears->setChecked(v.accountTreeByYears);
    m_keepBatchOpen->setChecked(v.keepBatchDialogOpen);
    // Account editing always starts unticked, whatever the state holds.
    m_allowAccountEdit->setChecked(false);

    // Both take effect at once, whatever closes the dialog.
    connect(m_months, &QSpinBox::valueChanged, this, [this](int months) {
        // Each change of the month count is written at once, and settingsWritten reports a failed
        // write.
        settingsWritten(m_dialogs, [&] { settingsIni().write(kv::ConstansMonthp, months); });
    });
    connect(m_allowAccountEdit, &QCheckBox::toggled, this, [](bool on) {
        // Ticking grants account editing in the program state; unticking does not take it back.
        if (on)
            state().AllowAccountEdit = 1;
    });
}

void Tservicefrm::addLpuRow(const QString& code)
{
    // The name is looked up once, when the row is added. It is only shown, since writeSettings
    // stores column 0 alone.
    const QVariant name = sql::scalar(m_dm.database(), l("select shortname from lpu_all where lpu = ?"), {sql::text(code)});
    m_lpuList->addTopLevelItem(new QTreeWidgetItem({code, sql::textOf(name)}));
}

void Tservicefrm::addLpu()
{
    // Without a picker the button does nothing; a picker that returns nothing or an empty code
    // adds no row.
    if (!m_context.pickOrganisation)
        return;
    if (const std::optional<QString> code = m_context.pickOrganisation(); code && !code->isEmpty())
        addLpuRow(*code);
}

void Tservicefrm::removeLpu()
{
    QTreeWidgetItem* item = m_lpuList->currentItem();
    // The current item must also be selected, so a row the user has deselected is not removed.
    if (!item || !item->isSelected())
        return;
    // The question shows the code right after the caption; only Yes deletes the item, which also
    // takes it out of the tree.
    if (m_dialogs.question(l("Удалить ЛПУ") + item->text(0), DialogButton::Yes | DialogButton::No)
        == DialogButton::Yes)
        delete item;
}

QCheckBox* Tservicefrm::defaultTick(const char* flagKey) const
{
    // The УКМП, pay and anonymity ticks are separate fields. Every other key is looked up in
    // m_defaults, giving null when it is absent.
    if (qstrcmp(flagKey, "ukmpA") == 0)
        return m_ukmpTick;
    if (qstrcmp(flagKey, kv::CardPayFlag) == 0)
        return m_pay;
    if (qstrcmp(flagKey, kv::CardAnonFlag) == 0)
        return m_anon;
    for (const DefaultControls& c : m_defaults)
        if (qstrcmp(c.flagKey, flagKey) == 0)
            return c.tick;
    return nullptr;
}

QLineEdit* Tservicefrm::defaultBox(const char* flagKey) const
{
    // Gives null for a lookup row as well as for an unknown key, since only text rows have a line
    // edit.
    for (const DefaultControls& c : m_defaults)
        if (qstrcmp(c.flagKey, flagKey) == 0)
            return c.text;
    return nullptr;
}

bool Tservicefrm::leaveUkmp()
{
    // ukmpError gives a message for a text it rejects. Focus goes back to the box so the value is
    // fixed before moving on.
    if (const std::optional<QString> error = ukmpError(m_ukmp->text())) {
        m_dialogs.message(*error, MessageKind::Error);
        m_ukmp->setFocus();
        return false;
    }
    // A valid value sends the keyboard back to Russian, undoing the switch made on focus in.
    SwitchKeyboardLayout(QStringLiteral("Ru"));
    return true;
}

bool Tservicefrm::eventFilter(QObject* watched, QEvent* event)
{
    // The UKMP box is typed in the English layout.
    if (watched == m_ukmp && event->type() == QEvent::FocusIn)
        SwitchKeyboardLayout(QStringLiteral("En"));
    // The visibility test keeps a focus loss during closing or hiding from raising the error.
    if (watched == m_ukmp && event->type() == QEvent::FocusOut && isVisible())
        leaveUkmp();
    // Events always go on to the base filter, so the box still gets its focus events.
    return QDialog::eventFilter(watched, event);
}

void Tservicefrm::fillColumnList()
{
    m_columns->clear();
    Dataset* d = m_context.activeDataset;
    if (!d)
        return;
    for (int i = 0; i < d->fieldCount(); ++i) {
        const FieldDef& f = d->fieldDef(i);
        // The caption is preferred and a field without one is listed by its name;
        // labelOpensGridColumn decides which fields are listed at all.
        const QString label = f.caption.isEmpty() ? f.name : f.caption;
        if (!labelOpensGridColumn(label))
            continue;
        auto* item = new QListWidgetItem(label, m_columns);
        // The field name is kept in UserRole, since the caption shown may differ from it.
        item->setData(Qt::UserRole, f.name);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.visible ? Qt::Checked : Qt::Unchecked);
    }
}

void Tservicefrm::applyColumnVisibility()
{
    Dataset* d = m_context.activeDataset;
    // Nothing happens without an active dataset or with an empty list, so a dialog opened without
    // a grid leaves column settings alone.
    if (!d || m_columns->count() == 0)
        return;
    // Stored whole first: a settings file that cannot take the choice leaves
    // the grid as it was and the ticks as the user left them.
    settingsIni().writeTogether([&] {
        for (int i = 0; i < m_columns->count(); ++i) {
            const QListWidgetItem* item = m_columns->item(i);
            kv::setColumnHidden(settingsIni(), d->name(), item->data(Qt::UserRole).toString(),
                                item->checkState() != Qt::Checked);
        }
    });
    for (int i = 0; i < m_columns->count(); ++i) {
        const QListWidgetItem* item = m_columns->item(i);
        // The dataset changes only after the write above has returned.
        d->setFieldVisible(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    }
    // The optional callback lets the owner react to the new column set.
    if (m_context.movementFieldsChanged)
        m_context.movementFieldsChanged();
}

bool Tservicefrm::storeSettings()
{
    // A settings file that cannot be written is told; the dialog stays open
    // with everything as typed.
    bool stored = false;
    // stored stays false unless writeSettings ran inside the wrapper and returned true.
    settingsWritten(m_dialogs, [&] { stored = writeSettings(); });
    return stored;
}

bool Tservicefrm::writeSettings()
{
    // A text kv.ini cannot hold stops the OK before anything is written.
    QList<SettingsText> typed;
    // Only text boxes are checked; lookup values are codes taken from tables.
    for (const DefaultControls& c : m_defaults)
        if (c.text)
            typed.append({c.tick->text(), c.text->text()});
    if (!settingsTextsFit(m_dialogs, typed))
        return false;
    // Starting from the stored values keeps anything the page does not show as it was.
    SettingsPageValues v = readSettingsPage(settingsIni(), m_context.workingLpu);
    v.regionCode = m_regionCode->text();
    v.includedLpus.clear();
    for (int i = 0; i < m_lpuList->topLevelItemCount(); ++i)
        v.includedLpus << m_lpuList->topLevelItem(i)->text(0);
    // Only keys already in the stored values are updated. A lookup row saves the code held as item
    // data, not the text it shows.
    for (CardDefaultValue& d : v.defaults)
        for (const DefaultControls& c : m_defaults)
            if (qstrcmp(c.flagKey, d.flagKey) == 0) {
                d.ticked = c.tick->isChecked();
                d.value = c.text ? c.text->text() : c.lookup->currentData().toString();
            }
    v.ukmpOn = m_ukmpTick->isChecked();
    // Checked again here, since the box may never have lost focus before OK; a bad value stops the
    // save before anything is written.
    if (const std::optional<QString> error = ukmpError(m_ukmp->text())) {
        m_dialogs.message(*error, MessageKind::Error);
        return false;
    }
    v.ukmp = m_ukmp->text().trimmed().toDouble();
    v.payTicked = m_pay->isChecked();
    v.anonTicked = m_anon->isChecked();
    v.nppTicked = m_npp->isChecked();
    v.patronymicBySex = m_patronymic->isChecked();
    v.povtor = m_povtor->currentIndex();
    v.birthDateWarning = m_birthDate->date();
    v.deleteKey = m_deleteKey->currentIndex();
    v.blockSize = m_blockSize->value();
    v.extraMonths = m_months->value();
    v.accountTreeByYears = m_treeByYears->isChecked();
    v.keepBatchDialogOpen = m_keepBatchOpen->isChecked();
    ProgramState& st = state();
    try {
        // A SettingsValueError stops here with its message, and the columns and program state
        // below are left unchanged.
        writeSettingsPage(settingsIni(), m_context.workingLpu, v);
    } catch (const SettingsValueError& e) {
        m_dialogs.message(QString::fromStdString(e.what()), MessageKind::Error);
        return false;
    }
    // The columns only once every typed value is taken.
    applyColumnVisibility();
    // The duplicate-check mode is the combo index, 0 to 2.
    st.DuplicateCheckMode = std::int16_t(v.povtor);
    m_dm.sets.BuildLpuFilters();
    // The UKMP values are read back from the file, so the state holds what was stored.
    st.DefaultUkmp = settingsIni().read(kv::CardUkmp);
    st.DefaultUkmpOn = settingsIni().read(kv::CardUkmpOn);
    return true;
}

// ---- sort page ---------------------------------------------------------------------------------

void Tservicefrm::buildSortPage()
{
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(l("Поля таблицы")), 0, 0);
    layout->addWidget(new QLabel(l("Сортировать по")), 0, 2);
    m_fields = new QListWidget;
    // Fields appear in the context's column order. The one matching selectedColumn becomes
    // current, so it can be moved with a single click.
    for (const SortColumn& c : m_context.sortColumns) {
        m_fields->addItem(c.title);
        if (c.title == m_context.selectedColumn)
            m_fields->setCurrentRow(m_fields->count() - 1);
    }
    layout->addWidget(m_fields, 1, 0, 4, 1);
    auto* up = new QPushButton(l("->(Возр)"));
    auto* down = new QPushButton(l("->(Убыв)"));
    auto* back = new QPushButton(l("<-"));
    // The first arrow sorts ascending, the second descending.
    connect(up, &QPushButton::clicked, this, [this] { moveToSort(false); });
    connect(down, &QPushButton::clicked, this, [this] { moveToSort(true); });
    connect(back, &QPushButton::clicked, this, &Tservicefrm::moveBack);
    layout->addWidget(up, 1, 1);
    layout->addWidget(down, 2, 1);
    layout->addWidget(back, 3, 1);
    m_sortBy = new QTreeWidget;
    // Column 0 holds the field title and column 1 its direction mark; the order of the list is the
    // sort priority.
    m_sortBy->setHeaderHidden(true);
    m_sortBy->setColumnCount(2);
    m_sortBy->setRootIsDecorated(false);
    layout->addWidget(m_sortBy, 1, 2, 4, 1);
    m_scope = new QComboBox;
    // Index 0 sorts the selected records and index 1 all of them; see sortAll.
    m_scope->addItems({l("Выбранные"), l("Все")});
    layout->addWidget(m_scope, 5, 0);
    auto* next = new QPushButton(l("Далее"));
    // The order is stored before accepting. There is no cancel button, and closing the dialog any
    // other way skips storeSort.
    connect(next, &QPushButton::clicked, this, [this] {
        storeSort();
        accept();
    });
    layout->addWidget(next, 5, 2);
}

void Tservicefrm::moveToSort(bool descending)
{
    QListWidgetItem* item = m_fields->currentItem();
    if (!item)
        return;
    // The item moves rather than being copied: deleting it from the field list means each field
    // can be chosen only once.
    m_sortBy->addTopLevelItem(new QTreeWidgetItem({item->text(), sortMark(descending)}));
    delete item;
}

void Tservicefrm::moveBack()
{
    QTreeWidgetItem* item = m_sortBy->currentItem();
    if (!item)
        return;
    // The field goes back to the end of the list, not to its old place, and its mark is dropped.
    m_fields->addItem(item->text(0));
    delete item;
}

void Tservicefrm::setSortAll(bool all) { m_scope->setCurrentIndex(all ? 1 : 0); }
bool Tservicefrm::sortAll() const { return m_scope->currentIndex() == 1; }

SortOrder Tservicefrm::storeSort()
{
    QList<SortEntry> entries;
    for (int i = 0; i < m_sortBy->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_sortBy->topLevelItem(i);
        // The direction is recovered by comparing the mark with sortMark(true); buildSortOrder
        // matches the titles to the context's columns.
        entries << SortEntry{item->text(0), item->text(1) == sortMark(true)};
    }
    m_sortResult = buildSortOrder(entries, m_context.sortColumns);
    // The scope goes to the program state alongside the order that is returned.
    state().SortAllRecords = sortAll();
    return *m_sortResult;
}

} // namespace taven
