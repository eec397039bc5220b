/*
 * Builds the modal reference-book dialog and runs it in the one mode held by SpravBook.
 * Construction builds the list page (search toolbar, operation-period buttons, grid, button
 * panel); setUpMode then either adds the bank-details or insurance-order page to the stacked
 * widget, or sets the book up and shows the list. The grid shows the book's current dataset
 * through a DatasetModel that bindModel recreates whenever the dataset may change, keeping the
 * current row in step both ways. A double click or Enter stores the book's pick and accepts; done
 * cancels the editing pages on any other result and lets the book finish before closing.
 */
#include "data/gui/Spravfrm.h"

#include "data/DM.h"
#include "data/DatasetModel.h"
#include "data/gui/SpravRekvizPage.h"
#include "data/gui/SpravZakazPage.h"
#include "platform/Utility.h"
#include "platform/gui/GridTitles.h"
#include "platform/gui/QtUserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace taven {

// m_ownDialogs is declared before m_dialogs, so the owned dialogs exist before the reference binds
// to them.
Tspravfrm::Tspravfrm(TDM& dm, SpravMode mode, QWidget* parent, SpravOptions options)
    : QDialog(parent),
      m_dm(dm),
      m_ownDialogs(std::make_unique<QtUserDialogs>(this)),
      m_dialogs(*m_ownDialogs),
      m_book(std::make_unique<SpravBook>(dm, m_dialogs, mode, std::move(options)))
{
    build();
    setUpMode();
}

// m_ownDialogs stays empty; the caller's dialogs must outlive the form.
Tspravfrm::Tspravfrm(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* parent, SpravOptions options)
    : QDialog(parent),
      m_dm(dm),
      m_dialogs(dialogs),
      m_book(std::make_unique<SpravBook>(dm, dialogs, mode, std::move(options)))
{
    build();
    setUpMode();
}

Tspravfrm::~Tspravfrm()
{
    // the grid's model goes before the dataset can change under it
    if (m_grid)
        m_grid->setModel(nullptr);
    // Deleting the model also removes it from this dialog's children, so it is not deleted twice.
    delete m_model;
}

void Tspravfrm::build()
{
    setObjectName(QStringLiteral("spravfrm"));
    setWindowTitle(QString::fromLatin1(sprav::kDesignCaption));
    resize(sprav::kDesignWidth, sprav::kDesignHeight);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_notebook = new QStackedWidget(this);
    m_notebook->setObjectName(QStringLiteral("Notebook1"));
    layout->addWidget(m_notebook);

    // the list page
    m_listPage = new QWidget(m_notebook);
    m_listPage->setObjectName(QStringLiteral("spravpage"));
    auto* list = new QVBoxLayout(m_listPage);
    list->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar(m_listPage);
    m_toolbar->setObjectName(QStringLiteral("ToolBar1"));
    m_searchLabel = new QLabel(m_toolbar);
    m_searchLabel->setObjectName(QStringLiteral("Label3"));
    m_toolbar->addWidget(m_searchLabel);
    m_search = new QLineEdit(m_toolbar);
    m_search->setObjectName(QStringLiteral("Edit1"));
    // The filter turns Enter here into searchFromBox.
    m_search->installEventFilter(this);
    m_toolbar->addWidget(m_search);
    m_periodLabel = new QLabel(QStringLiteral("  операции за  "), m_toolbar);
    m_periodLabel->setObjectName(QStringLiteral("Label29"));
    // Widgets on a toolbar are shown and hidden through the actions it returns, so the label and
    // each period button are kept as actions.
    m_periodActions << m_toolbar->addWidget(m_periodLabel);
    m_periods = new QButtonGroup(this);
    m_periods->setExclusive(true);
    const auto periods = sprav::operPeriods();
    for (int i = 0; i < int(periods.size()); ++i) {
        auto* b = new QToolButton(m_toolbar);
        b->setObjectName(QString::fromLatin1(periods[i].button));
        b->setText(QString::fromLatin1(periods[i].caption));
        b->setCheckable(true);
        // A button's id is its index in operPeriods; periodChosen passes it to selectOperPeriod
        // and showList checks the button with the book's selected id.
        m_periods->addButton(b, i);
        m_periodActions << m_toolbar->addWidget(b);
    }
    // Hidden until showList finds the operation-codes mode with a selected period.
    for (QAction* a : m_periodActions)
        a->setVisible(false);
    connect(m_periods, &QButtonGroup::buttonClicked, this, &Tspravfrm::periodChosen);
    list->addWidget(m_toolbar);

    m_grid = new QTableView(m_listPage);
    m_grid->setObjectName(QStringLiteral("spravgrid"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // a typed character goes to the search box; cells are edited with F2
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // one line per record, as a reference list reads best
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    // The filter hands the grid's keys to gridKey: Enter, Insert, Ctrl+Delete and typed
    // characters.
    m_grid->installEventFilter(this);
    list->addWidget(m_grid, 1);
    m_menu = new QMenu(this);
    QAction* excel = m_menu->addAction(QStringLiteral("Перебросить в Excel"));
    excel->setObjectName(QStringLiteral("Excel1"));
    connect(excel, &QAction::triggered, this, &Tspravfrm::copyToExcel);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { pickByDoubleClick(); });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { cellClicked(index.row(), index.column()); });

    m_panel = new QWidget(m_listPage);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(m_panel);
    m_add = new QPushButton(QStringLiteral("Добавить"), m_panel);
    m_add->setObjectName(QStringLiteral("addsb"));
    m_edit = new QPushButton(QStringLiteral("Изменить"), m_panel);
    m_edit->setObjectName(QStringLiteral("editsb"));
    m_delete = new QPushButton(QStringLiteral("Удалить"), m_panel);
    m_delete->setObjectName(QStringLiteral("delsb"));
    for (QPushButton* b : {m_add, m_edit, m_delete}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    connect(m_add, &QPushButton::clicked, this, &Tspravfrm::addRecord);
    connect(m_edit, &QPushButton::clicked, this, &Tspravfrm::editRecord);
    connect(m_delete, &QPushButton::clicked, this, &Tspravfrm::deleteRecord);
    list->addWidget(m_panel);
    m_notebook->addWidget(m_listPage);
}

QList<QAbstractButton*> Tspravfrm::periodButtons() const { return m_periods->buttons(); }

std::optional<QStringList> Tspravfrm::organisationShown() const
{
    // Without a bank-details page there is nothing to report.
    return m_rekvizPage ? m_rekvizPage->logic().organisationShown() : std::nullopt;
}

SpravPage Tspravfrm::currentPage() const
{
    QWidget* shown = m_notebook->currentWidget();
    // The bank-details page sits inside a scroll area, so the shown widget is its ancestor; the
    // order page is added directly.
    if (m_rekvizPage && shown && shown->isAncestorOf(m_rekvizPage))
        return SpravPage::Rekviz;
    if (m_zakazPage && shown == m_zakazPage)
        return SpravPage::Zakaz;
    return SpravPage::List;
}

void Tspravfrm::reportFailure(const std::exception& e) { m_dialogs.message(spravErrorText(e), MessageKind::Error); }

void Tspravfrm::setUpMode()
{
    // The list height comes first; a page chosen below may resize again.
    resize(width(), sprav::kListHeight);
    m_notebook->setCurrentWidget(m_listPage);
    m_panel->hide();

    const sprav::ModeDef* def = m_book->def();
    // Unchanged leaves the keyboard layout alone; otherwise it switches to Ru or En.
    if (def && def->keyboard != sprav::Keyboard::Unchanged)
        SwitchKeyboardLayout(def->keyboard == sprav::Keyboard::Ru ? QStringLiteral("Ru") : QStringLiteral("En"));

    const SpravPage page = m_book->page();
    // A failed setUp is reported and the form still opens on its page.
    try {
        if (page == SpravPage::Rekviz) {
            // the page is taller than the form's 576 pixels and than small
            // screens: it scrolls
            auto* scroll = new QScrollArea(m_notebook);
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_rekvizPage = new SpravRekvizPage(m_dm, m_dialogs, scroll);
            scroll->setWidget(m_rekvizPage);
            m_notebook->addWidget(scroll);
            m_notebook->setCurrentWidget(scroll);
            setWindowTitle(QStringLiteral("Банковские реквизиты"));
            connect(m_rekvizPage, &SpravRekvizPage::closeRequested, this,
                    [this](bool saved) { done(saved ? Accepted : Rejected); });
            m_rekvizPage->setUp();
            // The logic's size is used only when it gives a positive width.
            if (m_rekvizPage->logic().width() > 0)
                resize(m_rekvizPage->logic().width(), m_rekvizPage->logic().height());
        } else if (page == SpravPage::Zakaz) {
            m_zakazPage = new SpravZakazPage(m_dm, m_dialogs, m_book->mode(), m_notebook);
            m_notebook->addWidget(m_zakazPage);
            m_notebook->setCurrentWidget(m_zakazPage);
            setWindowTitle(QStringLiteral("Страховой заказ"));
            resize(292, 343);
            connect(m_zakazPage, &SpravZakazPage::closeRequested, this,
                    [this](bool saved) { done(saved ? Accepted : Rejected); });
            m_zakazPage->setUp();
        } else {
            m_book->setUp();
        }
    } catch (const std::exception& e) {
        reportFailure(e);
    }

    // The list is shown even after a failed setUp.
    if (page == SpravPage::List)
        showList();
    m_searchLabel->setText(m_book->searchCaption(0));
    // Centring happens after the last resize, on the primary screen's free area.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tspravfrm::showList()
{
    setWindowTitle(m_book->caption());
    resize(m_book->width(), sprav::kListHeight);
    const sprav::ModeDef* def = m_book->def();
    // The panel appears only when the mode has buttons; Изменить further depends on editButton.
    if (def && def->buttons) {
        m_panel->show();
        m_edit->setVisible(def->editButton);
    }
    // Action 0 is the label, so period i is action i + 1; operButtons {0, 2} shows the label and
    // actions 1 and 3.
    if (m_book->mode() == SpravMode::OperationCodes && m_book->operSelected() >= 0) {
        m_periodActions.first()->setVisible(true);
        for (int i : m_book->operButtons())
            m_periodActions[i + 1]->setVisible(true);
        m_periods->button(m_book->operSelected())->setChecked(true);
        markPeriod();
    }
    bindModel(m_book->dataset());
    // The grid gets focus only when the book asks, a dataset exists and the mode is a table;
    // otherwise typing starts in the search box.
    if (m_book->focusGrid() && m_book->dataset() && def && def->kind == sprav::ModeKind::Table)
        m_grid->setFocus();
    else
        m_search->setFocus();
}

void Tspravfrm::bindModel(Dataset* dataset)
{
    // The grid lets go of the old model before it is deleted, so the view never holds a deleted
    // model.
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (!dataset)
        return;
    m_model = new DatasetModel(dataset, this);
    m_model->setTitleSource([this](int column) { return m_book->columnTitle(column); });
    m_model->setReadOnly(!m_book->editable());
    m_grid->setModel(m_model);
    // A row chosen in the grid becomes the model's current row.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, m_model,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    m_model->setCurrentRow(current.row());
            });
    // The grid moves only when its row differs, which stops the two connections from bouncing; the
    // column is kept, or 0 when there is none.
    connect(m_model, &DatasetModel::currentRowChanged, m_grid, [this](int row) {
        if (row < 0 || !m_model || row >= m_model->rowCount())
            return;
        const int column = std::max(0, m_grid->currentIndex().column());
        if (m_grid->currentIndex().row() != row)
            m_grid->setCurrentIndex(m_model->index(row, column));
    });
    // Refusals with an empty text stay silent.
    connect(m_model, &DatasetModel::entryRefused, this,
            [this](const QString& text) {
                if (!text.isEmpty())
                    m_dialogs.message(text, MessageKind::Error);
            });
    // Column widths are applied again after every model reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Tspravfrm::applyColumnWidths);
    applyColumnWidths();
    // The starting cell follows the dataset's record only when it is open, has a record and the
    // model has columns.
    if (dataset->isActive() && dataset->recNo() >= 0 && m_model->columnCount() > 0)
        m_grid->setCurrentIndex(m_model->index(dataset->recNo(), 0));
}

void Tspravfrm::applyColumnWidths()
{
    if (!m_model)
        return;
    const QList<SpravColumn> columns = m_book->columns();
    // A width of 0 or less keeps the grid's default; titles then widen any column too narrow for
    // them.
    for (int c = 0; c < columns.size(); ++c)
        if (columns[c].width > 0)
            m_grid->setColumnWidth(c, columns[c].width);
    widenColumnsToTitles(*m_grid);
}

void Tspravfrm::bindSprQuery()
{
    // The book switches to SprQuery before the grid is bound to its dataset.
    m_book->showSprQuery();
    bindModel(m_book->dataset());
    m_searchLabel->setText(m_book->searchCaption(0));
}

void Tspravfrm::setColumnTitle(int column, const QString& title, int width)
{
    m_book->setColumnTitle(column, title, width);
    if (m_model) {
        // The header is told to reread the title; a given width is raised to the title's width, so
        // 40 with a title needing 70 becomes 70.
        emit m_model->headerDataChanged(Qt::Horizontal, column, column);
        if (width > 0)
            m_grid->setColumnWidth(column, qMax(width, titleWidth(*m_grid, column)));
    }
    // Column 0's title is the search caption shown by default.
    if (column == 0)
        m_searchLabel->setText(m_book->searchCaption(0));
}

// ---- picks, hints and search ---------------------------------------------------------

void Tspravfrm::pickByDoubleClick()
{
    // When the book gives no pick the form stays open.
    if (auto pick = m_book->pick(SpravBook::PickBy::DoubleClick)) {
        m_picked = std::move(pick);
        done(Accepted);
    }
}

void Tspravfrm::pickByEnter()
{
    if (auto pick = m_book->pick(SpravBook::PickBy::Enter)) {
        m_picked = std::move(pick);
        done(Accepted);
    }
}

void Tspravfrm::cellClicked(int row, int column)
{
    // Clicking moves the dataset to the clicked row before hints are looked up.
    if (m_model && row >= 0)
        m_model->setCurrentRow(row);
    m_searchLabel->setText(m_book->searchCaption(column));
    const QString hint = m_book->hintFor(column);
    // A column without a hint hides any tooltip left from another cell.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    const QRect cell = m_grid->visualRect(m_model->index(row, column));
    // The hint appears under the cell and goes after 5000 ms or when the mouse leaves the cell.
    QToolTip::showText(m_grid->viewport()->mapToGlobal(cell.bottomLeft()), hint, m_grid->viewport(), cell, 5000);
}

void Tspravfrm::searchFromBox()
{
    const QString text = m_search->text();
    // An empty box searches nothing.
    if (text.isEmpty())
        return;
    const int column = std::max(0, m_grid->currentIndex().column());
    // The search runs in the current column, 0 when none; on success the grid moves to the found
    // record and takes focus, otherwise focus stays in the box.
    if (m_book->search(column, text)) {
        if (m_model && m_book->dataset())
            m_grid->setCurrentIndex(m_model->index(m_book->dataset()->recNo(), column));
        m_grid->setFocus();
    }
}

void Tspravfrm::gridKey(QKeyEvent* key, bool& handled)
{
    handled = false;
    // Enter is always consumed, even when no pick follows.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        handled = true;
        pickByEnter();
        return;
    }
    Dataset* ds = m_book->dataset();
    if (m_book->editable() && ds) {
        // Insert without modifiers appends a row, only when the book allows editing and has a
        // dataset.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            handled = true;
            try {
                ds->append();
            } catch (const std::exception& e) {
                reportFailure(e);
            }
            return;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            handled = true;
            if (m_dialogs.question(QStringLiteral("Удалить запись?"), DialogButton::Yes | DialogButton::No) ==
                DialogButton::Yes) {
                try {
                    // A row still being inserted is cancelled rather than deleted; an empty
                    // dataset has nothing to delete.
                    if (ds->state() == DatasetState::Insert)
                        ds->cancel();
                    else if (!ds->isEmpty())
                        ds->remove();
                } catch (const std::exception& e) {
                    reportFailure(e);
                }
            }
            return;
        }
    }
    const QString text = key->text();
    // A printable character without Ctrl or Alt (Shift is allowed) goes to the search box, with
    // the cursor at its end so typing continues there.
    if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        handled = true;
        m_search->setText(m_search->text() + text);
        m_search->setFocus();
        m_search->setCursorPosition(int(m_search->text().size()));
    }
}

bool Tspravfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_grid) {
            bool handled = false;
            gridKey(key, handled);
            // Keys gridKey leaves alone go on to the base handler.
            if (handled)
                return true;
        } else if (watched == m_search && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            searchFromBox();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- operation-code periods ------------------------------------------------------------

void Tspravfrm::periodChosen(QAbstractButton* button)
{
    const int period = m_periods->id(button);
    // After a failure the buttons are still marked and the grid rebound, as the dataset may
    // already have changed.
    try {
        m_book->selectOperPeriod(period);
    } catch (const std::exception& e) {
        reportFailure(e);
    }
    markPeriod();
    bindModel(m_book->dataset());
    m_searchLabel->setText(m_book->searchCaption(0));
}

void Tspravfrm::markPeriod()
{
    // The checked period turns red; every other button returns to the default style.
    for (QAbstractButton* b : m_periods->buttons())
        b->setStyleSheet(b->isChecked() ? QStringLiteral("color: red;") : QString());
}

// ---- buttons under the list ------------------------------------------------------------

void Tspravfrm::addRecord()
{
    std::optional<RowDialog> page;
    try {
        // An empty result means there is no row dialog to open.
        page = m_book->addRow();
    } catch (const std::exception& e) {
        reportFailure(e);
        return;
    }
    if (!page)
        return;
    if (m_rowDialog)
        m_rowDialog(*page, this);
    else
        m_grid->setFocus();  // no dialog: the new row is typed in the grid
}

void Tspravfrm::editRecord()
{
    // Editing needs both the book's permission and an opener.
    if (!m_book->showEditButton() || !m_rowDialog)
        return;
    m_rowDialog(SpravBook::editDialog(), this);
}

void Tspravfrm::deleteRecord() { m_book->deleteRow(); }

// ---- copy to a workbook ----------------------------------------------------------------

void Tspravfrm::copyToExcel()
{
    // The book is told whether the grid has focus.
    m_book->copyToWorkbook(focusWidget() == m_grid);
}

// ---- closing ---------------------------------------------------------------------------

void Tspravfrm::done(int result)
{
    // Esc, the close box and Cancel leave the editing pages without saving
    if (result != Accepted) {
        if (m_rekvizPage)
            m_rekvizPage->cancel();
        if (m_zakazPage)
            m_zakazPage->cancel();
    }
    // The book finishes on every result, accepted or not.
    m_book->finish();
    QDialog::done(result);
}

std::optional<SpravPick> pickFromSprav(TDM& dm, UserDialogs& dialogs, SpravMode mode, QWidget* owner,
                                       SpravOptions options)
{
    // The form lives on the stack; exec returns once done has run, and the pick is read
    // afterwards.
    Tspravfrm form(dm, dialogs, mode, owner, std::move(options));
    form.exec();
    return form.picked();
}

}  // namespace taven
