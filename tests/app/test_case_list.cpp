// The case list: its statement per node, and rows read on demand that
// survive the commits of the run's transaction.

#include "app/AppFixture.h"
#include "app/CaseList.h"
#include "data/DataError.h"
#include "data/RowCursor.h"
#include "data/SharedHelpers.h"

#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace taven {
namespace {

TEST(CaseListSql, StatementsPerNode)
{
    const QString own = pacientFilterText(false, QStringLiteral("001"), LpuFilters{});
    EXPECT_EQ(own, QStringLiteral(" lpu='001' "));
    EXPECT_EQ(casesWithoutAccountSql(own), QStringLiteral("select * from pacient where   lpu='001'  and account is null "));
    EXPECT_EQ(casesOfAccountSql(own),
              QStringLiteral("select * from pacient where  lpu='001' and  account=:ac  and ac_date =:ac_d "));
    EXPECT_EQ(allCasesSql(own), QStringLiteral("select * from pacient where   lpu='001' "));
}

class CaseListDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = test::appFixtureDatabase();
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    }
    QString filter(bool withIncluded = false) const
    {
        LpuFilters f;
        f.lpuFilter = QStringLiteral("(lpu='001' or lpu='002')");
        return pacientFilterText(withIncluded, QStringLiteral("001"), f);
    }
    std::unique_ptr<test::TempDatabase> db;
};

TEST_F(CaseListDb, ReadsAPageAtATimeAndCountsTheWhole)
{
    CaseList list(db->db());
    list.open(casesWithoutAccountSql(filter()) + QStringLiteral(" order by indef"), std::nullopt, 5);
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_TRUE(list.canFetchMore());
    EXPECT_EQ(list.totalCount(), 24);
    EXPECT_EQ(list.value(0, QStringLiteral("INDEF")).toInt(), 1001);
    EXPECT_EQ(list.fetchMore(10), 10);
    EXPECT_EQ(list.rowCount(), 15);
    EXPECT_TRUE(list.fetchUpTo(23));
    EXPECT_EQ(list.rowCount(), 24);
    EXPECT_EQ(list.fetchMore(10), 0);
    EXPECT_FALSE(list.canFetchMore());
    EXPECT_EQ(list.totalCount(), 24);
    EXPECT_EQ(list.rowOfKey(1024), 23);
    EXPECT_EQ(list.rowOfKey(1025), -1);  // in an account

    // the included organisations too
    list.open(casesWithoutAccountSql(filter(true)), std::nullopt, 100);
    EXPECT_EQ(list.rowCount(), 26);
}

TEST_F(CaseListDb, AccountNodeBindsNumberAndDate)
{
    CaseList list(db->db());
    list.open(casesOfAccountSql(filter()), AccountKey{101, QDate(2023, 2, 5)}, 100);
    EXPECT_EQ(list.rowCount(), 5);
    list.open(casesOfAccountSql(filter()), AccountKey{102, QDate(2023, 3, 6)}, 100);
    EXPECT_EQ(list.rowCount(), 3);
    list.open(casesOfAccountSql(filter()), AccountKey{102, QDate(2023, 3, 7)}, 100);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.totalCount(), 0);
}

TEST_F(CaseListDb, ACommitBetweenPagesNeitherEndsNorRepeatsTheList)
{
    CaseList list(db->db());
    list.open(casesWithoutAccountSql(filter()) + QStringLiteral(" order by sur_name, indef"), std::nullopt, 4);
    db->connection().commitRestart();
    list.fetchMore(7);
    db->connection().rollbackRestart();
    while (list.canFetchMore())
        list.fetchMore(3);
    ASSERT_EQ(list.rowCount(), 24);
    QSet<int> keys;
    for (int r = 0; r < list.rowCount(); ++r)
        keys.insert(list.value(r, QStringLiteral("INDEF")).toInt());
    EXPECT_EQ(keys.size(), 24);
}

TEST_F(CaseListDb, AFailingStatementThrowsAndLeavesTheListClosed)
{
    CaseList list(db->db());
    EXPECT_THROW(list.open(QStringLiteral("select * from pacient where nosuchcolumn = 1"), std::nullopt, 10),
                 DataError);
    EXPECT_FALSE(list.isActive());
    EXPECT_THROW(list.open(casesOfAccountSql(filter()), std::nullopt, 10), DataError);  // no account to bind
}

} // namespace
} // namespace taven

namespace taven {
namespace {

// The list keeps its rows compact; every value comes back as the query gave
// it: text (Cyrillic too), whole numbers, doubles, dates, nulls.
TEST_F(CaseListDb, ValuesComeBackAsTheQueryGaveThem)
{
    db->exec(QStringLiteral("update PACIENT set SUR_NAME = ?, SUMMA = 1234.5, BDATE = ?, DOCORG = '' where INDEF = 1001"),
             {QStringLiteral("Щукина-Ёлкина"), QDate(1950, 2, 28)});
    const QString sql = casesWithoutAccountSql(filter()) + QStringLiteral(" order by indef");
    CaseList list(db->db());
    list.open(sql, std::nullopt, 1000);
    QSqlQuery plain(db->db());
    ASSERT_TRUE(plain.exec(sql));
    int row = 0;
    for (; plain.next(); ++row) {
        ASSERT_LT(row, list.rowCount());
        for (int c = 0; c < list.columnCount(); ++c) {
            const QVariant want = plain.value(c);
            const QVariant got = list.value(row, c);
            EXPECT_EQ(got.isNull(), want.isNull()) << row << " " << list.columnName(c).toStdString();
            EXPECT_EQ(got.metaType(), want.metaType()) << list.columnName(c).toStdString();
            if (!want.isNull()) {
                EXPECT_EQ(got, want) << row << " " << list.columnName(c).toStdString();
            }
        }
    }
    EXPECT_EQ(row, list.rowCount());
    EXPECT_EQ(list.value(0, QStringLiteral("SUR_NAME")).toString(), QStringLiteral("Щукина-Ёлкина"));
    EXPECT_DOUBLE_EQ(list.value(0, QStringLiteral("SUMMA")).toDouble(), 1234.5);
    EXPECT_EQ(list.value(0, QStringLiteral("BDATE")).toDate(), QDate(1950, 2, 28));
}

// Opening a long list does not count its rows: the count is known once the
// list is read to its end, or when asked for.
TEST_F(CaseListDb, OpeningDoesNotCount)
{
    CaseList list(db->db());
    list.open(casesWithoutAccountSql(filter()) + QStringLiteral(" order by indef"), std::nullopt, 5);
    EXPECT_FALSE(list.knownCount().has_value());
    EXPECT_EQ(list.totalCount(), 24);
    EXPECT_EQ(list.knownCount(), 24);
    list.open(casesWithoutAccountSql(filter()), std::nullopt, 100);
    EXPECT_EQ(list.knownCount(), 24) << "read to its end: no count needed";
}

} // namespace
} // namespace taven

namespace taven {
namespace {

// The generic list under the case list binds named parameters by name, in
// any case and as often as they stand; a colon inside a quoted text is no
// parameter, and a value with a quote selects by its literal text.
TEST_F(CaseListDb, NamedParametersAreBoundByName)
{
    db->exec(QStringLiteral("update PACIENT set SUR_NAME = ? where INDEF = 1001"), {QStringLiteral("О'Нил:1")});
    RowCursor list(db->db(), QStringLiteral("INDEF"));
    const QString sql = QStringLiteral("select indef, ':x' as tag from pacient where (sur_name = :Name or indef = :key) "
                                       "and indef <= :KEY order by indef");
    list.open(sql, {{QStringLiteral("key"), 1002}, {QStringLiteral("name"), QStringLiteral("О'Нил:1")}}, 10);
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.value(0, QStringLiteral("TAG")).toString().trimmed(), QStringLiteral(":x"));
    EXPECT_EQ(list.rowOfKey(1002), 1);
    EXPECT_EQ(list.totalCount(), 2);
    try {
        list.open(sql, {{QStringLiteral("key"), 1002}}, 10);
        FAIL() << "opened without a value of :Name";
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("нет значения параметра Name"));
    }
    EXPECT_FALSE(list.isActive());
}

} // namespace
} // namespace taven
