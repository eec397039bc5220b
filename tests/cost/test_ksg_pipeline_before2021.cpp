// The KSG pricing of discharges before 2021 on in-memory sources: the
// regrouping that splits days, intensive-care days and surgical evidence
// between the stored KSGs, the combination coefficient, the long-stay and
// interrupted-case coefficients and the money of each year's rules.

#include "cost/KsgCostEngine.h"
#include "cost/KsgPipelineBefore2021.h"

#include "CostTestText.h"
#include "PipelineFakes.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Expectations are written as decimal text and parsed into Decimal so they compare exactly with
// the engine's values.
Decimal dec(const char* text)
{
    return Decimal::parse(text);
}

// The rules the pricing hands the pipeline of a discharge before 2021.
const Before2021Rules& rulesAt(const QDate& latestDischarge)
{
    // Looks up the era of the latest discharge and throws logic_error when that era has no
    // before-2021 rules. A date of 2021 or later therefore fails the test instead of dereferencing
    // null.
    const Before2021Rules* rules = costEraFor(costEras(), latestDischarge).rules.before2021;
    if (!rules)
        throw std::logic_error("no era before 2021 at the date");
    return *rules;
}

// Each row checks one era's rule. Listed KSGs follow the formula, and unlisted st04.002 steps from
// 1 at 30 days to 1.25 at 60. In 2016, "100" gets 1.4 at 75 days and 1 at 1001, while listed "44"
// gets 1.2. Before July 2015, 200 days still give 1.
TEST(LongStayBefore2021, StepsBeforeJuly2017AndTheFormulaFromThen)
{
    const struct {
        const char* ksg;
        int days;
        QDate date;
        const char* koef;
    } cases[] = {
        {"st10.001", 60, {2019, 5, 10}, "1.0833"},  // listed: 1 + 15/45 × 0.25
        {"st04.002", 60, {2019, 5, 10}, "1.25"},
        {"st04.002", 30, {2019, 5, 10}, "1"},
        {"st19.040", 50, {2020, 3, 15}, "1.1667"},
        {"100", 75, {2016, 5, 1}, "1.4"},
        {"100", 1001, {2016, 5, 1}, "1"},
        {"44", 100, {2016, 5, 1}, "1.2"},            // listed in 2016
        {"32", 200, {2015, 6, 30}, "1"},             // before July 2015
    };
    for (const auto& c : cases)
        EXPECT_EQ(longStayKoefOf(rulesAt(c.date), t(c.ksg), c.days), dec(c.koef)) << c.ksg << " " << c.days;
}

TEST(InterruptedBefore2021, OnlyNonSurgicalInterruptedStaysOutsideTheLists)
{
    const struct {
        const char* ksg;
        int days;
        bool surgical;
        int rezobr;
        QDate date;
        const char* koef;
    } cases[] = {
        {"st04.002", 10, false, 105, {2019, 5, 10}, "0.8"},
        {"st19.001", 10, false, 105, {2019, 5, 10}, "1"},
        {"st04.002", 3, false, 105, {2019, 5, 10}, "1"},
        {"st04.002", 10, true, 105, {2019, 5, 10}, "1"},
        {"st04.002", 10, false, 101, {2019, 5, 10}, "1"},
        {"st04.002", 10, false, 105, {2017, 5, 10}, "1"},
        {"146", 10, false, 102, {2018, 5, 10}, "1"},   // list I, 2018
        {"146", 10, false, 102, {2020, 5, 10}, "0.8"},  // list I no longer counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(interruptedKoefOf(rulesAt(c.date), t(c.ksg), c.days, c.surgical, c.rezobr), dec(c.koef))
            << c.ksg << " " << c.date.toString().toStdString();
}

TEST(RegroupBefore2021, PeriodsByLatestDischarge)
{
    const struct {
        QDate date;
        std::optional<KsgPeriod> grouper;
    } cases[] = {
        {{2017, 12, 31}, std::nullopt},         {{2018, 3, 31}, KsgPeriod::P012018}, {{2018, 4, 1}, KsgPeriod::P032018},
        {{2019, 12, 31}, KsgPeriod::P012019},   {{2020, 2, 29}, KsgPeriod::P012020}, {{2020, 3, 1}, KsgPeriod::P042020},
        {{2021, 1, 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Before2021Rules* rules = costEraFor(costEras(), c.date).rules.before2021;
        // A null era rule set or a null regroup pointer both map to nullopt, so dates without
        // regrouping compare with the empty cases.
        const RegroupRules* r = rules ? rules->regroup : nullptr;
        EXPECT_EQ(r ? std::optional(r->grouper) : std::nullopt, c.grouper) << c.date.toString().toStdString();
    }
}

class PricingBefore2021Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test movement belongs to lpu "001", which gets level "2,1" for the whole span the
        // tests use. The three grouped diagnoses are shared, and R99 gets no KSG.
        reference->addLevel(t("001"), QDate(2015, 1, 1), QDate(2020, 12, 31), t("2,1"));
        fakes.grouped[t("I10")] = {t("st04.002"), t("I"), t("20")};
        fakes.grouped[t("K80")] = {t("st27.004"), t("K"), t("30")};
        fakes.grouped[t("R99")] = {t("0"), t("R"), t("31")};
    }

    // Stores the row in the hash and returns a reference into it. Callers set extra fields such as
    // prM or birthDate immediately, before any other insertion into rows.
    CostCaseRow& patient(int indef, const char* ksg, const char* ksg2, QDate out)
    {
        CostCaseRow row;
        row.ksg = t(ksg);
        row.ksg2 = t(ksg2);
        row.outDate = out;
        rows[indef] = row;
        return rows[indef];
    }

    // The lpu is always "001", matching the level set in SetUp. operList and mkbList are ids
    // matching the ones passed to cases->addService and cases->addDiagnosis, which attaches those
    // lists to the movement.
    void movement(int indef, qint64 key, const char* prof, const char* mkb, QDate in, QDate out, int kdfact,
                  int operList = 0, int mkbList = 0)
    {
        CostMovement m;
        m.key = key;
        m.lpu = t("001");
        m.prof = t(prof);
        m.mkb = t(mkb);
        m.dateIn = in;
        m.dateOut = out;
        m.kdfact = kdfact;
        m.operListId = operList;
        m.mkbListId = mkbList;
        cases->addMovement(indef, m);
    }

    KsgCostOutcome price(int indef, const char* ksg, int rezobr = 101)
    {
        // Every case is priced for lpu "001" with the stored row. Result 101 is the default, so
        // interrupted-case coefficients stay out unless a test passes another result.
        return pricer.price(ksgCase({t("001"), indef}, t(ksg), rezobr, rows[indef]));
    }

    KsgCostCase read(int indef, const char* ksg)
    {
        // Only reads the case into its KsgCostCase form, with result 101, so regroup can be
        // checked without pricing.
        return pricer.readCase(ksgCase({t("001"), indef}, t(ksg), 101, rows[indef]));
    }

    RegroupedCase regroup(const KsgCostCase& c)
    {
        const std::shared_ptr<KsgPipelineServices> sv = fakes.services();
        CostReference ref(reference);
        // The rules come from the era of the case's latest discharge, so a case dated 2021 or
        // later throws in rulesAt.
        return regroupBefore2021(*rulesAt(*c.discharge.latest).regroup, *sv, *sv->before2021, ref, c);
    }

    std::shared_ptr<MemoryCostReferenceSource> reference = std::make_shared<MemoryCostReferenceSource>();
    std::shared_ptr<MemoryCostCaseSource> cases = std::make_shared<MemoryCostCaseSource>();
    QHash<int, CostCaseRow> rows;
    PipelineFakes fakes;
    // pricer must stay declared after reference, cases and fakes, because members are initialized
    // in declaration order and its initializer reads all three.
    KsgCostPricer pricer{reference, cases, CostSiteRules{}, costEras(), fakes.services()};
};

// 2019, level "2.1" (table E: 0.9), kf 1.0, rate 25710: the tariff 23139.00;
// a repeated service 0.25, a severe comorbidity 0.1, combined surgery 0.2 and
// the pr_m share 0.05 make the KSLP 1.6.
TEST_F(PricingBefore2021Test, KslpOf2019AndItsCap)
{
    reference->addKf(t("st04.002"), "1", QDate(2019, 1, 1), QDate(2019, 12, 31));
    // The A16.2/A16.3 pair is what makes combined surgery 1.2. A16.1, listed twice as a repeated
    // service, gives 1.25.
    reference->pairs[SurgeryPairTable::OperHir] = {{t("A16.2"), t("A16.3"), 0}};
    fakes.before2021->codes[ServiceCodeTable::RepeatedService] = {t("A16.1")};
    for (const char* code : {"A16.1", "A16.1", "A16.2", "A16.3"})
        cases->addService(1, 5, t(code));
    cases->addDiagnosis(1, 6, t("G35.0"));
    // prM adds the 0.05 share, and the G35.0 diagnosis on list 6 gives the severe comorbidity 1.1.
    patient(1, "st04.002", "0", QDate(2019, 5, 10)).prM = 1;
    movement(1, 11, "20", "I10", QDate(2019, 5, 1), QDate(2019, 5, 10), 9, 5, 6);

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(o.pricing().parts.ksg1, money("37022.40"));  // 23139.00 × 1.6
    EXPECT_EQ(o.pricing().trails[0].find(t("kslp")), dec("1.6"));
    ASSERT_EQ(o.pricing().koef.size(), 1u);
    const KoefKsgRecord& k = o.pricing().koef[0];
    EXPECT_EQ(k.levelKoef, t("0.9"));
    EXPECT_EQ(k.repeated, dec("1.25"));
    EXPECT_EQ(k.comorbidity, dec("1.1"));
    EXPECT_EQ(k.surgery, dec("1.2"));
    EXPECT_EQ(k.prm, dec("1.05"));
    EXPECT_EQ(k.kskp, dec("1"));
    EXPECT_TRUE(o.pricing().links.empty());  // no links before March 2020

    // Intensive care worth 1.5 more: 2.1, capped at 1.8.
    reference->addReanimation(1, 100, "1.5", QDate(2019, 1, 1), QDate(2019, 12, 31));
    // A second pricer is built after adding the reanimation row, and the two-day R99 movement
    // brings the intensive care into the case.
    KsgCostPricer again{reference, cases, CostSiteRules{}, costEras(), fakes.services()};
    movement(1, 12, "31", "R99", QDate(2019, 5, 1), QDate(2019, 5, 3), 2);
    const KsgCostOutcome capped = again.price(ksgCase({t("001"), 1}, t("st04.002"), 101, rows[1]));
    ASSERT_TRUE(capped.isPriced()) << capped.reason().toStdString();
    EXPECT_EQ(capped.pricing().parts.ksg1, money("41650.20"));  // 23139.00 × 1.8
}

// The rule of 2016 adds the repeated-service share to the long stay: 1.2 − 1
// + 1.25 = 1.45 (never the product 1.5 of the rule it replaced).
TEST_F(PricingBefore2021Test, Cases2016AddTheirCoefficients)
{
    reference->addKf(t("100"), "1", QDate(2016, 1, 1), QDate(2016, 12, 31));
    fakes.before2021->codes[ServiceCodeTable::RepeatedService2017] = {t("A16.1")};
    cases->addService(2, 5, t("A16.1"));
    cases->addService(2, 5, t("A16.1"));
    patient(2, "100", "0", QDate(2016, 7, 15));
    // The 55-day stay takes the 2016 long stay of 1.2, and operation list 5 links the two A16.1
    // services that give the repeated share.
    movement(2, 21, "20", "I10", QDate(2016, 5, 21), QDate(2016, 7, 15), 55, 5);

    const KsgCostOutcome o = price(2, "100");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(o.pricing().trails[0].find(t("caseKoef")), dec("1.45"));
    EXPECT_EQ(o.pricing().parts.ksg1, money("20001.30"));  // 1 × 0.75 × 18392 × 1.45
    EXPECT_TRUE(o.pricing().links.empty());
    // No koef records are written for a 2016 case, and no movement links are stored either.
    EXPECT_FALSE(o.pricing().writesKoef);
}

// Before 2016 every part of the tariff table is multiplied by the case
// coefficient; a case without a second KSG is priced, and no dialysis is added.
TEST_F(PricingBefore2021Test, Before2016AllPartsTakeTheCaseCoefficient)
{
    const ValidityRange y2015{QDate(2015, 1, 1), QDate(2015, 12, 31)};
    // The two tariff rows for KSG 55 at level 2.1 hold 10000 and 500. With the 55-day long stay of
    // 1.2, they become ksg1 12000 and supplement 600, while the 4000 of the dialysis service is
    // not added.
    fakes.before2021->tariffTable = {{t("55"), t("2.1"), y2015, 41, dec("10000")},
                                     {t("55"), t("2.1"), y2015, 43, dec("500")}};
    fakes.source->caseServices[3] = {{5, t("A18.05.002"), QDate(2015, 9, 1)}};
    fakes.source->dialysis = {{t("A18.05.002"), dec("4000"), {QDate(2015, 1, 1), QDate(2015, 12, 31)}}};
    patient(3, "55", "0", QDate(2015, 9, 15));
    movement(3, 31, "20", "I10", QDate(2015, 7, 22), QDate(2015, 9, 15), 55, 5);

    const KsgCostOutcome o = price(3, "55");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(o.pricing().parts.ksg1, money("12000.00"));  // long stay 1.2
    EXPECT_EQ(o.pricing().parts.ksg2, Money());
    EXPECT_EQ(o.pricing().parts.supplement, money("600.00"));
}

TEST_F(PricingBefore2021Test, FirstQuarterOf2016IsNotPricedAtZero)
{
    reference->addKf(t("100"), "1", QDate(2016, 1, 1), QDate(2016, 12, 31));
    patient(4, "100", "0", QDate(2016, 2, 15));
    movement(4, 41, "20", "I10", QDate(2016, 2, 5), QDate(2016, 2, 15), 10);
    const KsgCostOutcome o = price(4, "100");
    // The case is refused with a reason naming the KSG and date, rather than priced at zero, even
    // though SetUp gives lpu "001" a level for 2016.
    EXPECT_FALSE(o.isPriced());
    EXPECT_EQ(o.reason(), t("Нет коэффициента уровня оказания медицинской помощи для КСГ 100 на 15.02.2016"));
}

// 2019: a movement of another profile and class with a KSG of its own goes
// to KSG 2; an intensive-care movement without a KSG as well; the main
// movement stays with KSG 1.
TEST_F(PricingBefore2021Test, Regrouping2019SplitsDaysAndIntensiveCare)
{
    fakes.source->surgical[SurgicalTable::KsgHir] = {t("st27.004")};
    patient(5, "st04.002", "st27.004", QDate(2019, 5, 20));
    // The main I10 movement keeps its 10 days. The K80 movement of another profile and class takes
    // its 6 days and surgical flag (st27.004 is in the surgical table) to KSG 2. The 3 R99 days
    // join KSG 2 as intensive care, so KSG 2 has 9 days.
    movement(5, 51, "20", "I10", QDate(2019, 5, 10), QDate(2019, 5, 20), 10);
    movement(5, 52, "30", "K80", QDate(2019, 5, 4), QDate(2019, 5, 10), 6);
    movement(5, 53, "31", "R99", QDate(2019, 5, 1), QDate(2019, 5, 4), 3);
    const RegroupedCase r = regroup(read(5, "st04.002"));
    EXPECT_EQ(r.ksg1Days, 10);
    EXPECT_EQ(r.ksg2Days, 9);
    EXPECT_EQ(r.ksg1IcuDays, 0);
    EXPECT_EQ(r.ksg2IcuDays, 3);
    EXPECT_FALSE(r.ksg1Surgical);
    EXPECT_TRUE(r.ksg2Surgical);
    EXPECT_EQ(r.links, (std::vector<MovementLink>{{51, 1}, {52, 2}, {53, 2}}));

    // In the first quarter of 2018 the intensive-care movement without a KSG stays with KSG 1.
    patient(6, "2", "0", QDate(2018, 3, 20));
    // In the first quarter of 2018, the R99 days stay with KSG 1: 10 + 3 = 13 days, of which 3 are
    // intensive care.
    movement(6, 61, "20", "I10", QDate(2018, 3, 10), QDate(2018, 3, 20), 10);
    movement(6, 62, "31", "R99", QDate(2018, 3, 1), QDate(2018, 3, 4), 3);
    const RegroupedCase q1 = regroup(read(6, "2"));
    EXPECT_EQ(q1.ksg1Days, 13);
    EXPECT_EQ(q1.ksg1IcuDays, 3);
}

// A main KSG of the rehabilitation list sends every movement with a KSG, the
// main one too, to KSG 2 from 2019; the pricing gives the days back to KSG 1
// when the case has no KSG 2.
TEST_F(PricingBefore2021Test, RehabilitationMainKsgAndNoSecondKsg)
{
    fakes.grouped[t("Z50")] = {t("st37.005"), t("Z"), t("20")};
    patient(7, "st37.005", "0", QDate(2019, 5, 20));
    movement(7, 71, "20", "Z50", QDate(2019, 5, 10), QDate(2019, 5, 20), 10);
    const RegroupedCase r = regroup(read(7, "st37.005"));
    EXPECT_EQ(r.ksg1Days, 0);
    EXPECT_EQ(r.ksg2Days, 10);

    reference->addKf(t("st37.005"), "1", QDate(2019, 1, 1), QDate(2019, 12, 31));
    // Result 105 with 10 days gives 0.8, the same as for a non-surgical st04.002 stay once the
    // days return to KSG 1.
    const KsgCostOutcome o = price(7, "st37.005", 105);
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(o.pricing().koef[0].interrupted, dec("0.8"));  // the 10 days count for KSG 1 again
}

// Pregnancy days of a profile-102 stay of six days or more move from KSG 1
// to KSG 2 when a delivery follows under a main class "O".
TEST_F(PricingBefore2021Test, PregnancyDaysBeforeADelivery)
{
    fakes.grouped[t("O80")] = {t("st02.003"), t("O"), t("24")};
    fakes.grouped[t("O26")] = {t("st02.001"), t("O"), t("102")};
    fakes.pregnancyDiagnosis(ksg_tables::Grouping012019, t("O26"));
    // Seven days cross the six-day threshold and move to KSG 2. Five days stay with KSG 1, giving
    // 4 + 5 = 9. The indef values 87 and 85 keep the two cases apart.
    for (const int kdfact : {7, 5}) {
        const int indef = 80 + kdfact;
        patient(indef, "st02.003", "0", QDate(2019, 5, 20));
        movement(indef, indef * 10 + 1, "24", "O80", QDate(2019, 5, 16), QDate(2019, 5, 20), 4);
        movement(indef, indef * 10 + 2, "102", "O26", QDate(2019, 5, 16 - kdfact), QDate(2019, 5, 16), kdfact);
        const RegroupedCase r = regroup(read(indef, "st02.003"));
        EXPECT_EQ(r.ksg2Days, kdfact == 7 ? 7 : 0) << kdfact;
        EXPECT_EQ(r.ksg1Days, kdfact == 7 ? 4 : 4 + kdfact) << kdfact;
    }
}

TEST_F(PricingBefore2021Test, CombinationOfOncologyGroupsIn2020)
{
    const QDate d(2020, 5, 20);
    for (const char* code : {"st19.030", "st19.031", "st19.045", "st04.002"})
        reference->addKf(t(code), "1", QDate(2020, 1, 1), QDate(2020, 12, 31));
    fakes.grouped[t("C10")] = {t("st19.030"), t("C"), t("60")};
    fakes.grouped[t("C11")] = {t("st19.031"), t("C"), t("60")};
    fakes.grouped[t("C20")] = {t("st19.045"), t("C"), t("61")};
    // st19.040 has no kf row at the date, so C30 cannot form a combination with st19.030.
    fakes.grouped[t("C30")] = {t("st19.040"), t("C"), t("62")};  // no SPR_KSG row at the date
    const struct {
        int indef;
        const char* first;
        const char* second;
        const char* koef;
    } cases[] = {
        {91, "C10", "C20", "1.5"},
        {92, "C10", "I10", "1"},
        {93, "C10", "C11", "1.5"},
        {94, "C10", "C30", "1"},
    };
    for (const auto& c : cases) {
        patient(c.indef, "st19.030", "0", d);
        movement(c.indef, c.indef * 10 + 1, "60", c.first, QDate(2020, 5, 10), d, 10);
        movement(c.indef, c.indef * 10 + 2, "61", c.second, QDate(2020, 5, 1), QDate(2020, 5, 10), 9);
        // Only the second stay's diagnosis changes. An oncology partner with a kf row gives 1.5,
        // while I10 (st04.002) or C30 gives 1.
        EXPECT_EQ(regroup(read(c.indef, "st19.030")).comboKoef, dec(c.koef)) << c.second;
    }
    // It enters the KSLP and both records.
    patient(95, "st19.030", "st04.002", d);
    movement(95, 951, "60", "C10", QDate(2020, 5, 10), d, 10);
    movement(95, 952, "61", "C20", QDate(2020, 5, 1), QDate(2020, 5, 10), 9);
    // The same 1.5 goes into both koef records, and with nothing else raising it, the KSLP is 1.5.
    const KsgCostOutcome o = price(95, "st19.030");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    ASSERT_EQ(o.pricing().koef.size(), 2u);
    EXPECT_EQ(o.pricing().koef[0].combination, dec("1.5"));
    EXPECT_EQ(o.pricing().koef[1].combination, dec("1.5"));
    EXPECT_EQ(o.pricing().trails[0].find(t("kslp")), dec("1.5"));
    EXPECT_EQ(o.pricing().links.size(), 2u);  // from March 2020 the walk's links are stored
}

TEST_F(PricingBefore2021Test, LongStayOfTheSt19GroupFromApril2020)
{
    for (const QDate& d : {QDate(2020, 3, 15), QDate(2020, 4, 15)}) {
        // Deriving indef from the month (30 and 40) keeps the two cases and their movement keys
        // apart.
        const int indef = d.month() * 10;
        reference->addKf(t("st19.040"), "1", QDate(2020, 1, 1), QDate(2020, 12, 31));
        fakes.grouped[t("C30")] = {t("st19.040"), t("C"), t("62")};
        patient(indef, "st19.040", "0", d);
        movement(indef, indef * 10, "62", "C30", d.addDays(-50), d, 50);
        const KsgCostOutcome o = price(indef, "st19.040");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // 50 days give 1.1667 in March, as in the long-stay table test, and 1 from April, when the
        // st19 group no longer takes a long-stay coefficient.
        EXPECT_EQ(o.pricing().koef[0].kskp, dec(d.month() == 3 ? "1.1667" : "1")) << d.month();
    }
}

} // namespace

namespace {

// From March 2020 the oncology KSGs st08.001 to st08.003 of a patient older
// than 12 and younger than 18 at the latest discharge add 0.4; a senile
// patient (R54 beside a geriatric stay) 0.2; a main diabetes diagnosis
// keeps a severe comorbidity out.
TEST_F(PricingBefore2021Test, CaseLevelSharesOf2020)
{
    const QDate d(2020, 4, 15);
    for (const char* code : {"st08.002", "st04.002"})
        reference->addKf(t(code), "1", QDate(2020, 1, 1), QDate(2020, 12, 31));
    fakes.grouped[t("C91")] = {t("st08.002"), t("C"), t("20")};
    fakes.grouped[t("E11.9")] = {t("st04.002"), t("E"), t("20")};
    // The R54 code is stored padded and lowercase, yet the profile-116 case still gets 1.2. The
    // two G35.0 diagnoses sit on separate lists for the I10 and E11.9 cases.
    cases->addDiagnosis(60, 6, t(" r54 "));
    cases->addDiagnosis(61, 7, t("G35.0"));
    cases->addDiagnosis(62, 8, t("G35.0"));
    const struct {
        const char* what;
        int indef;
        const char* ksg;
        const char* mkb;
        QDate birth;
        const char* prof;
        int mkbList;
        const char* kslp;
    } rows[] = {
        {"12 years and a day", 51, "st08.002", "C91", QDate(2008, 4, 14), "20", 0, "1.4"},
        {"12 years to the day", 52, "st08.002", "C91", QDate(2008, 4, 15), "20", 0, "1"},
        {"the day before 18", 53, "st08.002", "C91", QDate(2002, 4, 16), "20", 0, "1.4"},
        {"R54 beside a geriatric stay", 60, "st04.002", "I10", QDate(1940, 1, 1), "116", 6, "1.2"},
        {"a severe comorbidity", 61, "st04.002", "I10", QDate(1940, 1, 1), "20", 7, "1.1"},
        {"a diabetes main diagnosis", 62, "st04.002", "E11.9", QDate(1940, 1, 1), "20", 8, "1"},
    };
    for (const auto& r : rows) {
        // Each case is discharged on the same April date, so the birth dates alone set the age:
        // one day past 12 and one day before 18 give 1.4, while exactly 12 gives 1.
        patient(r.indef, r.ksg, "0", d).birthDate = r.birth;
        movement(r.indef, r.indef * 10, r.prof, r.mkb, d.addDays(-10), d, 10, 0, r.mkbList);
        const KsgCostOutcome o = price(r.indef, r.ksg);
        ASSERT_TRUE(o.isPriced()) << r.what << ": " << o.reason().toStdString();
        EXPECT_EQ(o.pricing().trails[0].find(t("kslp")), dec(r.kslp)) << r.what;
    }
}

} // namespace
