/*
 * Adapts a Dataset to a Qt table model. computeColumns maps grid columns to field indexes: either
 * every visible field, or a fixed GridColumn list keeping only the fields the dataset has. data,
 * headerData and flags all read through that mapping. Dataset signals drive the model: a reset
 * recomputes columns inside a model reset, single-row inserts, removals and changes become row
 * notifications, and currentChanged is forwarded as currentRowChanged. Edits pass from setData to
 * editRow, which moves the dataset to the row, enters edit and applies the change, turning
 * refusals into entryRefused; DatasetSortProxy orders rows by sortValue instead of display text.
 */
#include "data/DatasetModel.h"

#include "data/DataError.h"

namespace taven {

// Int, Short, LongLong, Double and Float align right; every other type id, including the other
// integer types, aligns left; both are vertically centred.
Qt::Alignment cellAlignment(int metaType)
{
    switch (metaType) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    // Columns are computed once before any view asks. Later resets recompute them between
    // beginResetModel and endResetModel, so views never see a half-built column list.
    computeColumns();
    connect(dataset, &Dataset::reset, this, [this] {
        beginResetModel();
        computeColumns();
        endResetModel();
    });
    // The begin/end pair only notifies views; the row count itself is always read from the
    // dataset, so no model state changes here.
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        endInsertRows();
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // A negative row or a model with no columns would give invalid indexes, so nothing is
        // emitted; otherwise the row is reported from column 0 to the last column.
        if (row >= 0 && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataset, &Dataset::currentChanged, this, &DatasetModel::currentRowChanged);
}

// An empty list makes computeColumns fall back to the dataset's visible fields.
void DatasetModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_fixed = columns;
    computeColumns();
    endResetModel();
}

void DatasetModel::setColumns(const QStringList& fields)
{
    QList<GridColumn> columns;
    // Each name becomes a column with an empty caption, so the header uses the field's caption or
    // name; it has no check box and is not read-only.
    for (const QString& f : fields)
        columns << GridColumn{f, QString(), false, false};
    setColumns(columns);
}

void DatasetModel::rebuildColumns()
{
    beginResetModel();
    computeColumns();
    endResetModel();
}

void DatasetModel::computeColumns()
{
    // The list always starts empty; with no dataset (the QPointer is null) the model has zero
    // columns.
    m_columns.clear();
    if (!m_dataset)
        return;
    // Without a fixed list there is one column per visible field, in field order: fields A, B
    // (hidden) and C give column 0 → field 0 and column 1 → field 2.
    if (m_fixed.isEmpty()) {
        for (int i = 0; i < m_dataset->fieldCount(); ++i)
            if (m_dataset->fieldDef(i).visible)
                m_columns << Column{{m_dataset->fieldDef(i).name, QString(), false, false}, i};
        return;
    }
    for (const GridColumn& c : std::as_const(m_fixed)) {
        // A column with an empty field name is kept with field -1. A named field the dataset lacks
        // is dropped, so later columns shift left past it.
        const int field = c.field.isEmpty() ? -1 : m_dataset->fieldIndex(c.field);
        if (c.field.isEmpty() || field >= 0)
            m_columns << Column{c, field};
    }
}

int DatasetModel::fieldOfColumn(int column) const
{
    // Out-of-range columns map to -1 like columns without a field, so callers test a single
    // condition.
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : -1;
}

int DatasetModel::columnOfField(const QString& name) const
{
    if (!m_dataset)
        return -1;
    const int field = m_dataset->fieldIndex(name);
    if (field < 0)
        return -1;
    // The first column showing the field wins; a field that is not shown gives -1.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field == field)
            return c;
    return -1;
}

int DatasetModel::currentRow() const { return m_dataset ? m_dataset->recNo() : -1; }

QVariant DatasetModel::sortValue(int row, int column) const
{
    const int field = fieldOfColumn(column);
    // Rows are checked against the dataset's record count, so a proxy asking with a stale row gets
    // an empty value.
    if (!m_dataset || field < 0 || row < 0 || row >= m_dataset->recordCount())
        return QVariant();
    try {
        return m_dataset->valueAt(row, field);
    } catch (const std::exception&) {
        return QVariant();  // a calculated field that fails sorts as empty; sorting never throws
    }
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // An inactive dataset shows no rows even if it holds records; a valid parent gives 0, which
    // keeps the model a flat table.
    return parent.isValid() || !m_dataset || !m_dataset->isActive() ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_dataset->recordCount() ||
        index.column() >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[index.column()];
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Check-box columns show no text, only their check state; columns without a field are
            // blank.
            if (c.field < 0 || c.def.checkBox)
                return QVariant();
            return m_dataset->textAt(index.row(), c.field);
        case Qt::CheckStateRole:
            if (!c.def.checkBox || c.field < 0)
                return QVariant();
            // The stored value is compared as trimmed text to "1": 1, "1" and " 1 " tick, while
            // anything else, null included, unticks.
            return m_dataset->valueAt(index.row(), c.field).toString().trimmed() == QLatin1String("1")
                       ? Qt::Checked
                       : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (c.field < 0)
                return QVariant();
            // Alignment follows the field's declared type, not the type of the value held.
            return QVariant::fromValue(cellAlignment(m_dataset->fieldDef(c.field).type));
        case Qt::ForegroundRole:
            return m_foreground ? m_foreground(*m_dataset, index.row()) : QVariant();
        default:
            return QVariant();
        }
    } catch (const std::exception&) {
        // A calculated field that fails shows empty; painting never throws.
        return QVariant();
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_dataset)
        return QVariant();
    // Vertical headers number rows from 1, so section 0 shows 1.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole: {
        // The title source wins. A null QString means no override, while an empty non-null string
        // blanks the header.
        if (m_titles) {
            const QString title = m_titles(section);
            if (!title.isNull())
                return title;
        }
        // The column's own caption comes first; a column without a field falls back to its
        // possibly empty caption, and otherwise the field's caption, or its name, is used.
        if (!c.def.caption.isEmpty() || c.field < 0)
            return c.def.caption;
        const FieldDef& def = m_dataset->fieldDef(c.field);
        return def.caption.isEmpty() ? def.name : def.caption;
    }
    case FieldNameRole:
        // A column without a field gets a name from its section, so section 4 gives "_4".
        return c.def.field.isEmpty() ? QStringLiteral("_%1").arg(section) : c.def.field;
    case FieldWidthRole:
        // Default widths are 3 for a check box and 2 for a column without a field; otherwise the
        // field's size.
        if (c.def.checkBox)
            return 3;
        if (c.field < 0)
            return 2;
        return m_dataset->fieldDef(c.field).size;
    default:
        return QVariant();
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || index.column() >= m_columns.size())
        return f;
    const Column& c = m_columns[index.column()];
    // Editing needs all of these: a dataset, a field, a model and column not marked read-only, a
    // writable dataset and a field that is not calculated. Otherwise only the base flags are
    // returned.
    if (!m_dataset || c.field < 0 || m_readOnly || c.def.readOnly || m_dataset->isReadOnly() ||
        m_dataset->fieldDef(c.field).calculated)
        return f;
    // A check-box column becomes user-checkable instead of editable, so setData takes
    // CheckStateRole for it and EditRole for other columns.
    return f | (c.def.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldOfColumn(index.column());
    if (!m_dataset || field < 0)
        return false;
    // Editability is taken from flags, so setData refuses exactly the cells a view would not edit.
    const Qt::ItemFlags f = flags(index);
    if (role == Qt::CheckStateRole && f.testFlag(Qt::ItemIsUserCheckable)) {
        // The check state is stored as 1 or 0, matching the "1" test in data().
        const bool on = value.toInt() == Qt::Checked;
        return editRow(index.row(), [field, on](Dataset& ds) { ds.fieldAt(field).setValue(on ? 1 : 0); });
    }
    if (role != Qt::EditRole || !f.testFlag(Qt::ItemIsEditable))
        return false;
    // Typed text goes through Field::setText, so the field's set-text hook or the typed conversion
    // applies.
    return editRow(index.row(), [&](Dataset& ds) { ds.fieldAt(field).setText(value.toString()); });
}

bool DatasetModel::editRow(int row, const std::function<void(Dataset&)>& change)
{
    try {
        // The dataset moves only when the row differs. A refused move throws before edit() runs,
        // so no other row is put into edit.
        if (m_dataset->recNo() != row)
            m_dataset->moveTo(row);
        m_dataset->edit();
        change(*m_dataset);
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const DataError& e) {
        emit entryRefused(e.text());
        return false;
    }
}

void DatasetModel::setCurrentRow(int row)
{
    // Out-of-range rows and the row already current are ignored, so a view echoing
    // currentRowChanged back does not move again.
    if (!m_dataset || row < 0 || row >= m_dataset->recordCount() || row == m_dataset->recNo())
        return;
    try {
        // A refused move leaves the dataset where it was; only a DataError reports text.
        m_dataset->moveTo(row);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        emit entryRefused(e.text());
    }
}

bool DatasetSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // A source model that is not a DatasetModel gets the default ordering.
    const auto* model = qobject_cast<const DatasetModel*>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::lessThan(left, right);
    const QVariant a = model->sortValue(left.row(), left.column());
    const QVariant b = model->sortValue(right.row(), right.column());
    // Nulls sort before any value and equal to each other: null < 5 is true, 5 < null is false and
    // null < null is false.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const QPartialOrdering order = QVariant::compare(a, b);
    // Values that cannot be compared fall back to a text comparison, so the sort still has an
    // order.
    if (order == QPartialOrdering::Unordered)
        return a.toString() < b.toString();
    return order == QPartialOrdering::Less;
}

} // namespace taven
