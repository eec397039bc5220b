/*
 * Builds the XML exchange window, whose tab widget holds an account export page, an XML viewer
 * page, an import page, an error log and a "Minimal" progress page, with a status label below it.
 * The window owns a TxmlDM on the given database, an AccountXmlExport reading that model's export
 * source, and XmlPackagePages built on both. Buttons forward their work to the pages object, then
 * copy its account list, import rows, logs and status back into the widgets. Export and import are
 * started through m_runs, which also holds the file choice button, and each action runs inside
 * guarded so that DataError and runtime_error become error messages. ExportAccount lets other code
 * export one account while the window shows only the progress page, hiding it again when done.
 */
#include "exchange/gui/TfXML.h"

#include "data/DataError.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/XmlPackagePages.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QIcon>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace taven {

namespace {

// Gives a flat, read-only, row-selecting tree used as a table by the account and import pages.
QTreeWidget* grid(QWidget* parent, const QStringList& titles)
{
    auto* w = new QTreeWidget(parent);
    w->setHeaderLabels(titles);
    w->setRootIsDecorated(false);
    w->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return w;
}

// Maps an import row's state to a standard style icon; None gives an empty icon.
QIcon pictureIcon(XmlRowPicture picture)
{
    const QStyle* style = QApplication::style();
    switch (picture) {
    case XmlRowPicture::Importing: return style->standardIcon(QStyle::SP_BrowserReload);
    case XmlRowPicture::Imported: return style->standardIcon(QStyle::SP_DialogApplyButton);
    case XmlRowPicture::NotReadOrFailed: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case XmlRowPicture::PartlyRead: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case XmlRowPicture::None: break;
    }
    return {};
}

} // namespace

// m_exporter reads m_dm's export source and m_pages uses both, so they must be created in this
// order.
TfXML::TfXML(const QSqlDatabase& db, const QString& regionCode, const QStringList& setCodes, UserDialogs& dialogs,
             const IniFile& settings, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_settings(settings), m_dm(std::make_unique<TxmlDM>(db, &dialogs)),
      m_exporter(std::make_unique<AccountXmlExport>(m_dm->ExportSource(), regionCode, setCodes, &dialogs)),
      m_pages(std::make_unique<XmlPackagePages>(*m_dm, *m_exporter, dialogs))
{
    setObjectName(QStringLiteral("fXML"));
    auto* layout = new QVBoxLayout(this);
    m_c.pages = new QTabWidget(this);
    layout->addWidget(m_c.pages);
    buildAccountPage();
    buildViewerPage();
    buildImportPage();
    // Comes after the three build calls because they create these buttons; before them the
    // pointers are null.
    m_runs.add({m_c.exportButton, m_c.importButton, m_c.chooseFiles});
    m_c.mErrorLog = new QPlainTextEdit(m_c.pages);
    m_c.mErrorLog->setObjectName(QStringLiteral("mErrorLog"));
    m_c.mErrorLog->setReadOnly(true);
    m_c.pages->addTab(m_c.mErrorLog, QStringLiteral("Лог Ошибок"));

    // Shown alone by ExportAccount while one account is exported.
    m_c.progress = new QLabel(QStringLiteral("Формирование пакета xml..."), m_c.pages);
    m_c.progress->setAlignment(Qt::AlignCenter);
    QFont bold = m_c.progress->font();
    bold.setBold(true);
    m_c.progress->setFont(bold);
    m_c.pages->addTab(m_c.progress, QStringLiteral("Minimal"));

    // A double click on the status panel shows the page tabs.
    m_c.status = new QLabel(QStringLiteral("..."), this);
    m_c.status->setFrameShape(QFrame::StyledPanel);
    // Lets eventFilter catch the double click on the status panel.
    m_c.status->installEventFilter(this);
    layout->addWidget(m_c.status);

    // The window title always follows the text of the current tab.
    connect(m_c.pages, &QTabWidget::currentChanged, this,
            [this](int index) { setWindowTitle(m_c.pages->tabText(index)); });
    m_c.pages->setCurrentIndex(0);
    setWindowTitle(m_c.pages->tabText(0));
}

TfXML::~TfXML() = default;

void TfXML::buildAccountPage()
{
    auto* page = new QWidget(m_c.pages);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_c.cxLPU = new QLineEdit(page);
    m_c.cxLPU->setObjectName(QStringLiteral("cxLPU"));
    m_c.lpuButton = new QPushButton(QStringLiteral("..."), page);
    m_c.exportButton = new QPushButton(QStringLiteral("Export"), page);
    top->addWidget(m_c.cxLPU);
    top->addWidget(m_c.lpuButton);
    top->addWidget(m_c.exportButton);
    v->addLayout(top);
    m_c.accounts = grid(page, {QStringLiteral("Active"), QStringLiteral("ACCOUNT"), QStringLiteral("AC_DATE"),
                               QStringLiteral("WORK_STATUS"), QStringLiteral("COMM1")});
    v->addWidget(m_c.accounts);
    connect(m_c.lpuButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            m_pages->openAccounts(m_c.cxLPU->text().trimmed());
            fillAccounts();
        });
    });
    // Only column 0 holds the tick; the item's position is the row index in m_pages->accounts(),
    // since fillAccounts adds the rows in that order. Changes made while filling never arrive here
    // because fillAccounts blocks the signals.
    connect(m_c.accounts, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0)
            m_pages->setTicked(m_c.accounts->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    connect(m_c.exportButton, &QPushButton::clicked, this, [this] {
        // The text names the run for m_runs.
        m_runs.run(QStringLiteral("экспорт XML"), m_dialogs, [this] { guarded([this] { exportTicked(); }); });
    });
    m_c.pages->addTab(page, QStringLiteral("Формирование XML"));
}

void TfXML::buildViewerPage()
{
    auto* page = new QWidget(m_c.pages);
    auto* v = new QVBoxLayout(page);
    m_c.openFile = new QPushButton(QStringLiteral("OpenFile"), page);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_c.openFile);
    bar->addStretch();
    v->addLayout(bar);
    auto* split = new QSplitter(page);
    m_c.viewer = new QPlainTextEdit(split);
    m_c.viewer->setReadOnly(true);
    m_c.outline = new QTreeWidget(split);
    m_c.outline->setHeaderHidden(true);
    v->addWidget(split);
    connect(m_c.openFile, &QPushButton::clicked, this, [this] { guarded([this] { openFile(); }); });
    m_c.pages->addTab(page, QStringLiteral("Просмотр XML"));
}

void TfXML::buildImportPage()
{
    auto* page = new QWidget(m_c.pages);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    m_c.chooseFiles = new QPushButton(QStringLiteral("Выбрать файлы"), page);
    m_c.importButton = new QPushButton(QStringLiteral("Импорт"), page);
    m_c.importMode = new QComboBox(page);
    m_c.importMode->addItems(xmlImportModeTexts());
    m_c.importMode->setCurrentIndex(0);
    bar->addWidget(m_c.chooseFiles);
    bar->addWidget(m_c.importButton);
    bar->addWidget(new QLabel(QStringLiteral("Режим импорта"), page));
    bar->addWidget(m_c.importMode);
    bar->addWidget(new QLabel(QStringLiteral("*в счетах записи не редактируются"), page));
    bar->addStretch();
    v->addLayout(bar);
    m_c.files = grid(page, {QStringLiteral("Файл Person"), QStringLiteral("Файл данных"), QStringLiteral("Путь"),
                            QStringLiteral("Информация")});
    v->addWidget(m_c.files);
    auto* tabs = new QTabWidget(page);
    m_c.importErrors = new QPlainTextEdit(tabs);
    m_c.importErrors->setReadOnly(true);
    tabs->addTab(m_c.importErrors, QStringLiteral("Ошибки"));
    v->addWidget(tabs);
    connect(m_c.chooseFiles, &QPushButton::clicked, this, [this] { guarded([this] { chooseImportFiles(); }); });
    connect(m_c.importButton, &QPushButton::clicked, this, [this] {
        m_runs.run(QStringLiteral("импорт XML"), m_dialogs, [this] { guarded([this] { runImport(); }); });
    });
    // The combo reports -1 when it has no current item; setting it back to 0 keeps runImport from
    // passing mode 0.
    connect(m_c.importMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            m_c.importMode->setCurrentIndex(0);
    });
    m_c.pages->addTab(page, QStringLiteral("Импорт"));
}

void TfXML::setImportAction(XmlPairImportAction action) { m_pages->setImportAction(std::move(action)); }

void TfXML::setExportScope(const QString& regionCode, const QStringList& setCodes)
{
    m_exporter->SetScope(regionCode, setCodes);
}

void TfXML::setOrganisation(const QString& lpu)
{
    m_c.cxLPU->setText(lpu);
    m_pages->setLpu(lpu);
}

void TfXML::fillAccounts()
{
    // Without the blocker, each setCheckState below would emit itemChanged and send a tick of
    // false to m_pages for every row.
    const QSignalBlocker block(m_c.accounts);
    m_c.accounts->clear();
    for (const LpuAccountRow& row : m_pages->accounts()) {
        auto* item = new QTreeWidgetItem(m_c.accounts, {QString(), QString::number(row.account), row.acDate.toString(QStringLiteral("dd.MM.yyyy")),
                                                        QString::number(row.workStatus), row.comm1});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

void TfXML::exportTicked()
{
    m_c.viewer->clear();
    // Export writes into the test folder derived from the settings and the program folder, then
    // the exporter's log and the pages' status are shown.
    m_pages->exportTicked(xmlTestFolderOf(m_settings, state().ProgramDir));
    showLog();
    m_c.status->setText(m_pages->exportStatus());
}

void TfXML::openFile()
{
    const QString path = m_dialogs.chooseFile(QStringLiteral("Открыть"), QString(), QStringLiteral("XML (*.xml)"));
    if (path.isEmpty())
        return;
    m_c.viewer->clear();
    m_c.outline->clear();
    // An empty text leaves both panes cleared.
    const QString text = xmlTextForView(path);
    if (text.isEmpty())
        return;
    m_c.viewer->setPlainText(text);
    // The lines are taken back from the viewer, so outline rows match the viewer's lines one to
    // one.
    const QStringList lines = m_c.viewer->toPlainText().split(u'\n');
    const std::vector<int> parents = outlineParents(lines);
    std::vector<QTreeWidgetItem*> items;
    items.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const int parent = parents[size_t(i)];
        // A negative parent makes a top-level item; otherwise the parent must be an earlier line,
        // because only earlier items are in items yet.
        auto* item = parent < 0 ? new QTreeWidgetItem(m_c.outline) : new QTreeWidgetItem(items[size_t(parent)]);
        item->setText(0, lines.at(i).trimmed());
        items.push_back(item);
    }
}

void TfXML::chooseImportFiles()
{
    const QStringList chosen = m_dialogs.chooseFiles(QStringLiteral("Выбрать файлы"), QString(), QStringLiteral("XML (*.xml)"));
    if (chosen.isEmpty())
        return;
    m_c.importErrors->clear();
    m_c.outline->clear();
    m_pages->chooseImportFiles(chosen);
    m_c.files->clear();
    // Each row first gets an empty item, because showImportRow looks its item up by index and
    // skips rows that have none.
    for (int i = 0; i < m_pages->importRows().size(); ++i) {
        new QTreeWidgetItem(m_c.files);
        showImportRow(i);
    }
}

void TfXML::showImportRow(int row)
{
    QTreeWidgetItem* item = m_c.files->topLevelItem(row);
    if (!item)
        return;
    const XmlImportRow& r = m_pages->importRows().at(row);
    item->setText(0, r.personsFile);
    item->setText(1, r.dataFile);
    item->setText(2, r.folder);
    item->setText(3, r.info);
    item->setIcon(0, pictureIcon(r.picture));
    // Lets the window repaint after each row while an import is still going on.
    letEventsThrough();
}

void TfXML::runImport()
{
    m_c.importErrors->clear();
    m_pages->runImport(
        m_c.importMode->currentIndex() + 1,
        [this](int row) {
            showImportRow(row);
            showImportLog();
        },
        [this](const QString& text) {
            m_c.status->setText(text);
            letEventsThrough();
        });
    showImportLog();
}

void TfXML::showImportLog() { m_c.importErrors->setPlainText(m_pages->importErrors().join(u'\n')); }

// Only DataError, with its own text, and std::runtime_error, with its UTF-8 what(), are caught;
// any other exception leaves the handler.
void TfXML::guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    } catch (const std::runtime_error& e) {
        m_dialogs.message(QString::fromUtf8(e.what()), MessageKind::Error);
    }
}

void TfXML::ShowPages(const QString& lpu)
{
    // An organisation already in the field is kept; lpu is only a default.
    if (m_c.cxLPU->text().trimmed().isEmpty())
        setOrganisation(lpu);
    m_c.pages->tabBar()->show();
    m_c.pages->setCurrentIndex(0);
    setWindowTitle(m_c.pages->tabText(0));
    // A window smaller than 700 by 450, for example one left at ExportAccount's 376 by 120, is
    // enlarged to 900 by 600.
    if (width() < 700 || height() < 450)
        resize(900, 600);
    show();
    raise();
    activateWindow();
}

void TfXML::showLog() { m_c.mErrorLog->setPlainText(m_exporter->Log().Lines().join(u'\n')); }

AccountXmlOutcome TfXML::ExportAccount(const Struct_Account& account, const QString& folder)
{
    m_c.viewer->clear();
    m_c.outline->clear();
    setOrganisation(account.AccountLpu);
    // With the tab bar hidden only the progress page is reachable, until a double click on the
    // status panel shows the tabs again.
    m_c.pages->setCurrentWidget(m_c.progress);
    m_c.pages->tabBar()->hide();
    setWindowTitle(m_c.pages->tabText(m_c.pages->currentIndex()));
    resize(376, 120);
    show();
    // Lets the progress page paint before the export blocks the event loop.
    letEventsThrough();
    const AccountXmlOutcome outcome = m_exporter->ExportAccount(account, folder);
    showLog();
    // The window is hidden again; the outcome goes to the caller and the log stays in the error
    // page.
    hide();
    return outcome;
}

void TfXML::reject()
{
    // the window stays while its run lasts: hidden, it would still hold the run
    if (!m_runs.running())
        QDialog::reject();
}

// A double click on the status panel shows the tab bar and is consumed; every other event goes on
// to the base class.
bool TfXML::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_c.status && event->type() == QEvent::MouseButtonDblClick) {
        m_c.pages->tabBar()->show();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace taven
