// The MES cost engine from 2014 on an embedded database: article 1 by the
// MES standard, the refusal tariff or the fixed amount of the period,
// article 2 from the paid services, once per case.

#include "cost/MesCostEngine.h"
#include "CostTestText.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>

using namespace taven;
using namespace taven::test;

namespace {

// Tests write rows straight into the tables on an embedded database, then read the case header
// back and price it through CalcMesCost with working organisation 001.
class MesCostEngineTest : public ::testing::Test {
protected:
    // Every test depends on the database; an assertion failing in SetUp stops the test and prints
    // the open error.
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    void patient(int indef, QDate out, int otkaz, int effect)
    {
        db.exec("insert into pacient (lpu, indef, nib, out_date, otkaz, effect, summa) values ('001', ?, ?, ?, ?, ?, 1)",
                {indef, QString::number(indef), out, otkaz, effect});
    }
    // Articles and summa start at 9, so every expected string proves the engine rewrote all seven
    // columns, the zeros included. An operList of 0 stores NULL in oper_list_id, meaning no
    // service list.
    void movement(int indef, int pk, const char* mes, QDate in, QDate out, int kdfact, int operList = 0)
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mesl, kdfact, oper_list_id, "
                "st1, st2, st9, st10, st14, st16, summa) values ('001', ?, ?, '20', ?, ?, ?, ?, ?, 9, 9, 9, 9, 9, 9, 9)",
                {indef, pk, in, out, mes, kdfact, operList == 0 ? QVariant() : QVariant(operList)});
    }
    // The std column takes a QVariant so that a test can store NULL; each MES row is profile 20,
    // rang 1, valid 2014 to 2025.
    void mes(const char* code, QVariant std, double messt1)
    {
        db.exec("insert into mes_all_new (prof, lpu_rang, mes, std, messt1, date_begin, date_end) "
                "values ('20', 1, ?, ?, ?, ?, ?)",
                {code, std, messt1, QDate(2014, 1, 1), QDate(2025, 12, 31)});
    }
    // A paid service of 150.50 (tariff 1) or 170.00 (tariff 2) in the list.
    void service(int operList)
    {
        // The service is priced from one of two tariffs, 150.50 or 170.00. Organisation 001 has
        // level row lvl '1', and its cases get 150.50 in the tests below.
        db.exec("insert into mes_dpl (mes, tarif_1, tarif_2, date_input, date_close) values ('B01.001', 150.5, 170, ?, ?)",
                {QDate(2014, 1, 1), QDate(2025, 12, 31)});
        db.exec("insert into operlist (id, nomk_id, data_oper) values (?, 'B01.001', ?)", {operList, QDate(2018, 6, 1)});
        db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl, lvl_app) values ('001', ?, ?, '1', 10)",
                {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    }
    // The case's pacient row must exist, since the first result row is read without a check.
    CostCaseHeader header(int indef)
    {
        CostCaseHeader h;
        h.key = {QStringLiteral("001"), indef};
        const QList<QVariantList> r = db.rows("select out_date, otkaz, effect from pacient where indef = ?", {indef});
        h.outDate = r[0][0].toDate();
        h.otkaz = r[0][1].toInt();
        h.effect = r[0][2].toString();
        return h;
    }
    MesCostResult price(int indef) { return CalcMesCost(db.db(), header(indef), QStringLiteral("001")); }
    // The columns are joined with '/' as money text, in the order
    // st1/st2/st9/st10/st14/st16/summa.
    QString movementMoney(int pk)
    {
        const QList<QVariantList> r =
            db.rows("select st1, st2, st9, st10, st14, st16, summa from pacmov where pk = ?", {pk});
        QStringList out;
        for (const QVariant& v : r[0])
            out << Money::fromDouble(v.toDouble()).toText();
        return out.join(QLatin1Char('/'));
    }
    Money caseSumma(int indef) { return test::caseSumma(db, indef); }

    TempDatabase db;
};

} // namespace

// With effect 2 and 4 days against a standard of 10, article 1 is shared out: 1000 × 4 / 10 =
// 400.00. Effect 1, 12 days, a zero standard or a NULL one each pay the full 1000.00, and 0 days
// pays 0.00. Summa equals st1 because no service is attached.
TEST_F(MesCostEngineTest, MesStandardForAShortStayWithEffect2)
{
    struct Row {
        int effect;
        QVariant std;
        int kdfact;
        const char* st1;
    } rows[] = {
        {2, 10, 4, "400.00"}, {1, 10, 4, "1000.00"}, {2, 10, 12, "1000.00"},
        {2, 0, 4, "1000.00"},   // a standard of no days shares nothing out
        {2, QVariant(), 4, "1000.00"},
        {2, 10, 0, "0.00"},
    };
    mes("5010001", 10, 1000);
    int indef = 1;
    for (const Row& r : rows) {
        // Every call to price starts a new run, which reads the tables again, so each case sees
        // the standard just written.
        db.exec("update mes_all_new set std = ?", {r.std});
        patient(indef, QDate(2018, 6, 15), 0, r.effect);
        movement(indef, indef * 10, "5010001", QDate(2018, 6, 1), QDate(2018, 6, 15), r.kdfact);
        const MesCostResult result = price(indef);
        EXPECT_EQ(result.total, money(r.st1)) << "effect " << r.effect << " std " << r.std.toInt();
        EXPECT_EQ(movementMoney(indef * 10), QStringLiteral("%1/0.00/0.00/0.00/0.00/0.00/%1").arg(QLatin1String(r.st1)));
        EXPECT_EQ(caseSumma(indef), money(r.st1));
        ++indef;
    }
}

// Each case is a one-day refusal with service list 500. Article 2 is 150.50 and summa is st1 plus
// 150.50. The out dates pin where the fixed article 1 changes: 30 September 2023 gives 834.63 and
// 31 December 2023 gives 908.91.
TEST_F(MesCostEngineTest, RefusalTariffAndFixedAmountsWithPaidServices)
{
    const struct {
        QDate out;
        const char* st1;
    } rows[] = {
        {{2018, 6, 15}, "226.07"},
        {{2024, 6, 15}, "908.91"},
        {{2023, 12, 31}, "908.91"},
        {{2023, 9, 30}, "834.63"},
        {{2020, 2, 29}, "553.32"},
    };
    mes("6010001", 10, 1000);
    service(500);
    int indef = 1;
    for (const auto& r : rows) {
        patient(indef, r.out, 1, 1);
        // The stay ends on the case's out date, so it is the ending movement, which carries both
        // the fixed amount and the services.
        movement(indef, indef * 10, "6010001", r.out.addDays(-1), r.out, 1, 500);
        price(indef);
        EXPECT_EQ(movementMoney(indef * 10),
                  QStringLiteral("%1/150.50/0.00/0.00/0.00/0.00/%2")
                      .arg(QLatin1String(r.st1), (money(r.st1) + money("150.50")).toText()))
            << r.out.toString().toStdString();
        ++indef;
    }
}

// Code 6099999 has no MES row: a 2019 refusal is priced at 0.00, a 2022 one at the fixed 705.83.
TEST_F(MesCostEngineTest, ARefusalWithoutMesRowHasTheFixedAmountOnlyFrom2020)
{
    patient(1, QDate(2019, 6, 15), 1, 1);
    movement(1, 10, "6099999", QDate(2019, 6, 14), QDate(2019, 6, 15), 1);
    EXPECT_EQ(price(1).total, Money());
    patient(2, QDate(2022, 6, 15), 1, 1);
    movement(2, 20, "6099999", QDate(2022, 6, 14), QDate(2022, 6, 15), 1);
    EXPECT_EQ(price(2).total, money("705.83"));
}

// The case's fixed article 1 and its services are paid once, on the movement
// that ends the case, not once per movement.
TEST_F(MesCostEngineTest, FixedAmountAndServicesOnceOnTheEndingMovement)
{
    mes("6010001", 10, 1000);
    service(500);
    patient(1, QDate(2022, 6, 15), 1, 1);
    // The service list sits on the earlier movement. The services are still paid only on movement
    // 12, which ends the case: 705.83 + 150.50 = 856.33.
    movement(1, 11, "6010001", QDate(2022, 6, 1), QDate(2022, 6, 10), 9, 500);
    movement(1, 12, "6010001", QDate(2022, 6, 10), QDate(2022, 6, 15), 5);
    const MesCostResult r = price(1);
    EXPECT_EQ(r.total, money("856.33"));
    EXPECT_EQ(movementMoney(11), QStringLiteral("0.00/0.00/0.00/0.00/0.00/0.00/0.00"));
    EXPECT_EQ(movementMoney(12), QStringLiteral("705.83/150.50/0.00/0.00/0.00/0.00/856.33"));
    EXPECT_EQ(caseSumma(1), money("856.33"));
}

// Each st is seeded under lpu 1 and lpu 2. Pricing the case of organisation 001 must delete its
// three lpu 1 rows and leave the three lpu 2 rows.
TEST_F(MesCostEngineTest, RemovesTheCasesKsgMoneyRowsOnly)
{
    patient(1, QDate(2018, 6, 15), 1, 1);
    movement(1, 10, "6010001", QDate(2018, 6, 14), QDate(2018, 6, 15), 1);
    for (int st : {41, 42, 43}) {
        db.exec("insert into ksg_money (indef, lpu, st, money) values (1, 1, ?, 10)", {st});
        db.exec("insert into ksg_money (indef, lpu, st, money) values (1, 2, ?, 10)", {st});
    }
    price(1);
    EXPECT_EQ(db.scalar("select count(*) from ksg_money where lpu = 1").toInt(), 0);
    EXPECT_EQ(db.scalar("select count(*) from ksg_money where lpu = 2").toInt(), 3);
}

TEST_F(MesCostEngineTest, ProfileNormWithTheOrganisationCoefficient)
{
    // Profile 73 from characters two and three of the code; first stay 0.8.
    mes("1730001", 10, 0);
    // Organisation 001's article 1 coefficient is 1.5. The 12-day stay exceeds the standard of 10,
    // so the norm counts 10 days.
    db.exec("insert into spr_lpu_koef (lpu, date_bg, date_e, vid, st, koef) values ('001', ?, ?, 1, 1, 1.5)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    db.exec("insert into prof_gr (prof, gr, st, date_b, date_e, money) values (73, 5, 1, ?, ?, 100)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    patient(1, QDate(2018, 6, 15), 0, 1);
    movement(1, 10, "1730001", QDate(2018, 6, 1), QDate(2018, 6, 15), 12);
    db.exec("update pacmov set perv = 1, prof = '73' where pk = 10");
    EXPECT_EQ(price(1).total, money("1200.00"));  // 100 x 10 days (Std) x 0.8 x 1.5
}

// The norm of the case's own organisation's group of article 1, not group 5.
TEST_F(MesCostEngineTest, ProfileNormOfTheOrganisationsGroup)
{
    mes("1730001", 10, 0);
    db.exec("insert into spr_lpu_koef (lpu, date_bg, date_e, vid, st, koef) values ('001 ', ?, ?, 1, 1, 1)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    // Organisation 001 belongs to group 7 for article 1. The group 5 row of 100 exists only to
    // show it is not used.
    db.exec("insert into lpu_gr (mo, date_b, date_e, st, gr) values (1, ?, ?, 1, 7)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    for (const auto& [gr, money] : {std::pair{5, 100}, std::pair{7, 200}})
        db.exec("insert into prof_gr (prof, gr, st, date_b, date_e, money) values (73, ?, 1, ?, ?, ?)",
                {gr, QDate(2014, 1, 1), QDate(2025, 12, 31), money});
    patient(1, QDate(2018, 6, 15), 0, 1);
    movement(1, 10, "1730001", QDate(2018, 6, 1), QDate(2018, 6, 15), 12);
    EXPECT_EQ(price(1).total, money("2000.00"));  // 200 x 10 days (Std)
}

// Before 2016 a refusal has the article 1 tariff of the working
// organisation's level.
TEST_F(MesCostEngineTest, ARefusalBefore2016HasTheTariffOfTheOrganisationsLevel)
{
    mes("6010001", 10, 1000);
    const QDate from(2014, 1, 1), to(2015, 12, 31);
    // Organisation 001 has level 2, and 002 has level 3. Of the refusal rows only level 2, article
    // 1 (300.50) applies. The article 2 row of 999.00 and the level 3 row of 777.00 must be
    // ignored.
    db.exec("insert into spr_mo_ur (mo, ur, date_begin, date_end) values ('001', 2, ?, ?)", {from, to});
    db.exec("insert into spr_mo_ur (mo, ur, date_begin, date_end) values ('002', 3, ?, ?)", {from, to});
    for (const auto& [ur, st, tar] : {std::tuple{2, 1, 300.5}, std::tuple{2, 2, 999.0}, std::tuple{3, 1, 777.0}})
        db.exec("insert into spr_otkaz_st (ur, st, tar, date_begin, date_end) values (?, ?, ?, ?, ?)",
                {ur, st, tar, from, to});
    patient(1, QDate(2015, 6, 15), 1, 1);
    movement(1, 10, "6010001", QDate(2015, 6, 14), QDate(2015, 6, 15), 1);
    EXPECT_EQ(price(1).total, money("300.50"));
    patient(2, QDate(2016, 6, 15), 1, 1);
    movement(2, 20, "6010001", QDate(2016, 6, 14), QDate(2016, 6, 15), 1);
    // From 2016 the same refusal takes the 226.07 tariff instead of the level table.
    EXPECT_EQ(price(2).total, money("226.07"));
}

// Mend: the paid services were priced by the working organisation's level,
// so a case of another organisation got 0.00 where the working one has none.
TEST_F(MesCostEngineTest, PaidServicesByTheLevelOfTheCasesOwnOrganisation)
{
    db.exec("insert into mes_dpl (mes, tarif_1, tarif_2, date_input, date_close) values ('B01.001', 150.5, 170, ?, ?)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    db.exec("insert into operlist (id, nomk_id, data_oper) values (500, 'B01.001', ?)", {QDate(2022, 6, 1)});
    // Only organisation 002, the case's own, has a level row (lvl '3'); the working organisation
    // 001 has none.
    db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl, lvl_app) values ('002', ?, ?, '3', 25)",
            {QDate(2014, 1, 1), QDate(2025, 12, 31)});
    db.exec("insert into pacient (lpu, indef, nib, out_date, otkaz, effect, summa) values ('002', 1, '1', ?, 0, 1, 1)",
            {QDate(2022, 6, 15)});
    db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mesl, kdfact, oper_list_id) "
            "values ('002', 1, 10, '20', ?, ?, '6099999', 5, 500)",
            {QDate(2022, 6, 10), QDate(2022, 6, 15)});
    CostCaseHeader h;
    h.key = {QStringLiteral("002"), 1};
    h.outDate = QDate(2022, 6, 15);
    h.effect = QStringLiteral("1");
    // The case is of 002 while the run's working organisation is 001; the service must still be
    // priced, at 170.00.
    const MesCostResult r = CalcMesCost(db.db(), h, QStringLiteral("001"));
    ASSERT_EQ(r.movements.size(), 1u);
    EXPECT_EQ(r.movements[0].st2, money("170.00"));
}

// One engine prices a run: its reference rows are read once, on first use,
// so a change to the tables during the run does not reach its later cases.
TEST_F(MesCostEngineTest, TheReferenceRowsAreReadOncePerRun)
{
    mes("5010001", 10, 1000);
    service(500);
    patient(1, QDate(2018, 6, 15), 0, 1);
    movement(1, 10, "5010001", QDate(2018, 6, 1), QDate(2018, 6, 15), 14, 500);
    MesCostEngine engine(db.db(), QStringLiteral("001"));
    // 14 days exceed the standard of 10, so article 1 is the full 1000.00, plus the 150.50
    // service.
    EXPECT_EQ(engine.price(header(1)).total, money("1150.50"));

    db.exec("delete from mes_all_new");
    db.exec("delete from mes_dpl");
    db.exec("delete from spr_ksg_lpu_levels");
    // The same engine keeps the rows it read first, so deleting the MES, service and level rows
    // does not change its price.
    EXPECT_EQ(engine.price(header(1)).total, money("1150.50"));
    EXPECT_EQ(price(1).total, Money()) << "a new run reads the tables again";
}
