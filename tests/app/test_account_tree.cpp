// The account tree without widgets: labels and roots of every account type,
// node texts, both builders on the fixture database, and the registry kind
// of a selected account.

#include "app/AccountTree.h"
#include "app/AppFixture.h"

#include <gtest/gtest.h>

namespace taven {
namespace {

// One row of expected results for an account type: its label and root in the year tree and in the
// flat tree. An empty flatLabel with flatRoot 0 marks a type the flat tree leaves out, as for 8
// and 9999.
struct LabelCase {
    int type;
    const char* yearLabel;
    const char* flatLabel;  // "" not in the flat tree
    int yearRoot;
    int flatRoot;
};

// The labels differ between the trees for some types. Type 6 reads "(фед. общий)" in the year tree
// but "(фед)" in the flat one, and 8 and 9999 appear only in the year tree. The rows for 0 and 42
// check that an unknown type gets an empty label and root 0 in both trees.
const LabelCase kLabelCases[] = {
    {1, "(раб.)", "(раб.)", 1, 1},
    {2, "(нераб.)", "(нераб.)", 1, 1},
    {3, "(общий)", "(общий)", 2, 2},
    {4, "(общий)", "(общий)", 3, 3},
    {5, "(общий)", "(общий)", 1, 1},
    {6, "(фед. общий)", "(фед)", 1, 1},
    {66, "(фед.)", "(фед)", 2, 2},
    {7, "(доп.)", "(доп.)", 1, 1},
    {8, "(сверхб. устар.)", "", 1, 0},
    {9, "(ВМП)", "(ВМП)", 1, 1},
    {99, "(ВМП)", "(ВМП)", 2, 2},
    {103, "(общий ЗНО)", "(общий ЗНО)", 2, 2},
    {105, "(общий ЗНО)", "(общий ЗНО)", 1, 1},
    {999, "(сверхб. прогр ОМС)", "(сверхб. прогр ОМС)", 1, 1},
    {9999, "(сверхб. прогр ОМС)", "", 2, 0},
    {1003, "(отказ)", "(отказ)", 2, 2},
    {1004, "(отказ)", "(отказ)", 3, 3},
    {1005, "(отказ)", "(отказ)", 1, 1},
    {1103, "(отказ ЗНО)", "(отказ ЗНО)", 2, 2},
    {1105, "(отказ ЗНО)", "(отказ ЗНО)", 1, 1},
    {0, "", "", 0, 0},
    {42, "", "", 0, 0},
};

TEST(AccountTree, LabelAndRootOfEveryType)
{
    for (const LabelCase& c : kLabelCases) {
        // The type goes into any failure message, so a failing row of the table can be found.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(accountLabel(c.type, true), QString::fromUtf8(c.yearLabel));
        EXPECT_EQ(accountLabel(c.type, false), QString::fromUtf8(c.flatLabel));
        EXPECT_EQ(accountRootOf(c.type, true), c.yearRoot);
        EXPECT_EQ(accountRootOf(c.type, false), c.flatRoot);
    }
}

// A node text is "№ number,", then a blank, the label, " Период: с dd.MM.yyyy по dd.MM.yyyy", and
// ", comment" when the trimmed comment is not empty. The blank is dropped only in the flat tree
// under roots 2 and 3. Row 102 of type 3 shows this: it has no blank in the flat tree but keeps it
// in the year tree.
TEST(AccountTree, NodeTexts)
{
    struct Case {
        AccountRow row;
        bool yearTree;
        const char* text;
    };
    const Case cases[] = {
        {{101, {2023, 2, 5}, 5, {2023, 1, 1}, {2023, 1, 31}, QStringLiteral(" январь ")}, false,
         "№ 101, (общий) Период: с 01.01.2023 по 31.01.2023, январь"},
        // roots 2 and 3 of the flat tree: no blank after the comma
        {{102, {2023, 3, 6}, 3, {2023, 2, 1}, {2023, 2, 28}, {}}, false,
         "№ 102,(общий) Период: с 01.02.2023 по 28.02.2023"},
        {{108, {2024, 5, 5}, 1004, {2024, 4, 1}, {2024, 4, 30}, {}}, false,
         "№ 108,(отказ) Период: с 01.04.2024 по 30.04.2024"},
        {{102, {2023, 3, 6}, 3, {2023, 2, 1}, {2023, 2, 28}, {}}, true,
         "№ 102, (общий) Период: с 01.02.2023 по 28.02.2023"},
        // a comment of blanks gives no suffix
        {{103, {2024, 2, 5}, 6, {2024, 1, 1}, {2024, 1, 31}, QStringLiteral("   ")}, true,
         "№ 103, (фед. общий) Период: с 01.01.2024 по 31.01.2024"},
        {{112, {2024, 6, 6}, 99, {2024, 5, 1}, {2024, 5, 31}, {}}, false,
         "№ 112,(ВМП) Период: с 01.05.2024 по 31.05.2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accountNodeText(c.row, c.yearTree), QString::fromUtf8(c.text));
}

// All tests of the suite share one fixture database, built once before the first test and deleted
// after the last. A test that changed rows would change what later tests see.
class AccountTreeDb : public ::testing::Test {
protected:
    // release() hands the database to the raw static pointer, and TearDownTestSuite deletes it. An
    // invalid database is still kept, so only the isValid check in the first test reports it.
    static void SetUpTestSuite() { s_db = test::appFixtureDatabase().release(); }
    static void TearDownTestSuite()
    {
        delete s_db;
        s_db = nullptr;
    }
    QSqlDatabase db() const { return s_db->db(); }

    // Keeps the children's texts in their order, so each comparison checks the order as well as
    // the content.
    static QStringList texts(const AccountTreeNode& node)
    {
        QStringList out;
        for (const AccountTreeNode& c : node.children)
            out << c.text;
        return out;
    }

    static test::TempDatabase* s_db;
};
test::TempDatabase* AccountTreeDb::s_db = nullptr;

TEST_F(AccountTreeDb, FlatTreeUnderItsRootsByAccountDate)
{
    ASSERT_TRUE(s_db->isValid()) << s_db->error().toStdString();
    // roots[0] holds cases without an account, and roots 1 to 3 hold the accounts, placed by
    // accountRootOf.
    AccountTreeRoots roots = emptyAccountTree();
    // The third argument is the order. With 0, accounts under each root go by account date,
    // ascending.
    fillAccountTree(db(), QStringLiteral("001"), 0, roots);
    EXPECT_EQ(roots[0].text, QStringLiteral("Записи без счетов"));
    EXPECT_TRUE(roots[0].children.empty());
    EXPECT_EQ(texts(roots[1]), (QStringList{
                                   QStringLiteral("№ 101, (общий) Период: с 01.01.2023 по 31.01.2023, январь"),
                                   QStringLiteral("№ 104, (фед) Период: с 01.02.2024 по 29.02.2024"),
                                   QStringLiteral("№ 110, (доп.) Период: с 01.04.2024 по 30.04.2024, доп. реестр"),
                               }));
    EXPECT_EQ(texts(roots[2]), (QStringList{
                                   QStringLiteral("№ 102,(общий) Период: с 01.02.2023 по 28.02.2023"),
                                   QStringLiteral("№ 105,(фед) Период: с 01.03.2024 по 31.03.2024"),
                                   QStringLiteral("№ 109,(отказ) Период: с 01.04.2024 по 30.04.2024"),
                                   QStringLiteral("№ 112,(ВМП) Период: с 01.05.2024 по 31.05.2024"),
                               }));
    EXPECT_EQ(texts(roots[3]), (QStringList{
                                   QStringLiteral("№ 103,(общий) Период: с 01.01.2024 по 31.01.2024"),
                                   QStringLiteral("№ 108,(отказ) Период: с 01.04.2024 по 30.04.2024"),
                               }));
    // The account node carries the account's number and date as its key. WorkStatus holds the
    // type: 101 is of type 5, which is "(общий)" under root 1.
    const AccountTreeNode& first = roots[1].children.front();
    EXPECT_EQ(first.kind, AccountTreeNode::Kind::Account);
    EXPECT_EQ(first.data.Account.number, 101);
    EXPECT_EQ(first.data.Account.date, QDate(2023, 2, 5));
    EXPECT_EQ(first.data.WorkStatus, 5);

    // descending, and the database's order for any other value
    fillAccountTree(db(), QStringLiteral("001"), 1, roots);
    EXPECT_EQ(roots[3].children.front().data.Account.number, 108);
    EXPECT_EQ(roots[2].children.front().data.Account.number, 112);
    fillAccountTree(db(), QStringLiteral("001"), 2, roots);
    // The flat tree shows 9 accounts: 3 under root 1, 4 under root 2 and 2 under root 3. Accounts
    // 106 (type 8) and 107 (type 9999) are left out, although the year tree lists them.
    EXPECT_EQ(roots[1].children.size() + roots[2].children.size() + roots[3].children.size(), 9u);
}

// Each root gets a year node for every year among the organisation's accounts, even when the root
// has no account in that year, as root 3 has none in 2023.
TEST_F(AccountTreeDb, YearTreeHasEveryYearUnderEveryRoot)
{
    AccountTreeRoots roots = emptyAccountTree();
    fillAccountTreeByYear(db(), QStringLiteral("001"), 0, roots);
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        // ASSERT stops the test here when a year node is missing, before children[1] is read
        // below.
        ASSERT_EQ(texts(roots[size_t(r)]), (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
        EXPECT_EQ(roots[size_t(r)].children[0].kind, AccountTreeNode::Kind::Year);
    }
    EXPECT_TRUE(roots[3].children[0].children.empty());  // no emergency account in 2023
    EXPECT_EQ(texts(roots[1].children[1]), (QStringList{
                                               QStringLiteral("№ 104, (фед. общий) Период: с 01.02.2024 по 29.02.2024"),
                                               QStringLiteral("№ 106, (сверхб. устар.) Период: с 01.03.2024 по 31.03.2024"),
                                               QStringLiteral("№ 110, (доп.) Период: с 01.04.2024 по 30.04.2024, доп. реестр"),
                                           }));
    EXPECT_EQ(texts(roots[2].children[1]), (QStringList{
                                               QStringLiteral("№ 105, (фед.) Период: с 01.03.2024 по 31.03.2024"),
                                               QStringLiteral("№ 107, (сверхб. прогр ОМС) Период: с 01.03.2024 по 31.03.2024"),
                                               QStringLiteral("№ 109, (отказ) Период: с 01.04.2024 по 30.04.2024"),
                                               QStringLiteral("№ 112, (ВМП) Период: с 01.05.2024 по 31.05.2024"),
                                           }));
    EXPECT_EQ(texts(roots[3].children[1]), (QStringList{
                                               QStringLiteral("№ 103, (общий) Период: с 01.01.2024 по 31.01.2024"),
                                               QStringLiteral("№ 108, (отказ) Период: с 01.04.2024 по 30.04.2024"),
                                           }));

    // Order 1 reverses both the years and the accounts within a year: 2024 comes first, and 112
    // leads root 2.
    fillAccountTreeByYear(db(), QStringLiteral("001"), 1, roots);
    EXPECT_EQ(texts(roots[2]), (QStringList{QStringLiteral("2024"), QStringLiteral("2023")}));
    EXPECT_EQ(roots[2].children[0].children.front().data.Account.number, 112);

    // Unlike the flat tree, which keeps the database's order for 2, the year tree shows nothing
    // under any root for order 2.
    fillAccountTreeByYear(db(), QStringLiteral("001"), 2, roots);
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(roots[size_t(r)].children.empty());
}

TEST_F(AccountTreeDb, AnOrganisationWithoutAccountsLeavesTheRootsEmpty)
{
    AccountTreeRoots roots = emptyAccountTree();
    fillAccountTree(db(), QStringLiteral("001"), 0, roots);
    // Organisation 003 has no accounts. Filling with it after 001 leaves every root empty,
    // including roots[0].
    fillAccountTree(db(), QStringLiteral("003"), 0, roots);  // refilling clears what was there
    fillAccountTreeByYear(db(), QStringLiteral("003"), 0, roots);
    for (const AccountTreeNode& root : roots)
        EXPECT_TRUE(root.children.empty());
}

// The type is looked up by organisation, number and date together. The last argument is what comes
// back when no account matches, as for 003.
TEST_F(AccountTreeDb, StoredTypeIsReadWithTheOrganisation)
{
    // 001 and 002 both hold account 102 of 06.03.2023, of types 3 and 4
    const AccountKey node{102, QDate(2023, 3, 6)};
    EXPECT_EQ(storedAccountType(db(), QStringLiteral("001"), node, -1), 3);
    EXPECT_EQ(storedAccountType(db(), QStringLiteral("002"), node, -1), 4);
    EXPECT_EQ(storedAccountType(db(), QStringLiteral("003"), node, -1), -1);
}

// registryChoice maps a root, an account type, a node text and an organisation code to a registry
// kind, a variant and two captions. For type 7, only the codes 600 and 657, the two numbers passed
// last, give kind 7; 658 and 134 give 1. Refusal types are renumbered under roots 2 and 3: 1003
// gives 1002 and 1004 gives 1003.
TEST(RegistryKind, TableOfRootsTypesAndOrganisations)
{
    const QString byDepSurname = QStringLiteral("Упорядоченный по отделению, фамилии");
    const QString byDepHistory = QStringLiteral("Упорядоченный по отделению, № истории");
    const QString twoBlanksSurname = QStringLiteral("Упорядоченный по  фамилии");
    const QString twoBlanksHistory = QStringLiteral("Упорядоченный по  № истории");
    const QString surname = QStringLiteral("Упорядоченный по фамилии");
    const QString history = QStringLiteral("Упорядоченный по № истории");
    struct Case {
        int root, type;
        const char* text;
        int lpu;
        int kind, variant;
        QString first, second;
    };
    // Root 1 refusals (1005, 1105) take the captions with two blanks. Refusals and type 103 under
    // roots 2 and 3 take the plain captions, and every other row orders by department first.
    const Case cases[] = {
        {1, 5, "№ 1, (общий) Период: с", 134, 1, 0, byDepSurname, byDepHistory},
        {1, 6, "№ 1, (фед) Период: с", 134, 1, 6, byDepSurname, byDepHistory},
        {1, 6, "№ 1, (фед. общий) Период: с", 134, 1, 6, byDepSurname, byDepHistory},
        {1, 5, "№ 1, (общий) Период: с, Фед", 134, 1, 0, byDepSurname, byDepHistory},  // case-sensitive
        {1, 9, "", 134, 9, 0, byDepSurname, byDepHistory},
        {1, 999, "", 134, 9, 0, byDepSurname, byDepHistory},
        {1, 9999, "", 134, 9, 0, byDepSurname, byDepHistory},
        {1, 7, "", 600, 7, 0, byDepSurname, byDepHistory},
        {1, 7, "", 657, 7, 0, byDepSurname, byDepHistory},
        {1, 7, "", 658, 1, 0, byDepSurname, byDepHistory},
        {1, 7, "", 134, 1, 0, byDepSurname, byDepHistory},
        {1, 1005, "", 134, 1005, 0, twoBlanksSurname, twoBlanksHistory},
        {1, 1105, "", 134, 1105, 0, twoBlanksSurname, twoBlanksHistory},
        {2, 3, "", 134, 2, 0, byDepSurname, byDepHistory},
        {2, 66, "", 134, 2, 6, byDepSurname, byDepHistory},
        {2, 1003, "", 134, 1002, 0, surname, history},
        {2, 1103, "", 134, 1103, 0, surname, history},
        {2, 103, "", 134, 103, 0, surname, history},
        {3, 4, "", 134, 3, 0, byDepSurname, byDepHistory},
        {3, 1004, "", 134, 1003, 0, surname, history},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "root " << c.root << " type " << c.type << " lpu " << c.lpu);
        // The organisation is passed as a number here, while the tree builders take it as a text
        // such as "001".
        const RegistryChoice r = registryChoice(c.root, c.type, QString::fromUtf8(c.text), c.lpu, 600, 657);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.variant, c.variant);
        EXPECT_EQ(r.surnameCaption, c.first);
        EXPECT_EQ(r.historyCaption, c.second);
    }
}

} // namespace
} // namespace taven
