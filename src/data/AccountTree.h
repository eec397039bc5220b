#pragma once
// The account tree of the main window without its widgets: the four fixed
// roots, the accounts of the working organisation under them (flat or
// grouped by the year of the period end), and the label and text of each
// node. The data module's start reads it for the window.

#include "platform/AccountKey.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace taven {

enum class AccountRoot : int { WithoutAccount = 0, Insured = 1, OutOfRegion = 2, Emergency = 3 };

inline constexpr const char* AccountRootTexts[4] = {"Записи без счетов", "За застрахованных", "За иногородних",
                                                   "За экстренную помощь"};

// What an account node carries; every account command works from it.
struct AccountNodeData {
    AccountKey Account;
    std::int32_t WorkStatus = 0;
};

// One ACCOUNT row as the tree reads it.
struct AccountRow {
    std::int32_t account = 0;
    QDate acDate;
    std::int32_t workStatus = 0;
    QDate periodBeg;
    QDate periodEnd;
    QString comment;  // COMM1; empty when the column is missing
};

// Label of an account type; empty when the tree does not show the type.
QString accountLabel(int workStatus, bool yearTree);
// Root an account type goes under (1..3); 0 when the tree does not show it.
int accountRootOf(int workStatus, bool yearTree);
// Every type shown under a root, for the queries of the year tree.
std::vector<int> accountTypesOfRoot(int root, bool yearTree);
// "№ 12, (общий) Период: с 01.01.2024 по 31.01.2024, comment"; in the flat
// tree the roots 2 and 3 have no blank after the comma.
QString accountNodeText(const AccountRow& row, bool yearTree);

struct AccountTreeNode {
    enum class Kind { Root, Year, Account };
    Kind kind = Kind::Account;
    QString text;
    int root = 0;  // 0..3, the root it stands under (itself for a root)
    int year = 0;  // year nodes
    AccountNodeData data;  // account nodes
    std::vector<AccountTreeNode> children;
};

// The four roots with their children.
using AccountTreeRoots = std::array<AccountTreeNode, 4>;
AccountTreeRoots emptyAccountTree();

// ordertree: 0 ascending by account date, 1 descending, anything else the
// database's order (flat) or no year nodes at all (year tree).
// Database errors throw DataError; the nodes read so far are kept in `out`.
void fillAccountTree(const QSqlDatabase& db, const QString& lpu, int ordertree, AccountTreeRoots& out);
void fillAccountTreeByYear(const QSqlDatabase& db, const QString& lpu, int ordertree, AccountTreeRoots& out);

} // namespace taven
