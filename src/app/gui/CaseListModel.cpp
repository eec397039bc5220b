/*
 * Reads the case list of a node through RowCursorModel on the table keyed by INDEF, and colours
 * each row from its DIRECT, ACCOUNT and AC_DATE values. open keeps the account it was given, so
 * account() can hand it back later.
 */
#include "app/gui/CaseListModel.h"

#include "app/AccountTree.h"

namespace taven {

CaseListModel::CaseListModel(const QSqlDatabase& db, Dataset* fields, QObject* parent)
    : RowCursorModel(db, QStringLiteral("INDEF"), fields, parent)
{
    setRowForeground([](const RowCursor& rows, int row) -> QVariant {
        if (const auto colour = rowColour(rows.value(row, QStringLiteral("DIRECT")),
                                          rows.value(row, QStringLiteral("ACCOUNT")),
                                          rows.value(row, QStringLiteral("AC_DATE"))))
            return *colour;
        return QVariant();
    });
}

void CaseListModel::open(const QString& sql, const std::optional<AccountKey>& account)
{
    m_account = account;
    RowCursorModel::open(sql, accountParams(account));
}

// Red wins whenever DIRECT is set and nonzero. A null DIRECT gives no colour. So does a valid case
// whose account and date disagree, for example ACCOUNT 5 with a null AC_DATE.
std::optional<QColor> CaseListModel::rowColour(const QVariant& direct, const QVariant& account, const QVariant& acDate)
{
    const bool valid = !direct.isNull() && direct.toInt() == 0;
    const bool noAccount = account.isNull() || account.toInt() == 0;
    if (!direct.isNull() && direct.toInt() != 0)
        return QColor(Qt::red);
    if (valid && noAccount && acDate.isNull())
        return QColor(0, 128, 0);
    if (valid && !noAccount && !acDate.isNull())
        return QColor(Qt::black);
    return std::nullopt;
}

} // namespace taven
