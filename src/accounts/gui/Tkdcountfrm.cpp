/*
 * Runs batch operations from one dialog with four pages on a stacked widget: case selection,
 * account formation, data import from a folder, and export of account packages. On first show,
 * setUpPage asks setUpBatchPage for the page, caption, size and defaults of the action code and
 * shows that page. Every page's confirm button goes through runOk, which locks the run buttons
 * while run() gathers the controls into a BatchRunInput and hands it to the model. BarDialogs
 * routes the model's progress to the bar of the page in use. After a run, the dialog closes if the
 * model says so, or is set up again.
 */
#include "accounts/gui/Tkdcountfrm.h"
#include "platform/gui/DateBox.h"

#include "accounts/RegistryForm.h"
#include "accounts/gui/Treestrfrm.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "platform/ProgramState.h"
#include "platform/RunInProgress.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace taven {

// The program's dialogs, with progress on the bar of the page in use.
class Tkdcountfrm::BarDialogs : public ProgressElsewhereDialogs {
public:
    // Wraps the program's dialogs and holds only a reference to the form that owns it, so every
    // call reads the page currently in use.
    BarDialogs(UserDialogs& inner, const Tkdcountfrm& form) : ProgressElsewhereDialogs(inner), m_form(form) {}
    void progressStart(int maximum, const QString&) override
    {
        if (QProgressBar* bar = m_form.currentBar()) {
            // A maximum below 1 is raised to 1, because a 0..0 range makes QProgressBar show a
            // busy indicator instead of a value.
            bar->setRange(0, std::max(maximum, 1));
            bar->setValue(0);
            showPosition(0);
        }
        // Lets events through after each change so the new bar value is painted during the run.
        letEventsThrough();
    }
    void progressStep(int by) override
    {
        if (QProgressBar* bar = m_form.currentBar()) {
            // Clamped because QProgressBar ignores a value above its maximum; extra steps
            // therefore leave the bar full instead of stuck.
            bar->setValue(std::min(bar->maximum(), bar->value() + by));
            showPosition(bar->value());
        }
        letEventsThrough();
    }
    void progressFinish() override
    {
        // full, so that the end message stands over a finished bar
        if (QProgressBar* bar = m_form.currentBar())
            bar->setValue(bar->maximum());
        letEventsThrough();
    }

private:
    // The import page shows the bar's position as a number too.
    void showPosition(int position)
    {
        // Label8 sits beside the import bar; the other pages show only the bar.
        if (m_form.m_page == BatchPage::Import)
            m_form.m_import.Label8->setText(QString::number(position));
    }

    const Tkdcountfrm& m_form;
};

namespace {

// Every date field is a DateBox, so run() can check it for an unreadable date.
DateBox* dateEdit(QWidget* parent) { return new DateBox(parent); }

// A folder box under its caption with the button beside it that opens the
// folder dialog there.
QPushButton* folderRow(QVBoxLayout* into, QLineEdit* box, const QString& caption, QWidget* parent)
{
    // The caption and the row are added to into. The button is returned unconnected for the caller
    // to wire to its own box.
    auto* label = new QLabel(caption, parent);
    label->setBuddy(box);
    into->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* choose = new QPushButton(QStringLiteral("..."), parent);
    choose->setToolTip(QStringLiteral("Выбрать папку"));
    row->addWidget(box, 1);
    row->addWidget(choose);
    into->addLayout(row);
    return choose;
}

// Ok and cancel are returned through the references, pushed right by the stretch.
QHBoxLayout* buttonRow(QPushButton*& ok, QPushButton*& cancel, QWidget* parent, const QString& okText)
{
    auto* row = new QHBoxLayout;
    ok = new QPushButton(okText, parent);
    cancel = new QPushButton(QStringLiteral("Отмена"), parent);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

// m_model is given *m_barDialogs, so m_barDialogs must stay declared before m_model, since members
// are initialised in declaration order.
Tkdcountfrm::Tkdcountfrm(TDM& dm, UserDialogs& dialogs, SettingsFile& settings, int actionCode,
                         const BatchActions& actions, std::function<void(bool)> afterRun, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_settings(settings),
      m_barDialogs(std::make_unique<BarDialogs>(dialogs, *this)),
      m_model(actionCode, actions, *m_barDialogs, std::move(afterRun))
{
    setObjectName(QStringLiteral("kdcountfrm"));
    // The pages are added in the order Batch, Formation, Import, Package. setUpPage selects them
    // by int(m_page), so this order must match the BatchPage values.
    m_pages = new QStackedWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    buildBatchPage();
    buildFormationPage();
    buildImportPage();
    buildPackagePage();
    // "Отмена" is not offered while a run lasts: the dialog would go while
    // its run goes on (see reject()).
    m_runs.add({m_batch.Oksb, m_formation.ok, m_import.Recdatabtn, m_package.Okbtn1, m_batch.cancel,
                m_formation.cancel, m_import.cancel, m_package.cancel});
}

Tkdcountfrm::~Tkdcountfrm() = default;

void Tkdcountfrm::buildBatchPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("KDCountPage"));
    auto* v = new QVBoxLayout(page);
    BatchControls& c = m_batch;

    c.dateCheckBox = new QCheckBox(QStringLiteral("Отбор по дате"), page);
    c.beginDateEdit = dateEdit(page);
    c.EndDateEdit = dateEdit(page);
    auto* dates = new QHBoxLayout;
    dates->addWidget(c.dateCheckBox);
    dates->addWidget(new QLabel(QStringLiteral("C"), page));
    dates->addWidget(c.beginDateEdit);
    dates->addWidget(new QLabel(QStringLiteral("По"), page));
    dates->addWidget(c.EndDateEdit);
    v->addLayout(dates);
    // Captures m_batch by reference; it lives as long as the dialog that owns the connection.
    connect(c.dateCheckBox, &QCheckBox::toggled, this, [&c](bool on) {
        c.beginDateEdit->setEnabled(on);
        c.EndDateEdit->setEnabled(on);
    });

    c.VidOplBox = new QCheckBox(QStringLiteral("Добавить отбор по виду оплаты"), page);
    v->addWidget(c.VidOplBox);
    c.payTypeGroup = new QGroupBox(QStringLiteral("Вид оплаты"), page);
    auto* pay = new QVBoxLayout(c.payTypeGroup);
    const char* payTexts[] = {"По ОМС", "Средства граждан", "Договор с организацией", "Добровольное страхование",
                              "Бюджет"};
    // Five boxes whose order matches the payTypes[0..4] that filterControls copies.
    for (int i = 0; i < 5; ++i) {
        c.payTypes[i] = new QCheckBox(QString::fromUtf8(payTexts[i]), c.payTypeGroup);
        pay->addWidget(c.payTypes[i]);
    }
    c.payTypeGroup->setEnabled(false);
    v->addWidget(c.payTypeGroup);
    // the ticks stay when the group is switched off; they no longer count
    connect(c.VidOplBox, &QCheckBox::toggled, c.payTypeGroup, &QGroupBox::setEnabled);

    c.recordsGroup = new QGroupBox(QStringLiteral("Тип записей"), page);
    auto* records = new QVBoxLayout(c.recordsGroup);
    c.erroneous = new QRadioButton(QStringLiteral("Только ошибочные"), c.recordsGroup);
    c.erroneous->setStyleSheet(QStringLiteral("color: red"));
    c.valid = new QRadioButton(QStringLiteral("Только правильные"), c.recordsGroup);
    c.valid->setStyleSheet(QStringLiteral("color: green"));
    c.all = new QRadioButton(QStringLiteral("Все"), c.recordsGroup);
    c.all->setChecked(true);
    records->addWidget(c.erroneous);
    records->addWidget(c.valid);
    records->addWidget(c.all);
    v->addWidget(c.recordsGroup);

    c.inclLPUCb = new QCheckBox(QStringLiteral("Данные подчин-х. ЛПУ"), page);
    // Hidden until setUpPage shows it for modes with an account box; its caption also comes from
    // the mode.
    c.DelAcccb = new QCheckBox(page);
    c.DelAcccb->hide();
    v->addWidget(c.inclLPUCb);
    v->addWidget(c.DelAcccb);
    c.kdcountbar = new QProgressBar(page);
    c.kdcountbar->setValue(0);
    v->addWidget(c.kdcountbar);
    v->addLayout(buttonRow(c.Oksb, c.cancel, page, QStringLiteral("Ок")));
    connect(c.Oksb, &QPushButton::clicked, this, &Tkdcountfrm::runOk);
    connect(c.cancel, &QPushButton::clicked, this, &QDialog::close);
    m_pages->addWidget(page);
}

void Tkdcountfrm::buildFormationPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("Accountfullpage"));
    auto* v = new QVBoxLayout(page);
    FormationControls& c = m_formation;

    auto* period = new QGroupBox(QStringLiteral("Период"), page);
    auto* p = new QHBoxLayout(period);
    c.beginDateEdit1 = dateEdit(period);
    c.endDateEdit1 = dateEdit(period);
    p->addWidget(c.beginDateEdit1);
    p->addWidget(c.endDateEdit1);
    v->addWidget(period);

    auto* insurer = new QGroupBox(QStringLiteral("СМО"), page);
    auto* i = new QHBoxLayout(insurer);
    c.compcombo = new QComboBox(insurer);
    i->addWidget(c.compcombo);
    v->addWidget(insurer);

    c.typeGroup = new QGroupBox(QStringLiteral("Тип счета"), page);
    auto* t = new QHBoxLayout(c.typeGroup);
    c.typecb = new QComboBox(c.typeGroup);
    t->addWidget(c.typecb);
    v->addWidget(c.typeGroup);

    c.accountGroup = new QGroupBox(QStringLiteral("Данные счета"), page);
    auto* a = new QHBoxLayout(c.accountGroup);
    c.numacc = new QLineEdit(c.accountGroup);
    c.numacc->setMaxLength(5);
    c.accdate = dateEdit(c.accountGroup);
    a->addWidget(c.numacc);
    a->addWidget(c.accdate);
    v->addWidget(c.accountGroup);

    c.commentGroup = new QGroupBox(QStringLiteral("Комментарий к счету"), page);
    auto* m = new QHBoxLayout(c.commentGroup);
    c.Edit1 = new QLineEdit(c.commentGroup);
    c.Edit1->setMaxLength(64);
    m->addWidget(c.Edit1);
    v->addWidget(c.commentGroup);

    c.kdcountbar2 = new QProgressBar(page);
    c.kdcountbar2->setValue(0);
    v->addWidget(c.kdcountbar2);
    v->addLayout(buttonRow(c.ok, c.cancel, page, QStringLiteral("Ок")));
    connect(c.ok, &QPushButton::clicked, this, &Tkdcountfrm::runOk);
    connect(c.cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_pages->addWidget(page);
}

void Tkdcountfrm::buildImportPage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("recdatapage"));
    auto* v = new QVBoxLayout(page);
    ImportControls& c = m_import;
    c.RadioGroup1 = new QGroupBox(page);
    c.modes = new QButtonGroup(page);
    auto* r = new QVBoxLayout(c.RadioGroup1);
    int id = 0;
    for (const char* text : {"Одинаковые перезаписать, новые добавить", "Добавить только новые", "Добавить как новые"}) {
        auto* b = new QRadioButton(QString::fromUtf8(text), c.RadioGroup1);
        // Button ids 0, 1 and 2 follow the text order. run() passes the checked id as the import
        // mode, and setUpPage forces id 2 when duplicates are not checked.
        c.modes->addButton(b, id++);
        r->addWidget(b);
    }
    c.modes->button(0)->setChecked(true);
    v->addWidget(c.RadioGroup1);
    c.RecdataFile = new QLineEdit(page);
    c.chooseFolder = folderRow(v, c.RecdataFile, QStringLiteral("Папка с данными для приема:"), page);
    connect(c.chooseFolder, &QPushButton::clicked, this, [this] {
        // Starts from the box's current text. A cancelled choice returns empty and leaves the box
        // unchanged.
        const QString folder = m_dialogs.chooseFolder(QStringLiteral("Выберите папку с данными для приема"),
                                                      m_import.RecdataFile->text().trimmed());
        if (!folder.isEmpty())
            m_import.RecdataFile->setText(QDir::toNativeSeparators(folder));
    });
    c.progress = new QProgressBar(page);
    c.Label8 = new QLabel(page);
    auto* bar = new QHBoxLayout;
    bar->addWidget(c.progress, 1);
    bar->addWidget(c.Label8);
    v->addLayout(bar);
    v->addLayout(buttonRow(c.Recdatabtn, c.cancel, page, QStringLiteral("Принять")));
    connect(c.Recdatabtn, &QPushButton::clicked, this, &Tkdcountfrm::runOk);
    connect(c.cancel, &QPushButton::clicked, this, &QDialog::close);
    m_pages->addWidget(page);
}

void Tkdcountfrm::buildPackagePage()
{
    auto* page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("paketpage"));
    auto* v = new QVBoxLayout(page);
    PackageControls& c = m_package;
    c.DE = new QLineEdit(page);
    c.chooseFolder = folderRow(v, c.DE, QStringLiteral("Папка для пакетов:"), page);
    connect(c.chooseFolder, &QPushButton::clicked, this, [this] {
        const QString folder =
            m_dialogs.chooseFolder(QStringLiteral("Выберите папку для выгрузки"), m_package.DE->text().trimmed());
        if (!folder.isEmpty())
            m_package.DE->setText(QDir::toNativeSeparators(folder));
    });
    c.ComboBox1 = new QComboBox(page);
    c.ComboBox1->addItems({QStringLiteral("Отделение, фамилия"), QStringLiteral("Отделение, № истории болезни")});
    v->addWidget(c.ComboBox1);
    // Every change of sort order is written to settings at once. setUpPackagePage blocks this
    // signal while it sets the index itself.
    connect(c.ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        settingsWritten(m_dialogs, [&] { m_settings.write(kv::PathAccSort, index); });
    });
    c.ListView = new QTreeWidget(page);
    c.ListView->setObjectName(QStringLiteral("ListView"));
    c.ListView->setHeaderLabels({QStringLiteral("Номер счета"), QStringLiteral("Дата"), QStringLiteral("Тип счета"),
                                 QStringLiteral("Комментарий")});
    // A flat, read-only list selected by whole rows; ticking uses the checkboxes added in
    // fillPackageAccountList.
    c.ListView->setRootIsDecorated(false);
    c.ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c.ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The order form is modal, and the list is refilled after it closes.
        menu.addAction(QStringLiteral("Упорядочить"), this, &Tkdcountfrm::orderPackageAccountList);
        menu.exec(m_package.ListView->viewport()->mapToGlobal(at));
    });
    v->addWidget(c.ListView);
    c.PB1 = new QProgressBar(page);
    v->addWidget(c.PB1);
    c.status = new QLabel(page);
    v->addWidget(c.status);
    v->addLayout(buttonRow(c.Okbtn1, c.cancel, page, QStringLiteral("Ок")));
    connect(c.Okbtn1, &QPushButton::clicked, this, &Tkdcountfrm::runOk);
    connect(c.cancel, &QPushButton::clicked, this, &QDialog::close);
    m_pages->addWidget(page);
}

void Tkdcountfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // setUpPage runs on the first show only; later setups come from run().
    if (!m_setUpDone)
        setUpPage();
}

void Tkdcountfrm::setUpPage()
{
    // Set first, so a later show does not repeat the setup even when setUpBatchPage gives nothing.
    m_setUpDone = true;
    SwitchKeyboardLayout(QStringLiteral("Ru"));
    FormationControls& f = m_formation;
    // The formation groups are shown first, so a setup without a state leaves them visible; the
    // Formation page reapplies the mode's visibility below.
    f.typeGroup->show();
    f.accountGroup->show();
    f.commentGroup->show();
    const std::optional<BatchPageState> s = setUpBatchPage(m_model.actionCode(), m_settings, QDate::currentDate());
    // Without a state for the action code, the page, caption and size are left as they were.
    if (!s)
        return;
    m_page = s->mode.page;
    setWindowTitle(s->caption);
    resize(s->size);
    m_pages->setCurrentIndex(int(m_page));
    // The list is loaded only while m_packageListFlag is set. run() clears the flag, so the setup
    // after a package run keeps the list and its ticks.
    if (m_page == BatchPage::Package && m_packageListFlag)
        setUpPackagePage();

    BatchControls& b = m_batch;
    b.beginDateEdit->setDate(s->filter.from);
    b.EndDateEdit->setDate(s->filter.to);
    b.dateCheckBox->setChecked(false);
    b.dateCheckBox->show();
    // The date boxes are disabled directly because setChecked(false) on a box that is already
    // unticked emits no toggled.
    b.beginDateEdit->setEnabled(false);
    b.EndDateEdit->setEnabled(false);
    // Only modes that ask for it reset the record type to All; otherwise the user's choice
    // survives a re-setup.
    if (s->mode.chooseAll)
        b.all->setChecked(true);
    b.VidOplBox->setVisible(s->mode.payTypeShown);
    b.payTypeGroup->setVisible(s->mode.payTypeShown);
    b.DelAcccb->setVisible(s->mode.accountBox != AccountBox::Hidden);
    b.DelAcccb->setText(QString::fromUtf8(accountBoxCaption(s->mode.accountBox)));

    if (m_page == BatchPage::Import) {
        // Only a folder saved by an earlier run sets the page up ("error"
        // stands for none); without one the page stays as it is.
        const QString folder = m_settings.read(kv::InputPathForDbfPath);
        if (folder != QLatin1String(kv::InputPathForDbfPath.def)) {
            m_import.RecdataFile->setText(folder);
            // Without a duplicate check every record comes in as a new case.
            const bool unchecked = state().DuplicateCheckMode == 2;
            if (unchecked)
                m_dialogs.message(QStringLiteral(
                    " В связи с  установленным режимом \"Не проверять № истории болезни\",прием данных "
                    "осуществляется только в режиме \"Добавить как новые\".Если вы хотите использовать другой "
                    "режим измените настройки проверки истории болезни"));
            // the mode the user chose stays chosen while it is open to choice
            if (unchecked)
                m_import.modes->button(2)->setChecked(true);
            // The mode choice is locked while duplicates go unchecked and unlocked otherwise,
            // keeping the user's mode.
            m_import.RadioGroup1->setEnabled(!unchecked);
        }
    }
    if (m_page == BatchPage::Formation) {
        f.typeGroup->setVisible(s->mode.accountGroupsShown);
        f.accountGroup->setVisible(s->mode.accountGroupsShown);
        f.commentGroup->setVisible(s->commentShown);
        f.beginDateEdit1->setDate(s->periodBegin);
        f.endDateEdit1->setDate(s->periodEnd);
        f.accdate->setDate(s->accountDate);
        f.compcombo->clear();
        // Insurer ids are stored as item data for formationInput. findText gives -1 for a name not
        // in the list, leaving no insurer selected.
        for (const auto& [id, name] : insurerList(m_dm.database()))
            f.compcombo->addItem(name, id);
        f.compcombo->setCurrentIndex(f.compcombo->findText(s->insurerName));
        if (s->mode.typeList) {
            f.typecb->clear();
            f.typecb->addItems(s->typeList);
            // A state without a type entry clears the selection with -1.
            f.typecb->setCurrentIndex(s->typeEntry.value_or(-1));
        }
    }
}

void Tkdcountfrm::setUpPackagePage()
{
    PackageControls& c = m_package;
    const int sort = m_settings.read(kv::PathAccSort);
    {
        // The blocker stops the index change from triggering the write in the currentIndexChanged
        // handler; the value is written once just below.
        const QSignalBlocker block(c.ComboBox1);
        c.ComboBox1->setCurrentIndex(sort);
    }
    settingsWritten(m_dialogs, [&] { m_settings.write(kv::PathAccSort, sort); });
    const QString path = m_settings.read(kv::PathAccPath);
    // "error" reads as no saved path; the program's folder is then offered, cleaned and in native
    // separators.
    c.DE->setText(path == QLatin1String("error") ? QDir::toNativeSeparators(QDir::cleanPath(state().ProgramDir)) : path);
    fillPackageAccountList();
}

void Tkdcountfrm::fillPackageAccountList()
{
    PackageControls& c = m_package;
    c.ListView->clear();
    // m_packageRows and the tree's rows match one to one by index. run() maps checked row i to
    // m_packageRows[i], so the tree must be filled only here and never resorted.
    m_packageRows = packageAccountList(m_dm.database(), workingLpuCode(m_dm), m_settings.read(kv::ConstansOrderpac));
    for (const PackageListAccount& a : m_packageRows) {
        auto* item = new QTreeWidgetItem(c.ListView, {QString::number(a.key.number), a.key.date.toString(QStringLiteral("dd.MM.yyyy")),
                                                      a.caption, a.comment});
        // Checkable but not editable, starting unticked.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Ok stays disabled for an empty list; otherwise the first row gets focus.
    c.Okbtn1->setEnabled(!m_packageRows.empty());
    if (!m_packageRows.empty()) {
        c.ListView->setFocus();
        c.ListView->setCurrentItem(c.ListView->topLevelItem(0));
    }
}

void Tkdcountfrm::orderPackageAccountList()
{
    {
        // The inner block destroys the order form before the list is reloaded in the order it may
        // have changed.
        Treestrfrm order(m_dm, m_dialogs, m_settings, RegistryFormMode::PackageOrder, this);
        order.exec();
    }
    fillPackageAccountList();
}

BatchFilterControls Tkdcountfrm::filterControls() const
{
    const BatchControls& b = m_batch;
    BatchFilterControls c;
    c.byDate = b.dateCheckBox->isChecked();
    c.from = b.beginDateEdit->date();
    c.to = b.EndDateEdit->date();
    // A hidden pay-type box counts as off, even if it was ticked under an earlier mode.
    c.byPayType = b.VidOplBox->isVisible() ? b.VidOplBox->isChecked() : false;
    for (int i = 0; i < 5; ++i)
        c.payTypes[size_t(i)] = b.payTypes[i]->isChecked();
    // Erroneous wins over valid; with neither checked the filter takes All.
    c.records = b.erroneous->isChecked() ? BatchFilterControls::Records::Erroneous
                : b.valid->isChecked()   ? BatchFilterControls::Records::Valid
                                         : BatchFilterControls::Records::All;
    // The account box counts only when it is shown and ticked.
    c.includeAccounts = !b.DelAcccb->isHidden() && b.DelAcccb->isChecked();
    c.includedLpus = b.inclLPUCb->isChecked();
    return c;
}

AccountFormInput Tkdcountfrm::formationInput() const
{
    const FormationControls& f = m_formation;
    AccountFormInput in;
    in.periodBegin = f.beginDateEdit1->date();
    in.periodEnd = f.endDateEdit1->date();
    // With no insurer selected, insurerId and insurerName keep their defaults.
    if (f.compcombo->currentIndex() >= 0) {
        in.insurerId = f.compcombo->currentData().toInt();
        in.insurerName = f.compcombo->currentText();
    }
    // -1 when the type list is empty or nothing is selected.
    in.typeEntry = f.typecb->currentIndex();
    in.number = f.numacc->text();
    in.accountDate = f.accdate->date();
    in.comment = f.Edit1->text();
    return in;
}

QProgressBar* Tkdcountfrm::currentBar() const
{
    // One bar per page. The nullptr after the switch covers a value outside the enum, which
    // BarDialogs skips.
    switch (m_page) {
    case BatchPage::Batch: return m_batch.kdcountbar;
    case BatchPage::Formation: return m_formation.kdcountbar2;
    case BatchPage::Import: return m_import.progress;
    case BatchPage::Package: return m_package.PB1;
    }
    return nullptr;
}

void Tkdcountfrm::runOk()
{
    // The runs let events through as they step: a click queued meanwhile
    // finds the run buttons disabled.
    m_runs.run(commandRunName(windowTitle()), m_dialogs, [this] { run(); });
}

void Tkdcountfrm::reject()
{
    // Esc and the window's close during a run: the run goes on to its end,
    // and so does the dialog
    if (!m_runs.running())
        QDialog::reject();
}

void Tkdcountfrm::run()
{
    // a date box left without a whole date stops the run before it starts
    for (DateBox* box : {m_batch.beginDateEdit, m_batch.EndDateEdit, m_formation.beginDateEdit1,
                         m_formation.endDateEdit1, m_formation.accdate}) {
        // Only boxes the user can see and edit are checked. Boxes on other pages are hidden, and
        // the batch dates are disabled while selection by date is off.
        if (box->isVisibleTo(this) && box->isEnabled() && !box->date().isValid()) {
            m_dialogs.message(QStringLiteral("Дата «%1» не прочитана. ").arg(box->text()) + DateBox::expectedForm(),
                              MessageKind::Warning);
            box->setFocus();
            return;
        }
    }
    // Every page's controls are gathered whatever the page, and the model takes what its action
    // needs.
    BatchRunInput input;
    input.filter = filterControls();
    input.formation = formationInput();
    input.dialogs = m_barDialogs.get();
    input.importFolder = m_import.RecdataFile->text().trimmed();
    // checkedId() is -1 when no button is checked; that becomes mode 0.
    input.importMode = std::max(0, m_import.modes->checkedId());
    if (m_page == BatchPage::Package) {
        m_packageListFlag = false;
        // Tree row i corresponds to m_packageRows[i], as filled by fillPackageAccountList.
        for (int i = 0; i < m_package.ListView->topLevelItemCount(); ++i)
            if (m_package.ListView->topLevelItem(i)->checkState(0) == Qt::Checked)
                input.packageAccounts.push_back(m_packageRows.at(size_t(i)));
        input.packageFolder = m_package.DE->text();
        // The marker and the red colour of a previous run are cleared before this one.
        m_packageMarker.clear();
        m_package.status->setStyleSheet(QString());
        input.status = [this](const QString& text) {
            m_package.status->setText(text + m_packageMarker);
            letEventsThrough();
        };
        // Once marked, the status keeps its marker, in red, for the run.
        input.statusMarker = [this](const QString& marker) {
            // Only the first marker is appended to the current text; later ones replace the stored
            // marker, which each status line then carries. For example, status "A" then marker "*"
            // shows "A*", and the next status "B" shows "B*".
            if (m_packageMarker.isEmpty())
                m_package.status->setText(m_package.status->text() + marker);
            m_packageMarker = marker;
            m_package.status->setStyleSheet(QStringLiteral("color: red"));
        };
    }
    const int before = m_model.actionCode();
    // Recorded before ok() runs. When the code had no action, the dialog neither closes nor is set
    // up again.
    const bool had = m_model.hasAction(before);
    BatchRunEnd end;
    try {
        // A false from settingsWritten ends the run with no close and no re-setup. A DataError is
        // shown as an error message and also ends it.
        if (!settingsWritten(m_dialogs, [&] { end = m_model.ok(input); }))
            return;
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
        return;
    }
    if (had && end.closeDialog) {
        accept();
        return;
    }
    // Otherwise the same page is set up afresh from the action's state and settings.
    if (had)
        setUpPage();
}

} // namespace taven
