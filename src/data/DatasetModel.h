#pragma once
// A dataset shown in a grid, the one item model of every dataset grid: one
// column per visible field under its caption, or a fixed list of columns
// (fields missing from the dataset are left out);
// one row per dataset row; the grid's current row and the dataset's follow
// each other. Typed cell values go through the field's set-text rule unless
// the model is read-only. Column titles may come from the caller (the
// reference-book modes), rows may carry a text colour, and a column may be
// a check box. Only QtCore: the model lives with the datasets.

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>

namespace taven {

// Header role giving the field name behind a column ("_<n>" for a column
// without a field).
inline constexpr int FieldNameRole = Qt::UserRole + 100;
// Header role giving the field's width in characters (a default width).
inline constexpr int FieldWidthRole = Qt::UserRole + 101;

// Numbers to the right, everything else to the left.
Qt::Alignment cellAlignment(int metaType);

struct GridColumn {
    QString field;          // empty: a column without a field
    QString caption;        // empty: the field's own caption
    bool checkBox = false;  // "1" ticked, anything else unticked
    bool readOnly = false;  // not typed in even where the model is editable
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A title per column; a null text keeps the column's own caption.
    using TitleSource = std::function<QString(int column)>;
    // The text colour of a dataset row (a QColor), or no value.
    using RowForeground = std::function<QVariant(const Dataset& dataset, int row)>;

    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Shows these columns, in this order; empty: back to the visible fields.
    void setColumns(const QList<GridColumn>& columns);
    // The same with the fields' own captions.
    void setColumns(const QStringList& fields);
    // The columns again (fields shown or hidden, captions changed).
    void rebuildColumns();
    void setTitleSource(TitleSource titles) { m_titles = std::move(titles); }
    void setRowForeground(RowForeground colour) { m_foreground = std::move(colour); }

    // Field index of a grid column and back (-1 when none).
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& name) const;
    int currentRow() const;
    // The stored value of a cell, for sorting.
    QVariant sortValue(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves to the row, puts the dataset into edit and sets the text; false
    // when the entry was refused (entryRefused carries the message, if any).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public slots:
    // The grid's current row moved: the dataset follows (posting what is pending).
    void setCurrentRow(int row);

signals:
    void currentRowChanged(int row);
    // An entry or a move the dataset refused, with its message (may be empty).
    void entryRefused(const QString& message);

protected:
    // Moves to the row, puts the dataset into edit and applies the change; a
    // refused entry gives false (entryRefused carries the message, if any).
    bool editRow(int row, const std::function<void(Dataset&)>& change);

private:
    struct Column {
        GridColumn def;
        int field = -1;
    };
    void computeColumns();

    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_fixed;
    QList<Column> m_columns;
    bool m_readOnly = false;
    TitleSource m_titles;
    RowForeground m_foreground;
};

// Sorts a dataset grid by the stored values, not by their texts.
class DatasetSortProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace taven
