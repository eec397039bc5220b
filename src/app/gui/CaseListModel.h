#pragma once
// The case grid's model: the case list of the selected node, read on demand
// as the grid scrolls (canFetchMore/fetchMore), under the columns of the
// visible fields of the case dataset. Rows are coloured by their state:
// green a valid case without an account, black a valid case in an account,
// red a case that failed validation.

#include "app/CaseList.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <optional>

namespace taven {

class Dataset;


class CaseListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageRows = 200;

    // `fields`: the dataset whose visible fields give the columns.
    CaseListModel(const QSqlDatabase& db, Dataset* fields, QObject* parent = nullptr);

    CaseList& list() { return m_list; }
    const CaseList& list() const { return m_list; }

    // Opens the statement; throws DataError (the model is then empty).
    void open(const QString& sql, const std::optional<AccountNodeData>& account);
    // Opens the last statement again and reads up to the row that holds the
    // key (or at least `minimumRows`); the row of the key, -1 when gone.
    int reopen(const QVariant& keepKey, int minimumRows);
    void close();
    // Reads until the row is shown; false when the list ends before it.
    bool fetchUpTo(int row);
    bool isOpen() const { return m_list.isActive(); }
    const std::optional<AccountNodeData>& account() const { return m_account; }

    // The columns again (fields shown or hidden, captions changed).
    void rebuildColumns();
    QString fieldOfColumn(int column) const;
    int columnOfField(const QString& field) const;
    QVariant value(int row, const QString& field) const { return m_list.value(row, field); }

    static std::optional<QColor> rowColour(const QVariant& direct, const QVariant& account, const QVariant& acDate);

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

    CaseList m_list;
    QPointer<Dataset> m_fields;
    QList<Column> m_columns;
    std::optional<AccountNodeData> m_account;
    int m_shown = 0;  // rows the views know of
    int m_direct = -1, m_accountColumn = -1, m_acDate = -1;
};

} // namespace taven
