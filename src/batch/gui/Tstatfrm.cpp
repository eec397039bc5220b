/*
 * Runs the statistics browser. The case grid reads the shown set through a row-cursor model, while
 * statquery holds only the current case and statmov its movements as a detail dataset. showCases
 * opens a new set and resets the current case. The totals bars are read after control returns to
 * the event loop, through one pending reader that bars() can run at once. Menu actions open the
 * selection dialog, the column settings, the registry exports and the three documents over the
 * same shown set. The guarded actions report data and workbook errors as messages.
 */
#include "batch/gui/Tstatfrm.h"

#include "batch/StatColumns.h"
#include "batch/StatDocuments.h"
#include "batch/gui/Tqueryfrm.h"
#include "data/DM.h"
#include "data/DatasetModel.h"
#include "data/RowCursorModel.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/WorkbookError.h"

#include <QCloseEvent>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace taven {

namespace {

// This sunken label serves as the status panel and as each panel of the totals bars.
QLabel* panel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

QTableView* grid(QWidget* parent, QAbstractItemModel* model)
{
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->hide();
    return view;
}

// Keeps the view's current row and the model's current row in step both ways. The model-to-view
// side acts only on a different row, so the two connections settle.
QTableView* grid(QWidget* parent, DatasetModel* model)
{
    QTableView* view = grid(parent, static_cast<QAbstractItemModel*>(model));
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, model,
                     [model](const QModelIndex& current) {
                         if (current.isValid())
                             model->setCurrentRow(current.row());
                     });
    QObject::connect(model, &DatasetModel::currentRowChanged, view, [view, model](int row) {
        if (row >= 0 && view->currentIndex().row() != row)
            view->setCurrentIndex(model->index(row, 0));
    });
    return view;
}

} // namespace

Tstatfrm::Tstatfrm(TDM& dm, UserDialogs& dialogs, StatFormOpeners openers, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs), m_openers(std::move(openers)),
      m_statquery(dm.connection(), QStringLiteral("statquery")), m_statmov(dm.connection(), QStringLiteral("statmov"))
{
    setObjectName(QStringLiteral("statfrm"));
    setWindowTitle(QStringLiteral("Статистика"));
    setSizeGripEnabled(true);
    resize(1000, 700);

    const IniFile& ini = settingsIni();
    // Saved column settings for both sections are applied before any SQL is set or any dataset
    // opened.
    applyStatColumns(m_statquery, statCaseColumns(), ini, QString::fromLatin1(StatCaseSection));
    applyStatColumns(m_statmov, statMovementColumns(), ini, QString::fromLatin1(StatMovementSection));
    m_statquery.setSql(statCurrentCaseSql());
    m_statmov.setSql(QStringLiteral("select * from pacmov where indef = :indef"));
    // statmov follows statquery: the current case's INDEF fills the :indef parameter of the
    // movement query.
    m_statmov.setMaster(&m_statquery, {{QStringLiteral("INDEF"), QStringLiteral("indef")}});
    // the profile names, read once for the movement grid's column "Профиль"
    QSqlQuery profiles = sql::run(dm.database(), QStringLiteral("select prof, profname from prof_all"));
    // Codes are trimmed here and at lookup, so a padded PROF still finds its name; an unknown code
    // gives an empty name.
    while (profiles.next())
        m_profileNames.insert(sql::textOf(profiles.value(0)).trimmed(), sql::textOf(profiles.value(1)));
    m_statmov.onCalcFields = [this](Dataset& ds) {
        ds.setValue(QStringLiteral("PROFNAME"),
                    m_profileNames.value(ds.value(QStringLiteral("PROF")).toString().trimmed()));
    };

    // The grid reads its rows through this model keyed by INDEF, while statquery is reopened for
    // each current row. The row colours come from rowColour.
    m_caseModel = new RowCursorModel(dm.database(), QStringLiteral("INDEF"), &m_statquery, this);
    m_caseModel->setRowForeground([this](const RowCursor&, int row) { return rowColour(row); });
    m_movementModel = new DatasetModel(&m_statmov, this);
    m_movementModel->setReadOnly(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* menu = new QMenuBar(this);
    layout->setMenuBar(menu);
    m_status = panel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(m_status);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(1);
    m_caseGrid = grid(top, m_caseModel);
    m_caseGrid->setObjectName(QStringLiteral("pacgrid"));
    // A change of grid row makes that row's case current in statquery and statmov.
    connect(m_caseGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    showCurrentCase(current.row());
            });
    connect(m_caseModel, &RowCursorModel::readFailed, this,
            [this](const QString& text) { m_dialogs.message(text, MessageKind::Error); });
    topLayout->addWidget(m_caseGrid, 1);
    const char* barNames[] = {"sbart2", "sbArt", "StatusBar"};
    // Each row lists one bar's panels as indices into m_bar, with -1 for an unstretched spare
    // panel. The third bar holds count, money and days (0..2), the first holds art1 and art2, and
    // the second holds art9, art10 and art14.
    const int barPanels[3][3] = {{3, 4, -1}, {5, 6, 7}, {0, 1, 2}};  // indices into m_bar
    for (int b = 0; b < 3; ++b) {
        auto* bar = new QWidget(top);
        bar->setObjectName(QLatin1String(barNames[b]));
        auto* h = new QHBoxLayout(bar);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        for (int p : barPanels[b]) {
            QLabel* l = panel(bar);
            if (p >= 0)
                m_bar[p] = l;
            h->addWidget(l, p >= 0 ? 1 : 0);
        }
        topLayout->addWidget(bar);
    }
    auto* group = new QGroupBox(QStringLiteral("Информация по движению"), splitter);
    auto* groupLayout = new QVBoxLayout(group);
    m_movementGrid = grid(group, m_movementModel);
    m_movementGrid->setObjectName(QStringLiteral("pacmovgrid"));
    groupLayout->addWidget(m_movementGrid);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    buildMenu();
    // The bars show the design texts until a set has been shown.
    setBars(designBars());

    // The status line follows the current case and clears whenever statquery is reset.
    connect(&m_statquery, &Dataset::currentChanged, this, [this] { updateStatus(); });
    connect(&m_statquery, &Dataset::reset, this, [this] { updateStatus(); });
    m_caseGrid->installEventFilter(this);
    m_movementGrid->installEventFilter(this);
}

Tstatfrm::~Tstatfrm()
{
    // The detail link is removed in the destructor body, before either dataset is destroyed.
    m_statmov.setMaster(nullptr, {});
}

// Returns an empty string when LPUWork is closed or empty; otherwise its LPU value, trimmed.
QString Tstatfrm::workingLpu() const
{
    Dataset& lpu = m_dm.sets.LPUWork;
    return lpu.isActive() && !lpu.isEmpty() ? lpu.value(QStringLiteral("LPU")).toString().trimmed() : QString();
}

void Tstatfrm::buildMenu()
{
    auto* menu = findChild<QMenuBar*>();
    auto add = [this](QMenu* m, const char* name, const QString& caption, auto slot) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Wraps menu work so DataError and WorkbookError become error messages. Actions built without
    // the wrapper do not catch them.
    auto guarded = [this](auto work) {
        return [this, work] {
            try {
                work();
            } catch (const DataError& e) {
                m_dialogs.message(e.text(), MessageKind::Error);
            } catch (const WorkbookError& e) {
                m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
            }
        };
    };
    QMenu* records = menu->addMenu(QStringLiteral("Записи"));
    add(records, "N5", QStringLiteral("Все записи"), guarded([this] { ShowAllRecords(); }));
    QMenu* selections = menu->addMenu(QStringLiteral("Произвольные выборки"));
    add(selections, "N2", QStringLiteral("Произвольные выборки"), [this] { openSelectionDialog(); });
    add(selections, "N4", QStringLiteral("Данные не попадающие в счет"), [this] { openCasesOutsideAccounts(); })
        ->setEnabled(bool(m_openers.casesOutsideAccounts));
    QMenu* service = menu->addMenu(QStringLiteral("Сервис"));
    add(service, "N9", QStringLiteral("Настройка таблицы"), [this] { columnSettings(); })
        ->setEnabled(bool(m_openers.columnSettings));
    QMenu* excel = service->addMenu(QStringLiteral("Перебросить в Excel"));
    const bool registryForm = bool(m_openers.registryForm);
    // The three exports differ only in the mode passed on and the question asked.
    add(excel, "N10", QStringLiteral("в виде реестра"),
        [this] { registry(105, QStringLiteral("Сформировать реестр  ?")); })
        ->setEnabled(registryForm);
    add(excel, "N11", QStringLiteral("в виде текущей таблицы"),
        [this] {
            registry(4, QStringLiteral("Данная операция создает копию текущей таблици в Microsoft Excel. Продолжить?"));
        })
        ->setEnabled(registryForm);
    add(excel, "N14", QStringLiteral("В виде реестра со стандартом к/д"),
        [this] { registry(110, QStringLiteral("Сформировать реестр  ?")); })
        ->setEnabled(registryForm);
    add(service, "N1", QStringLiteral("Информация о структуре пролеченных"), [this] { m_openers.registryForm(34, nullptr); })
        ->setEnabled(registryForm);
    QMenu* documents = menu->addMenu(QStringLiteral("Документы"));
    add(documents, "N12", QStringLiteral("Сумма по профилям"), guarded([this] { document(0); }));
    add(documents, "N21", QStringLiteral("Сумма по профилям (выписным)"), guarded([this] { document(1); }));
    // Visibility is decided once, when the menu is built, from the working organisation at that
    // moment.
    add(documents, "N15", QStringLiteral("Структура ко курациям по выписному МЭС"), guarded([this] { document(2); }))
        ->setVisible(offersCurationDocument(settingsIni(), workingLpu()));
    add(menu->addMenu(QStringLiteral("Выход")), "N3", QStringLiteral("Выход"), [this] { close(); });
}

QAction* Tstatfrm::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Drops any pending bar reading from the previous set. The same SQL is then bound to tmpqpacient
// for the registry and kept in m_shown for the documents, and the first row, or none when the set
// is empty, becomes current.
void Tstatfrm::showCases(const BoundSql& cases)
{
    m_pendingBars = nullptr;
    m_statquery.close();
    // the registry commands print the same set
    cases.bindTo(m_dm.sets.tmpqpacient);
    m_shown = cases;
    m_caseModel->open(cases.sql, cases.params);
    showCurrentCase(m_caseModel->rowCount() > 0 ? 0 : -1);
    m_movementModel->rebuildColumns();
    // Setting the grid row fires showCurrentCase again, which returns early because statquery
    // already holds that INDEF.
    if (m_caseModel->rowCount() > 0)
        m_caseGrid->setCurrentIndex(m_caseModel->index(0, 0));
}

// Reopens statquery for the case at row, and statmov after it; a row of -1 opens with a null
// INDEF. The call returns early when the current case already has that INDEF, so repeated row
// signals do not reopen.
void Tstatfrm::showCurrentCase(int row)
{
    const QVariant indef = row >= 0 ? m_caseModel->value(row, QStringLiteral("INDEF")) : QVariant();
    if (m_statquery.isActive() && !m_statquery.isEmpty() && row >= 0
        && m_statquery.value(QStringLiteral("INDEF")) == indef)
        return;
    const bool opened = m_statquery.isActive();
    m_statquery.close();
    m_statquery.setParam(QStringLiteral("indef"), indef);
    m_statquery.open();
    m_statmov.open();
    // The case columns are rebuilt only when statquery was closed before this call, as after
    // showCases.
    if (!opened)
        m_caseModel->rebuildColumns();
}

void Tstatfrm::ShowAllRecords()
{
    const QString lpu = workingLpu();
    showCases(statAllCasesSql(lpu));
    // The organisation is captured now, so the totals match the set just opened.
    fillBarsLater([this, lpu] { return allRecordsBars(m_dm.connection(), lpu); });
}

void Tstatfrm::showSelection(const SelectionSql& selection)
{
    showCases(selection.cases);
    fillBarsLater([this, selection] {
        // The model's total count is read when the bars are filled, after the model has opened the
        // set.
        return selectionBars(m_dm.connection(), selection, m_caseModel->list().totalCount());
    });
}

// Only the latest reader is kept, and showCases clears it first. A timer that fires after the
// reader was replaced or cleared therefore finds nothing stale to run.
void Tstatfrm::fillBarsLater(std::function<StatBars()> read)
{
    m_pendingBars = std::move(read);
    QTimer::singleShot(0, this, [this] { fillPendingBars(); });
}

void Tstatfrm::fillPendingBars()
{
    if (!m_pendingBars)
        return;
    // The reader is taken out before it runs, so a timer and bars() never both run it.
    const std::function<StatBars()> read = std::move(m_pendingBars);
    m_pendingBars = nullptr;
    try {
        setBars(read());
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

void Tstatfrm::setBars(const StatBars& b)
{
    const QString* texts[] = {&b.count, &b.money, &b.days, &b.art1, &b.art2, &b.art9, &b.art10, &b.art14};
    for (int i = 0; i < 8; ++i)
        m_bar[i]->setText(*texts[i]);
}

// Any pending reading is run first, so the texts returned belong to the shown set.
StatBars Tstatfrm::bars()
{
    fillPendingBars();
    return {m_bar[0]->text(), m_bar[1]->text(), m_bar[2]->text(), m_bar[3]->text(),
            m_bar[4]->text(), m_bar[5]->text(), m_bar[6]->text(), m_bar[7]->text()};
}

QString Tstatfrm::statusText() const
{
    return m_status->text();
}

void Tstatfrm::updateStatus()
{
    // Without a current case the status line is cleared rather than left with the previous case's
    // text.
    if (!m_statquery.isActive() || m_statquery.isEmpty()) {
        m_status->clear();
        return;
    }
    m_status->setText(caseStatusText(m_dm.connection(), m_statquery.value(QStringLiteral("ACCOUNT")),
                                     m_statquery.value(QStringLiteral("AC_DATE")),
                                     m_statquery.value(QStringLiteral("DIRECT"))));
}

QVariant Tstatfrm::rowColour(int row) const
{
    auto at = [&](const char* name) { return m_caseModel->value(row, QLatin1String(name)); };
    switch (caseRowColour(at("ACCOUNT"), at("AC_DATE"), at("DIRECT"))) {
    case CaseRowColour::Green: return QColor(Qt::darkGreen);
    case CaseRowColour::Red: return QColor(Qt::red);
    case CaseRowColour::Black: return QColor(Qt::black);
    case CaseRowColour::Default: break;
    }
    // Default gives an invalid value, which leaves the row in the view's own colour.
    return QVariant();
}

void Tstatfrm::openSelectionDialog()
{
    // the organisation stays out of the dialog's lists
    m_statquery.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("LPU"));
    m_statquery.setFieldVisible(QStringLiteral("LPU"), false);
    m_caseModel->rebuildColumns();
    Tqueryfrm dialog(m_dm, m_dialogs, *this, this);
    dialog.exec();
}

void Tstatfrm::openCasesOutsideAccounts()
{
    m_statquery.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("ЛПУ"));
    m_statquery.setFieldVisible(QStringLiteral("LPU"), true);
    m_caseModel->rebuildColumns();
    m_openers.casesOutsideAccounts();
}

void Tstatfrm::columnSettings()
{
    // The settings edit the grid that last took focus. After a close, m_activeGrid is null, so the
    // case grid is chosen.
    const bool movements = m_activeGrid == m_movementGrid;
    m_openers.columnSettings(movements ? m_statmov : m_statquery, [this, movements] {
        // The callback rebuilds only the grid whose dataset was edited.
        if (movements)
            m_movementModel->rebuildColumns();
        else
            m_caseModel->rebuildColumns();
    });
}

bool Tstatfrm::casesShown()
{
    // A set counts as shown only when showCases has run and the set has at least one row.
    if (!m_shown.sql.isEmpty() && m_caseModel->rowCount() > 0)
        return true;
    m_dialogs.message(QString::fromUtf8(NothingShownText), MessageKind::Information);
    return false;
}

void Tstatfrm::registry(int mode, const QString& question)
{
    // Mode 4 copies the current table, so it needs no shown set.
    const bool copy = mode == 4;
    // A registry is of the cases shown, never of more.
    if (!copy && !casesShown())
        return;
    if (m_dialogs.question(question, DialogButton::Yes | DialogButton::No, MessageKind::Confirmation,
                           copy ? QStringLiteral("Подтверждение") : QStringLiteral("Вывод реестра в Excel"))
        != DialogButton::Yes)
        return;
    ProgramState& s = state();
    // Mode 110 uses its own template; every other mode uses the common one.
    s.RegistryTemplatePath = s.ProgramDir + QStringLiteral("reports/")
                             + QLatin1String(mode == 110 ? "reportsi_2.xlsx" : "reportsi.xlsx");
    m_openers.registryForm(mode, copy ? m_caseGrid : nullptr);
}

void Tstatfrm::document(int which)
{
    if (!casesShown())
        return;
    // The documents read the whole set kept by showCases, not only the grid's current row.
    DbStatCaseSource source(m_dm.connection(), m_shown);
    const QString dir = state().ProgramDir;
    if (which == 0)
        sumsByProfileDocument(source, dir, m_dialogs);
    else if (which == 1)
        sumsByDischargeProfileDocument(source, dir, m_dialogs);
    else
        curationDocument(source, dir, m_dialogs);
}

bool Tstatfrm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus is tracked on both grids so columnSettings knows which one to edit.
    if (event->type() == QEvent::FocusIn && (watched == m_caseGrid || watched == m_movementGrid))
        m_activeGrid = static_cast<QTableView*>(watched);
    return QDialog::eventFilter(watched, event);
}

void Tstatfrm::closeEvent(QCloseEvent* event)
{
    // Clearing the focused grid makes the next column setting apply to the case grid.
    m_activeGrid = nullptr;
    QDialog::closeEvent(event);
}

} // namespace taven
