// The KSG cost pipeline through the engine on an embedded database: what the
// pipeline reads there (services with their dates, the repeated-operation
// kinds, the surgical KSGs, the drug-therapy schemes, the dialysis prices)
// and the rows it leaves (KSG_MONEY, one PACMOV_KSG row per movement,
// KOEF_KSG). The groupers and the coefficient routines stand in.

#include "cost/CaseCostRecords.h"
#include "cost/KsgCostEngine.h"
#include "cost/KsgPipeline.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "CostTestText.h"
#include "PipelineFakes.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

class KsgPipelineDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Each of the three KSGs gets coefficient 1.5, valid from 2022 to 2024. The level row
        // gives organisation 001 level 2.3 for the same span. Cases outside 2022–2024 must insert
        // their own rows, as the 2021 test does.
        for (const char* k : {"st04.002", "st21.001", "st19.152"})
            db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values (?, 1.5, ?, ?)",
                    {k, QDate(2022, 1, 1), QDate(2024, 12, 31)});
        db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2.3')",
                {QDate(2022, 1, 1), QDate(2024, 12, 31)});
        // The case, reference and pipeline sources read the embedded database. The grouper and
        // coefficient routines come from the fakes, so a test steers the KSG of each diagnosis
        // through fakes.grouped.
        engine = std::make_unique<KsgCostEngine>(
            db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()),
            std::make_shared<SqlCostCaseSource>(db.db()), CostSiteRules{}, costEras(),
            fakes.services(db.db(), std::make_shared<SqlKsgPipelineSource>(db.db())));
    }

    // The nib is the indef as text. The case KSG and KSG 2 are stored as given, where "0" is used
    // for no KSG 2.
    void patient(int indef, const char* ksg, const char* ksg2)
    {
        db.exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex) values ('001', ?, ?, ?, ?, 1)",
                {indef, QString::number(indef), ksg, ksg2});
    }
    // kdfact is the whole days from in to out; for example, 1 June to 6 June gives 5. A zero
    // operList or onkSl is stored as NULL, so the movement has no service list or drug-therapy
    // list.
    void movement(int indef, int pk, const char* mkb, QDate in, QDate out, int operList = 0, int onkSl = 0)
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, mkb, date_in, date_out, kdfact, oper_list_id, onk_sl_list) "
                "values ('001', ?, ?, '20', ?, ?, ?, ?, ?, ?)",
                {indef, pk, mkb, in, out, int(in.daysTo(out)), operList ? QVariant(operList) : QVariant(),
                 onkSl ? QVariant(onkSl) : QVariant()});
    }
    // Several services may share one list id; that id is what a movement's operList points to.
    void service(int list, const char* code, QDate date)
    {
        db.exec("insert into operlist (id, nomk_id, data_oper) values (?, ?, ?)", {list, code, date});
    }

    // rowsOf joins each row's fields with "/" and the rows with spaces, as the expected strings
    // show.
    QString rows(const char* sql, int indef) { return rowsOf(db, sql, indef); }
    QString links(int indef)
    {
        // Ordering by movement then KSG number keeps the expected string stable whatever order the
        // rows were written in.
        return rows("select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov, n_ksg", indef);
    }

    TempDatabase db;
    PipelineFakes fakes;
    std::unique_ptr<KsgCostEngine> engine;
};

// Mend: the KSG-2 row of 2022 was added beside the movement's KSG-1 row.
TEST_F(KsgPipelineDbTest, EveryMovementHasOneRowAtEveryPricing)
{
    // The case carries KSG st04.002 and KSG 2 st21.001.
    patient(1, "st04.002", "st21.001");
    movement(1, 11, "K81", QDate(2022, 6, 1), QDate(2022, 6, 6));
    movement(1, 12, "K80", QDate(2022, 6, 6), QDate(2022, 6, 16));
    fakes.grouped[t("K80")] = {t("st04.002"), t("K"), t("20")};
    // K81 groups to "0", so movement 11 takes the case's KSG 2 and is expected as "11/2/st21.001".
    // Movement 12 groups to the case KSG and is expected as "12/1/st04.002".
    fakes.grouped[t("K81")] = {t("0"), t("K"), t("20")};

    // Pricing twice must leave the same links, coefficient rows and money rows. A second run that
    // added rows beside the first would fail the counts.
    for (int pricing = 0; pricing < 2; ++pricing) {
        const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 1}, t("st04.002"), 101));
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(links(1), QStringLiteral("11/2/st21.001 12/1/st04.002"));
        EXPECT_EQ(rows("select n_ksg, ksg, k_3d_115116, kskp_117, koef_kslp_geria_121 from koef_ksg "
                       "where id_indef = ? order by n_ksg", 1),
                  QStringLiteral("1/st04.002/1/1/1 2/st21.001//0/1"));
        // Three money rows result, one per st value written.
        EXPECT_EQ(rows("select count(*) from ksg_money where indef = ?", 1), QStringLiteral("3"));
    }
}

// Mend: a grouper that failed inside pricing gave its movement the KSG "0"
// and the case was priced on days no grouper had split.
TEST_F(KsgPipelineDbTest, AGrouperFailureLeavesTheCaseUnpricedWithItsReason)
{
    patient(4, "st04.002", "st21.001");
    movement(4, 41, "K81", QDate(2024, 6, 1), QDate(2024, 6, 6));
    movement(4, 42, "K80", QDate(2024, 6, 6), QDate(2024, 6, 16));
    fakes.grouped[t("K80")] = {t("st04.002"), t("K"), t("20")};
    // The fourth field carries the grouper's failure text, which the expected reason quotes after
    // the movement and its diagnosis.
    fakes.grouped[t("K81")] = {t("0"), QString(), QString(), t("no table SPR_KSG_GROUPING_MKB2_202401")};
    // These rows stand for an earlier pricing. After the failure they must be left exactly as they
    // were, because an unpriced case touches neither table.
    db.exec("insert into ksg_money (indef, lpu, st, money) values (4, 1, 41, 100)");
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (4, 41, 2, 'st21.001')");

    const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 4}, t("st04.002"), 101));
    EXPECT_FALSE(o.isPriced());
    EXPECT_EQ(o.reason(), t("КСГ движения 41 (диагноз K81) не определена: no table SPR_KSG_GROUPING_MKB2_202401"));
    EXPECT_EQ(rows("select st, money from ksg_money where indef = ?", 4), t("41/100"));
    EXPECT_EQ(links(4), t("41/2/st21.001"));
}

TEST_F(KsgPipelineDbTest, WhatThePipelineReadsInTheDatabase)
{
    patient(2, "st19.152", "0");
    // Movement 21 has service list 70 and drug-therapy list 90. Movement 22 has service list 71
    // and no drug list.
    movement(2, 21, "C50", QDate(2024, 2, 1), QDate(2024, 2, 6), 70, 90);
    movement(2, 22, "C50", QDate(2024, 2, 6), QDate(2024, 2, 11), 71);
    fakes.grouped[t("C50")] = {t("st19.152"), t("C"), t("20")};
    service(70, "A18.05.002", QDate(2024, 2, 2));
    service(70, "A16.01", QDate(2024, 2, 2));
    service(71, "A16.01", QDate(2024, 2, 7));
    service(71, "A18.05.002", QDate(2024, 2, 7));
    // Each of lists 70 and 71 holds one A18.05.002 at 4000.25, so st 43 is expected at 2 × 4000.25
    // = 8000.5.
    db.exec("insert into spr_oper_dializ (cod, summa, date_begin, date_end) values ('A18.05.002', 4000.25, ?, ?)",
            {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    // A16.01 is registered in the 2022 repeated-operation table with state 2.
    db.exec("insert into ksg_odnotip2022 (id, state) values ('A16.01', 2)");
    // Listing st19.152 as a surgical KSG is what makes the interrupted coefficient 1 below.
    db.exec("insert into ksg_hir2024 (ksg) values ('st19.152')");
    // List 90 names scheme supt03, which is where the trail's chemo part comes from.
    db.exec("insert into zno_lek_pr (id_poly, code_sh) values (90, 'supt03')");

    const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 2}, t("st19.152"), 102));
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    const CostTrail& trail = o.pricing().trails[0];
    EXPECT_EQ(trail.find(QStringLiteral("kslp")), Decimal::parse("0.47"));
    EXPECT_EQ(trail.find(QStringLiteral("chemo")), Decimal::parse("0.63"));
    EXPECT_EQ(trail.find(QStringLiteral("interrupted")), Decimal(1)) << "a surgical KSG is not interrupted";
    // 1.5 × 1.2 × 31955.85 + r4(28031.45 × 1.14 × 0.47) + r4(28031.45 × 0.63)
    EXPECT_EQ(rows("select st, money from ksg_money where indef = ? order by st", 2),
              QStringLiteral("41/90199.59 42/0 43/8000.5"));
    // The total adds the money rows: 90199.59 + 0 + 8000.5 = 98200.09.
    EXPECT_EQ(o.pricing().parts.total(), *Money::fromText(QStringLiteral("98200.09")));
}

// 2021: the same-type services, the antimicrobial drug days and the
// chemotherapy count of the scheme are read in the database.
TEST_F(KsgPipelineDbTest, WhatThe2021PipelineReadsInTheDatabase)
{
    // SetUp's reference rows begin in 2022, so a 2021 case needs its own KSG and level rows.
    db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values ('st19.065', 1.5, ?, ?)",
            {QDate(2021, 1, 1), QDate(2021, 12, 31)});
    db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2.3')",
            {QDate(2021, 1, 1), QDate(2021, 12, 31)});
    patient(3, "st19.065", "0");
    // The antimicrobial flag supplies the 0.5 KSLP part.
    db.exec("update pacient set amicrob = 1 where indef = 3");
    movement(3, 31, "C50", QDate(2021, 6, 1), QDate(2021, 6, 5), 72, 91);
    // Movement 31's scheme sh0019 is looked up in spr_sh_012021 for its day count and in spr_n021
    // for its drug 1001.
    db.exec("update pacmov set sh = 'sh0019' where pk = 31");
    fakes.grouped[t("C50")] = {t("st19.065"), t("C"), t("20")};
    // Age coefficient 1 keeps the fakes' age part out of the KSLP, so it sums to 1.8.
    fakes.coefficients->age1 = Decimal(1);
    service(72, "A16.01", QDate(2021, 6, 2));
    // Two A16.01 services in the same-type table give the 0.3 part, stored as k_odnotip 1.3.
    service(72, "A16.01", QDate(2021, 6, 3));
    db.exec("insert into ksg_odnotip (id) values ('A16.01')");
    db.exec("insert into spr_sh_012021 (cod, kol_vo_dn) values ('sh0019', 3)");
    db.exec("insert into spr_n021 (code_sh, id_lekp) values ('sh0019', '1001')");
    const auto drug = [&](const char* regnum, QDate date) {
        db.exec("insert into zno_lek_pr (id_poly, regnum, date_inj) values (91, ?, ?)", {regnum, date});
    };
    // Regnum 2319 is injected on five days but is not the scheme's drug in spr_n021.
    for (int day = 1; day <= 5; ++day)
        drug("2319", QDate(2021, 6, day));
    // Drug 1001 is given on three distinct days. The duplicate on 2 June must not count as a
    // fourth day, because a four-day scheme is expected to come out interrupted.
    for (int day : {1, 2, 2, 3})
        drug("1001", QDate(2021, 6, day));

    // kf 1.5 × level 1.2 × 26740.1 = 48132.18; KSLP 1 + 0.3 same-type + 0.5 antimicrobial
    const struct {
        int schemeDays;
        const char* interrupted;
        const char* money;
    } cases[] = {{3, "1", "86637.92"}, {4, "0.8", "69310.34"}};
    for (const auto& c : cases) {
        // Only the scheme's day count changes between runs. The same case is repriced, so its rows
        // are rewritten each time.
        db.exec("update spr_sh_012021 set kol_vo_dn = ?", {c.schemeDays});
        const KsgCostOutcome o = engine->CalcKsgCost(storedKsgCase(db, {t("001"), 3}, t("st19.065"), 102));
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(o.pricing().trails[0].find(QStringLiteral("kslp")), Decimal::parse("1.8"));
        EXPECT_EQ(rows("select st, money from ksg_money where indef = ? order by st", 3),
                  QStringLiteral("41/%1 42/0 43/0").arg(QLatin1String(c.money)));
        EXPECT_EQ(rows("select n_ksg, ksg, k_3d_115116, kskp_117, k_odnotip_118, koef_28_122 from koef_ksg "
                       "where id_indef = ? order by n_ksg", 3),
                  QStringLiteral("1/st19.065/%1/1/1.3/1").arg(QLatin1String(c.interrupted)));
    }
}

// A run reads its cases' rows by set, a range of keys at a time: each case
// gets its own rows (not those of a case in the range it was not asked for,
// not those of another organisation's case of the same key), and a case not
// read ahead is read alone.
TEST_F(KsgPipelineDbTest, RowsReadAheadAreEachCasesOwn)
{
    patient(2, "st19.152", "0");
    // Movement 22 is inserted before 21, yet movements(2) is expected in key order.
    movement(2, 22, "C50", QDate(2024, 2, 6), QDate(2024, 2, 11), 71);
    movement(2, 21, "C50", QDate(2024, 2, 1), QDate(2024, 2, 6), 70, 90);
    db.exec("update pacmov set mkb_list_id = 80 where pk = 21");
    // A second case with indef 2 belongs to organisation 002. Its rows must not mix with those of
    // 001's case 2.
    db.exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex, bdate) values ('002', 2, 'B2', 'st04.002', '0', "
            "2, ?)",
            {QDate(1950, 3, 4)});
    // Case 3 lies between the asked keys 2 and 4, so a range read picks it up. It must still be
    // served only when asked for, and then alone.
    patient(3, "st21.001", "0");  // in the range read, not asked for
    movement(3, 31, "C61", QDate(2024, 3, 1), QDate(2024, 3, 5), 72, 91);
    patient(4, "st04.002", "0");
    movement(4, 41, "K81", QDate(2024, 4, 1), QDate(2024, 4, 9));
    service(70, "A16.01", QDate(2024, 2, 2));
    service(70, "A18.05.002", QDate(2024, 2, 3));
    service(71, "A16.02", QDate(2024, 2, 7));
    service(72, "A16.03", QDate(2024, 3, 2));
    db.exec("insert into mkb_list (id, mkb) values (80, 'I10')");
    db.exec("insert into zno_lek_pr (id_poly, code_sh) values (90, 'supt03')");
    db.exec("insert into zno_lek_pr (id_poly, code_sh) values (91, 'sh0019')");

    SqlCostCaseSource cases(db.db());
    SqlKsgPipelineSource pipeline(db.db());
    CostCaseHeaderReader headers(db.db());
    // Key 9000 has no case, so reading it must give nothing in both passes.
    const std::vector<qint64> asked{4, 2, 9000};
    // All three readers are read ahead with the same keys, so each query below is served from rows
    // already read in the first pass.
    cases.readAhead(asked);
    pipeline.readAhead(asked);
    headers.readAhead(asked);

    const auto movements = [&](int indef) {
        QStringList out;
        for (const CostMovement& m : cases.movements(indef))
            out << QStringLiteral("%1/%2").arg(m.key).arg(m.operListId);
        return out.join(QLatin1Char(' '));
    };
    const auto lists = [](const std::vector<CaseListRow>& rows) {
        QStringList out;
        for (const CaseListRow& r : rows)
            out << QStringLiteral("%1/%2").arg(r.listId).arg(r.code);
        return out.join(QLatin1Char(' '));
    };
    const auto services = [&](int indef) {
        QStringList out;
        for (const CaseService& s : pipeline.services(indef))
            out << QStringLiteral("%1/%2/%3").arg(s.listId).arg(s.code, s.date.toString(QStringLiteral("dd.MM")));
        return out.join(QLatin1Char(' '));
    };
    for (int pass = 0; pass < 2; ++pass) {  // read ahead, then each case alone
        SCOPED_TRACE(pass == 0 ? "read ahead" : "read alone");
        EXPECT_EQ(headers.read({t("001"), 2})->row.ksg, t("st19.152"));
        // The organisation code with a trailing space still finds 002's row, whose birth date is
        // 1950-03-04.
        EXPECT_EQ(headers.read({t("002 "), 2})->row.birthDate, QDate(1950, 3, 4));
        EXPECT_FALSE(headers.read({t("003"), 2}));
        EXPECT_FALSE(headers.read({t("001"), 9000}));
        EXPECT_EQ(headers.read({t("002"), 2})->nib, t("B2"));
        // Asking again for an absent key must still give nothing, not a row left from an earlier
        // read.
        EXPECT_FALSE(headers.read({t("001"), 9000}));
        EXPECT_EQ(movements(2), t("21/70 22/71"));
        // Case 4's movement has no service list, so its list id reads as 0.
        EXPECT_EQ(movements(4), t("41/0"));
        EXPECT_EQ(lists(cases.diagnosisLists(2)), t("80/I10"));
        EXPECT_EQ(lists(cases.serviceLists(2)), t("70/A16.01 70/A18.05.002 71/A16.02"));
        // Services come ordered by list and then date. List 70's two services are on 2 and 3
        // February.
        EXPECT_EQ(services(2), t("70/A16.01/02.02 70/A18.05.002/03.02 71/A16.02/07.02"));
        EXPECT_EQ(pipeline.drugSchemes(2), QStringList{t("supt03")});
        EXPECT_EQ(services(4), QString());
        // Never read ahead: read alone.
        EXPECT_EQ(movements(3), t("31/72"));
        EXPECT_EQ(pipeline.drugSchemes(3), QStringList{t("sh0019")});
        // Emptying the read-ahead sets makes the second pass read every case alone. Both passes
        // must then give the same answers.
        cases.readAhead({});
        pipeline.readAhead({});
        headers.readAhead({});
    }
}

} // namespace
