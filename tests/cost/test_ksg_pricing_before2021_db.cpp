// The KSG pricing before 2021 through the engine on an embedded database:
// what it reads there (ksg_iskl, SPR_KSG_TAR, ksg_odnotip, ksg_hir) and the
// rows it leaves: the movement links rebuilt at every pricing (none before
// March 2020), coefficient records from 2018 only. The groupers stand in.

#include "cost/KsgCostEngine.h"
#include "cost/KsgPipeline.h"
#include "support/TestDatabase.h"

#include "CostTestText.h"
#include "PipelineFakes.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

class PricingBefore2021DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // The level is written as "2,1" with a comma. The 2015 tariff row below is keyed "2.1",
        // and the case is still expected to price at that row's 10000.
        db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2,1')",
                {QDate(2015, 1, 1), QDate(2020, 12, 31)});
        std::shared_ptr<KsgPipelineServices> services =
            fakes.services(db.db(), std::make_shared<SqlKsgPipelineSource>(db.db()));
        // The pre-2021 lookups read the SQL source for ksg_iskl, the tariff table and the
        // repeated-operation and surgical tables. Without them the engine has nothing for cases
        // before 2021.
        services->before2021 = std::make_shared<KsgBefore2021Lookups>(std::make_shared<SqlKsgBefore2021Source>(db.db()));
        engine = std::make_unique<KsgCostEngine>(db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()),
                                                 std::make_shared<SqlCostCaseSource>(db.db()), CostSiteRules{},
                                                 costEras(), services);
    }

    // KSG 2 is always "0" here, and prM fills pr_m, which feeds k_pr_m.
    void patient(int indef, const char* ksg, QDate out, int prM = 0)
    {
        db.exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex, out_date, pr_m) values ('001', ?, ?, ?, '0', 1, ?, ?)",
                {indef, QString::number(indef), ksg, out, prM});
    }
    // By default the profile is 20 and the diagnosis I10, which the tests map through
    // fakes.grouped.
    void movement(int indef, int pk, QDate in, QDate out, int operList = 0, const char* prof = "20",
                  const char* mkb = "I10")
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, mkb, date_in, date_out, kdfact, oper_list_id) "
                "values ('001', ?, ?, ?, ?, ?, ?, ?, ?)",
                {indef, pk, prof, mkb, in, out, int(in.daysTo(out)), operList ? QVariant(operList) : QVariant()});
    }
    QString links(int indef)
    {
        return rowsOf(db, "select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov, n_ksg",
                      indef);
    }

    TempDatabase db;
    PipelineFakes fakes;
    std::unique_ptr<KsgCostEngine> engine;
};

TEST_F(PricingBefore2021DbTest, Year2019)
{
    fakes.grouped[t("I10")] = {t("st04.002"), t("I"), t("20")};
    db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values ('st04.002', 1, ?, ?)",
            {QDate(2019, 1, 1), QDate(2019, 12, 31)});
    db.exec("insert into ksg_odnotip (id) values ('A16.1')");
    db.exec("insert into ksg_hir (ksg) values ('st04.002')");
    // The same A16.1 service twice on list 5 is what gives the same-type coefficient 1.25.
    for (int i = 0; i < 2; ++i)
        db.exec("insert into operlist (id, nomk_id, data_oper) values (5, 'A16.1', ?)", {QDate(2019, 5, 2)});
    // pr_m = 1 is what gives k_pr_m 1.05 in the coefficient row.
    patient(1, "st04.002", QDate(2019, 5, 10), 1);
    movement(1, 11, QDate(2019, 5, 1), QDate(2019, 5, 10), 5);
    // A link left by an earlier pricing; a 2019 pricing must remove it.
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (1, 11, 2, 'st99.999')");

    const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 1}, t("st04.002"), 105));
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // 23139.00 × (1 + 0.25 + 0.05); a surgical KSG is not interrupted.
    EXPECT_EQ(rowsOf(db, "select st, money from ksg_money where indef = ? order by st", 1),
              t("41/30080.7 42/0 43/0"));
    // The coefficient record is expected for a 2019 case. Per the file header, such records exist
    // only from 2018.
    EXPECT_EQ(rowsOf(db, "select n_ksg, ksg, k_f_103, k_3d_115116, k_odnotip_118, k_pr_m_123 from koef_ksg "
                         "where id_indef = ?", 1),
              t("1/st04.002/0.9/1/1.25/1.05"));
    // Mend: the link of an earlier pricing stayed; 2019 writes none.
    EXPECT_EQ(links(1), QString());
}

TEST_F(PricingBefore2021DbTest, Before2016TheTariffTable)
{
    db.exec("insert into spr_ksg_tar (ksg, lpulevel, date_begin, date_end, st, summa) values ('55', '2.1', ?, ?, 41, 10000)",
            {QDate(2015, 1, 1), QDate(2015, 12, 31)});
    // A coefficient row already stored for the case. After pricing, the case must still have
    // exactly one.
    db.exec("insert into koef_ksg (id, id_indef, n_ksg, ksg) values (2, 2, 1, '55')");
    patient(2, "55", QDate(2015, 9, 15));
    movement(2, 21, QDate(2015, 9, 10), QDate(2015, 9, 15));
    // This 2015 link must be gone after pricing, since the link table is rebuilt with no rows
    // before March 2020.
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (2, 21, 1, '55')");

    const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 2}, t("55"), 101));
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // The 10000 comes straight from the tariff row's st 41 amount, with no coefficients applied.
    EXPECT_EQ(rowsOf(db, "select st, money from ksg_money where indef = ? order by st", 2), t("41/10000 42/0 43/0"));
    EXPECT_EQ(rowsOf(db, "select count(*) from koef_ksg where id_indef = ?", 2), t("1"));
    EXPECT_EQ(links(2), QString());
}

// Mend: from March 2020 the links of the first pricing and of deleted
// movements stayed, and a case whose KSG 2 is "0" kept the walk's KSG-2 side.
TEST_F(PricingBefore2021DbTest, From2020TheLinksAreRebuiltAndWithoutKsg2AllAreKsg1s)
{
    fakes.grouped[t("I10")] = {t("st04.002"), t("I"), t("20")};
    // K80 groups to st27.004, but the case's KSG 2 is "0". Movement 32 is therefore expected to
    // link to KSG 1 st04.002, not to its own grouping.
    fakes.grouped[t("K80")] = {t("st27.004"), t("K"), t("30")};
    db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values ('st04.002', 1, ?, ?)",
            {QDate(2020, 1, 1), QDate(2020, 12, 31)});
    patient(3, "st04.002", QDate(2020, 5, 20));
    movement(3, 31, QDate(2020, 5, 10), QDate(2020, 5, 20));
    movement(3, 32, QDate(2020, 5, 4), QDate(2020, 5, 10), 0, "30", "K80");
    // A KSG-2 link for movement 32 and a link for movement 39, which has no row in pacmov. Both
    // must be replaced by the rebuilt links.
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (3, 32, 2, 'st27.004')");
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (3, 39, 1, 'st04.002')");

    const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 3}, t("st04.002"), 101));
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(links(3), t("31/1/st04.002 32/1/st04.002"));

    // Setting KSG 2 and deleting movement 31 before repricing checks that the deleted movement's
    // link is dropped. One row remains, for movement 32.
    db.exec("update pacient set ksg2 = 'st27.004' where indef = 3");
    db.exec("delete from pacmov where pk = 31");
    ASSERT_TRUE(engine->CalcKsgCost(storedKsgCase(db, {t("001"), 3}, t("st04.002"), 101)).isPriced());
    EXPECT_EQ(links(3), t("32/1/st04.002"));
}

} // namespace
