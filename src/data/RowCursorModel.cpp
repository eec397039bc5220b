/*
 * Shows a RowCursor as a table model. Its columns are the visible, non-calculated fields of the
 * Dataset, each mapped to the list's column of the same name. Only the first m_shown rows are
 * visible, a number that may trail the rows the list holds. open, reopen and close reset the whole
 * model, while fetchMore and fetchUpTo read into the list first and then announce the new rows
 * through showFetched. Read errors during scrolling are emitted as readFailed rather than thrown,
 * because these calls come from the view.
 */
#include "data/RowCursorModel.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"

#include <QDate>
#include <QDateTime>

namespace taven {

RowCursorModel::RowCursorModel(const QSqlDatabase& db, const QString& keyColumn, Dataset* fields, QObject* parent)
    : QAbstractTableModel(parent), m_list(db, keyColumn), m_fields(fields)
{
}

void RowCursorModel::computeColumns()
{
    // Without a Dataset the model has no columns.
    m_columns.clear();
    if (m_fields)
        for (int i = 0; i < m_fields->fieldCount(); ++i) {
            const FieldDef& f = m_fields->fieldDef(i);
            if (!f.visible || f.calculated)
                continue;
            // The caption falls back to the field name; listColumn is -1 when the statement has no
            // column of that name.
            m_columns << Column{f.name, f.caption.isEmpty() ? f.name : f.caption, f.displayFormat, f.size,
                                m_list.columnIndex(f.name)};
        }
}

void RowCursorModel::rebuildColumns()
{
    beginResetModel();
    computeColumns();
    endResetModel();
}

void RowCursorModel::open(const QString& sql, const NamedValues& params)
{
    // endResetModel must pair this begin even when open throws, so the failure path recomputes the
    // columns against the closed list and shows no rows.
    beginResetModel();
    try {
        m_list.open(sql, params, PageRows);
    } catch (...) {
        computeColumns();
        m_shown = 0;
        endResetModel();
        throw;
    }
    computeColumns();
    m_shown = m_list.rowCount();
    endResetModel();
}

// Reads at least minimumRows, then batches of five pages until the row holding keepKey is found or
// the list ends. Returns that row, or -1 when there is no statement or the key was not found.
int RowCursorModel::reopen(const QVariant& keepKey, int minimumRows)
{
    const QString sql = m_list.sql();
    if (sql.isEmpty())
        return -1;
    beginResetModel();
    int row = -1;
    try {
        m_list.open(sql, m_list.params(), qMax(PageRows, minimumRows));
        if (!keepKey.isNull())
            while ((row = m_list.rowOfKey(keepKey)) < 0 && m_list.canFetchMore())
                if (m_list.fetchMore(PageRows * 5) == 0)
                    break;
    } catch (...) {
        computeColumns();
        // A failure in fetchMore leaves the list open with the rows it read, while a failed open
        // leaves it closed; taking rowCount covers both cases.
        m_shown = m_list.rowCount();
        endResetModel();
        throw;
    }
    computeColumns();
    m_shown = m_list.rowCount();
    endResetModel();
    return row;
}

void RowCursorModel::close()
{
    beginResetModel();
    m_list.close();
    m_shown = 0;
    endResetModel();
}

QString RowCursorModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].field : QString();
}

int RowCursorModel::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int RowCursorModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shown; }

int RowCursorModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

namespace {

// Dates show as dd.MM.yyyy, and date-times lose their time. A double with format "0.00" has its
// dot at 1 in a size of 4, so it shows 2 decimals; without a dot it shows up to 15 significant
// digits.
QString displayText(const QVariant& v, const QString& format)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float: {
        const int dot = int(format.indexOf(QLatin1Char('.')));
        if (dot >= 0)
            return QString::number(v.toDouble(), 'f', int(format.size()) - dot - 1);
        return QString::number(v.toDouble(), 'g', 15);
    }
    default:
        return v.toString();
    }
}

} // namespace

QVariant RowCursorModel::data(const QModelIndex& index, int role) const
{
    // Rows past m_shown are held but not yet announced to the view, so they return nothing.
    if (!index.isValid() || index.row() >= m_shown || index.column() >= m_columns.size())
        return QVariant();
    const Column& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(m_list.value(index.row(), c.listColumn), c.format);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cellAlignment(m_list.value(index.row(), c.listColumn).typeId()));
    case Qt::ForegroundRole:
        // The callback is given the list and the row.
        return m_foreground ? m_foreground(m_list, index.row()) : QVariant();
    default:
        return QVariant();
    }
}

QVariant RowCursorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].caption;
    case FieldNameRole:
        return m_columns[section].field;
    case FieldWidthRole:
        return m_columns[section].width;
    default:
        return QVariant();
    }
}

Qt::ItemFlags RowCursorModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool RowCursorModel::canFetchMore(const QModelIndex& parent) const
{
    // Also true while rows are held but not yet shown.
    return !parent.isValid() && (m_list.canFetchMore() || m_shown < m_list.rowCount());
}

void RowCursorModel::showFetched()
{
    if (m_list.rowCount() > m_shown) {
        // With 100 rows shown and 300 held, rows 100 to 299 are inserted.
        beginInsertRows(QModelIndex(), m_shown, m_list.rowCount() - 1);
        m_shown = m_list.rowCount();
        endInsertRows();
    }
}

// True when the row is shown; after a read error, the rows read before it are still shown.
bool RowCursorModel::fetchUpTo(int row)
{
    try {
        m_list.fetchUpTo(row);
    } catch (const DataError& e) {
        emit readFailed(e.text());
    }
    showFetched();
    return row < m_shown;
}

void RowCursorModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // Rows are read into the list first and shown after beginInsertRows.
    try {
        m_list.fetchMore(PageRows);
    } catch (const DataError& e) {
        emit readFailed(e.text());
    }
    showFetched();
}

} // namespace taven
