#pragma once
// A grid's model over a list read on demand (RowCursor): more rows are read
// as the grid scrolls (canFetchMore/fetchMore), under the columns of the
// visible fields of a dataset.

#include "data/RowCursor.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace taven {

class Dataset;

class RowCursorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageRows = 200;
    // The text colour of a row (an empty value: the grid's own).
    using RowForeground = std::function<QVariant(const RowCursor& rows, int row)>;

    // `fields`: the dataset whose visible fields give the columns;
    // `keyColumn`: the column reopen looks for its key in.
    RowCursorModel(const QSqlDatabase& db, const QString& keyColumn, Dataset* fields, QObject* parent = nullptr);

    RowCursor& list() { return m_list; }
    const RowCursor& list() const { return m_list; }
    void setRowForeground(RowForeground colour) { m_foreground = std::move(colour); }

    // Opens the statement; throws DataError (the model is then empty).
    void open(const QString& sql, const NamedValues& params);
    // Opens the last statement again and reads up to the row that holds the
    // key (or at least `minimumRows`); the row of the key, -1 when gone.
    int reopen(const QVariant& keepKey, int minimumRows);
    void close();
    // Reads until the row is shown; false when the list ends before it.
    bool fetchUpTo(int row);
    bool isOpen() const { return m_list.isActive(); }

    // The columns again (fields shown or hidden, captions changed).
    void rebuildColumns();
    QString fieldOfColumn(int column) const;
    int columnOfField(const QString& field) const;
    QVariant value(int row, const QString& field) const { return m_list.value(row, field); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void readFailed(const QString& message);

private:
    struct Column {
        QString field;
        QString caption;
        QString format;
        int width = 0;
        int listColumn = -1;
    };
    void computeColumns();
    void showFetched();

    RowCursor m_list;
    QPointer<Dataset> m_fields;
    QList<Column> m_columns;
    RowForeground m_foreground;
    int m_shown = 0;  // rows the views know of
};

} // namespace taven
