#pragma once
// The case grid's model: the case list of the selected node, read on demand
// as the grid scrolls, under the columns of the visible fields of the case
// dataset. Rows are coloured by their state: green a valid case without an
// account, black a valid case in an account, red a case that failed
// validation.

#include "app/CaseList.h"
#include "data/RowCursorModel.h"

#include <QColor>

#include <optional>

namespace taven {

class CaseListModel : public RowCursorModel {
    Q_OBJECT
public:
    // `fields`: the dataset whose visible fields give the columns.
    CaseListModel(const QSqlDatabase& db, Dataset* fields, QObject* parent = nullptr);

    // Opens the statement; throws DataError (the model is then empty).
    // Closed, the list keeps its statement and account for a reopen.
    void open(const QString& sql, const std::optional<AccountKey>& account);
    const std::optional<AccountKey>& account() const { return m_account; }

    static std::optional<QColor> rowColour(const QVariant& direct, const QVariant& account, const QVariant& acDate);

private:
    std::optional<AccountKey> m_account;
};

} // namespace taven
