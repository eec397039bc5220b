#pragma once
// A dataset shown in a grid: one column per visible field under its caption,
// one row per dataset row, the grid's current row kept in step with the
// dataset's. Typed cell values go through the field's set-text rule.

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace taven {

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Shows these fields, in this order, instead of every visible one.
    void setColumns(const QStringList& fields);

    // Field index of a grid column and back (-1 when none).
    int fieldOfColumn(int column) const;
    int columnOfField(const QString& name) const;
    int currentRow() const;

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
    void entryRefused(const QString& message);

protected:
    // Moves to the row, puts the dataset into edit and applies the change; a
    // refused entry gives false (entryRefused carries the message, if any).
    bool editRow(int row, const std::function<void(Dataset&)>& change);

private:
    void rebuildColumns();

    QPointer<Dataset> m_dataset;
    QVector<int> m_columns;  // field index per column
    QStringList m_fixedColumns;
    bool m_readOnly = false;
};

} // namespace taven
