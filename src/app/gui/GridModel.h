#pragma once
// A dataset of the data module shown in a grid of the main window: either
// its visible fields under their captions, or a fixed list of columns (the
// movement grid, the profile list). Read-only; the grid's current row and
// the dataset's follow each other; rows may carry a text colour.

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>
#include <optional>

namespace taven {

struct GridColumn {
    QString field;          // empty: a column without a field
    QString caption;
    bool checkBox = false;  // "1" ticked, anything else unticked
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // No columns: the dataset's visible fields.
    explicit GridModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setColumns(const QList<GridColumn>& columns);  // empty: back to the visible fields
    void rebuildColumns();
    // Text colour of a dataset row (read through the dataset's valueAt).
    void setRowColour(std::function<std::optional<QColor>(const Dataset&, int row)> colour);

    int fieldOfColumn(int column) const;
    QVariant sortValue(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    void moveRefused(const QString& message);

private:
    void computeColumns();
    struct Column {
        GridColumn def;
        int field = -1;
    };
    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_fixed;
    QList<Column> m_columns;
    std::function<std::optional<QColor>(const Dataset&, int)> m_colour;
};

// Sorts by the stored values, not by their texts.
class GridSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace taven
