/*
 * Shows the case's movement rows of the qpacmov dataset in a table, with editing split across
 * three types. MovementGridModel fixes the columns from a static table. MovementGridDelegate
 * paints a button in the three list columns, masks date editors, remembers whether the last editor
 * write was refused and hands editor keys to the grid. MovementGrid keeps the view's current row
 * and the dataset's record in step both ways under a syncing flag, and turns keys, menu actions
 * and button clicks into calls on MovementList or on its replaceable picker, list and oncology
 * openers. Key actions first write an open cell editor and stop when its entry is refused.
 */
#include "card/gui/MovementGrid.h"

#include "card/gui/OperListPage.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/ReportFailures.h"
#include "data/gui/Spravfrm.h"
#include "platform/SettingsIni.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"
#include "platform/gui/DateBox.h"
#include "platform/gui/GridTitles.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace taven {

namespace {

// Latin-1 is enough for field names and setting keys; the Cyrillic titles and menu texts need
// UTF-8.
QString l(const char* s) { return QString::fromLatin1(s); }
QString u(const char* s) { return QString::fromUtf8(s); }

// One column of the grid: the dataset field it shows and its heading.
struct MovementColumn {
    const char* field;
    const char* title;  // null: the field's own label
};

// The grid's columns in their order. KOD_SPEC, PERV and NOMK_ID belong to
// the movement but are never shown.
constexpr MovementColumn kColumns[] = {
    {"PROF", "Проф."},
    {"profname", "Наименование"},
    {"MESL", "МЭС"},
    {"DATE_IN", "Начало леч."},
    {"DATE_OUT", "Оконч. леч."},
    {"MKB", "МКБ"},
    {"KDFACT", "К/д"},
    {"UKMP", "УКМП"},
    {"DR_CODE", "Код вр."},
    {"PROFIL", "Профиль МП"},
    {"PRVS", "Специальность"},
    {"OPER", "Опер."},
    {"OPERLISTSTR", "Список кодов операций"},
    {"MKBLISTSTR", "Список МКБ"},
    {"SH", "Критерий"},
    {"VID_HMP", "вид ВМП"},
    {"METOD_HMP", "метод ВМП"},
    {"otdelenie", "Подразделение"},
    {"ONKSLSTRING", "ОНКО/лек."},
    {"C_ZAB", "Характер о/заб. "},
    {"HGR", "группа ВМП"},
    {"IDMODP", "модель ВМП"},
};

// Every field test in this file goes through this case-insensitive compare, so a field reported as
// "oper" still matches "OPER".
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// These five fields are passed as the read-only flag of their GridColumn.
bool readOnlyField(const QString& f)
{
    for (const char* name : {"profname", "KDFACT", "OPERLISTSTR", "MKBLISTSTR", "ONKSLSTRING"})
        if (same(f, name))
            return true;
    return false;
}

// A missing or unreadable settings file gives the ConstansDel default instead of an exception in
// the middle of a key press.
int deleteSetting()
{
    try {
        return settingsIni().read(kv::ConstansDel);
    } catch (const std::exception&) {
        return kv::ConstansDel.def;
    }
}

}  // namespace

// ---- model ------------------------------------------------------------------------------

MovementGridModel::MovementGridModel(Dataset* pacmov, QObject* parent) : DatasetModel(pacmov, parent)
{
    // One GridColumn per table entry, in table order; the third flag is set for OPER alone, the
    // fourth for the five read-only fields.
    QList<GridColumn> columns;
    for (const MovementColumn& c : kColumns)
        columns << GridColumn{l(c.field), c.title ? u(c.title) : QString(), same(l(c.field), "OPER"),
                              readOnlyField(l(c.field))};
    setColumns(columns);
}

// Static so the delegate can ask with nothing but a field name; these three columns are the ones
// painted with a button and opened by F2.
bool MovementGridModel::hasButton(const QString& field)
{
    return same(field, "OPERLISTSTR") || same(field, "MKBLISTSTR") || same(field, "ONKSLSTRING");
}

QString MovementGridModel::fieldName(int column) const
{
    // A column with no field gives a negative index and so an empty name, which hasButton and
    // every field test reject.
    const int f = fieldOfColumn(column);
    return f >= 0 && dataset() ? dataset()->fieldDef(f).name : QString();
}


// ---- delegate ---------------------------------------------------------------------------

MovementGridDelegate::MovementGridDelegate(MovementGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Painting and hit-testing share this rectangle, so the click area is exactly the painted button:
// the cell height plus two wide, capped at the cell width, flush right. A cell 100 wide and 20
// high starting at x 0 gives w 22 and a button from x 78 to 99; a cell 15 wide is covered
// entirely.
QRect MovementGridDelegate::buttonRect(const QRect& cell)
{
    const int w = qMin(cell.height() + 2, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void MovementGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const auto* model = qobject_cast<const MovementGridModel*>(index.model());
    if (!model || !MovementGridModel::hasButton(model->fieldName(index.column()))) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text is painted in the cell narrowed to end just left of the button, so long list texts
    // never run under it.
    QStyleOptionViewItem text = option;
    const QRect button = buttonRect(option.rect);
    text.rect.setRight(button.left() - 1);
    QStyledItemDelegate::paint(painter, text, index);
    QStyleOptionButton b;
    b.rect = button;
    b.text = QStringLiteral("…");
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    // Without a widget in the option the application style draws the button.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
}

bool MovementGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    // Only a left-button release inside the painted button opens the column's list; returning true
    // keeps the base delegate from handling that release, while a click on the text part falls
    // through.
    const auto* grid = qobject_cast<const MovementGridModel*>(model);
    if (grid && event->type() == QEvent::MouseButtonRelease) {
        const QString field = grid->fieldName(index.column());
        // The cast follows the event type test above.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (MovementGridModel::hasButton(field) && mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect).contains(mouse->position().toPoint())) {
            m_grid->openColumnButton(field);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* MovementGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    // Cleared at the start of every edit, so a refusal from an earlier editor does not mark the
    // new one.
    m_refused = false;
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    const auto* model = qobject_cast<const MovementGridModel*>(index.model());
    // A model other than the movement model gives -1 and no mask.
    const int field = model ? model->fieldOfColumn(index.column()) : -1;
    // a date is typed as in the card's date boxes: the digits alone fill it
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && field >= 0 && model->dataset()->fieldDef(field).type == QMetaType::QDate)
        line->setInputMask(DateBox::inputMaskText());
    return editor;
}

void MovementGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Only line editors go through typedText and the model's setData, whose false return is the
    // refusal that finishEditor and the grid's closeEditor read; any other editor is written the
    // default way and never counts as refused.
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) {
        m_refused = false;
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    m_refused = !model->setData(index, typedText(*line), Qt::EditRole);
}

// The view handles commitData at once by calling setModelData, so m_refused is read only after
// that write; the editor is closed either way.
bool MovementGridDelegate::finishEditor(QWidget* editor)
{
    emit commitData(editor);
    const bool taken = !m_refused;
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return taken;
}

bool MovementGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    // the grid's keys work while a cell is being typed in, as in the grid itself
    auto* editor = qobject_cast<QWidget*>(object);
    // A key the grid takes never reaches the editor; any other key gets the base filter's Tab,
    // Enter and Escape handling.
    if (editor && event->type() == QEvent::KeyPress && m_grid->gridKey(static_cast<QKeyEvent*>(event), editor))
        return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

// ---- grid -------------------------------------------------------------------------------

MovementGrid::MovementGrid(TDM& dm, UserDialogs& dialogs, QWidget* parent)
    : QTableView(parent),
      m_dm(dm),
      m_dialogs(dialogs),
      m_pacmov(dm.sets.qpacmov),
      m_movements(dm, dm.sets.qpacmov, dialogs)
{
    setObjectName(l("pmgrid"));
    m_model = new MovementGridModel(&m_pacmov, this);
    setModel(m_model);
    m_delegate = new MovementGridDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->hide();
    // Rows are six pixels taller than the font; columns missing from the width table keep 70.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultSectionSize(70);
    applyColumnWidths();

    // The model's refusals are shown as warnings; an empty text shows nothing.
    connect(m_model, &DatasetModel::entryRefused, this, [this](const QString& text) {
        if (!text.isEmpty())
            m_dialogs.message(text, MessageKind::Warning);
    });
    // When the dataset's record moves on its own, the view follows it.
    connect(m_model, &DatasetModel::currentRowChanged, this, &MovementGrid::followDataset);
    // a reopened dataset resets the header: the widths come back with the rows
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumnWidths();
        followDataset(m_pacmov.recNo());
    });

    m_menu = new QMenu(this);
    QAction* add = m_menu->addAction(u("Добавить запись"));
    add->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    add->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(add, &QAction::triggered, this, &MovementGrid::addRecord);
    QAction* del = m_menu->addAction(u("Удалить запись"));
    del->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(del, &QAction::triggered, this, &MovementGrid::deleteRecord);
    addAction(add);
    addAction(del);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the clicked point, mapped from the viewport because the signal gives
    // viewport coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->exec(viewport()->mapToGlobal(at)); });

    // Real dialogs by default; the setters replace them. The oncology opener has no default and
    // stays empty until set.
    m_openPicker = [this](SpravMode mode) { return runPicker(mode); };
    m_openList = [this](MovementListsPage::Kind kind) { runListPage(kind); };
    followDataset(m_pacmov.recNo());
}

MovementGrid::~MovementGrid() = default;

void MovementGrid::applyColumnWidths()
{
    const struct {
        const char* field;
        int width;
    } widths[] = {{"PROF", 40},         {"profname", 170}, {"MESL", 70},         {"DATE_IN", 80},
                  {"DATE_OUT", 80},     {"MKB", 60},       {"KDFACT", 40},       {"UKMP", 45},
                  {"DR_CODE", 55},      {"PROFIL", 80},    {"PRVS", 90},         {"OPER", 45},
                  {"OPERLISTSTR", 150}, {"MKBLISTSTR", 110}, {"ONKSLSTRING", 85}};
    // A field the model lacks gives a negative column and is skipped; widenColumnsToTitles runs
    // last so these widths do not overwrite what it sets.
    for (const auto& w : widths)
        if (const int c = m_model->columnOfField(l(w.field)); c >= 0)
            setColumnWidth(c, w.width);
    widenColumnsToTitles(*this);
}

QString MovementGrid::currentField() const { return m_model->fieldName(currentIndex().column()); }

bool MovementGrid::setCurrentField(const QString& field)
{
    const int column = m_model->columnOfField(field);
    // The row is always the dataset's current record; false when the field has no column or the
    // dataset is closed or has no record.
    const int row = m_pacmov.isActive() ? m_pacmov.recNo() : -1;
    if (column < 0 || row < 0)
        return false;
    setCurrentIndex(m_model->index(row, column));
    return true;
}

bool MovementGrid::newRowPending() const
{
    // An appended movement not yet posted: Tab on OPER and Down then add another, and F1 and the
    // list buttons still work on an otherwise empty dataset.
    return m_pacmov.isActive() && m_pacmov.state() == DatasetState::Insert;
}

void MovementGrid::followDataset(int row)
{
    // Nothing happens while the grid is itself moving the record, which would bounce the cursor
    // between the two, nor for a closed dataset or a row the model lacks.
    if (m_syncing || !m_pacmov.isActive() || row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex now = currentIndex();
    // Already on that row: the user's column is kept.
    if (now.isValid() && now.row() == row)
        return;
    m_syncing = true;
    // The column is kept when there is one, else the first; m_syncing stops currentChanged from
    // sending this move back to the dataset.
    setCurrentIndex(m_model->index(row, now.isValid() ? now.column() : 0));
    m_syncing = false;
}

void MovementGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moves within one row, and moves the grid makes itself, leave the dataset alone.
    if (m_syncing || !current.isValid() || (previous.isValid() && previous.row() == current.row()))
        return;
    // leaving a row posts it; a refused post keeps the grid on that row
    m_syncing = true;
    m_model->setCurrentRow(current.row());
    // If the dataset did not reach the clicked row, the view returns to its record in the same
    // column: clicking row 5 from row 2 with row 2's post refused puts the cursor back on row 2.
    const int row = m_pacmov.recNo();
    if (row >= 0 && row != current.row())
        setCurrentIndex(m_model->index(row, current.column()));
    m_syncing = false;
}

void MovementGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // a refused entry is aborted: the cursor stays in its cell
    const bool refused = m_delegate->entryRefused();
    // With NoHint the view does not step to the next or previous cell after closing the editor.
    if (refused)
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    // The refusal's box took the keyboard from the editor, which goes now:
    // without a focus of its own the card would hand it to its first field
    // once the box is gone, and what the clerk types next would land there.
    if (refused)
        setFocus(Qt::OtherFocusReason);
}

void MovementGrid::focusInEvent(QFocusEvent* event)
{
    // The En layout is requested every time the grid gets the focus.
    SwitchKeyboardLayout(l("En"));
    QTableView::focusInEvent(event);
}

void MovementGrid::addRecord()
{
    // A typed cell is written first; if that entry is refused no row is added and the cursor stays
    // in its cell.
    if (state() == QAbstractItemView::EditingState)
        if (QWidget* editor = indexWidget(currentIndex()); editor && !m_delegate->finishEditor(editor))
            return;
    if (!m_pacmov.isActive())
        return;
    bool added = false;
    // A failure is reported and leaves added false, so the view only moves when the row exists;
    // typing in the new row starts at PROF.
    reportFailures(m_dialogs, [&] { added = m_movements.addMovement(); });
    if (added) {
        followDataset(m_pacmov.recNo());
        setCurrentField(l("PROF"));
    }
}

void MovementGrid::deleteRecord()
{
    // Whatever record the dataset is on after the delete, the view follows it.
    if (!m_pacmov.isActive())
        return;
    reportFailures(m_dialogs, [this] { m_movements.deleteMovement(); });
    followDataset(m_pacmov.recNo());
}

void MovementGrid::pickForCurrentColumn()
{
    const QString field = currentField();
    const std::optional<SpravMode> mode = cardlists::pickerMode(field);
    // Columns without a picker mode do nothing, as does an empty dataset with no appended row
    // waiting.
    if (!mode || !m_pacmov.isActive() || (m_pacmov.isEmpty() && !newRowPending()))
        return;
    // A picker closed without a pick hands an empty SpravPick to applyPick.
    const SpravPick pick = m_openPicker(*mode).value_or(SpravPick{});
    // A SilentAbort ends the pick without a message; a DataError is shown as an error box.
    try {
        m_movements.applyPick(field, pick.code.trimmed(), pick.vmpGroup, pick.vmpModel);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
}

std::optional<SpravPick> MovementGrid::runPicker(SpravMode mode)
{
    // The En layout is requested before the reference book opens; a failure inside it is reported
    // and returns no pick.
    SwitchKeyboardLayout(l("En"));
    std::optional<SpravPick> pick;
    reportFailures(m_dialogs, [&] { pick = pickFromSprav(m_dm, m_dialogs, mode, window()); });
    return pick;
}

void MovementGrid::openColumnButton(const QString& field)
{
    // As in pickForCurrentColumn, an empty dataset only counts when a new row is pending.
    if (!m_pacmov.isActive() || (m_pacmov.isEmpty() && !newRowPending()))
        return;
    if (same(field, "ONKSLSTRING")) {
        if (m_openOncology)
            m_openOncology();
    } else if (same(field, "OPERLISTSTR") || same(field, "MKBLISTSTR")) {
        reportFailures(m_dialogs, [&] {
            m_openList(same(field, "OPERLISTSTR") ? MovementListsPage::Kind::Operations
                                                  : MovementListsPage::Kind::Diagnoses);
        });
    } else {
        // A field without a button returns before the refresh.
        return;
    }
    // The list and oncology texts are calculated, so they are re-read after either dialog closes.
    refreshListTexts();
}

void MovementGrid::refreshListTexts()
{
    try {
        if (m_pacmov.isEditing()) {
            // setting a stored field recomputes the calculated ones of the row
            const QVariant key = m_pacmov.value(l("MKB_LIST_ID"));
            m_pacmov.setValue(l("MKB_LIST_ID"), key);
        } else if (!m_pacmov.isEmpty()) {
            // Outside editing, a non-empty dataset is re-read instead; an empty one is left alone.
            m_pacmov.refresh();
        }
    } catch (const DataError& e) {
        m_dialogs.message(e.text(), MessageKind::Error);
    }
    // Repainted even after an error, so the cells show whatever the dataset now holds.
    viewport()->update();
}

void MovementGrid::runListPage(MovementListsPage::Kind kind)
{
    // The dialog lives on the stack and the page is its child, so both go when exec returns.
    QDialog dialog(window());
    dialog.setWindowTitle(kind == MovementListsPage::Kind::Operations ? u("Список кодов операций")
                                                                      : u("Список МКБ"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* page = new OperListPage(m_dm, m_pacmov, m_dialogs, kind, &dialog);
    // The page's diagnosis picker reuses runPicker in Mkb mode and returns the trimmed code, empty
    // when nothing was picked.
    page->setDiagnosisPicker([this] { return runPicker(SpravMode::Mkb).value_or(SpravPick{}).code.trimmed(); });
    layout->addWidget(page);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(u("Закрыть"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    dialog.exec();
}

bool MovementGrid::gridKey(QKeyEvent* key, QWidget* editor)
{
    // finishEditing is true when there is no editor, so the same cases serve keyPressEvent and the
    // delegate's filter.
    const int k = key->key();
    const QString field = currentField();
    // an open cell editor is written first, as leaving the cell would; a
    // refused entry keeps the cursor in its cell and the key does nothing more
    auto finishEditing = [this, editor] { return !editor || m_delegate->finishEditor(editor); };
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (k) {
    case Qt::Key_F8:
        // F8 is taken even after a refused entry or without a save handler, so the editor never
        // sees it.
        if (!finishEditing())
            return true;
        if (m_save)
            m_save();
        return true;
    case Qt::Key_Tab:
        // Tab only adds a row from OPER of an unposted row; elsewhere it moves between cells as
        // usual.
        if (same(field, "OPER") && newRowPending()) {
            if (finishEditing())
                addRecord();
            return true;
        }
        return false;
    case Qt::Key_Down:
        // While a row is pending, Down appends through addRecord instead of moving.
        if (newRowPending()) {
            if (finishEditing())
                addRecord();
            return true;
        }
        return false;
    case Qt::Key_Insert:
        // Insert always adds, even on a posted row.
        if (finishEditing())
            addRecord();
        return true;
    // A bare Delete removes the movement only when deleteKeyDeletesMovement allows it for the
    // ConstansDel setting.
    case Qt::Key_Delete:
        // in an open editor Delete removes characters
        if (editor || !cardlists::deleteKeyDeletesMovement(deleteSetting()))
            return false;
        deleteRecord();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!finishEditing())
            return true;
        // nextEnterField gives the column Enter moves to; when it names the current column again
        // the cursor stays.
        const QString next = cardlists::nextEnterField(field);
        if (next.compare(field, Qt::CaseInsensitive) != 0)
            setCurrentField(next);
        return true;
    }
    case Qt::Key_Escape:
        // an open cell editor is closed unwritten by the delegate; a movement
        // just appended with nothing typed goes; else the card's Cancel asks
        if (editor)
            return false;
        try {
            // dropUntouchedNewRow returns false when there is nothing to drop, and the key then
            // goes on to the card.
            if (!m_movements.dropUntouchedNewRow())
                return false;
        } catch (const DataError& e) {
            m_dialogs.message(e.text(), MessageKind::Error);
            // After an error the key is still taken, so the card's Cancel does not also run.
            return true;
        }
        followDataset(m_pacmov.recNo());
        return true;
    case Qt::Key_F1:
        // F1 on a column without a picker is still taken; pickForCurrentColumn just does nothing.
        if (finishEditing())
            pickForCurrentColumn();
        return true;
    case Qt::Key_F2:
        // F2 is the keyboard form of a list column's button and is only taken in those three
        // columns.
        if (MovementGridModel::hasButton(field)) {
            if (finishEditing())
                openColumnButton(field);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void MovementGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys the grid does not take get the view's own handling, such as arrows and typing into a
    // cell.
    if (gridKey(event))
        return;
    QTableView::keyPressEvent(event);
}

}  // namespace taven
