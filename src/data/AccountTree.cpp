/*
 * Builds the account tree of one organisation from the ACCOUNT table. Through kLabels and the root
 * tables, each work status maps to a label and to one of roots 1 to 3, with different maps for the
 * flat tree and the year tree; statuses outside the map are left out. fillAccountTree puts account
 * nodes straight under the roots from one query. fillAccountTreeByYear adds a year node per root
 * for each year of PERIOD_END and runs one query per root and year to fill it. Both first clear
 * the children of roots 1 to 3 and keep the root nodes the caller built, for instance with
 * emptyAccountTree.
 */
#include "data/AccountTree.h"

#include "data/DataError.h"
#include "data/Sql.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace taven {

namespace {

// Related statuses share a label; a null flatLabel leaves the account's label empty in the flat
// tree.
struct TypeLabel {
    int type;
    const char* yearLabel;
    const char* flatLabel;  // null: not in the flat tree
};

constexpr TypeLabel kLabels[] = {
    {1, "(раб.)", "(раб.)"},
    {2, "(нераб.)", "(нераб.)"},
    {3, "(общий)", "(общий)"},
    {4, "(общий)", "(общий)"},
    {5, "(общий)", "(общий)"},
    {6, "(фед. общий)", "(фед)"},
    {66, "(фед.)", "(фед)"},
    {7, "(доп.)", "(доп.)"},
    {8, "(сверхб. устар.)", nullptr},
    {9, "(ВМП)", "(ВМП)"},
    {99, "(ВМП)", "(ВМП)"},
    {103, "(общий ЗНО)", "(общий ЗНО)"},
    {105, "(общий ЗНО)", "(общий ЗНО)"},
    {999, "(сверхб. прогр ОМС)", "(сверхб. прогр ОМС)"},
    {9999, "(сверхб. прогр ОМС)", nullptr},
    {1003, "(отказ)", "(отказ)"},
    {1004, "(отказ)", "(отказ)"},
    {1005, "(отказ)", "(отказ)"},
    {1103, "(отказ ЗНО)", "(отказ ЗНО)"},
    {1105, "(отказ ЗНО)", "(отказ ЗНО)"},
};

// Indexed by root number; index 0 is empty, so a status found in no list gets root 0 and is not
// shown.
const std::vector<int> kYearRoots[4] = {
    {},
    {1, 2, 5, 6, 7, 8, 9, 105, 999, 1005, 1105},
    {3, 66, 99, 103, 1003, 1103, 9999},
    {4, 1004},
};
// The year roots without 8 and 9999, which the flat tree leaves out.
const std::vector<int> kFlatRoots[4] = {
    {},
    {1, 2, 5, 6, 7, 9, 105, 999, 1005, 1105},
    {3, 66, 99, 103, 1003, 1103},
    {4, 1004},
};

// A NULL or invalid date prints as nothing.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

// The accounts of the statement's tail, with COMM1 when the table has it.
QSqlQuery readAccountRows(const QSqlDatabase& db, const QString& tail, const QVariantList& values, bool& withComment)
{
    const QString columns = QStringLiteral("select ACCOUNT, AC_DATE, WORK_STATUS, PERIOD_BEG, PERIOD_END");
    const QString from = QStringLiteral(" from ACCOUNT ") + tail;
    try {
        // If the table has no COMM1, this select fails with DataError and the same query runs
        // again without it.
        QSqlQuery q = sql::run(db, columns + QStringLiteral(", COMM1") + from, values);
        withComment = true;
        return q;
    } catch (const DataError&) {
        // an older table without the comment: the nodes have none
    }
    withComment = false;
    return sql::run(db, columns + from, values);
}

void readAccounts(const QSqlDatabase& db, const QString& tail, const QVariantList& values, bool yearTree,
                  AccountTreeNode* parentOfRoot[4])
{
    bool withComment = false;
    QSqlQuery q = readAccountRows(db, tail, values, withComment);
    while (q.next()) {
        AccountRow row;
        row.account = q.value(0).toInt();
        row.acDate = q.value(1).toDate();
        row.workStatus = q.value(2).toInt();
        row.periodBeg = q.value(3).toDate();
        row.periodEnd = q.value(4).toDate();
        if (withComment)
            row.comment = q.value(5).toString();
        // A status outside the roots, or a root this call does not fill, drops the row.
        const int root = accountRootOf(row.workStatus, yearTree);
        if (root == 0 || !parentOfRoot[root])
            continue;
        AccountTreeNode node;
        node.kind = AccountTreeNode::Kind::Account;
        node.root = root;
        node.text = accountNodeText(row, yearTree);
        node.data = {{row.account, row.acDate}, row.workStatus};
        parentOfRoot[root]->children.push_back(std::move(node));
    }
}

QString orderClause(int ordertree)
{
    // Any other value keeps the database's order.
    if (ordertree == 0)
        return QStringLiteral(" order by AC_DATE");
    if (ordertree == 1)
        return QStringLiteral(" order by AC_DATE desc");
    return QString();
}

void clearAccounts(AccountTreeRoots& out)
{
    // Root 0 and the root nodes themselves are kept; only the children of roots 1 to 3 go.
    for (int r = 1; r <= 3; ++r)
        out[size_t(r)].children.clear();
}

} // namespace

QString accountLabel(int workStatus, bool yearTree)
{
    // The first entry for the status decides; an unknown status gives an empty label.
    for (const TypeLabel& l : kLabels)
        if (l.type == workStatus) {
            const char* text = yearTree ? l.yearLabel : l.flatLabel;
            return text ? QString::fromUtf8(text) : QString();
        }
    return QString();
}

int accountRootOf(int workStatus, bool yearTree)
{
    const auto& roots = yearTree ? kYearRoots : kFlatRoots;
    // Root 0 is never searched; the first root that lists the status wins.
    for (int r = 1; r <= 3; ++r)
        if (std::find(roots[r].begin(), roots[r].end(), workStatus) != roots[r].end())
            return r;
    return 0;
}

std::vector<int> accountTypesOfRoot(int root, bool yearTree)
{
    if (root < 1 || root > 3)
        return {};
    return yearTree ? kYearRoots[root] : kFlatRoots[root];
}

QString accountNodeText(const AccountRow& row, bool yearTree)
{
    const int root = accountRootOf(row.workStatus, yearTree);
    // Example: account 12 of status 3 in the flat tree is under root 2, so its text begins "№ 12,"
    // with no space before the label; in the year tree it would begin "№ 12, ".
    const QString separator = !yearTree && (root == 2 || root == 3) ? QStringLiteral(",") : QStringLiteral(", ");
    QString text = QStringLiteral("№ ") + QString::number(row.account) + separator
                   + accountLabel(row.workStatus, yearTree) + QStringLiteral(" Период: с ") + dateText(row.periodBeg)
                   + QStringLiteral(" по ") + dateText(row.periodEnd);
    // A blank comment adds nothing.
    const QString comment = row.comment.trimmed();
    if (!comment.isEmpty())
        text += QStringLiteral(", ") + comment;
    return text;
}

AccountTreeRoots emptyAccountTree()
{
    AccountTreeRoots roots;
    for (int r = 0; r < 4; ++r) {
        roots[size_t(r)].kind = AccountTreeNode::Kind::Root;
        roots[size_t(r)].root = r;
        roots[size_t(r)].text = QString::fromUtf8(AccountRootTexts[r]);
    }
    return roots;
}

void fillAccountTree(const QSqlDatabase& db, const QString& lpu, int ordertree, AccountTreeRoots& out)
{
    clearAccounts(out);
    // Slot 0 stays null, so only rows of roots 1 to 3 are placed.
    AccountTreeNode* parents[4] = {nullptr, &out[1], &out[2], &out[3]};
    readAccounts(db, QStringLiteral("where LPU = ?") + orderClause(ordertree), {lpu}, false, parents);
}

void fillAccountTreeByYear(const QSqlDatabase& db, const QString& lpu, int ordertree, AccountTreeRoots& out)
{
    clearAccounts(out);
    QSqlQuery range =
        sql::run(db, QStringLiteral("select min(PERIOD_END), max(PERIOD_END) from ACCOUNT where LPU = ?"), {lpu});
    if (!range.next())
        return;
    const QDate earliest = range.value(0).toDate();
    const QDate latest = range.value(1).toDate();
    // Without accounts the bounds are NULL, and the roots are left empty.
    if (!earliest.isValid() || !latest.isValid() || earliest <= QDate(1900, 1, 1))
        return;
    // Unlike the flat tree, an unknown ordering builds no year nodes at all.
    if (ordertree != 0 && ordertree != 1)
        return;
    std::vector<int> years;
    for (int y = earliest.year(); y <= latest.year(); ++y)
        years.push_back(y);
    // Descending order also lists the years newest first.
    if (ordertree == 1)
        std::reverse(years.begin(), years.end());

    for (int root = 1; root <= 3; ++root) {
        const std::vector<int> types = accountTypesOfRoot(root, true);
        // The statement depends only on the root, so it is built once and run for each year.
        const QString tail = QStringLiteral("where LPU = ? and WORK_STATUS in (") + sql::placeholders(qsizetype(types.size()))
                             + QStringLiteral(") and PERIOD_END between ? and ?") + orderClause(ordertree);
        for (const int y : years) {
            AccountTreeNode yearNode;
            yearNode.kind = AccountTreeNode::Kind::Year;
            yearNode.root = root;
            yearNode.year = y;
            // Years print as four digits, zero-padded.
            yearNode.text = QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
            out[size_t(root)].children.push_back(std::move(yearNode));
            AccountTreeNode* parents[4] = {nullptr, nullptr, nullptr, nullptr};
            // Taken right after push_back and used before the next one, which could reallocate the
            // children and leave this pointer dangling.
            parents[root] = &out[size_t(root)].children.back();

            QVariantList values{lpu};
            for (const int t : types)
                values << t;
            // Bound in placeholder order: lpu, each type, then the year's first and last day; root
            // 3, for example, binds lpu, 4, 1004 and the two day bounds.
            values << QDate(y, 1, 1) << QDate(y, 12, 31);
            readAccounts(db, tail, values, true, parents);
        }
    }
}

} // namespace taven
