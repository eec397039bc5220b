/*
 * Shows a Dataset as a flat table model whose columns are field indexes: either a fixed list of
 * names or every visible field. Rows are the dataset's records. The dataset's reset, insert,
 * remove and change signals are passed on as the matching model notifications. Edits go through
 * editRow, which moves to the row, starts the edit and applies the change. It returns false on
 * SilentAbort, and on DataError it also emits entryRefused.
 */
#include "data/gui/DatasetModel.h"

namespace taven {

DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent), m_dataset(dataset)
{
    rebuildColumns();
    // The columns are rebuilt between begin and end, so that views query the new field layout.
    connect(dataset, &Dataset::reset, this, [this] {
        beginResetModel();
        rebuildColumns();
        endResetModel();
    });
    // The dataset has already changed when it signals, so begin and end are called back to back.
    connect(dataset, &Dataset::rowInserted, this, [this](int row) {
        beginInsertRows(QModelIndex(), row, row);
        endInsertRows();
    });
    connect(dataset, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows(QModelIndex(), row, row);
        endRemoveRows();
    });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // A row below zero, or a model with no columns, sends no notification; otherwise the whole
        // row, from the first to the last column, is marked changed.
        if (row >= 0 && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    connect(dataset, &Dataset::currentChanged, this, &DatasetModel::currentRowChanged);
}

void DatasetModel::setColumns(const QStringList& fields)
{
    beginResetModel();
    m_fixedColumns = fields;
    rebuildColumns();
    endResetModel();
}

// Names in the fixed list that the dataset lacks are dropped. For example, ["NAME","X","INN"] with
// no X gives two columns. Without a dataset there are no columns.
void DatasetModel::rebuildColumns()
{
    m_columns.clear();
    if (!m_dataset)
        return;
    if (!m_fixedColumns.isEmpty()) {
        for (const QString& name : std::as_const(m_fixedColumns))
            if (const int i = m_dataset->fieldIndex(name); i >= 0)
                m_columns << i;
        return;
    }
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        if (m_dataset->fieldDef(i).visible)
            m_columns << i;
}

int DatasetModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : -1;
}

int DatasetModel::columnOfField(const QString& name) const
{
    // An unknown name has field index -1, which is never in m_columns, so the result is also -1.
    return m_dataset ? int(m_columns.indexOf(m_dataset->fieldIndex(name))) : -1;
}

int DatasetModel::currentRow() const { return m_dataset ? m_dataset->recNo() : -1; }

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldOfColumn(index.column());
    // An unmapped column or a row past recordCount gives an empty value.
    if (!m_dataset || field < 0 || index.row() >= m_dataset->recordCount())
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Display and edit both use the formatted text, so an editor opens on what the cell
            // shows.
            return m_dataset->textAt(index.row(), field);
        case Qt::TextAlignmentRole: {
            const int t = m_dataset->fieldDef(field).type;
            // Integer and floating-point fields align right; all other fields align left.
            const bool number = t == QMetaType::Int || t == QMetaType::Short || t == QMetaType::LongLong ||
                                t == QMetaType::Double || t == QMetaType::Float;
            return QVariant::fromValue(Qt::Alignment(number ? Qt::AlignRight | Qt::AlignVCenter
                                                            : Qt::AlignLeft | Qt::AlignVCenter));
        }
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
    if (role != Qt::DisplayRole || !m_dataset)
        return QVariant();
    // Vertical headers number the rows from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    const int field = fieldOfColumn(section);
    if (field < 0)
        return QVariant();
    const FieldDef& def = m_dataset->fieldDef(field);
    // A field with an empty caption shows its name.
    return def.caption.isEmpty() ? def.name : def.caption;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldOfColumn(index.column());
    // A cell is editable only when neither the model nor the dataset is read-only and the field is
    // not calculated.
    if (m_dataset && field >= 0 && !m_readOnly && !m_dataset->isReadOnly() && !m_dataset->fieldDef(field).calculated)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int field = fieldOfColumn(index.column());
    // The flags are checked again, so a view cannot write into a calculated or read-only cell.
    if (role != Qt::EditRole || !m_dataset || field < 0 || !(flags(index) & Qt::ItemIsEditable))
        return false;
    return editRow(index.row(), [&](Dataset& ds) { ds.fieldAt(field).setText(value.toString()); });
}

bool DatasetModel::editRow(int row, const std::function<void(Dataset&)>& change)
{
    try {
        // moveTo is called only when the row differs. Exceptions other than SilentAbort and
        // DataError pass to the caller.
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
    // Rows out of range, and the row that is already current, are ignored.
    if (!m_dataset || row < 0 || row >= m_dataset->recordCount() || row == m_dataset->recNo())
        return;
    try {
        m_dataset->moveTo(row);
    } catch (const SilentAbort&) {
    } catch (const DataError& e) {
        emit entryRefused(e.text());
    }
}

} // namespace taven
