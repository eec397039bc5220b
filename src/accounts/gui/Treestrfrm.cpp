/*
 * Builds one dialog with six stacked pages (registry progress, tariff profile choice, expression
 * value editor, curation structure table, date-order choice and account list) and picks the shown
 * page, caption and size from the mode's row in registryFormMode. On first show, activate() runs
 * the mode's action. The registry, plan-finance, recalculation and grid-copy modes run at once,
 * store any workbook in m_savedWorkbook and close. The other modes fill their page and wait for
 * one of its buttons. Progress callbacks repaint through processEvents with user input excluded,
 * so nothing else starts during a run. TForm7 is the small pension-age dialog that countingOk
 * opens for ElderlyCount.
 */
#include "accounts/gui/Treestrfrm.h"

#include "accounts/AccountCertificates.h"
#include "accounts/CaseBreakdowns.h"
#include "accounts/CurationStructure.h"
#include "accounts/PlanFinance.h"
#include "accounts/TariffTables.h"
#include "accounts/TreatedCertificates.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/SpravGridCopy.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace taven {

namespace {

// The Russian texts in this file are UTF-8 source literals, so every shown string goes through
// fromUtf8 rather than the Latin-1 default of a plain char*.
QString u(const char* s) { return QString::fromUtf8(s); }

// Object names are plain ASCII identifiers, so Latin-1 is enough for them; only the visible text
// goes through u().
QPushButton* button(const char* name, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(u(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The account the program state names: "12 от 01.02.2024".
QString accountText()
{
    const ProgramState& st = state();
    return QString::number(st.CurrentAccount.number) + u(" от ") +
           st.CurrentAccount.date.toString(QStringLiteral("dd.MM.yyyy"));
}

// The index of the operator "IS NULL" in ComboBox1.
constexpr int IsNullOperator = 6;

} // namespace

// All six pages are built whatever the mode, and they are added in the order of the
// RegistryFormPage values, because page() and setCurrentIndex cast between the two. Reordering
// these calls would show the wrong page for every mode.
Treestrfrm::Treestrfrm(TDM& dm, UserDialogs& dialogs, IniFile& settings, RegistryFormMode mode, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_settings(settings), m_mode(mode)
{
    setObjectName(QStringLiteral("reestrfrm"));
    // The block size is read once here; copyTargetGrid is the only code in this file that passes
    // it on.
    m_blockSize = registryBlockSize(settings);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildRegistryPage());
    m_pages->addWidget(buildTariffPage());
    m_pages->addWidget(buildExpressionPage());
    m_pages->addWidget(buildStructurePage());
    m_pages->addWidget(buildOrderPage());
    m_pages->addWidget(buildAccountListPage());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pages);

    // A mode with no row returns here, leaving page 0 (the registry page) shown with the default
    // title and size.
    const RegistryFormModeRow* row = registryFormMode(int(mode));
    if (!row)
        return;
    m_pages->setCurrentIndex(int(row->page));
    if (row->caption)
        setWindowTitle(u(row->caption));
    if (row->width > 0)
        resize(row->width, row->height);
    switch (row->page) {
    case RegistryFormPage::Order:
        // The preset is a button id (0 or 1 from buildOrderPage). For any other id button()
        // returns null and no radio is checked, so "Ок" then accepts without writing a choice.
        if (QAbstractButton* b = order.RG2->button(orderPreset(settings, mode)))
            b->setChecked(true);
        break;
    // Called once at construction, not on each show, although the expression page is set up again
    // on every show.
    case RegistryFormPage::Expression: SwitchKeyboardLayout(QStringLiteral("Ru")); break;
    case RegistryFormPage::AccountList:
        // Exactly one of the two "Ок" buttons is visible: Okbtn1 runs the first certificate and
        // closes, while kolvoprol goes through countingOk.
        accounts.Okbtn1->setVisible(certificateUsesFirstOk(mode));
        accounts.kolvoprol->setVisible(!certificateUsesFirstOk(mode));
        break;
    default: break;
    }
}

// True for the fourteen modes named here and for any mode that the treated-certificate or
// case-breakdown checks accept.
bool Treestrfrm::builds(RegistryFormMode mode)
{
    switch (mode) {
    case RegistryFormMode::AccountRegistry:
    case RegistryFormMode::GridCopy:
    case RegistryFormMode::MesTariffs:
    case RegistryFormMode::ProfileBedDayCost:
    case RegistryFormMode::PlanFinance:
    case RegistryFormMode::AccountCostRecalculation:
    case RegistryFormMode::StatisticsRegistry:
    case RegistryFormMode::BedDayTariffRegistry:
    case RegistryFormMode::CurationStructure:
    case RegistryFormMode::Expression:
    case RegistryFormMode::PackageOrder:
    case RegistryFormMode::AccountTreeOrder:
    case RegistryFormMode::ChildrenCertificate:
    case RegistryFormMode::ProfileCertificate: return true;
    default: return isTreatedCertificate(mode) || isCaseBreakdown(mode);
    }
}

RegistryFormPage Treestrfrm::page() const { return RegistryFormPage(m_pages->currentIndex()); }

QWidget* Treestrfrm::buildRegistryPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reestr"));
    registry.reestrbar = new QProgressBar(page);
    registry.reestrbar->setObjectName(QStringLiteral("reestrbar"));
    // The range 0–2000 is only the starting state; progressOn resets the maximum to each run's
    // total.
    registry.reestrbar->setRange(0, 2000);
    registry.reestrbar->setValue(0);
    registry.work = new QLabel(page);
    auto* l = new QVBoxLayout(page);
    l->addWidget(registry.work);
    l->addWidget(registry.reestrbar);
    l->addStretch();
    return page;
}

QWidget* Treestrfrm::buildTariffPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tarif"));
    tariff.clbtar = new QListWidget(page);
    tariff.clbtar->setObjectName(QStringLiteral("clbtar"));
    auto* group = new QGroupBox(page);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    tariff.atDate = new QRadioButton(u("Вывести МЭСы, действующие на дату"), group);
    tariff.changedAfter = new QRadioButton(u("Вывести МЭСы, измененные след. числа "), group);
    // With atDate checked by default, buildTariffTables asks for ValidOn unless the user picks
    // changedAfter.
    tariff.atDate->setChecked(true);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(tariff.atDate);
    gl->addWidget(tariff.changedAfter);
    tariff.DEMEs = new QDateEdit(QDate::currentDate(), page);
    tariff.DEMEs->setObjectName(QStringLiteral("DEMEs"));
    tariff.progress = new QProgressBar(page);
    tariff.progress->setObjectName(QStringLiteral("ProgressBar"));
    tariff.selectAll = button("BitBtn3", "Выбрать все", page);
    tariff.unselectAll = button("BitBtn4", "Отменить все", page);
    tariff.build = button("BitBtn5", "Сформировать", page);
    tariff.cancel = button("BitBtn6", "Отмена", page);
    // Sets every item of the profile list to one state; both select buttons share it.
    auto check = [this](Qt::CheckState state) {
        for (int i = 0; i < tariff.clbtar->count(); ++i)
            tariff.clbtar->item(i)->setCheckState(state);
    };
    connect(tariff.selectAll, &QPushButton::clicked, this, [check] { check(Qt::Checked); });
    connect(tariff.unselectAll, &QPushButton::clicked, this, [check] { check(Qt::Unchecked); });
    connect(tariff.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // buildTariffTables always accepts, so the form closes after a build, even one that ended in
    // an error message.
    connect(tariff.build, &QPushButton::clicked, this, [this] { buildTariffTables(); });
    auto* l = new QGridLayout(page);
    l->addWidget(tariff.clbtar, 0, 0, 4, 1);
    l->addWidget(group, 0, 1);
    l->addWidget(tariff.DEMEs, 1, 1);
    l->addWidget(tariff.selectAll, 2, 1);
    l->addWidget(tariff.unselectAll, 3, 1);
    l->addWidget(tariff.progress, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(tariff.build);
    buttons->addWidget(tariff.cancel);
    l->addLayout(buttons, 5, 0, 1, 2);
    return page;
}

QWidget* Treestrfrm::buildExpressionPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("expressionpage"));
    expression.Edit1 = new QLineEdit(page);
    expression.Edit1->setObjectName(QStringLiteral("Edit1"));
    expression.Edit1->setReadOnly(true);
    expression.ComboBox1 = new QComboBox(page);
    expression.ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The item order is load-bearing: index 6 must stay "IS NULL" to match IsNullOperator, which
    // operatorChanged, setUpExpression and done all test by index.
    expression.ComboBox1->addItems({u("="), u(">"), u("<"), u(">="), u("<="), u("<>"), u("IS NULL")});
    expression.cbValues = new QComboBox(page);
    expression.cbValues->setObjectName(QStringLiteral("cbValues"));
    expression.Edit2 = new QLineEdit(page);
    expression.Edit2->setObjectName(QStringLiteral("Edit2"));
    expression.Button1 = button("Button1", "ОК", page);
    // As the default button, Enter also triggers accept, which still passes through the value
    // check in done().
    expression.Button1->setDefault(true);
    expression.Button2 = button("Button2", "Отмена", page);
    // Keeps the value widgets disabled while "IS NULL" is chosen, because that operator takes no
    // value.
    connect(expression.ComboBox1, &QComboBox::currentIndexChanged, this, [this] { operatorChanged(); });
    connect(expression.Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(expression.Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* l = new QHBoxLayout(page);
    l->addWidget(expression.Edit1);
    l->addWidget(expression.ComboBox1);
    l->addWidget(expression.cbValues);
    l->addWidget(expression.Edit2);
    l->addWidget(expression.Button1);
    l->addWidget(expression.Button2);
    return page;
}

QWidget* Treestrfrm::buildStructurePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("structpage"));
    structure.lvKur = new QTreeWidget(page);
    structure.lvKur->setObjectName(QStringLiteral("lvKur"));
    structure.lvKur->setRootIsDecorated(false);
    structure.lvKur->setHeaderLabels({u("Гр. курации"), u("Пролечено больных"), u("Проведено к/д"), u("Сумма "),
                                      u("1 статья"), u("2 статья"), u("9 статья"), u("10 статья"), u("14 статья")});
    structure.deBegin = new QDateEdit(page);
    structure.deBegin->setObjectName(QStringLiteral("deBegin"));
    structure.deEnd = new QDateEdit(page);
    structure.deEnd->setObjectName(QStringLiteral("deEnd"));
    // The table is recalculated from the two dates on each click; nothing is cached between
    // clicks.
    structure.BitBtn1 = button("BitBtn1", "Расчитать", page);
    connect(structure.BitBtn1, &QPushButton::clicked, this, [this] { fillCurationStructure(); });
    structure.BitBtn2 = button("BitBtn2", "Выход", page);
    connect(structure.BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* l = new QGridLayout(page);
    l->addWidget(structure.lvKur, 0, 0, 1, 4);
    l->addWidget(structure.deBegin, 1, 0);
    l->addWidget(structure.deEnd, 1, 1);
    l->addWidget(structure.BitBtn1, 1, 2);
    l->addWidget(structure.BitBtn2, 1, 3);
    return page;
}

QWidget* Treestrfrm::buildOrderPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("orderpage"));
    auto* group = new QGroupBox(u("Упорядочить по дате счета"), page);
    group->setObjectName(QStringLiteral("RG2"));
    // Ids 0 (ascending) and 1 (descending) are the values that orderPreset returns and
    // applyOrderChoice receives.
    order.RG2 = new QButtonGroup(group);
    auto* gl = new QVBoxLayout(group);
    int id = 0;
    for (const char* text : {"По возрастанию", "По убыванию"}) {
        auto* r = new QRadioButton(u(text), group);
        order.RG2->addButton(r, id++);
        gl->addWidget(r);
    }
    order.BitBtn7 = button("BitBtn7", "Ок", page);
    order.BitBtn8 = button("BitBtn8", "Отмена", page);
    // With no radio checked, checkedId() is -1, so nothing is written and the form simply accepts.
    connect(order.BitBtn7, &QPushButton::clicked, this, [this] {
        // a choice the settings file cannot take keeps the form open
        if (order.RG2->checkedId() >= 0
            && !settingsWritten(m_dialogs, [this] { applyOrderChoice(m_settings, m_mode, order.RG2->checkedId()); }))
            return;
        accept();
    });
    connect(order.BitBtn8, &QPushButton::clicked, this, &QDialog::reject);
    auto* l = new QVBoxLayout(page);
    l->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(order.BitBtn7);
    buttons->addWidget(order.BitBtn8);
    l->addLayout(buttons);
    return page;
}

QWidget* Treestrfrm::buildAccountListPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sprav1page"));
    accounts.ListView = new QTreeWidget(page);
    accounts.ListView->setObjectName(QStringLiteral("ListView"));
    accounts.ListView->setRootIsDecorated(false);
    accounts.ListView->setHeaderLabels({u("Номер счета"), u("Дата"), u("Тип счета"), u("Комментарий")});
    accounts.PB1 = new QProgressBar(page);
    accounts.PB1->setObjectName(QStringLiteral("PB1"));
    accounts.Okbtn1 = button("Okbtn1", "Ок", page);
    // Both buttons carry the same text; the constructor shows only one, depending on
    // certificateUsesFirstOk.
    accounts.kolvoprol = button("kolvoprol", "Ок", page);
    accounts.Cancelbtn1 = button("Cancelbtn1", "Отмена", page);
    connect(accounts.Cancelbtn1, &QPushButton::clicked, this, &QDialog::reject);
    // Closes the form after the certificate run; the ProfileCertificate flag is the only
    // difference between the two first-certificate modes.
    connect(accounts.Okbtn1, &QPushButton::clicked, this, [this] {
        runFirstCertificate(m_dm, m_dialogs, m_mode == RegistryFormMode::ProfileCertificate, tickedAccounts());
        accept();
    });
    connect(accounts.kolvoprol, &QPushButton::clicked, this, [this] { countingOk(); });
    auto* l = new QVBoxLayout(page);
    l->addWidget(new QLabel(u("Счета"), page));
    l->addWidget(accounts.ListView);
    l->addWidget(accounts.PB1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accounts.Okbtn1);
    buttons->addWidget(accounts.kolvoprol);
    buttons->addWidget(accounts.Cancelbtn1);
    l->addLayout(buttons);
    return page;
}

// The expression editor is set up on every show because the same form is reopened for each value.
// The other modes activate once, deferred with a zero timer so the window is shown before a
// blocking run starts.
void Treestrfrm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The value editor is shown once for every value of its caller.
    if (m_mode == RegistryFormMode::Expression)
        setUpExpression();
    else if (!m_activated)
        QTimer::singleShot(0, this, [this] { activate(); });
}

// m_hasValueList decides whether the value comes from the cbValues list or is typed into Edit2.
// Focus goes to the visible one unless "IS NULL" is chosen.
void Treestrfrm::setUpExpression()
{
    setWindowTitle(u("Параметры"));
    expression.cbValues->setVisible(m_hasValueList);
    expression.Edit2->setVisible(!m_hasValueList);
    operatorChanged();
    if (expression.ComboBox1->currentIndex() != IsNullOperator)
        (m_hasValueList ? static_cast<QWidget*>(expression.cbValues) : expression.Edit2)->setFocus();
}

// This guard stops a second queued call: showEvent may queue another timer if the form is shown
// again before the first one fires.
void Treestrfrm::activate()
{
    if (m_activated)
        return;
    m_activated = true;
    switch (m_mode) {
    case RegistryFormMode::AccountRegistry:
        showWork(u("Формирование реестра по счету №") + accountText());
        registry.reestrbar->setValue(0);
        // The result of the run stays in m_savedWorkbook for the caller after the dialog closes.
        m_savedWorkbook = runAccountRegistry(m_dm, m_dialogs, m_settings, selectedAccountRegistry(),
                                             progressOn(registry.reestrbar));
        registry.reestrbar->setValue(registry.reestrbar->maximum());
        accept();
        return;
    case RegistryFormMode::StatisticsRegistry:
    case RegistryFormMode::BedDayTariffRegistry:
        showWork(u("Формирование реестра"));
        registry.reestrbar->setValue(0);
        m_savedWorkbook = runSelectionRegistry(m_dm, m_dialogs, m_settings, m_mode, progressOn(registry.reestrbar));
        accept();
        return;
    case RegistryFormMode::MesTariffs:
    case RegistryFormMode::ProfileBedDayCost:
        // The tariff modes stay open; the user chooses profiles and presses "Сформировать".
        fillProfiles();
        return;
    case RegistryFormMode::PlanFinance:
        calcPlanFinance(m_dm, m_dialogs, workingLpuCode(m_dm));
        accept();
        return;
    case RegistryFormMode::AccountCostRecalculation:
        showWork(u("Пересчет стоимости счета №") + accountText());
        recalculateAccountCost(m_dm, m_dialogs);
        accept();
        return;
    case RegistryFormMode::GridCopy:
        copyTargetGrid();
        accept();
        return;
    case RegistryFormMode::CurationStructure:
        setWindowTitle(u("Структура пролеченных пациентов"));
        // The default period runs from one month back to today; the table stays empty until
        // "Расчитать" is pressed.
        structure.deEnd->setDate(QDate::currentDate());
        structure.deBegin->setDate(QDate::currentDate().addMonths(-1));
        return;
    case RegistryFormMode::Expression:
        setUpExpression();
        return;
    // Certificate modes fill the account list and wait; any other mode reaching here does nothing
    // and the dialog stays open.
    default:
        if (isCertificateMode(m_mode))
            fillAccountList();
        return;
    }
}

// The caption is set first, then up to 500 ms is spent in 20 ms slices of event processing (user
// input excluded) until the window is exposed. repaint() then draws synchronously before the
// blocking run begins.
void Treestrfrm::showWork(const QString& text)
{
    registry.work->setText(text);
    // The run holds the event loop: the window is painted now or not at all.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    repaint();
}

// With no grid or no model this returns silently, and the caller's accept still closes the form.
void Treestrfrm::copyTargetGrid()
{
    const QAbstractItemView* view = m_copiedGrid;
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return;
    // The loop fetches every lazily loaded batch of rows so that rowCount covers the whole grid,
    // not just the rows loaded so far.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    // Every column of the grid, hidden ones too, in the grid's order.
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    // Cells are read on demand through the model's display data, row by row, in the model's own
    // order.
    const GridCopyRows rows{model->rowCount(), [model](int row, int column) {
                                return model->data(model->index(row, column));
                            }};
    try {
        m_savedWorkbook = copyRowsToWorkbook(titles, rows, state().ProgramDir, m_dialogs, m_blockSize);
    } catch (const std::runtime_error& e) {
        // On failure m_savedWorkbook is left unassigned by this call and the error is shown as a
        // message.
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// Shared by both tariff modes; only the ProfileBedDayCost mode relabels the two date rules.
void Treestrfrm::fillProfiles()
{
    tariff.DEMEs->setDate(QDate::currentDate());
    if (m_mode == RegistryFormMode::ProfileBedDayCost) {
        tariff.atDate->setText(u("Стоимость, действующая на дату "));
        tariff.changedAfter->setText(u("Стоимость, измененная след. числа "));
    }
    tariff.clbtar->clear();
    try {
        QSqlQuery q = sql::run(m_dm.database(), QStringLiteral("select PROFNAME from PROF_ALL order by PROF"));
        while (q.next()) {
            // Names are trimmed before display, and buildTariffTables later sends these trimmed
            // texts as the chosen profiles.
            auto* item = new QListWidgetItem(sql::textOf(q.value(0)).trimmed(), tariff.clbtar);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const DataError& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void Treestrfrm::buildTariffTables()
{
    TariffRequest request;
    request.table = m_mode == RegistryFormMode::MesTariffs ? TariffTable::MesTariffs : TariffTable::BedDayCost;
    // changedAfter maps to BeginningOn; anything else, including the default atDate, maps to
    // ValidOn.
    request.rule = tariff.changedAfter->isChecked() ? TariffDateRule::BeginningOn : TariffDateRule::ValidOn;
    request.date = tariff.DEMEs->date();
    for (int i = 0; i < tariff.clbtar->count(); ++i)
        if (tariff.clbtar->item(i)->checkState() == Qt::Checked)
            request.profiles << tariff.clbtar->item(i)->text();
    request.templatePath = state().RegistryTemplatePath;
    // ProgramDir is joined with no separator, so the path is right only if ProgramDir already ends
    // with one.
    request.folder = state().ProgramDir + QStringLiteral("temp");
    request.progress = progressOn(tariff.progress);
    try {
        m_savedWorkbook = buildTariffWorkbook(m_dm.database(), m_dialogs,
                                              readTariffOrganisation(m_dm.database(), workingLpuCode(m_dm)), request);
    } catch (const DataError& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    accept();
}

// readCurationStructure must return at least five groups: rows 1–5 read groups[0] to groups[4]
// with no bounds check.
void Treestrfrm::fillCurationStructure()
{
    structure.lvKur->clear();
    try {
        const auto groups = readCurationStructure(m_dm.database(), workingLpuCode(m_dm), structure.deBegin->date(),
                                                  structure.deEnd->date());
        CurationGroupFigures total;
        for (int k = 1; k <= 5; ++k) {
            new QTreeWidgetItem(structure.lvKur, curationStructureRow(QString::number(k), groups[k - 1]));
            total += groups[k - 1];
        }
        // Patients add up by group: one treated in two groups counts twice.
        new QTreeWidgetItem(structure.lvKur, curationStructureRow(u("Всего"), total));
    } catch (const DataError& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// total 0 gives a maximum of 1 instead of 0, since a 0–0 range would put QProgressBar into its
// busy mode. For example, done 3 of total 10 sets the bar to 3 of 10.
RegistryProgress Treestrfrm::progressOn(QProgressBar* bar)
{
    return [bar](int done, int total) {
        bar->setMaximum(std::max(total, 1));
        bar->setValue(done);
        // Repaint only: nothing else may start while the workbook is built.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// The list uses the order stored for the PackageOrder mode, so both order modes share one setting.
// Rows are added in the order of m_listAccounts, so row i is element i.
void Treestrfrm::fillAccountList()
{
    accounts.ListView->clear();
    m_listAccounts.clear();
    const QString lpu = workingLpuCode(m_dm);
    const int orderpac = orderPreset(m_settings, RegistryFormMode::PackageOrder);
    try {
        m_listAccounts = readCertificateAccounts(m_dm.database(), lpu, orderpac);
        for (const CertificateAccount& a : m_listAccounts) {
            auto* item = new QTreeWidgetItem(accounts.ListView,
                                             {QString::number(a.key.number),
                                              a.key.date.toString(QStringLiteral("dd.MM.yyyy")),
                                              certificateAccountTypeLabel(a.type), a.comment});
            item->setCheckState(0, Qt::Unchecked);
        }
    } catch (const DataError& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
    const bool any = accounts.ListView->topLevelItemCount() > 0;
    // Only Okbtn1 is disabled on an empty list; kolvoprol stays enabled, and countingOk then warns
    // or runs a breakdown with no accounts.
    accounts.Okbtn1->setEnabled(any);
    if (any) {
        accounts.ListView->setFocus();
        accounts.ListView->setCurrentItem(accounts.ListView->topLevelItem(0));
    }
}

// This depends on the list rows matching m_listAccounts one to one, as fillAccountList builds
// them; the list is never re-sorted here.
std::vector<AccountKey> Treestrfrm::tickedAccounts() const
{
    std::vector<AccountKey> out;
    for (int i = 0; i < accounts.ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = accounts.ListView->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            out.push_back(m_listAccounts[std::size_t(i)].key);
    }
    return out;
}

// Case breakdowns run even with no ticked accounts and stay open. Every other mode warns if
// nothing is ticked and closes after its run.
void Treestrfrm::countingOk()
{
    const std::vector<AccountKey> ticked = tickedAccounts();
    // The breakdowns leave the form open for another choice of accounts.
    if (isCaseBreakdown(m_mode)) {
        runCaseBreakdown(m_dm, m_dialogs, m_mode, ticked);
        return;
    }
    if (ticked.empty()) {
        m_dialogs.message(QString::fromUtf8(NoAccountTickedText), MessageKind::Warning);
        return;
    }
    // The ages stay default-constructed for every mode but ElderlyCount.
    PensionAges ages;
    if (m_mode == RegistryFormMode::ElderlyCount) {
        // Whichever way the dialog closes, its ages are taken.
        TForm7 dialog(this);
        dialog.exec();
        ages = {dialog.Edit1->value(), dialog.Edit2->value()};
    }
    runTreatedCertificate(m_dm, m_dialogs, m_mode, ticked, ages);
    accept();
}

void Treestrfrm::operatorChanged()
{
    // Any index other than IsNullOperator needs a value, so both value widgets are enabled
    // together.
    const bool value = expression.ComboBox1->currentIndex() != IsNullOperator;
    expression.cbValues->setEnabled(value);
    expression.Edit2->setEnabled(value);
}

// Only an accepted close in Expression mode is checked; rejects and other modes close at once.
// When cbValues has no current item, an empty string is passed as its value.
void Treestrfrm::done(int result)
{
    if (m_mode == RegistryFormMode::Expression && result == QDialog::Accepted &&
        !expressionMayClose(m_hasValueList, expression.ComboBox1->currentText(),
                            expression.cbValues->currentIndex() >= 0 ? expression.cbValues->currentText()
                                                                     : QString())) {
        m_dialogs.message(QString::fromUtf8(ExpressionNoValueText), MessageKind::Warning);
        return;
    }
    QDialog::done(result);
}

// The spin boxes accept 0–150. The defaults 61 and 56 match the first recommended line shown below
// the inputs.
TForm7::TForm7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(u("возраст"));
    auto* l = new QGridLayout(this);
    l->addWidget(new QLabel(u("Параметры пенсионного"), this), 0, 0, 1, 2);
    l->addWidget(new QLabel(u("возраста"), this), 1, 0, 1, 2);
    l->addWidget(new QLabel(u("Возраст муж"), this), 2, 0);
    l->addWidget(new QLabel(u("возраст жен"), this), 2, 1);
    auto age = [this](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(0, 150);
        box->setValue(value);
        return box;
    };
    Edit1 = age("Edit1", 61);
    Edit2 = age("Edit2", 56);
    l->addWidget(Edit1, 3, 0);
    l->addWidget(Edit2, 3, 1);
    l->addWidget(new QLabel(u("рекомендовано:"), this), 4, 0, 1, 2);
    int row = 5;
    // The recommendations are labels only; nothing reads them, and the ages come only from the two
    // spin boxes.
    for (const char* line : {"2019 - 2020     М-61  Ж-56", "2021 - 2022     М-62  Ж-57", "2023 - 2024     М-63  Ж-58 ",
                             "2025 - 2026     М-64  Ж-59", "2027 и далее М-65 Ж-60 "})
        l->addWidget(new QLabel(u(line), this), row++, 0, 1, 2);
    Button1 = new QPushButton(u("ОК"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Button1 only accepts; countingOk reads the spin boxes whichever way the dialog closes.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    l->addWidget(Button1, row, 0, 1, 2);
}

} // namespace taven
