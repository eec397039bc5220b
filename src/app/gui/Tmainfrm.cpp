/*
 * Builds the program's main window and keeps it in step with the data module's datasets. The
 * constructor builds the layout (account and organisation trees on the left; a toolbar and a stack
 * of three pages of grids on the right), then the commands, then the connections between grids,
 * models and datasets. afterDataModuleStart() applies what the data module's start produced and
 * sets m_started; showEvent() gives the splitters their stored sizes on the first show. Shutdown
 * runs through closeEvent(): it asks about unsaved edits, closes the case model and the
 * connection, and only then saves placement, splitter sizes and column widths.
 */
#include "app/gui/Tmainfrm.h"
#include "app/gui/MainWindowParts.h"

#include "app/CaseList.h"
#include "app/gui/AccountNode.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/DatasetModel.h"
#include "platform/ProgramState.h"
#include "platform/RunInProgress.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace taven {

namespace {

// The one main window: set by the constructor, cleared by the destructor only while it still
// points at that instance, read through mainfrm().
Tmainfrm* g_mainfrm = nullptr;

// The case dataset holds the case under the grid's cursor; the list itself
// is the grid's model, which reads on demand.
constexpr const char* CurrentCaseSql = "select * from PACIENT where LPU = :lpu and INDEF = :indef";

// Object names of the notebook's three pages.
constexpr const char* PagePacient = "pacient";
constexpr const char* PageRekviz = "rekviz";
constexpr const char* PagePokaz = "pokaz";

// The organisation tree's four fixed nodes in display order; the tree's height is fixed to exactly
// four rows.
constexpr const char* LpuNodeTexts[4] = {"Банковские реквизиты", "Страховой заказ", "Тарифы МЭС", "Врачи"};

// The window's own placement, in a section of its own.
constexpr const char* PlacementSection = "mainfrm";

QWidget* pageWidget(const QString& name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

// Zero margins and 1-pixel spacing; the layout is installed on w and returned so the caller can
// add widgets to it.
QVBoxLayout* tightColumn(QWidget* w)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    return l;
}

} // namespace

// Null before the window is constructed and after it is destroyed.
Tmainfrm* mainfrm() { return g_mainfrm; }

DataGrid* Tmainfrm::activeGrid() const { return m_activeGrid; }

Tmainfrm::Tmainfrm(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_dialogs(dialogs)
{
    g_mainfrm = this;
    setObjectName(QStringLiteral("mainfrm"));
    setWindowTitle(QString::fromUtf8(MainWindowDesignCaption));

    // Opened once the data module's start has brought the database up to
    // date (openDatasets): an older database lacks its columns.
    Dataset& pacient = m_dm.sets.qPacient;
    // The case dataset only gets its SQL and two null parameters here; it is opened in
    // openDatasets(), after the start has updated the database.
    pacient.setSql(QString::fromLatin1(CurrentCaseSql));
    pacient.setParam(QStringLiteral("lpu"), QVariant());
    pacient.setParam(QStringLiteral("indef"), QVariant());

    // buildLayout creates the grids, models and selection models that connectGrids wires, so the
    // two must run in this order.
    buildLayout();
    buildCommands();
    connectGrids();

    // The data module reports through these callbacks; the MES name reaches the requisites status
    // bar only while the MES model is the one shown in the requisites grid.
    m_dm.sets.onCaseStatus = [this](const QString& text) { m_pacStatus->setText(0, text); };
    m_dm.sets.onMesName = [this](const QString& text) {
        if (m_rekvizShown == m_mesallModel)
            m_rekvizStatus->setText(0, text);
    };

    // Placement is read before the window is shown; the splitter sizes it reads are applied in
    // showEvent.
    applyLayoutSettings();
    refreshCommandStates();
}

Tmainfrm::~Tmainfrm()
{
    // Cleared so the data module calls no lambdas that capture this destroyed window.
    m_dm.sets.onCaseStatus = nullptr;
    m_dm.sets.onMesName = nullptr;
    if (g_mainfrm == this)
        g_mainfrm = nullptr;
}

// ---- layout ------------------------------------------------------------------------

void Tmainfrm::buildLayout()
{
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    m_mainSplitter->setChildrenCollapsible(false);
    setCentralWidget(m_mainSplitter);

    // left: the page control with the two trees
    m_pageControl = new QTabWidget(m_mainSplitter);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->setDocumentMode(true);
    m_accountTree = new QTreeWidget;
    m_accountTree->setObjectName(QStringLiteral("AccountTree"));
    m_accountTree->setHeaderHidden(true);
    m_accountTree->setUniformRowHeights(true);
    m_accountTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_accountTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_accountTree->setTextElideMode(Qt::ElideNone);
    m_accountTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_accountTree->header()->setStretchLastSection(false);
    // One node per root text, with an AccountNode (parented to the tree) stored in the item's
    // UserRole as a QObject*; root 0 is kept as m_rootZero.
    for (int r = 0; r < 4; ++r) {
        auto* item = new QTreeWidgetItem(m_accountTree, QStringList(QString::fromUtf8(AccountRootTexts[r])));
        AccountTreeNode root;
        root.kind = AccountTreeNode::Kind::Root;
        root.root = r;
        auto* node = new AccountNode(root, item, m_accountTree);
        item->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(node));
        if (r == 0)
            m_rootZero = node;
    }
    auto* accountSheet = pageWidget(QStringLiteral("AccountSheet"), m_pageControl);
    tightColumn(accountSheet)->addWidget(m_accountTree);
    m_pageControl->addTab(accountSheet, QStringLiteral("Счета"));

    auto* lpuSheet = pageWidget(QStringLiteral("LPUSheet"), m_pageControl);
    m_lpuSplitter = new QSplitter(Qt::Vertical, lpuSheet);
    m_lpuSplitter->setChildrenCollapsible(false);
    m_lpuTree = new QTreeWidget(m_lpuSplitter);
    m_lpuTree->setObjectName(QStringLiteral("LPUTree"));
    m_lpuTree->setHeaderHidden(true);
    m_lpuTree->setRootIsDecorated(false);
    m_lpuTree->setContextMenuPolicy(Qt::CustomContextMenu);
    for (const char* text : LpuNodeTexts)
        new QTreeWidgetItem(m_lpuTree, QStringList(QString::fromUtf8(text)));
    // Four rows plus 8 pixels of frame, so the tree never scrolls and the profile list below gets
    // the rest.
    m_lpuTree->setFixedHeight(m_lpuTree->sizeHintForRow(0) * 4 + 8);
    m_profGrid = new DataGrid(QStringLiteral("ProfGrid"), m_lpuSplitter);
    tightColumn(lpuSheet)->addWidget(m_lpuSplitter);
    m_pageControl->addTab(lpuSheet, QStringLiteral("ЛПУ"));

    // right: toolbar and notebook
    auto* right = new QWidget(m_mainSplitter);
    auto* rightLayout = tightColumn(right);
    m_toolBar = new QToolBar(QStringLiteral("ToolBar1"), right);
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rightLayout->addWidget(m_toolBar);
    m_notebook = new QStackedWidget(right);
    m_notebook->setObjectName(QStringLiteral("Notebook"));
    rightLayout->addWidget(m_notebook, 1);

    // page "pacient"
    m_pacientPage = pageWidget(QString::fromLatin1(PagePacient), m_notebook);
    auto* group = new QGroupBox(QStringLiteral("Пролеченные больные"), m_pacientPage);
    group->setObjectName(QStringLiteral("GroupBox1"));
    tightColumn(m_pacientPage)->addWidget(group);
    auto* groupLayout = tightColumn(group);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    m_caseSplitter = new QSplitter(Qt::Vertical, group);
    m_caseSplitter->setObjectName(QStringLiteral("CaseSplitter"));
    m_caseSplitter->setChildrenCollapsible(false);
    groupLayout->addWidget(m_caseSplitter);
    auto* caseTop = new QWidget(m_caseSplitter);
    auto* caseTopLayout = tightColumn(caseTop);
    m_pacStatus = new PanelBar({0, 280}, caseTop);
    m_pacStatus->setObjectName(QStringLiteral("PacStatusBar"));
    m_pacientGrid = new DataGrid(QStringLiteral("pacientgrid"), caseTop);
    m_pacientGrid->setWidthSection(QStringLiteral("qPacient"));
    m_peopleStatus = new PanelBar({180, 0}, caseTop);
    m_peopleStatus->setObjectName(QStringLiteral("PeopleStatusBar"));
    m_peopleStatus->setText(0, QStringLiteral("Кол-во записей"));
    m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: "));
    caseTopLayout->addWidget(m_pacStatus);
    caseTopLayout->addWidget(m_pacientGrid, 1);
    caseTopLayout->addWidget(m_peopleStatus);
    m_pacmovGrid = new DataGrid(QStringLiteral("pacmovgrid"), m_caseSplitter);
    m_pacmovGrid->setWidthSection(QStringLiteral("qpacmov"));
    // The case list takes any extra height; the movement grid keeps its own.
    m_caseSplitter->setStretchFactor(0, 1);
    m_caseSplitter->setStretchFactor(1, 0);
    m_notebook->addWidget(m_pacientPage);

    // page "rekviz"
    m_rekvizPage = pageWidget(QString::fromLatin1(PageRekviz), m_notebook);
    auto* rekvizLayout = tightColumn(m_rekvizPage);
    m_rekvizStatus = new PanelBar({0}, m_rekvizPage);
    m_rekvizStatus->setObjectName(QStringLiteral("RekvizStatusBar"));
    m_rekvizGrid = new DataGrid(QStringLiteral("rekvizgrig"), m_rekvizPage);
    rekvizLayout->addWidget(m_rekvizStatus);
    rekvizLayout->addWidget(m_rekvizGrid, 1);
    m_notebook->addWidget(m_rekvizPage);

    // page "pokaz"
    m_pokazPage = pageWidget(QString::fromLatin1(PagePokaz), m_notebook);
    auto* pokazLayout = tightColumn(m_pokazPage);
    m_pokazStatus = new PanelBar({120, 90, 90, 90, 90, 0}, m_pokazPage);
    m_pokazStatus->setObjectName(QStringLiteral("PokazStatusBar"));
    pokazLayout->addWidget(m_pokazStatus);
    m_pokazSplitter = new QSplitter(Qt::Vertical, m_pokazPage);
    m_pokazSplitter->setChildrenCollapsible(false);
    pokazLayout->addWidget(m_pokazSplitter, 1);
    m_pokazGrid = new DataGrid(QStringLiteral("pokazgrig"), m_pokazSplitter);
    m_pokazGrid->setWidthSection(QStringLiteral("profiles"));
    m_pokazGroup = new QGroupBox(m_pokazSplitter);
    m_pokazGroup->setObjectName(QStringLiteral("GroupBox2"));
    m_pokaz2Grid = new DataGrid(QStringLiteral("pokaz2grig"), m_pokazGroup);
    m_pokaz2Grid->setWidthSection(QStringLiteral("qkur"));
    tightColumn(m_pokazGroup)->addWidget(m_pokaz2Grid);
    m_notebook->addWidget(m_pokazPage);

    // bottom: the working organisation
    m_lpuStatus = new PanelBar({110, 260, 0}, this);
    m_lpuStatus->setObjectName(QStringLiteral("LpuStatusBar"));
    m_lpuStatus->setText(0, QStringLiteral("Код "));
    statusBar()->addWidget(m_lpuStatus, 1);
    statusBar()->setSizeGripEnabled(true);

    // The left pane keeps its width when the window grows; the right side takes the growth.
    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);

    // models
    const QSqlDatabase db = m_dm.database();
    // Each dataset grid gets a read-only model behind a sort proxy owned by the grid; the
    // indicator is cleared first so the rows start in the dataset's own order, and the proxy is
    // returned for callers that need it.
    auto attach = [this](DataGrid* grid, DatasetModel* model) {
        model->setReadOnly(true);
        auto* proxy = new DatasetSortProxy(grid);
        proxy->setSourceModel(model);
        grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        grid->setModel(proxy);
        grid->setSortingEnabled(true);
        return proxy;
    };
    // The case grid takes its model directly, with no proxy and no view sorting: a header click
    // reorders the list by rereading it with an ORDER BY.
    m_caseModel = new CaseListModel(db, &m_dm.sets.qPacient, this);
    m_pacientGrid->setModel(m_caseModel);
    m_pacientGrid->horizontalHeader()->setSortIndicatorShown(true);
    m_pacientGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_pacientGrid->horizontalHeader()->setSectionsClickable(true);

    m_pacmovModel = new DatasetModel(&m_dm.sets.qpacmov, this);
    attach(m_pacmovGrid, m_pacmovModel);
    m_rekvizModel = new DatasetModel(&m_dm.sets.rekviz, this);
    // Requisite rows are coloured by TIPE: non-zero dark blue, zero green; when the dataset has no
    // TIPE field the default colour stays.
    m_rekvizModel->setRowForeground([](const Dataset& ds, int row) -> QVariant {
        const int tipe = ds.fieldIndex(QStringLiteral("TIPE"));
        if (tipe < 0)
            return QVariant();
        return ds.valueAt(row, tipe).toInt() != 0 ? QColor(Qt::darkBlue) : QColor(0, 128, 0);
    });
    // The MES and doctor models are not attached here; they can be shown in the requisites grid in
    // its place, and m_rekvizShown records which model is shown.
    m_mesallModel = new DatasetModel(&m_dm.sets.mesall, this);
    m_mesallModel->setReadOnly(true);
    m_doctorModel = new DatasetModel(&m_dm.sets.doctor, this);
    m_doctorModel->setReadOnly(true);
    m_rekvizProxy = attach(m_rekvizGrid, m_rekvizModel);
    m_rekvizShown = m_rekvizModel;
    m_rekvizGrid->setWidthSection(QStringLiteral("rekviz"));
    m_profilesModel = new DatasetModel(&m_dm.sets.profiles, this);
    attach(m_pokazGrid, m_profilesModel);
    m_kurModel = new DatasetModel(&m_dm.sets.qkur, this);
    attach(m_pokaz2Grid, m_kurModel);
    // A second model over the same profiles dataset, limited to code and name, for the list on the
    // organisation page.
    m_profListModel = new DatasetModel(&m_dm.sets.profiles, this);
    m_profListModel->setColumns(QList<GridColumn>{{QStringLiteral("PROF"), QStringLiteral("Код")},
                                                  {QStringLiteral("profname"), QStringLiteral("Профиль")}});
    attach(m_profGrid, m_profListModel);
    m_profGrid->horizontalHeader()->setStretchLastSection(true);
    m_profGrid->setWidthSection(QStringLiteral("ProfGrid"));

    // All six grids share the settings file for their column widths; settingsOrNull() may give
    // null.
    for (DataGrid* g : {m_pacientGrid, m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid, m_profGrid})
        g->setWidthStore(settingsOrNull());
}

void Tmainfrm::connectGrids()
{
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });
    connect(m_lpuTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            LPUTreeChange();
    });
    connect(m_accountTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            AccountTreeChange(current);
    });
    // A right click first makes the node under the cursor current, so the menu's commands act on
    // that node and not on the one selected before.
    connect(m_accountTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_accountTree->itemAt(pos);
        if (!item)
            return;  // beside any node: nothing
        if (m_accountTree->currentItem() != item)
            m_accountTree->setCurrentItem(item);
        m_currentAccountNode = nodeOf(item);
        m_accountMenu->popup(m_accountTree->viewport()->mapToGlobal(pos));
    });
    connect(m_lpuTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (m_lpuTree->itemAt(pos))
            m_lpuTreeMenu->popup(m_lpuTree->viewport()->mapToGlobal(pos));
    });
    m_pacientGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_pacientGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_caseGridMenu->popup(m_pacientGrid->viewport()->mapToGlobal(pos));
    });

    // the case grid
    connect(m_pacientGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { caseGridRowChanged(current.isValid() ? current.row() : -1); });
    // A reset makes row 0 current, which raises currentRowChanged; an empty list raises no row
    // change, so caseGridRowChanged(-1) is called directly.
    connect(m_caseModel, &QAbstractItemModel::modelReset, this, [this] {
        if (m_caseModel->rowCount() > 0)
            m_pacientGrid->setCurrentIndex(m_caseModel->index(0, 0));
        else
            caseGridRowChanged(-1);
    });
    connect(m_caseModel, &CaseListModel::readFailed, this,
            [this](const QString& text) { m_dialogs.message(text, MessageKind::Error); });
    // Example: with OrderByText " order by FAM", a click on FAM's column finds a match and sets "
    // order by FAM desc"; a further click no longer matches and sets ascending again. The match
    // ignores case and surrounding spaces.
    connect(m_pacientGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // a click on a title orders the list by that column, the second click
        // the other way round, as a sort chosen in the sort dialog would
        const QString field = m_caseModel->fieldOfColumn(section);
        // A column with no dataset field behind it cannot be ordered.
        if (field.isEmpty())
            return;
        QHeaderView* h = m_pacientGrid->horizontalHeader();
        const bool descending = OrderByText.trimmed().compare(QStringLiteral("order by ") + field,
                                                              Qt::CaseInsensitive) == 0;
        OrderByText = QStringLiteral(" order by ") + field + (descending ? QStringLiteral(" desc") : QString());
        SortCaption = m_caseModel->headerData(section, Qt::Horizontal).toString()
                      + (descending ? QStringLiteral(" (по убыванию)") : QString());
        h->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The list is reread on the same account with the new order appended to the state's list
        // SQL.
        guarded([&] {
            const std::optional<AccountKey> account = m_caseModel->account();
            openCaseList(state().PacientListSql + OrderByText, account);
        });
        m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: ") + SortCaption);
    });
    connect(m_pacientGrid, &DataGrid::openRow, this, [this] { editRecord(); });
    connect(m_pacientGrid, &DataGrid::insertReleased, this, [this] { addRecord(); });
    connect(m_rekvizGrid, &DataGrid::openRow, this, [this] { editRecord(); });
    connect(m_pokazGrid, &DataGrid::openRow, this, [this] { editRecord(); });
    connect(m_rekvizGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { mesCellClicked(index); });
    connect(m_profGrid, &DataGrid::openRow, this, [this] { profGridDoubleClicked(); });

    // the dataset grids follow their datasets and the other way round
    for (DataGrid* grid : {m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid, m_profGrid}) {
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [grid](const QModelIndex& current) {
                    auto* proxy = qobject_cast<DatasetSortProxy*>(grid->model());
                    auto* model = proxy ? qobject_cast<DatasetModel*>(proxy->sourceModel()) : nullptr;
                    if (model && current.isValid())
                        model->setCurrentRow(proxy->mapToSource(current).row());
                });
    }
    // Dataset to grid: only when the grid currently shows that model, since three models share the
    // requisites grid, and only when the row differs, so the two directions do not keep setting
    // each other.
    auto follow = [](DataGrid* grid, DatasetModel* model) {
        QObject::connect(model, &DatasetModel::currentRowChanged, grid, [grid, model](int row) {
            auto* proxy = qobject_cast<DatasetSortProxy*>(grid->model());
            if (!proxy || proxy->sourceModel() != model || row < 0)
                return;
            const QModelIndex index = proxy->mapFromSource(model->index(row, 0));
            if (index.isValid() && grid->currentIndex().row() != index.row())
                grid->setCurrentIndex(index);
        });
    };
    follow(m_pacmovGrid, m_pacmovModel);
    follow(m_rekvizGrid, m_rekvizModel);
    follow(m_rekvizGrid, m_mesallModel);
    follow(m_rekvizGrid, m_doctorModel);
    follow(m_pokazGrid, m_profilesModel);
    follow(m_pokaz2Grid, m_kurModel);
    follow(m_profGrid, m_profListModel);

    // The grid last entered becomes the active grid; the organisation page's profile list is left
    // out and never becomes it.
    for (DataGrid* g : {m_pacientGrid, m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid})
        connect(g, &DataGrid::entered, this, [this](DataGrid* grid) { m_activeGrid = grid; });
}

// ---- settings of the layout ----------------------------------------------------------

void Tmainfrm::applyLayoutSettings()
{
    // Default: 1180x760, cut to the screen less 40 pixels and centred; on a 1280x800 screen that
    // is 1180x760 at (50, 20). Stored values are used only when a Width key exists.
    SettingsFile* ini = settingsOrNull();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    QSize size(qMin(1180, screen.width() - 40), qMin(760, screen.height() - 40));
    QPoint topLeft = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    bool maximized = false;
    if (ini && ini->hasKey(QString::fromLatin1(PlacementSection), QStringLiteral("Width"))) {
        const QString s = QString::fromLatin1(PlacementSection);
        // A stored size is kept between 400x300 and the screen's size; a stored position off the
        // screen falls back to the centre.
        size = QSize(ini->readInt(s, QStringLiteral("Width"), size.width()),
                     ini->readInt(s, QStringLiteral("Height"), size.height()))
                   .boundedTo(screen.size())
                   .expandedTo(QSize(400, 300));
        topLeft = QPoint(ini->readInt(s, QStringLiteral("Left"), topLeft.x()),
                         ini->readInt(s, QStringLiteral("Top"), topLeft.y()));
        maximized = ini->readBool(s, QStringLiteral("Maximized"), false);
        if (!screen.intersects(QRect(topLeft, size)))
            topLeft = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    resize(size);
    move(topLeft);
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    // Without a stored width the pane shows the texts of the four roots whole.
    int rootsWidth = 0;
    for (const char* text : AccountRootTexts)
        rootsWidth = qMax(rootsWidth, m_accountTree->fontMetrics().horizontalAdvance(QString::fromUtf8(text)));
    // Example: if the widest root text is 150 pixels and the indentation 20, the default is at
    // least 194, or the key's own default if that is larger.
    const int pcontrolDefault = qMax(kv::MainFormPcontrolW.def, rootsWidth + m_accountTree->indentation() + 24);
    const int pcontrol = ini ? ini->read(kv::MainFormPcontrolW, pcontrolDefault) : pcontrolDefault;
    const int pmgrid = ini ? ini->read(kv::MainFormPmgridH) : kv::MainFormPmgridH.def;
    const int pokaz = ini ? ini->read(kv::MainFormPokazH) : kv::MainFormPokazH.def;
    // Sizes in pixels once the window has its own; until then the panes keep
    // the values (see showEvent).
    m_pageControl->setProperty("layoutWidth", qMax(10, pcontrol));
    m_pacmovGrid->setProperty("layoutHeight", qMax(20, pmgrid));
    m_pokazGrid->setProperty("layoutHeight", qMax(20, pokaz));
}

// Runs its body only on the first show: it applies the stored pane sizes, then follows each
// splitter drag into the properties so saveLayoutSettings writes the sizes last seen.
void Tmainfrm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    const int pcontrol = m_pageControl->property("layoutWidth").toInt();
    m_mainSplitter->setSizes({pcontrol, qMax(100, m_mainSplitter->width() - pcontrol)});
    const int pmgrid = m_pacmovGrid->property("layoutHeight").toInt();
    const int caseTotal = qMax(m_caseSplitter->height(), height() - 200);
    // The movement grid gets its stored height at the bottom and the case list the rest, at least
    // 60 pixels; the total is at least the window's height less 200.
    m_caseSplitter->setSizes({qMax(60, caseTotal - pmgrid), pmgrid});
    const int pokaz = m_pokazGrid->property("layoutHeight").toInt();
    const int pokazTotal = qMax(m_pokazSplitter->height(), height() - 200);
    m_pokazSplitter->setSizes({pokaz, qMax(60, pokazTotal - pokaz)});
    connect(m_mainSplitter, &QSplitter::splitterMoved, this,
            [this] { m_pageControl->setProperty("layoutWidth", m_mainSplitter->sizes().value(0)); });
    connect(m_caseSplitter, &QSplitter::splitterMoved, this,
            [this] { m_pacmovGrid->setProperty("layoutHeight", m_caseSplitter->sizes().value(1)); });
    connect(m_pokazSplitter, &QSplitter::splitterMoved, this,
            [this] { m_pokazGrid->setProperty("layoutHeight", m_pokazSplitter->sizes().value(0)); });
    showSiteReports();
}

// Writes nothing without a settings file; a failed write is shown as an error message and does not
// stop the close.
void Tmainfrm::saveLayoutSettings()
{
    SettingsFile* ini = settingsOrNull();
    if (!ini)
        return;
    try {
        ini->write(kv::MainFormPmgridH, m_pacmovGrid->property("layoutHeight").toInt());
        ini->write(kv::MainFormPcontrolW, qMax(10, m_pageControl->property("layoutWidth").toInt()));
        ini->write(kv::MainFormPokazH, m_pokazGrid->property("layoutHeight").toInt());
        // the frame's position (what move() takes) and the client's size
        const QString s = QString::fromLatin1(PlacementSection);
        // Position and size are kept only in the normal state, so a maximized or minimized window
        // leaves the last normal placement for the next start.
        if (!isMaximized() && !isMinimized()) {
            ini->writeInt(s, QStringLiteral("Left"), pos().x());
            ini->writeInt(s, QStringLiteral("Top"), pos().y());
            ini->writeInt(s, QStringLiteral("Width"), width());
            ini->writeInt(s, QStringLiteral("Height"), height());
        }
        ini->writeBool(s, QStringLiteral("Maximized"), isMaximized());
        for (DataGrid* grid : {m_pacientGrid, m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid, m_profGrid})
            grid->saveColumnWidths();
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

// ---- start of the data module --------------------------------------------------------

void Tmainfrm::chooseOrganisation()
{
    // Does nothing unless an organisation selection dialog has been registered.
    if (m_openers.selectionDialog)
        guarded([&] { m_openers.selectionDialog(SelectionMode::Organisation); });
}

void Tmainfrm::resetCaseListSort()
{
    // A single space clears the order: appended to the list SQL it changes nothing, and the next
    // header click compares it as empty and sorts ascending.
    OrderByText = QStringLiteral(" ");
    SortCaption = QStringLiteral(" ");
    m_pacientGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void Tmainfrm::showOrganisation(const QString& code, const QString& shortName, const QString& levelName)
{
    m_lpuStatus->setText(0, code);
    m_lpuStatus->setText(1, shortName);
    m_lpuStatus->setText(2, levelName);
}

void Tmainfrm::setFilterButtonHint(const QString& hint) { m_tools.filter->setToolTip(hint); }

void Tmainfrm::fillAccountTree(bool byYear)
{
    if (byYear)
        FillAccountTreeByYear();
    else
        FillAccountTree();
}

void Tmainfrm::setMovementGridColumns(const QList<MovementGridColumn>& columns)
{
    QList<GridColumn> out;
    for (const MovementGridColumn& c : columns)
        out << GridColumn{c.field, c.caption, c.checkBox};
    // An empty column list would let the model show every field; one empty column shows none.
    if (out.isEmpty())
        out << GridColumn{};  // no fields yet: nothing of the dataset shows
    m_pacmovModel->setColumns(out);
}

void Tmainfrm::button1Click()
{
    // Runs the work registered under this name, if any.
    const auto it = m_openers.itemWork.find(QStringLiteral("Button1"));
    if (it != m_openers.itemWork.end() && it->second)
        it->second();
}

void Tmainfrm::setDuplicateCheckVisible(bool visible) { m_tools.duplicateCheck->setVisible(visible); }

void Tmainfrm::openDatasets()
{
    if (!m_dm.sets.qPacient.isActive())
        m_dm.sets.qPacient.open();
}

// Each part of the start's result is applied only when the start produced it; column sets are
// rebuilt afterwards because the start may have changed the database's columns.
void Tmainfrm::afterDataModuleStart(const StartupResult& start)
{
    // a start that stopped before its step 46
    guarded([this] { openDatasets(); });
    // In the order of the steps that left them.
    if (start.organisation) {
        resetCaseListSort();
        showOrganisation(QStringLiteral("Код ") + start.organisation->code, start.organisation->shortName,
                         start.organisation->levelName);
    }
    if (start.filterButtonHint)
        setFilterButtonHint(*start.filterButtonHint);
    if (start.accountTree) {
        selectRootZero();
        clearAccountNodes();
        showAccountTree(start.accountTree->roots);
        m_accountTreeByYear = start.accountTree->byYear;
    }
    if (start.movementGridColumns)
        setMovementGridColumns(*start.movementGridColumns);
    if (start.runRepair) {
        // A repair that fails leaves the cases as they were; the start goes on.
        try {
            // Only a DataError is caught here; the message names the cases' result and outcome as
            // left unfilled.
            button1Click();
        } catch (const DataError& e) {
            m_dialogs.message(QStringLiteral("Результат и исход обращения не заполнены: ") + e.text(),
                              MessageKind::Error);
        }
    }
    if (start.duplicateCheckVisible)
        setDuplicateCheckVisible(*start.duplicateCheckVisible);

    m_caseModel->rebuildColumns();
    m_profilesModel->rebuildColumns();
    m_rekvizModel->rebuildColumns();
    m_doctorModel->rebuildColumns();
    m_mesallModel->rebuildColumns();
    // Root 0 becomes current when the tree ended up with no current node.
    if (!m_accountTree->currentItem())
        selectRootZero();
    // Set before refreshCommandStates so the commands see the finished start.
    m_started = true;
    refreshCommandStates();
}

// ---- shutdown -------------------------------------------------------------------------------------

void Tmainfrm::cancelPendingEdits()
{
// Applied to each dataset listed by TAVEN_TDM_DATASETS; a failing cancel is ignored.
#define TAVEN_CANCEL_EDIT(n)                                                                                           \
    if (m_dm.sets.n.isEditing()) {                                                                                     \
        try {                                                                                                          \
            m_dm.sets.n.cancel();                                                                                      \
        } catch (const DataError&) { /* the connection goes anyway */                                                  \
        }                                                                                                              \
    }
    TAVEN_TDM_DATASETS(TAVEN_CANCEL_EDIT)
#undef TAVEN_CANCEL_EDIT
}

// Counts an open modal dialog as pending as well as any dataset in edit. On Yes the unfinished
// edits are cancelled, the data module rolls back, and the modal dialog is rejected; any other
// answer keeps the program open.
bool Tmainfrm::shutdownAllowed()
{
    bool pending = QApplication::activeModalWidget() != nullptr;
#define TAVEN_EDITING(n) pending = pending || m_dm.sets.n.isEditing();
    TAVEN_TDM_DATASETS(TAVEN_EDITING)
#undef TAVEN_EDITING
    if (!pending)
        return true;
    if (m_dialogs.question(QStringLiteral("Изменения в открытой записи не сохранены. "
                                          "Закрыть программу без сохранения изменений?"),
                           DialogButton::Yes | DialogButton::No, MessageKind::Warning)
        != DialogButton::Yes)
        return false;
    // the edit the user did not confirm goes; what was completed stays
    cancelPendingEdits();
    m_dm.rollbackRestart();
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        dialog->reject();
    return true;
}

// Closes modal widgets from the innermost out, at most 32; one still active after reject or close
// is hidden so the next pass reaches the one under it.
void Tmainfrm::endWithoutQuestions()
{
    m_endWithoutQuestions = true;
    // the innermost dialog first; each one's loop returns once control is
    // back in the event loop
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
    closeFromOutermostLoop();
}

// Queued so it runs from the event loop; it requeues itself while a nested loop is still unwinding
// or a run is in progress, then closes the window and exits with 0.
void Tmainfrm::closeFromOutermostLoop()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // a dialog's loop still unwinding: its caller finishes first;
            // a run lasting: it ends first, what it stored kept whole
            if (QThread::currentThread()->loopLevel() > 1 || !runInProgress().isEmpty()) {
                closeFromOutermostLoop();
                return;
            }
            close();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

// Keeps the case list's place, closes the case model and every active dataset, and records the
// names of those it closed for databaseReopened().
void Tmainfrm::releaseDatabase()
{
    m_placeAfterRestore = caseListPlace();
    m_caseModel->close();
    m_reopenAfterRestore.clear();
    TDMDatasets& sets = m_dm.sets;
#define TAVEN_CLOSE_DATASET(n)                                                                                       \
    if (sets.n.isActive()) {                                                                                         \
        m_reopenAfterRestore << QStringLiteral(#n);                                                                  \
        sets.n.close();                                                                                              \
    }
    TAVEN_TDM_DATASETS(TAVEN_CLOSE_DATASET)
#undef TAVEN_CLOSE_DATASET
}

// LPUWork is opened first, then each recorded dataset by name, skipping any already open; the
// record is then emptied. Replaced data shows the cases without an account, otherwise the list
// returns to its kept place.
void Tmainfrm::databaseReopened(bool dataReplaced)
{
    // on the organisation of the run, which its closed query still names
    // (kv.ini may not have been able to keep it)
    Dataset& work = m_dm.sets.LPUWork;
    guarded([&] { work.open(); });
    for (const QString& name : std::as_const(m_reopenAfterRestore))
        if (Dataset* ds = m_dm.sets.find(name); ds && !ds->isActive())
            try {
                ds->open();
            } catch (const DataError&) {
                // a list that cannot be read stays closed, as after a failed open anywhere
            }
    m_reopenAfterRestore.clear();
    if (dataReplaced)
        showCasesWithoutAccount();
    else
        reloadCaseListAt(m_placeAfterRestore);
}

// Accepts at once once the connection is closed, so a second close, as from
// closeFromOutermostLoop, does not ask again.
void Tmainfrm::closeEvent(QCloseEvent* event)
{
    if (m_connectionClosed) {
        event->accept();
        return;
    }
    // closing commits what is pending: a run's half
    if (!m_endWithoutQuestions && refusedWhileRunning(m_dialogs)) {
        event->ignore();
        return;
    }
    if (!m_endWithoutQuestions && !shutdownAllowed()) {
        event->ignore();
        return;
    }
    m_closing = true;
    m_caseModel->close();
    if (m_endWithoutQuestions) {
        // ended from outside: what is not saved goes
        cancelPendingEdits();
        m_dm.rollbackRestart();
    }
    // commit what is pending and disconnect, then the sizes
    if (m_dm.connection().isOpen())
        m_dm.connection().close(!m_endWithoutQuestions);
    m_connectionClosed = true;
    saveLayoutSettings();
    event->accept();
}

void Tmainfrm::reportError(const std::exception& e)
{
    m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
}

} // namespace taven
