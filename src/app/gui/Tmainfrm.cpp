#include "app/gui/Tmainfrm.h"

#include "app/CaseList.h"
#include "app/gui/AccountNode.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/DataGrid.h"
#include "app/gui/PanelBar.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/DatasetModel.h"
#include "data/Sql.h"
#include "data/SpravGridCopy.h"
#include "platform/Help.h"
#include "platform/ProgramState.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QAction>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace taven {

namespace {

Tmainfrm* g_mainfrm = nullptr;

// The case dataset holds the case under the grid's cursor; the list itself
// is the grid's model, which reads on demand.
constexpr const char* CurrentCaseSql = "select * from PACIENT where LPU = :lpu and INDEF = :indef";

constexpr const char* PagePacient = "pacient";
constexpr const char* PageRekviz = "rekviz";
constexpr const char* PagePokaz = "pokaz";

constexpr const char* LpuNodeTexts[4] = {"Банковские реквизиты", "Страховой заказ", "Тарифы МЭС", "Врачи"};

// The window's own placement, in a section of its own.
constexpr const char* PlacementSection = "mainfrm";

SettingsFile* settingsOrNull()
{
    try {
        return &settingsIni();
    } catch (const std::logic_error&) {
        return nullptr;
    }
}

QWidget* pageWidget(const QString& name, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
}

QVBoxLayout* tightColumn(QWidget* w)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    return l;
}

} // namespace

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
    pacient.setSql(QString::fromLatin1(CurrentCaseSql));
    pacient.setParam(QStringLiteral("lpu"), QVariant());
    pacient.setParam(QStringLiteral("indef"), QVariant());

    buildLayout();
    buildCommands();
    connectGrids();

    m_dm.sets.onCaseStatus = [this](const QString& text) { m_pacStatus->setText(0, text); };
    m_dm.sets.onMesName = [this](const QString& text) {
        if (m_rekvizShown == m_mesallModel)
            m_rekvizStatus->setText(0, text);
    };

    applyLayoutSettings();
    refreshCommandStates();
}

Tmainfrm::~Tmainfrm()
{
    m_dm.sets.onCaseStatus = nullptr;
    m_dm.sets.onMesName = nullptr;
    ProgramState& st = state();
    if (st.CurrentAccountNode && st.CurrentAccountNode->parent() == m_accountTree)
        st.CurrentAccountNode = nullptr;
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

    m_mainSplitter->setStretchFactor(0, 0);
    m_mainSplitter->setStretchFactor(1, 1);

    // models
    const QSqlDatabase db = m_dm.database();
    auto attach = [this](DataGrid* grid, DatasetModel* model) {
        model->setReadOnly(true);
        auto* proxy = new DatasetSortProxy(grid);
        proxy->setSourceModel(model);
        grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        grid->setModel(proxy);
        grid->setSortingEnabled(true);
        return proxy;
    };
    m_caseModel = new CaseListModel(db, &m_dm.sets.qPacient, this);
    m_pacientGrid->setModel(m_caseModel);
    m_pacientGrid->horizontalHeader()->setSortIndicatorShown(true);
    m_pacientGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_pacientGrid->horizontalHeader()->setSectionsClickable(true);

    m_pacmovModel = new DatasetModel(&m_dm.sets.qpacmov, this);
    attach(m_pacmovGrid, m_pacmovModel);
    m_rekvizModel = new DatasetModel(&m_dm.sets.rekviz, this);
    m_rekvizModel->setRowForeground([](const Dataset& ds, int row) -> QVariant {
        const int tipe = ds.fieldIndex(QStringLiteral("TIPE"));
        if (tipe < 0)
            return QVariant();
        return ds.valueAt(row, tipe).toInt() != 0 ? QColor(Qt::darkBlue) : QColor(0, 128, 0);
    });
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
    m_profListModel = new DatasetModel(&m_dm.sets.profiles, this);
    m_profListModel->setColumns(QList<GridColumn>{{QStringLiteral("PROF"), QStringLiteral("Код")},
                                                  {QStringLiteral("profname"), QStringLiteral("Профиль")}});
    attach(m_profGrid, m_profListModel);
    m_profGrid->horizontalHeader()->setStretchLastSection(true);
    m_profGrid->setWidthSection(QStringLiteral("ProfGrid"));

    for (DataGrid* g : {m_pacientGrid, m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid, m_profGrid})
        g->setWidthStore(settingsOrNull());
}

QMenu* Tmainfrm::menuOfPath(const QString& path)
{
    if (auto it = m_menus.find(path); it != m_menus.end())
        return it->second;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QMenu* menu = nullptr;
    if (slash < 0) {
        if (path.startsWith(QLatin1Char('@'))) {
            menu = new QMenu(this);
        } else {
            menu = menuBar()->addMenu(path);
        }
    } else {
        QMenu* parentMenu = menuOfPath(path.left(slash));
        menu = parentMenu->addMenu(path.mid(slash + 1));
    }
    menu->setObjectName(QStringLiteral("menu:") + path);
    menu->menuAction()->setObjectName(QStringLiteral("menu:") + path);
    m_menus[path] = menu;
    return menu;
}

void Tmainfrm::buildCommands()
{
    // the menu bar in its order, the pop-ups, then the items
    for (const char* top : {"ЛПУ", "Расчеты", "Документы", "Справочники", "Сервис"})
        menuOfPath(QString::fromUtf8(top));
    m_accountMenu = menuOfPath(QStringLiteral("@AccountTree"));
    m_caseGridMenu = menuOfPath(QStringLiteral("@CaseGrid"));
    m_lpuTreeMenu = menuOfPath(QStringLiteral("@LpuTree"));

    QStyle* st = style();
    const std::map<QString, std::pair<QStyle::StandardPixmap, QString>> toolLooks = {
        {QStringLiteral("Addbtn"), {QStyle::SP_FileIcon, QStringLiteral("Добавить")}},
        {QStringLiteral("Editbtn"), {QStyle::SP_FileDialogDetailedView, QStringLiteral("Изменить")}},
        {QStringLiteral("searchbtn"), {QStyle::SP_FileDialogContentsView, QStringLiteral("Поиск")}},
        {QStringLiteral("excelbtn"), {QStyle::SP_DialogSaveButton, QStringLiteral("Excel")}},
        {QStringLiteral("delbtn"), {QStyle::SP_TrashIcon, QStringLiteral("Удалить")}},
        {QStringLiteral("sortbtn"), {QStyle::SP_ArrowDown, QStringLiteral("Сортировка")}},
        {QStringLiteral("filterbtn"), {QStyle::SP_FileDialogListView, QStringLiteral("Фильтр")}},
    };

    for (const CommandDef& c : mainWindowCommands()) {
        const QString menuPath = QString::fromUtf8(c.menu);
        const QString item = QString::fromLatin1(c.item);
        auto* a = new QAction(QString::fromUtf8(c.caption), this);
        a->setObjectName(item);
        a->setProperty("tag", c.tag);
        a->setProperty("target", QString::fromLatin1(commandTargetName(c.target)));
        a->setProperty("menuPath", menuPath);
        if (menuPath.isEmpty()) {
            menuBar()->addAction(a);
        } else if (menuPath == QLatin1String("@ToolBar")) {
            const auto look = toolLooks.find(item);
            if (look != toolLooks.end()) {
                a->setIcon(st->standardIcon(look->second.first));
                a->setIconText(look->second.second);
            }
            a->setToolTip(QString::fromUtf8(c.caption));
            if (c.own == OwnCommand::Sort)
                m_toolBar->addSeparator();
            m_toolBar->addAction(a);
            switch (c.own) {
            case OwnCommand::Add: m_tools.add = a; break;
            case OwnCommand::Edit: m_tools.edit = a; break;
            case OwnCommand::Delete: m_tools.remove = a; break;
            case OwnCommand::Search: m_tools.search = a; break;
            case OwnCommand::Sort: m_tools.sort = a; break;
            case OwnCommand::Filter: m_tools.filter = a; break;
            default:
                if (c.target == CommandTarget::ItemWork)
                    m_tools.excel = a;
                break;
            }
        } else {
            menuOfPath(menuPath)->addAction(a);
            if (menuPath == QLatin1String("@CaseGrid") && c.own == OwnCommand::Add)
                m_tools.caseAdd = a;
            else if (menuPath == QLatin1String("@CaseGrid") && c.own == OwnCommand::Edit)
                m_tools.caseEdit = a;
        }
        if (c.flags & DuplicateCheck)
            m_tools.duplicateCheck = a;
        if (c.shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(c.shortcut)));
            if (menuPath == QLatin1String("@CaseGrid")) {
                // the case grid's keys act while the grid has the focus
                a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                m_pacientGrid->addAction(a);
            } else {
                // "Выход" on the menu bar: the key works on the menu item only,
                // never from anywhere in the window
                a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        if (c.flags & SiteReport)
            a->setVisible(false);  // until the window is shown for the site's organisation
        const CommandDef* def = &c;
        connect(a, &QAction::triggered, this, [this, def] { runCommand(*def); });
        m_actions[item] = a;
        m_commandActions[&c] = a;
    }
    m_tools.filter->setToolTip(caseFilterHint(state().ShowSubLpu));
}

QAction* Tmainfrm::action(const QString& item) const
{
    const auto it = m_actions.find(item);
    return it == m_actions.end() ? nullptr : it->second;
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
    connect(m_accountTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_accountTree->itemAt(pos);
        if (!item)
            return;  // beside any node: nothing
        if (m_accountTree->currentItem() != item)
            m_accountTree->setCurrentItem(item);
        state().CurrentAccountNode = nodeOf(item);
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
    connect(m_caseModel, &QAbstractItemModel::modelReset, this, [this] {
        if (m_caseModel->rowCount() > 0)
            m_pacientGrid->setCurrentIndex(m_caseModel->index(0, 0));
        else
            caseGridRowChanged(-1);
    });
    connect(m_caseModel, &CaseListModel::readFailed, this,
            [this](const QString& text) { m_dialogs.message(text, MessageKind::Error); });
    connect(m_pacientGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // a click on a title orders the list by that column, the second click
        // the other way round, as a sort chosen in the sort dialog would
        const QString field = m_caseModel->fieldOfColumn(section);
        if (field.isEmpty())
            return;
        QHeaderView* h = m_pacientGrid->horizontalHeader();
        const bool descending = OrderByText.trimmed().compare(QStringLiteral("order by ") + field,
                                                              Qt::CaseInsensitive) == 0;
        OrderByText = QStringLiteral(" order by ") + field + (descending ? QStringLiteral(" desc") : QString());
        SortCaption = m_caseModel->headerData(section, Qt::Horizontal).toString()
                      + (descending ? QStringLiteral(" (по убыванию)") : QString());
        h->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        guarded([&] {
            const std::optional<AccountNodeData> account = m_caseModel->account();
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

    for (DataGrid* g : {m_pacientGrid, m_pacmovGrid, m_rekvizGrid, m_pokazGrid, m_pokaz2Grid})
        connect(g, &DataGrid::entered, this, [this](DataGrid* grid) { m_activeGrid = grid; });
}

// ---- settings of the layout ----------------------------------------------------------

void Tmainfrm::applyLayoutSettings()
{
    SettingsFile* ini = settingsOrNull();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    QSize size(qMin(1180, screen.width() - 40), qMin(760, screen.height() - 40));
    QPoint topLeft = screen.center() - QPoint(size.width() / 2, size.height() / 2);
    bool maximized = false;
    if (ini && ini->hasKey(QString::fromLatin1(PlacementSection), QStringLiteral("Width"))) {
        const QString s = QString::fromLatin1(PlacementSection);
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
    if (m_openers.selectionDialog)
        guarded([&] { m_openers.selectionDialog(SelectionMode::Organisation); });
}

void Tmainfrm::resetCaseListSort()
{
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
    if (out.isEmpty())
        out << GridColumn{};  // no fields yet: nothing of the dataset shows
    m_pacmovModel->setColumns(out);
}

void Tmainfrm::button1Click()
{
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
    if (!m_accountTree->currentItem())
        selectRootZero();
    m_started = true;
    refreshCommandStates();
}

// ---- account tree ----------------------------------------------------------------------

QString Tmainfrm::workingLpu() const
{
    Dataset& work = m_dm.sets.LPUWork;
    if (!work.isActive() || work.isEmpty())
        return QString();
    return work.value(QStringLiteral("LPU")).toString().trimmed();
}

AccountNode* Tmainfrm::nodeOf(QTreeWidgetItem* item) const
{
    return item ? qobject_cast<AccountNode*>(item->data(0, Qt::UserRole).value<QObject*>()) : nullptr;
}

void Tmainfrm::selectRootZero()
{
    QTreeWidgetItem* root = m_accountTree->topLevelItem(0);
    if (m_accountTree->currentItem() != root)
        m_accountTree->setCurrentItem(root);
}

void Tmainfrm::clearAccountNodes()
{
    for (int r = 1; r <= 3; ++r) {
        QTreeWidgetItem* root = m_accountTree->topLevelItem(r);
        std::function<void(QTreeWidgetItem*)> drop = [&](QTreeWidgetItem* item) {
            while (item->childCount() > 0) {
                QTreeWidgetItem* child = item->child(0);
                drop(child);  // a year node's children first
                AccountNode* node = nodeOf(child);
                if (node && state().CurrentAccountNode == node)
                    state().CurrentAccountNode = m_rootZero;
                delete node;
                delete item->takeChild(0);
            }
        };
        drop(root);
    }
}

void Tmainfrm::showAccountTree(const AccountTreeRoots& roots)
{
    std::function<void(QTreeWidgetItem*, const AccountTreeNode&)> add = [&](QTreeWidgetItem* parent,
                                                                              const AccountTreeNode& n) {
        auto* item = new QTreeWidgetItem(parent, QStringList(n.text));
        auto* node = new AccountNode(n, item, m_accountTree);
        item->setData(0, Qt::UserRole, QVariant::fromValue<QObject*>(node));
        item->setToolTip(0, n.text);
        for (const AccountTreeNode& child : n.children)
            add(item, child);
    };
    for (int r = 1; r <= 3; ++r)
        for (const AccountTreeNode& child : roots[size_t(r)].children)
            add(m_accountTree->topLevelItem(r), child);
    for (int r : {2, 3, 1}) {
        QTreeWidgetItem* root = m_accountTree->topLevelItem(r);
        std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* item) {
            for (int i = 0; i < item->childCount(); ++i)
                collapse(item->child(i));
            item->setExpanded(false);
        };
        collapse(root);
    }
}

void Tmainfrm::FillAccountTree() { buildAccountTree(false); }

void Tmainfrm::FillAccountTreeByYear() { buildAccountTree(true); }

void Tmainfrm::buildAccountTree(bool byYear)
{
    selectRootZero();
    clearAccountNodes();
    AccountTreeRoots roots = emptyAccountTree();
    const int order = settingsOrNull() ? settingsIni().read(kv::ConstansOrdertree) : 0;
    try {
        if (byYear)
            taven::fillAccountTreeByYear(m_dm.database(), workingLpu(), order, roots);
        else
            taven::fillAccountTree(m_dm.database(), workingLpu(), order, roots);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    showAccountTree(roots);
    m_accountTreeByYear = byYear;
}

void Tmainfrm::rebuildAccountTree()
{
    fillAccountTree(settingsOrNull() ? settingsIni().read(kv::CardAccountTree) : false);
}

void Tmainfrm::setRegistryCaptions(const QString& surname, const QString& history)
{
    // the order items: tag 1 by surname, tag 2 by case-history number
    for (const CommandDef& c : mainWindowCommands())
        if (c.flags & FollowsAccount)
            m_commandActions.at(&c)->setText(c.tag == 1 ? surname : history);
}

void Tmainfrm::setAccountItemsState(bool onAccount, bool onRootZero)
{
    setProperty("onAccountNode", onAccount);
    setProperty("onRootZero", onRootZero);
    refreshCommandStates();
}

void Tmainfrm::openCaseList(const QString& sql, const std::optional<AccountNodeData>& account)
{
    m_caseModel->open(sql, account);
}

void Tmainfrm::AccountTreeChange(QTreeWidgetItem* item)
{
    AccountNode* node = nodeOf(item);
    if (!node)
        return;
    ProgramState& st = state();
    // 1. the account items off until an account node says otherwise
    setAccountItemsState(false, false);
    try {
        if (node->isRootZero()) {
            st.CurrentAccountNode = node;
            m_pacStatus->setText(1, QString());
            st.PacientListSql = casesWithoutAccountSql(st.PacientFilter);
            setAccountItemsState(false, true);
            openCaseList(st.PacientListSql + OrderByText, std::nullopt);
        } else if (node->isAccount()) {
            setAccountItemsState(true, false);
            st.PacientListSql = casesOfAccountSql(st.PacientFilter);
            openCaseList(st.PacientListSql + OrderByText, node->data);
            st.CurrentAccountNode = node;
            st.CurrentAccountNumber = node->data.Account;
            st.CurrentAccountDate = node->data.AcDate;
            const QString lpu = workingLpu();
            const int type = storedAccountType(m_dm.database(), lpu, node->data, node->data.WorkStatus);
            SettingsFile* ini = settingsOrNull();
            const RegistryChoice choice = registryChoice(
                node->root, type, item->text(0), lpu.toInt(), ini ? ini->read(kv::SiteAddRegistryLpuMin) : 600,
                ini ? ini->read(kv::SiteAddRegistryLpuMax) : 657);
            st.RegistryKind = choice.kind;
            st.RegistryVariant = choice.variant;
            setRegistryCaptions(choice.surnameCaption, choice.historyCaption);
            showInsurer();
        }
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    writeCaseCount();
    UpdateToolButtons();
    m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: ") + SortCaption);
}

void Tmainfrm::showInsurer()
{
    QString name;
    if (m_caseModel->rowCount() > 0) {
        const QVariant company = m_caseModel->value(0, QStringLiteral("COMPANY"));
        if (!company.isNull())
            name = sql::textOf(
                sql::scalar(m_dm.database(), QStringLiteral("select COMPANY_NAME from COMPANY where COMPANY_ID = ?"), {company}));
    }
    m_pacStatus->setText(1, name);
}

void Tmainfrm::writeCaseCount()
{
    const int request = ++m_countRequest;
    if (const std::optional<int> known = m_caseModel->list().knownCount()) {
        m_peopleStatus->setText(0, QStringLiteral("Кол-во записей ") + QString::number(*known));
        return;
    }
    // The list is on screen before its rows are counted: the count follows
    // as soon as the window is idle, unless another list came first.
    m_peopleStatus->setText(0, QStringLiteral("Кол-во записей"));
    QTimer::singleShot(0, this, [this, request] { countCases(request); });
}

void Tmainfrm::countCases(int request)
{
    if (request != m_countRequest || !m_caseModel->isOpen())
        return;
    // A window on its way to the screen shows itself first: the count of a
    // large list would hold up its first paint.
    if (isVisible() && !m_painted) {
        m_countAfterPaint = request;
        return;
    }
    int count = 0;
    try {
        count = m_caseModel->list().totalCount();
    } catch (const DataError&) {
        count = m_caseModel->rowCount();
    }
    m_peopleStatus->setText(0, QStringLiteral("Кол-во записей ") + QString::number(count));
}

bool Tmainfrm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        if (const int request = std::exchange(m_countAfterPaint, 0))
            QTimer::singleShot(0, this, [this, request] { countCases(request); });
    }
    return handled;
}

void Tmainfrm::reloadCaseList()
{
    if (!m_caseModel->isOpen() && m_caseModel->list().sql().isEmpty())
        return;
    ++m_caseListLoads;
    const QModelIndex current = m_pacientGrid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const QVariant key = m_dm.sets.qPacient.isActive() && !m_dm.sets.qPacient.isEmpty()
                             ? m_dm.sets.qPacient.value(QStringLiteral("INDEF"))
                             : QVariant();
    const int column = current.isValid() ? current.column() : 0;
    int found = -1;
    try {
        found = m_caseModel->reopen(key, row + 1);
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    m_forceCaseSync = true;  // the case itself may have changed too
    const int target = found >= 0 ? found : qMin(row, m_caseModel->rowCount() - 1);
    if (target >= 0)
        m_pacientGrid->setCurrentIndex(m_caseModel->index(target, qMax(0, column)));
    scheduleCaseSync();
    writeCaseCount();
    UpdateToolButtons();
}

// ---- the case under the cursor -----------------------------------------------------------

void Tmainfrm::caseGridRowChanged(int)
{
    scheduleCaseSync();
}

void Tmainfrm::scheduleCaseSync()
{
    if (m_caseSyncPending || m_closing)
        return;
    m_caseSyncPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_caseSyncPending)
            syncCurrentCase();
    });
}

void Tmainfrm::syncCurrentCase()
{
    m_caseSyncPending = false;
    if (m_closing)
        return;
    const QModelIndex current = m_pacientGrid->currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    QVariant lpu, indef;
    if (row >= 0 && row < m_caseModel->rowCount()) {
        lpu = m_caseModel->value(row, QStringLiteral("LPU"));
        indef = m_caseModel->value(row, QStringLiteral("INDEF"));
    }
    Dataset& p = m_dm.sets.qPacient;
    if (p.isEditing())
        return;  // a case being edited stays where it is
    if (!m_forceCaseSync && p.isActive() && !p.isEmpty() && p.value(QStringLiteral("INDEF")) == indef
        && p.value(QStringLiteral("LPU")) == lpu)
        return;
    m_forceCaseSync = false;
    guarded([&] {
        p.close();
        p.setParam(QStringLiteral("lpu"), lpu);
        p.setParam(QStringLiteral("indef"), indef);
        p.open();
    });
}

// ---- pages -----------------------------------------------------------------------------------

LeftTab Tmainfrm::currentTab() const
{
    return m_pageControl->currentIndex() == 1 ? LeftTab::Lpu : LeftTab::Accounts;
}

int Tmainfrm::lpuNodeIndex() const
{
    QTreeWidgetItem* item = m_lpuTree->currentItem();
    return item ? m_lpuTree->indexOfTopLevelItem(item) : -1;
}

QString Tmainfrm::notebookPage() const
{
    return m_notebook->currentWidget() ? m_notebook->currentWidget()->objectName() : QString();
}

void Tmainfrm::RefreshPage() { PageControlChange(); }

void Tmainfrm::PageControlChange()
{
    QAction* filter = m_tools.filter;
    if (currentTab() == LeftTab::Accounts) {
        m_notebook->setCurrentWidget(m_pacientPage);
        filter->setToolTip(caseFilterHint(state().ShowSubLpu));
    } else {
        filter->setToolTip(mesFilterHint(state().ValidMesOnly));
        m_notebook->setCurrentWidget(m_rekvizPage);
        m_lpuTree->setFocus();
        QTreeWidgetItem* first = m_lpuTree->topLevelItem(0);
        if (m_lpuTree->currentItem() != first)
            m_lpuTree->setCurrentItem(first);
        else
            LPUTreeChange();
    }
    UpdateToolButtons();
}

void Tmainfrm::rekvizShows(DatasetModel* model)
{
    if (m_rekvizShown == model)
        return;
    m_rekvizShown = model;
    m_rekvizGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_rekvizProxy->setSourceModel(model);
    m_rekvizGrid->setWidthSection(model->dataset()->name());
    const int row = model->dataset()->recNo();
    if (row >= 0)
        m_rekvizGrid->setCurrentIndex(m_rekvizProxy->mapFromSource(model->index(row, 0)));
}

void Tmainfrm::LPUTreeChange()
{
    const int node = lpuNodeIndex();
    TDMDatasets& sets = m_dm.sets;
    try {
        switch (node) {
        case 0:
            m_notebook->setCurrentWidget(m_rekvizPage);
            m_rekvizStatus->setText(0, QStringLiteral("Банковские реквизиты"));
            if (!sets.rekviz.isActive())
                sets.rekviz.open();
            rekvizShows(m_rekvizModel);
            break;
        case 1: {
            if (!sets.profiles.isActive())
                sets.profiles.open();
            m_notebook->setCurrentWidget(m_pokazPage);
            for (const char* f : {"PLANST9", "PLANST10", "PLANST14", "SUMMA"})
                sets.profiles.setFieldVisible(QString::fromLatin1(f), false);
            const std::pair<const char*, const char*> shown[] = {
                {"KK", "Кол-во коек"}, {"FK", "Ф-ция койки"}, {"SRDL", "Сред. длит."}, {"ZAKAZ", "Заказ"}};
            for (const auto& [f, caption] : shown) {
                sets.profiles.setFieldVisible(QString::fromLatin1(f), true);
                sets.profiles.setFieldCaption(QString::fromLatin1(f), QString::fromUtf8(caption));
            }
            m_profilesModel->rebuildColumns();
            // the kur grid first, so that a failing total below leaves it filled
            if (!sets.qkur.isActive())
                sets.qkur.open();
            for (const auto& [f, caption] :
                 {std::pair<const char*, const char*>{"KUR", "Гр.сложн."}, {"STKD", "Стр-ра к/д (%)"}}) {
                sets.qkur.setFieldVisible(QString::fromLatin1(f), true);
                sets.qkur.setFieldCaption(QString::fromLatin1(f), QString::fromUtf8(caption));
            }
            for (const char* f : {"KDST9", "KDST10", "KDST14", "SUMMA", "all_st9", "all_st10", "all_st14", "all_all"})
                sets.qkur.setFieldVisible(QString::fromLatin1(f), false);
            m_kurModel->rebuildColumns();
            m_pokazGroup->setTitle(QStringLiteral("Структура плана к/д"));

            QSqlQuery q = sql::run(
                m_dm.database(),
                QStringLiteral("select count(*), sum(KK), sum(FK), sum(ZAKAZ), sum(SRDL) from PROFILES where LPU = ?"),
                {workingLpu()});
            if (!q.next())
                throw DataError(QStringLiteral("нет итогов по профилям"));
            const int rows = q.value(0).toInt();
            const qint64 kk = q.value(1).toLongLong();
            m_pokazStatus->setText(0, QStringLiteral("    Итого по ЛПУ"));
            m_pokazStatus->setText(1, q.value(1).toString());
            m_pokazStatus->setText(2, q.value(2).toString());
            if (rows == 0)
                return;  // no average without profile rows: the handling ends here
            m_pokazStatus->setText(3, QString::number(double(kk) / rows, 'f', 2));
            m_pokazStatus->setText(4, q.value(3).toString());
            break;
        }
        case 2:
            m_notebook->setCurrentWidget(m_rekvizPage);
            if (!sets.mesall.isActive())
                sets.mesall.open();
            rekvizShows(m_mesallModel);
            m_rekvizStatus->setText(0, sets.mesName);
            break;
        case 3:
            m_notebook->setCurrentWidget(m_rekvizPage);
            m_rekvizStatus->setText(0, QStringLiteral("Врачи ЛПУ"));
            rekvizShows(m_doctorModel);
            if (!sets.doctor.isActive())
                sets.doctor.open();
            break;
        default:
            return;
        }
    } catch (const DataError&) {
        return;  // a failed read ends silently; what was set stays
    }
    UpdateToolButtons();
}

void Tmainfrm::selectLpuNode(int node)
{
    m_lpuTree->setCurrentItem(m_lpuTree->topLevelItem(node));
}

void Tmainfrm::showView(const QString& where)
{
    if (where == QLatin1String("accounts")) {
        m_pageControl->setCurrentIndex(0);
        m_notebook->setCurrentWidget(m_pacientPage);
        UpdateToolButtons();
        return;
    }
    if (where.startsWith(QLatin1String("lpu:"))) {
        const int node = where.mid(4).toInt();
        if (m_pageControl->currentIndex() != 1)
            m_pageControl->setCurrentIndex(1);  // lands on node 0
        selectLpuNode(node);
    }
}

void Tmainfrm::mesCellClicked(const QModelIndex& index)
{
    if (m_rekvizShown != m_mesallModel || !index.isValid())
        return;
    const QString name = m_dm.sets.mesName;
    m_rekvizStatus->setText(0, name);
    if (index.column() == 1)
        QToolTip::showText(QCursor::pos(), name, m_rekvizGrid, QRect(), 5000);
    else
        QToolTip::hideText();
}

void Tmainfrm::profGridDoubleClicked()
{
    if (currentTab() != LeftTab::Lpu || lpuNodeIndex() != 2)
        return;
    guarded([&] {
        TDMDatasets& sets = m_dm.sets;
        if (!sets.mesall.isActive())
            sets.mesall.open();
        if (sets.profiles.isEmpty() || !sets.LPUWork.isActive() || sets.LPUWork.isEmpty())
            return;
        const QString code = sets.LPUWork.value(QStringLiteral("LPU_RANG")).toString().trimmed()
                             + sets.profiles.value(QStringLiteral("PROF")).toString().trimmed()
                             + QStringLiteral("001");
        // the nearest tariff at or after the code in the list's order by MES
        const int mes = sets.mesall.fieldIndex(QStringLiteral("MES"));
        int nearest = -1;
        for (int r = 0; r < sets.mesall.recordCount(); ++r) {
            const QString value = sets.mesall.valueAt(r, mes).toString();
            if (value >= code && (nearest < 0 || value < sets.mesall.valueAt(nearest, mes).toString()))
                nearest = r;
        }
        if (nearest >= 0)
            sets.mesall.moveTo(nearest);
    });
}

// ---- filter, sort, toolbar ---------------------------------------------------------------------

void Tmainfrm::switchFilter()
{
    ProgramState& st = state();
    QAction* filter = m_tools.filter;
    SettingsFile* ini = settingsOrNull();
    guarded([&] {
        if (currentTab() == LeftTab::Accounts) {
            Dataset& p = m_dm.sets.qPacient;
            if (st.ShowSubLpu) {
                filter->setToolTip(caseFilterHint(false));
                if (ini)
                    ini->write(kv::IncludeLpuData, false);
                LpuFilters none;
                st.PacientFilter = pacientFilterText(false, workingLpu(), none);
                p.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("LPU"));
                p.setFieldVisible(QStringLiteral("LPU"), false);
            } else {
                filter->setToolTip(caseFilterHint(true));
                if (ini)
                    ini->write(kv::IncludeLpuData, true);
                st.PacientFilter = st.LpuFilter;
                p.setFieldCaption(QStringLiteral("LPU"), QStringLiteral("ЛПУ"));
                p.setFieldVisible(QStringLiteral("LPU"), true);
            }
            st.ShowSubLpu = ini ? ini->read(kv::IncludeLpuData) : !st.ShowSubLpu;
            m_caseModel->rebuildColumns();
            auto* node = qobject_cast<AccountNode*>(st.CurrentAccountNode);
            AccountTreeChange(node ? node->item : m_accountTree->topLevelItem(0));
        } else {
            if (st.ValidMesOnly) {
                if (ini)
                    ini->write(kv::ConstantsMesAll, false);
                filter->setToolTip(mesFilterHint(false));
            } else {
                if (ini)
                    ini->write(kv::ConstantsMesAll, true);
                filter->setToolTip(mesFilterHint(true));
            }
            st.ValidMesOnly = ini ? ini->read(kv::ConstantsMesAll) : !st.ValidMesOnly;
            m_dm.sets.ApplyMesFilter();
        }
    });
}

void Tmainfrm::setLpuColumn(const QString& title, bool visible)
{
    Dataset& p = m_dm.sets.qPacient;
    p.setFieldCaption(QStringLiteral("LPU"), title);
    p.setFieldVisible(QStringLiteral("LPU"), visible);
    m_caseModel->rebuildColumns();
}

void Tmainfrm::sortCaseList()
{
    if (!m_openers.settingsDialog)
        return;
    const ProgramState& st = state();
    const QString before = OrderByText;
    guarded([&] { m_openers.settingsDialog(SettingsMode::Sort); });
    if (OrderByText == before)
        return;
    m_pacientGrid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    guarded([&] {
        if (st.SortAllRecords)
            openCaseList(allCasesSql(st.PacientFilter) + OrderByText, std::nullopt);
        else
            openCaseList(st.PacientListSql + OrderByText, m_caseModel->account());
    });
    writeCaseCount();
    UpdateToolButtons();
    m_peopleStatus->setText(1, QStringLiteral("Упоряд-е: ") + SortCaption);
}

void Tmainfrm::EnableToolButtons(bool on)
{
    for (QAction* a : {m_tools.add, m_tools.edit, m_tools.remove, m_tools.sort, m_tools.filter})
        a->setEnabled(on);
}

bool Tmainfrm::addAvailable() const
{
    if (currentTab() == LeftTab::Accounts)
        return bool(m_openers.caseCard);
    switch (lpuNodeIndex()) {
    case 0:
        return m_openers.selectionDialog && m_openers.referenceBook;
    case 1:
        return bool(m_openers.referenceBook);
    case 3:
        return bool(m_openers.selectionDialog);
    default:
        return false;
    }
}

bool Tmainfrm::editAvailable() const
{
    if (currentTab() == LeftTab::Accounts)
        return bool(m_openers.caseCard);
    switch (lpuNodeIndex()) {
    case 0:
    case 1:
        return bool(m_openers.referenceBook);
    case 3:
        return bool(m_openers.selectionDialog);
    default:
        return false;
    }
}

void Tmainfrm::UpdateToolButtons()
{
    const bool rootZero = m_accountTree->currentItem() == m_accountTree->topLevelItem(0);
    const int node = lpuNodeIndex();
    const ToolButtonStates s = toolButtonStates(currentTab(), m_caseModel->rowCount() == 0, rootZero,
                                                LpuNode(node < 0 ? 0 : node));
    EnableToolButtons(true);
    m_tools.add->setEnabled(s.add && addAvailable());
    m_tools.edit->setEnabled(s.edit && editAvailable());
    m_tools.remove->setEnabled(s.del);
    m_tools.sort->setEnabled(s.sort && bool(m_openers.settingsDialog));
    m_tools.sort->setVisible(s.sortVisible);
    m_tools.filter->setEnabled(s.filter);
    m_tools.search->setEnabled(s.search && bool(m_openers.selectionDialog));
    m_tools.excel->setEnabled(s.excel && m_openers.itemWork.count(QStringLiteral("excelbtn")));
    // the case grid's own items follow the case page
    const bool card = bool(m_openers.caseCard);
    const bool listEmpty = m_caseModel->rowCount() == 0;
    m_tools.caseAdd->setEnabled(card && rootZero);
    m_tools.caseEdit->setEnabled(card && !listEmpty);
}

bool Tmainfrm::commandAvailable(const CommandDef& c) const
{
    const QString item = QString::fromLatin1(c.item);
    switch (c.target) {
    case CommandTarget::View:
        return true;
    case CommandTarget::Own:
        switch (c.own) {
        case OwnCommand::Search: return bool(m_openers.selectionDialog);
        case OwnCommand::Sort: return bool(m_openers.settingsDialog);
        case OwnCommand::Add: return addAvailable();
        case OwnCommand::Edit: return editAvailable();
        default: return true;
        }
    case CommandTarget::BatchDialog:
        return bool(m_openers.batchDialog) &&
               (!m_openers.batchDialogRuns || m_openers.batchDialogRuns(BatchMode(c.mode)));
    case CommandTarget::RegistryForm:
        return bool(m_openers.registryForm) &&
               (!m_openers.registryFormBuilds || m_openers.registryFormBuilds(RegistryMode(c.mode)));
    case CommandTarget::ReferenceBook:
        return bool(m_openers.referenceBook);
    case CommandTarget::SelectionDialog:
        return bool(m_openers.selectionDialog);
    case CommandTarget::SettingsDialog:
        return bool(m_openers.settingsDialog);
    case CommandTarget::Statistics:
        return bool(m_openers.statistics);
    case CommandTarget::XmlExport:
        return bool(m_openers.xmlExport);
    case CommandTarget::PrvsRecode:
        return bool(m_openers.specialtyRecode);
    case CommandTarget::ItemWork: {
        if ((c.flags & UsesRegistryForm) && !m_openers.registryForm)
            return false;
        const auto it = m_openers.itemWork.find(item);
        return it != m_openers.itemWork.end() && bool(it->second);
    }
    }
    return false;
}

void Tmainfrm::refreshCommandStates()
{
    const bool onAccount = property("onAccountNode").toBool();
    const bool onRootZero = property("onRootZero").toBool();
    for (const CommandDef& c : mainWindowCommands()) {
        QAction* a = m_commandActions.at(&c);
        const bool popup = QLatin1String(c.menu).startsWith(QLatin1String("@AccountTree"));
        bool enabled = commandAvailable(c);
        if (c.flags & AccountNodeOnly) {
            enabled = enabled && onAccount;
            if (popup)
                a->setVisible(onAccount);
        }
        if (c.flags & HiddenOffAccount)
            a->setVisible(onAccount);
        a->setEnabled(enabled);
    }
    // a submenu opens only when something in it can be run
    for (auto it = m_menus.rbegin(); it != m_menus.rend(); ++it) {
        if (!it->first.contains(QLatin1Char('/')))
            continue;
        bool any = false;
        for (QAction* a : it->second->actions())
            any = any || (a->isVisible() && a->isEnabled() && !a->isSeparator());
        it->second->menuAction()->setEnabled(any);
    }
    if (QMenu* m = m_menus[QStringLiteral("@AccountTree/Сформировать счет")])
        m->menuAction()->setVisible(onRootZero);
    if (QMenu* m = m_menus[QStringLiteral("@AccountTree/Просмотр счета и реестра")])
        m->menuAction()->setVisible(onAccount);
    if (QMenu* m = m_menus[QStringLiteral("Документы/Просмотр счета и реестра")])
        m->menuAction()->setEnabled(onAccount && m->menuAction()->isEnabled());
    UpdateToolButtons();
}

void Tmainfrm::showSiteReports()
{
    const QString lpu = workingLpu();
    SettingsFile* ini = settingsOrNull();
    const QString reportLpu = ini ? ini->read(kv::SiteReportLpu) : QString::fromUtf8(kv::SiteReportLpu.def);
    setSiteReportsVisible(!lpu.isEmpty() && lpu == reportLpu);
}

void Tmainfrm::setSiteReportsVisible(bool shown)
{
    for (const CommandDef& c : mainWindowCommands())
        if (c.flags & SiteReport)
            m_commandActions.at(&c)->setVisible(shown);
}

// ---- commands ---------------------------------------------------------------------------------

template <class F> void Tmainfrm::guarded(F&& work)
{
    try {
        work();
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void Tmainfrm::runCommand(const CommandDef& c)
{
    if (!commandAvailable(c))
        return;
    ProgramState& st = state();
    const QString item = QString::fromLatin1(c.item);
    switch (c.target) {
    case CommandTarget::View:
        showView(QString::fromLatin1(c.view));
        return;
    case CommandTarget::Own:
        switch (c.own) {
        case OwnCommand::Exit: close(); break;
        case OwnCommand::Help: openHelp(); break;
        case OwnCommand::OpenDocument: openDocument(); break;
        case OwnCommand::Add: addRecord(); break;
        case OwnCommand::Edit: editRecord(); break;
        case OwnCommand::Delete: deleteRecord(); break;
        case OwnCommand::Search: searchGrid(); break;
        case OwnCommand::Sort: sortCaseList(); break;
        case OwnCommand::Filter: switchFilter(); break;
        case OwnCommand::None: break;
        }
        return;
    case CommandTarget::BatchDialog: {
        if (c.serviceCommand != NoValue) {
            m_dm.sets.tmpqpacient.close();
            st.ServiceCommand = c.serviceCommand;
        }
        if (c.flags & SetsBatchRunning)
            st.BatchRunning = true;
        const int loadsBefore = m_caseListLoads;
        guarded([&] { m_openers.batchDialog(BatchMode(c.mode)); });
        if (c.flags & SetsBatchRunning)
            st.BatchRunning = false;
        // A run in the dialog has reloaded the list already; once is enough.
        if ((c.flags & WritesCaseCount) && m_caseListLoads == loadsBefore)
            reloadCaseList();
        return;
    }
    case CommandTarget::RegistryForm:
        if (c.templateFile)
            st.RegistryTemplatePath = st.ProgramDir + QStringLiteral("reports/") + QString::fromLatin1(c.templateFile);
        guarded([&] { m_openers.registryForm(RegistryMode(c.mode)); });
        return;
    case CommandTarget::ReferenceBook:
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] { m_openers.referenceBook(SpravMode(c.mode)); });
        return;
    case CommandTarget::SelectionDialog:
        guarded([&] { m_openers.selectionDialog(SelectionMode(c.mode)); });
        return;
    case CommandTarget::SettingsDialog:
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] { m_openers.settingsDialog(SettingsMode(c.mode)); });
        return;
    case CommandTarget::Statistics:
        guarded([&] { m_openers.statistics(); });
        return;
    case CommandTarget::XmlExport:
        guarded([&] { m_openers.xmlExport(); });
        return;
    case CommandTarget::PrvsRecode:
        guarded([&] { m_openers.specialtyRecode(); });
        return;
    case CommandTarget::ItemWork:
        guarded([&] { m_openers.itemWork[item](); });
        return;
    }
}

void Tmainfrm::addRecord()
{
    if (!addAvailable())
        return;
    if (m_caseSyncPending)
        syncCurrentCase();
    ProgramState& st = state();
    TDMDatasets& sets = m_dm.sets;
    const QString lpu = workingLpu();
    if (currentTab() == LeftTab::Accounts) {
        if (m_accountTree->currentItem() != m_accountTree->topLevelItem(0))
            return;  // cases inside an account are not added here
        st.CaseIsNew = true;
        st.PersonLookupDone = false;
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        guarded([&] {
            sets.qPacient.append();
            if (SettingsFile* ini = settingsOrNull()) {
                applyNewCaseDefaults(*ini, sets.qPacient);
                appendFirstMovement(*ini, sets.qpacmov);
            } else {
                sets.qPacient.setValue(QStringLiteral("ANONYM_ID"), 2);
                sets.qPacient.setValue(QStringLiteral("PAYTYPE_ID"), 1);
            }
            m_openers.caseCard(CaseCardRequest{true, false, false});
        });
        cancelPendingEdits();
        reloadCaseList();
        return;
    }
    const int node = lpuNodeIndex();
    guarded([&] {
        if (node == 3) {
            sets.doctor.append();
            sets.doctor.setValue(QStringLiteral("LPU"), lpu);
            m_openers.selectionDialog(SelectionMode::Doctor);
        } else if (node == 1) {
            sets.profiles.append();
            sets.profiles.setValue(QStringLiteral("LPU"), lpu);
            SwitchKeyboardLayout(QStringLiteral("Ru"));
            m_openers.referenceBook(SpravMode::NewInsuranceOrder);
        } else if (node == 0) {
            const std::optional<QString> chosen = m_openers.selectionDialog(SelectionMode::PayerChoice);
            if (!chosen || chosen->isEmpty())
                return;
            const QString picked = *chosen;
            const bool payer =
                sql::exists(m_dm.database(), QStringLiteral("select first 1 1 from COMPANY where COMPANY_NAME = ?"), {picked});
            const QVariant id = sql::scalar(m_dm.database(), QStringLiteral("select RECVIZ_ID from GET_RECVIZ_ID"));
            if (id.isNull())
                throw DataError(QStringLiteral("процедура GET_RECVIZ_ID не вернула ключа"));
            sets.rekviz.append();
            sets.rekviz.setValue(QStringLiteral("LPU"), lpu);
            sets.rekviz.setValue(QStringLiteral("TIPE"), payer ? 1 : 0);
            sets.rekviz.setValue(QStringLiteral("NAME"), picked);
            sets.rekviz.setValue(QStringLiteral("ID"), id);
            m_openers.referenceBook(SpravMode::BankDetails);
        }
    });
    UpdateToolButtons();
}

void Tmainfrm::editRecord()
{
    if (!editAvailable())
        return;
    if (m_caseSyncPending)
        syncCurrentCase();
    ProgramState& st = state();
    TDMDatasets& sets = m_dm.sets;
    if (currentTab() == LeftTab::Accounts) {
        Dataset& p = sets.qPacient;
        if (m_caseModel->rowCount() == 0 || !p.isActive() || p.isEmpty())
            return;
        st.CaseIsNew = false;
        st.PersonLookupDone = true;
        SwitchKeyboardLayout(QStringLiteral("Ru"));
        CaseCardRequest request;
        AccountNode* node = nodeOf(m_accountTree->currentItem());
        guarded([&] {
            if (node && node->isRootZero()) {
                request.refusalTicked = p.value(QStringLiteral("OTKAZ")).toInt() > 0;
                SettingsFile* ini = settingsOrNull();
                if (ini && ini->read(kv::CardOtchA)) {
                    const int sex = p.value(QStringLiteral("SEX")).toInt();
                    if (sex == 1 || sex == 2) {
                        const QString wanted = sex == 1 ? QStringLiteral("М") : QStringLiteral("Ж");
                        sets.lastn.setFilter([wanted](const Dataset& d) {
                            return d.value(QStringLiteral("SEX")).toString().trimmed() == wanted;
                        });
                    } else {
                        sets.lastn.setFilter(nullptr);
                    }
                    if (sets.lastn.isActive())
                        sets.lastn.refresh();
                }
                for (const char* f : {"PR_M", "VID_TR"})
                    if (p.hasField(QString::fromLatin1(f)) && p.value(QString::fromLatin1(f)).isNull()) {
                        if (!p.isEditing())
                            p.edit();
                        p.setValue(QString::fromLatin1(f), 0);
                    }
            } else {
                request.readOnly = st.AllowAccountEdit != 1;
            }
            m_openers.caseCard(request);
        });
        cancelPendingEdits();
        reloadCaseList();
        return;
    }
    const int node = lpuNodeIndex();
    guarded([&] {
        if (node == 0) {
            SwitchKeyboardLayout(QStringLiteral("Ru"));
            m_openers.referenceBook(SpravMode::BankDetails);
        } else if (node == 1) {
            m_openers.referenceBook(SpravMode::InsuranceOrder);
        } else if (node == 3) {
            m_openers.selectionDialog(SelectionMode::Doctor);
        }
    });
    UpdateToolButtons();
}

void Tmainfrm::deleteRecord()
{
    if (m_caseSyncPending)
        syncCurrentCase();
    if (m_dialogs.question(QStringLiteral("Подтвердите команду удаления записи"),
                           DialogButton::Yes | DialogButton::No, MessageKind::Information, QStringLiteral("Удаление"))
        != DialogButton::Yes) {
        m_dialogs.message(QStringLiteral("Отмена операции"), MessageKind::Information, QStringLiteral("Удаление"));
        return;
    }
    TDMDatasets& sets = m_dm.sets;
    const bool casePage = currentTab() == LeftTab::Accounts;
    const int node = lpuNodeIndex();
    Dataset* changed = nullptr;
    if (casePage && m_accountTree->currentItem() != m_accountTree->topLevelItem(0))
        return;
    try {
        m_dm.work([&] {
            if (casePage) {
                changed = &sets.qPacient;
                if (sets.qPacient.isActive() && !sets.qPacient.isEmpty())
                    sets.qPacient.remove();
            } else if (node == 0) {
                changed = &sets.rekviz;
                if (!sets.rekviz.isEmpty())
                    sets.rekviz.remove();
            } else if (node == 3) {
                changed = &sets.doctor;
                if (!sets.doctor.isEmpty())
                    sets.doctor.remove();
            } else if (node == 1) {
                changed = &sets.profiles;
                if (!sets.profiles.isEmpty())
                    sets.profiles.remove();
                Dataset& svod = sets.qsvod;
                if (!svod.isActive())
                    svod.open();
                if (!svod.isEmpty()) {
                    svod.edit();
                    for (int f = 1; f < svod.fieldCount(); ++f)
                        if (!svod.fieldDef(f).calculated)
                            svod.fieldAt(f).clear();
                    svod.post();
                }
            }
        });
    } catch (const DataError&) {
        // a row still referenced and the like: the row stays, nothing is said
        if (changed && changed->isActive())
            guarded([&] { changed->refresh(); });
    }
    if (casePage)
        reloadCaseList();
    UpdateToolButtons();
}

void Tmainfrm::searchGrid()
{
    if (!m_openers.selectionDialog)
        return;
    QWidget* focused = focusWidget();
    auto* grid = qobject_cast<DataGrid*>(focused);
    if (!grid && focused)
        grid = qobject_cast<DataGrid*>(focused->parentWidget());
    if (!grid) {
        m_dialogs.message(QStringLiteral("Не выбрана таблица для поиска"), MessageKind::Error);
        return;
    }
    m_activeGrid = grid;
    guarded([&] { m_openers.selectionDialog(SelectionMode::Search); });
}

void Tmainfrm::openDocument()
{
    const QString file = m_dialogs.chooseFile(QStringLiteral("Открыть"), state().ProgramDir, QString());
    if (!file.isEmpty())
        m_dialogs.openDocument(file);
}

void Tmainfrm::openHelp() { openHelpFile(m_dialogs, state().ProgramDir); }

// ---- shutdown -------------------------------------------------------------------------------------

void Tmainfrm::cancelPendingEdits()
{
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

void Tmainfrm::closeFromOutermostLoop()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // a dialog's loop still unwinding: its caller finishes first
            if (QThread::currentThread()->loopLevel() > 1) {
                closeFromOutermostLoop();
                return;
            }
            close();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

// ---- account commands, grid copy, backup and restore ---------------------------------

void Tmainfrm::excelbtnClick()
{
    auto* grid = qobject_cast<DataGrid*>(focusWidget());
    QAbstractItemModel* shown = grid ? grid->model() : nullptr;
    // the rows in the order the grid shows them
    QAbstractItemModel* source = shown;
    auto* proxy = qobject_cast<QAbstractProxyModel*>(shown);
    if (proxy)
        source = proxy->sourceModel();
    auto* cases = qobject_cast<RowCursorModel*>(source);  // any grid read on demand: copied whole
    auto* rows = qobject_cast<DatasetModel*>(source);
    const bool isDataGrid = grid && (cases || (rows && rows->dataset()));
    const int maxsize = settingsOrNull() ? settingsIni().read(kv::ConstansMaxsize) : kv::ConstansMaxsize.def;
    try {
        gridCopyCommand(m_dialogs, isDataGrid, state().ProgramDir, [&]() -> QString {
            DeleteFolderFiles(state().ProgramDir + QStringLiteral("temp"));
            if (cases)
                while (cases->canFetchMore(QModelIndex()))
                    cases->fetchMore(QModelIndex());
            QStringList titles;
            QList<int> columns;
            for (int c = 0; c < shown->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                titles << shown->headerData(c, Qt::Horizontal).toString();
                columns << c;
            }
            const GridCopyRows copy{shown->rowCount(), [&](int row, int column) -> QVariant {
                                        QModelIndex index = shown->index(row, columns[column]);
                                        if (proxy)
                                            index = proxy->mapToSource(index);
                                        if (cases)
                                            return cases->value(index.row(), cases->fieldOfColumn(index.column()));
                                        return rows->dataset()->valueAt(index.row(),
                                                                        rows->fieldOfColumn(index.column()));
                                    }};
            return copyRowsToWorkbook(titles, copy, state().ProgramDir, m_dialogs, maxsize);
        });
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::exception& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

const AccountNode* Tmainfrm::currentAccount() const
{
    const AccountNode* node = nodeOf(m_accountTree->currentItem());
    return node && node->isAccount() ? node : nullptr;
}

void Tmainfrm::showCasesWithoutAccount()
{
    QTreeWidgetItem* root = m_accountTree->topLevelItem(0);
    const bool onRoot = m_accountTree->currentItem() == root;
    rebuildAccountTree();  // selects root 0 on its way, which reads its list
    if (onRoot)
        AccountTreeChange(root);
}

void Tmainfrm::releaseDatabase()
{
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

void Tmainfrm::databaseReopened()
{
    const QString code = settingsOrNull() ? settingsIni().read(kv::StartLpu, QStringLiteral("001"))
                                          : QStringLiteral("001");
    Dataset& work = m_dm.sets.LPUWork;
    work.setParam(QStringLiteral("Lpu"), code);
    guarded([&] { work.open(); });
    for (const QString& name : std::as_const(m_reopenAfterRestore))
        if (Dataset* ds = m_dm.sets.find(name); ds && !ds->isActive())
            try {
                ds->open();
            } catch (const DataError&) {
                // a list that cannot be read stays closed, as after a failed open anywhere
            }
    m_reopenAfterRestore.clear();
    showCasesWithoutAccount();
}

void Tmainfrm::closeEvent(QCloseEvent* event)
{
    if (m_connectionClosed) {
        event->accept();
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
