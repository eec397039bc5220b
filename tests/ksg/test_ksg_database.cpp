// The 2024 grouper on an embedded database: the case, its lists and the
// reference tables read through SQL.

#include "KsgTestData.h"
#include "support/TestDatabase.h"

#include "ksg/KSGClass202401.h"
#include "ksg/KsgError.h"
#include "ksg/KsgPeriods.h"
#include "ksg/KsgTables.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// One database serves every test in the suite: it is created and seeded once, and rows a test
// inserts stay for the tests run after it.
class KsgDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new TempDatabase();
        // A failed assertion here returns before seed() runs.
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
        seed();
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }

    static void rule(const char* ksg, const char* mkb, const char* nomk = "", const char* sh = "",
                     const char* frakcii = "")
    {
        // Extra diagnoses are empty and age, sex and duration are 0, so only diagnosis, operation,
        // scheme and fraction band select.
        db->exec("insert into spr_ksg_grouping_mkb2_202401 (ksg, mkb, mkb2, mkb3, nomk_id, sh, age, sex, "
                 "duration_of_treatment, frakcii) values (?, ?, '', '', ?, ?, 0, 0, 0, ?)",
                 {ksg, mkb, nomk, sh, frakcii});
    }
    static void kf(const char* ksg, double value)
    {
        // Valid through all of 2024, covering each seeded discharge date.
        db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, 1, ?, ?)",
                 {ksg, value, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    }
    static void movement(int indef, int pk, const char* prof, QDate in, QDate out, const char* mkb,
                         QVariant sh, QVariant operList, QVariant onk)
    {
        // The stored day count is the number of days from admission to discharge; mkb_list_id is
        // always null.
        db->exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, kdfact, sh, oper_list_id, "
                 "mkb_list_id, onk_sl_list) values ('001', ?, ?, ?, ?, ?, ?, ?, ?, ?, null, ?)",
                 {indef, pk, prof, in, out, mkb, int(in.daysTo(out)), sh, operList, onk});
    }

    static void seed()
    {
        for (int indef : {1, 2, 3})
            db->exec("insert into pacient (lpu, indef, bdate, sex) values ('001', ?, ?, 1)",
                     {indef, QDate(1975, 4, 2)});

        // 1: a diagnosis and an operation; stored texts with trailing blanks.
        movement(1, 11, "40", QDate(2024, 3, 1), QDate(2024, 3, 8), "K80.1 ", QVariant(), 101, QVariant());
        db->exec("insert into operlist (id, nomk_id) values (101, 'A16.14.009')");
        rule("st04.002", "K80.1  ");
        rule("st04.003", "", "A16.14.009");
        kf("st04.002", 0.9);
        kf("st04.003", 1.6);

        // 2: drug schemes and radiotherapy fractions of an oncology case.
        movement(2, 21, "60", QDate(2024, 4, 1), QDate(2024, 4, 20), "C50.1", "sh0001", 202, 201);
        db->exec("insert into operlist (id, nomk_id) values (202, 'A07.30.009')");
        db->exec("insert into zno_lek_pr (id_poly, code_sh) values (201, 'sh0002')");
        db->exec("insert into zno_lek_pr (id_poly, code_sh) values (201, 'sh0002')");
        db->exec("insert into zno_lechenie (id_poly, k_fr) values (201, 3)");
        db->exec("insert into zno_lechenie (id_poly, k_fr) values (201, 2)");
        db->exec("insert into zno_lechenie (id_poly, k_fr) values (201, 0)");
        rule("st19.100", "C50.1", "", "sh0001");
        rule("st19.101", "C50.1", "", "sh0002");
        rule("st19.075", "", "A07.30.009", "", "fr01-05");
        kf("st19.100", 1.0);
        kf("st19.101", 2.0);
        kf("st19.075", 2.5);

        // 3: a delivery after a pregnancy-pathology stay of 5 days.
        movement(3, 31, "102", QDate(2024, 5, 1), QDate(2024, 5, 6), "O36.4", QVariant(), QVariant(), QVariant());
        movement(3, 32, "102", QDate(2024, 6, 10), QDate(2024, 6, 15), "O80.0", QVariant(), QVariant(), QVariant());
        rule("st02.001", "O36.4");
        rule("st02.003", "O80.0");
        kf("st02.003", 0.8);
    }

    // The movement as the caller's movement query shows it.
    static KsgMovement movementRow(int pk)
    {
        QSqlQuery q(db->db());
        q.prepare("select * from pacmov where pk = ?");
        q.bindValue(0, pk);
        // EXPECT rather than ASSERT, since ASSERT cannot return a value from this function; on
        // failure the record of an unpositioned query is used.
        EXPECT_TRUE(q.exec() && q.next());
        return KsgMovement::fromRecord(q.record());
    }

    static TempDatabase* db;
};

TempDatabase* KsgDatabase::db = nullptr;

} // namespace

TEST_F(KsgDatabase, GroupsMovementsFromTheirStoredRows)
{
    KsgEnvironment env(db->db());
    struct Case {
        int indef, pk;
        QDate out;
        TKsg expected;
        QStringList found;
    } cases[] = {
        {1, 11, QDate(2024, 3, 8), {"st04.003", 1.6}, {"st04.002", "st04.003"}},
        {2, 21, QDate(2024, 4, 20), {"st19.075", 2.5}, {"st19.100", "st19.101", "st19.075", "st19.075"}},
        {3, 32, QDate(2024, 6, 15), {"st02.003", 0.8}, {"st02.003"}},
    };
    for (const Case& c : cases) {
        // The grouper class is picked from the discharge date, as the application would pick it.
        auto grouper = createGrouper(grouperPeriodFor(c.out), env, {"001", c.indef}, c.out, 1);
        ASSERT_NE(grouper, nullptr);
        grouper->setMovement(movementRow(c.pk));
        grouper->Execute();
        EXPECT_EQ(grouper->Result(), c.expected) << c.indef;
        EXPECT_EQ(grouper->FoundCodes(), c.found) << c.indef;
        // Case 2 lists st19.075 twice in its found codes.
        EXPECT_TRUE(grouper->Failure().isEmpty()) << c.indef;
    }

    // Built directly with sex 2 to read the second KSG and the movement's diagnosis class and
    // profile after a run.
    KSGClass202401 delivery(env, {"001", 3}, QDate(2024, 6, 15), 2);
    delivery.setMovement(movementRow(32));
    delivery.Execute();
    EXPECT_EQ(delivery.GetObstetricKsg2(), QStringLiteral("st02.001"));
    EXPECT_EQ(delivery.MkbClass(), QStringLiteral("O"));
    EXPECT_EQ(delivery.MovProf(), QStringLiteral("102"));
}

TEST_F(KsgDatabase, RulesKeepTheirNullsApartFromEmptyTexts)
{
    // Row a omits the age column and has a null operation; row b has an empty operation and a null
    // age, read as kNullCriterion. Both diagnoses index under K35.8 once the trailing blank is
    // dropped.
    db->exec("insert into spr_ksg_grouping_mkb2_202301 (ksg, mkb, nomk_id, sh) values ('a', 'K35.8 ', null, 'x')");
    db->exec("insert into spr_ksg_grouping_mkb2_202301 (ksg, mkb, nomk_id, sh, age) values ('b', 'K35.8', '', 'x', null)");
    KsgReferenceCache cache(db->db());
    const KsgGroupingTable& t = cache.groupingTable(ksg_tables::Grouping202301);
    ASSERT_EQ(t.rules().size(), 2u);
    ASSERT_EQ(t.withMkb("K35.8").size(), 2u);
    EXPECT_TRUE(t.at(0).isNull(KsgGroupingRule::NomkId));
    EXPECT_FALSE(t.at(0).blank(KsgGroupingRule::NomkId));
    EXPECT_TRUE(t.at(1).blank(KsgGroupingRule::NomkId));
    EXPECT_EQ(t.at(0).age, 0); // the column's default
    EXPECT_EQ(t.at(1).age, kNullCriterion);
    // Only row b is found for the empty operation; a null operation is in no index.
    EXPECT_EQ(t.withNomkId("").size(), 1u);
    // The scheme look-ups: a diagnosis with its scheme, exact or in any case.
    db->exec("insert into spr_ksg_grouping_mkb2_202301 (ksg, mkb, sh) values ('c', '', 'X')");
    db->exec("insert into spr_ksg_grouping_mkb2_202301 (ksg, mkb, sh) values ('d', null, 'x')");
    // A new cache reads the table again, now with rows c and d added.
    KsgReferenceCache again(db->db());
    const KsgGroupingTable& u = again.groupingTable(ksg_tables::Grouping202301);
    // The exact look-up finds rows a and b, with scheme "x", and nothing for "X".
    EXPECT_EQ(std::vector<int>(u.withMkbAndSh("K35.8", "x").begin(), u.withMkbAndSh("K35.8", "x").end()),
              (std::vector<int>{0, 1}));
    EXPECT_TRUE(u.withMkbAndSh("K35.8", "X").empty());
    // The case-blind look-up with an empty diagnosis finds row c, whose scheme is "X"; row d has a
    // null diagnosis and is not indexed.
    EXPECT_EQ(u.withMkbAndShIgnoringCase("", "x").size(), 1u) << "a null diagnosis is in no index";
    EXPECT_EQ(u.at(u.withMkbAndShIgnoringCase("", "x")[0]).ksg, QStringLiteral("c"));
}

TEST(KsgDatabaseFailures, MissingTablesGiveZeroAndTheSecondKsgFailsToTheCaller)
{
    // Built with an empty string so none of the grouping tables exist.
    TempDatabase bare{QString()};
    ASSERT_TRUE(bare.isValid()) << bare.error().toStdString();
    KsgEnvironment env(bare.db());
    KSGClass202401 grouper(env, {"001", 1}, QDate(2024, 6, 1), 1);
    KsgMovement m;
    m.mkb = "K35.8";
    m.prof = "40";
    m.sh = "";
    m.operListId = 1;
    m.mkbListId = QVariant();
    m.onkSlList = QVariant();
    grouper.setMovement(m);
    // A missing table makes Execute give the zero result instead of throwing, while the second KSG
    // passes its read failure to the caller.
    EXPECT_NO_THROW(grouper.Execute());
    EXPECT_EQ(grouper.Result(), TKsg());
    EXPECT_THROW(grouper.GetObstetricKsg2(), KsgDataError);
}
