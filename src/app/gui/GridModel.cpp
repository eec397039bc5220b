/*
 * Exposes a Dataset as a read-only flat table model whose columns are either the dataset's visible
 * fields or a fixed GridColumn list. Dataset signals drive the model: a reset recomputes the
 * columns, row inserts and removals are forwarded one row each, and a row change repaints the
 * whole row. GridSortProxy sorts through sortValue, and setCurrentRow moves the dataset's cursor,
 * reporting a refused move by moveRefused.
 */
#include "app/gui/GridModel.h"

#include "app/gui/DataGrid.h"

namespace taven {

GridModel::GridModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    computeColumns();
    // A dataset reset may bring other fields, so the columns are recomputed inside the model
    // reset.
    connect(dataset, &Dataset::reset, this, [this] {
        beginResetModel();
        computeColumns();
        endResetModel();
    });
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        // Begin and end come together after the dataset has already changed, only to tell views
        // about the single row.
        beginInsertRows(QModelIndex(), row, row);
        endInsertRows();
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Negative rows and a model without columns are ignored, since index() needs a valid
        // column range.
        if (row >= 0 && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataset, &Dataset::currentChanged, this, &GridModel::currentRowChanged);
}

// A non-empty list fixes the columns; an empty one returns to the visible fields.
void GridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_fixed = columns;
    computeColumns();
    endResetModel();
}

void GridModel::rebuildColumns()
{
    beginResetModel();
    computeColumns();
    endResetModel();
}

void GridModel::computeColumns()
{
    m_columns.clear();
    if (m_dataset) {
        if (m_fixed.isEmpty()) {
            for (int i = 0; i < m_dataset->fieldCount(); ++i)
                if (m_dataset->fieldDef(i).visible) {
                    const FieldDef& f = m_dataset->fieldDef(i);
                    // The caption falls back to the field name, and columns built from fields are
                    // never check boxes.
                    m_columns << Column{{f.name, f.caption.isEmpty() ? f.name : f.caption, false}, i};
                }
        } else {
            for (const GridColumn& c : m_fixed)
                m_columns << Column{c, c.field.isEmpty() ? -1 : m_dataset->fieldIndex(c.field)};
        }
    }
}

void GridModel::setRowColour(std::function<std::optional<QColor>(const Dataset&, int)> colour)
{
    m_colour = std::move(colour);
}

int GridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : -1;
}

QVariant GridModel::sortValue(int row, int column) const
{
    const int field = fieldOfColumn(column);
    // Sorting uses raw values rather than display text; a bad row, a bad column or a value that
    // throws gives null.
    if (!m_dataset || field < 0 || row < 0 || row >= m_dataset->recordCount())
        return QVariant();
    try {
        return m_dataset->valueAt(row, field);
    } catch (const std::exception&) {
        return QVariant();
    }
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataset || !m_dataset->isActive() ? 0 : m_dataset->recordCount();
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.row() >= m_dataset->recordCount() || index.column() >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[index.column()];
    try {
        switch (role) {
        case Qt::DisplayRole:
            // Check-box columns give no text. Their state is checked only when the value's text is
            // "1"; anything else is unchecked.
            if (c.field < 0 || c.def.checkBox)
                return QVariant();
            return m_dataset->textAt(index.row(), c.field);
        case Qt::CheckStateRole:
            if (!c.def.checkBox || c.field < 0)
                return QVariant();
            return m_dataset->valueAt(index.row(), c.field).toString() == QLatin1String("1") ? Qt::Checked
                                                                                             : Qt::Unchecked;
        case Qt::TextAlignmentRole: {
            if (c.field < 0)
                return QVariant();
            // Integer and floating types align right; every other type aligns left.
            const int t = m_dataset->fieldDef(c.field).type;
            const bool number = t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::LongLong ||
                                t == QMetaType::Double || t == QMetaType::Float;
            return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter));
        }
        case Qt::ForegroundRole:
            if (m_colour)
                if (const auto colour = m_colour(*m_dataset, index.row()))
                    return *colour;
            return QVariant();
        default:
            return QVariant();
        }
    } catch (const std::exception&) {
        return QVariant();  // a calculated field that fails shows empty; painting never throws
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.def.caption;
    case FieldNameRole:
        // A column without a field is named by its position, for example "_3", so DataGrid can
        // still key its width.
        return c.def.field.isEmpty() ? QStringLiteral("_%1").arg(section) : c.def.field;
    case FieldWidthRole:
        // Widths are in characters: 3 for a check box and 2 for a column with no field. DataGrid
        // bounds these to 2..16.
        if (c.def.checkBox)
            return 3;
        if (c.field < 0 || !m_dataset)
            return 2;
        return m_dataset->fieldDef(c.field).size;
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are never editable or checkable, even in check-box columns.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void GridModel::setCurrentRow(int row)
{
    // Moving onto the current row does nothing. A SilentAbort is dropped quietly, and a DataError
    // is emitted as moveRefused.
    if (!m_dataset || row < 0 || row >= m_dataset->recordCount() || row == m_dataset->recNo())
        return;
    try {
        m_dataset->moveTo(row);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        emit moveRefused(e.text());
    }
}

bool GridSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = qobject_cast<const GridModel*>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::lessThan(left, right);
    const QVariant a = model->sortValue(left.row(), left.column());
    const QVariant b = model->sortValue(right.row(), right.column());
    // Null sorts before any value, and two nulls compare equal. Values that QVariant cannot order
    // fall back to comparing their text.
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Unordered)
        return a.toString() < b.toString();
    return order == QPartialOrdering::Less;
}

} // namespace taven
