// The KSG cost pipelines from 2022 on in-memory sources: the money formulas
// of each period, the walk that splits the bed days between the two stored
// KSGs and links the movements, and the period rules of the coefficients.

#include "cost/KsgCostEngine.h"
#include "cost/KsgPipeline.h"

#include "CostTestText.h"
#include "PipelineFakes.h"
#include "PipelinePricing.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Each row feeds one part's inputs through a period's rules. 57520.53 × 0.5 = 28760.265 goes to
// the even 28760.26. The 2024 KSLP adds 0.2 × 31955.85 = 6391.17, for 63911.70. The 2023 uplift
// gives 1000 × 147.2694 / 100 = 1472.694, so 1472.69.
TEST(KsgMoneyPart, AmountsOfEachPeriodsFormula)
{
    const struct {
        const char* what;
        const KsgPipelineRules& rules;
        const char* tariff;
        const char* base;
        const char* percent;
        const char* shortStay;
        const char* kslp;
        const char* specific;
        // This is set only on share rows, which take a tariff of 0.
        std::optional<const char*> share;
        const char* expected;
    } cases[] = {
        {"short stay 0.5 halves to even", pipelineRules2024(), "57520.53", "28031.45", "100", "0.5", "0", "1",
         std::nullopt, "28760.26"},
        {"2024 KSLP on the rate times 1.14", pipelineRules2024(), "57520.53", "28031.45", "100", "1", "0.2", "1",
         std::nullopt, "63911.70"},
        {"2024 share row", pipelineRules2024(), "0", "28031.45", "100", "1", "0", "1", "0.5", "49783.86"},
        {"2023 December uplift", pipelineRules2023(), "1000", "27396.74", "147.2694", "1", "0", "1", std::nullopt,
         "1472.69"},
        {"2023 without the uplift", pipelineRules2023(), "1000", "27396.74", "100", "1", "0", "1", std::nullopt,
         "1000.00"},
        {"January to March 2022: the fixed rate 27651.16", pipelineRules202201(), "1000", "24255.4", "100", "1", "0.6",
         "1", std::nullopt, "17590.70"},
        {"April to December 2022: the base rate times 1.14", pipelineRules202204(), "1000", "24255.40", "100", "1",
         "0.6", "1", std::nullopt, "17590.69"},
        {"January to March 2022: the share leaves the specific coefficient out", pipelineRules202201(), "0", "24255.4",
         "100", "1", "0", "0.8", "0.5", "43077.59"},
        {"April to December 2022: the share takes the specific coefficient", pipelineRules202204(), "0", "24255.40",
         "100", "1", "0", "0.8", "0.5", "38100.38"},
    };
    // In 2022 the first quarter adds 0.6 × the fixed 27651.16 = 16590.696, giving 17590.70. April
    // to December use 24255.40 × 1.14 = 27651.156, so 16590.6936 and 17590.69.
    for (const auto& c : cases) {
        KsgPartInputs in;
        in.tariff = money(c.tariff);
        in.shortStay = dec(c.shortStay);
        in.kslp = dec(c.kslp);
        in.specific = dec(c.specific);
        if (c.share)
            in.share = dec(*c.share);
        in.kfText = QStringLiteral("1.5");
        in.levelText = QStringLiteral("1.2");
        CostTrail trail;
        // The trail collects the factors but is not checked here; only the amount is.
        EXPECT_EQ(ksgMoneyPart(c.rules, in, dec(c.base), dec(c.percent), trail), money(c.expected)) << c.what;
    }
}

// Each period's base rate switches on the latest discharge. The 2024 rules give 28031.45 through
// 29 February and 28360.47 from 1 March, kept into 2026. The 2023 rules switch from 25968.47 to
// 27396.74 on 1 June. The April–December 2022 rules move from 24255.4 to 26583.92 by September.
TEST(KsgPipelineRules, BaseRatesByLatestDischarge)
{
    const struct {
        const KsgPipelineRules& rules;
        QDate date;
        const char* rate;
    } cases[] = {
        {pipelineRules2024(), QDate(2024, 2, 29), "28031.45"}, {pipelineRules2024(), QDate(2024, 3, 1), "28360.47"},
        {pipelineRules2024(), QDate(2026, 5, 1), "28360.47"},  {pipelineRules2023(), QDate(2023, 5, 31), "25968.47"},
        {pipelineRules2023(), QDate(2023, 6, 1), "27396.74"},  {pipelineRules202204(), QDate(2022, 4, 1), "24255.4"},
        {pipelineRules202204(), QDate(2022, 9, 1), "26583.92"}, {pipelineRules202201(), QDate(2022, 3, 31), "24255.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pipelineBaseRate(c.rules, c.date), dec(c.rate)) << c.rules.name << " " << c.date.toString().toStdString();
}

// Builds a case directly, without sources: the row's KSG equals KSG 1 and the latest discharge is
// set by hand. The default organisation 134 is the one the December 2023 uplift applies to.
KsgCostCase caseOf(const char* ksg1, const char* ksg2, QDate discharge, int rezobr = 101, const char* lpu = "134")
{
    KsgCostCase c;
    c.key.lpu = t(lpu);
    c.ksg1 = t(ksg1);
    c.row.ksg = c.ksg1;
    c.row.ksg2 = t(ksg2);
    c.rezobr = rezobr;
    c.discharge.latest = discharge;
    return c;
}

// The uplift to 147.2694 percent holds only for organisation 134 and only for discharges in
// December 2023; the 2024 rules keep 100 even for 134 in December.
TEST(KsgPipelineRules, DecemberUpliftOf2023)
{
    const CostSiteRules site;  // DecemberUplift2023Lpu "134"
    const struct {
        QDate date;
        const char* lpu;
        const char* percent;
    } cases[] = {
        {QDate(2023, 11, 30), "134", "100"},      {QDate(2023, 12, 1), "134", "147.2694"},
        {QDate(2023, 12, 31), "134", "147.2694"}, {QDate(2023, 12, 15), "126", "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pipelineRules2023().percentage(caseOf("st04.002", "0", c.date, 101, c.lpu), site), dec(c.percent))
            << c.date.toString().toStdString() << " " << c.lpu;
    EXPECT_EQ(pipelineRules2024().percentage(caseOf("st04.002", "0", QDate(2024, 12, 15)), site), dec("100"));
}

// The rows trace where the coefficient changes. For st37.002.1 in 2024, 9 days give 0.5, 13 give
// 0.8 and 14 give 1. Rezobr 109 gives 1 but 110 gives 0.8. The 8-day st37.005 case with rezobr 102
// goes from 0.8 to 0.5 on 1 April 2023. Rezobr 103 gives 1 in 2022 but 0.8 in 2023. In April to
// December 2022, a 6-day second KSG goes from 0.8 to 1 on 1 August.
TEST(KsgPipelineRules, InterruptedCaseCoefficients)
{
    const struct {
        const KsgPipelineRules& rules;
        bool ksg2;
        const char* ksg1;
        const char* ksg2code;
        QDate date;
        int rezobr;
        int days;
        const char* koef;
    } cases[] = {
        {pipelineRules2024(), false, "st37.002.1", "0", QDate(2024, 5, 1), 101, 13, "0.8"},
        {pipelineRules2024(), false, "st37.002.1", "0", QDate(2024, 5, 1), 101, 9, "0.5"},
        {pipelineRules2024(), false, "st37.002.1", "0", QDate(2024, 5, 1), 101, 14, "1"},
        {pipelineRules2024(), false, "st37.024", "0", QDate(2024, 5, 1), 101, 29, "0.8"},
        {pipelineRules2024(), false, "st04.002", "0", QDate(2024, 5, 1), 109, 12, "1"},
        {pipelineRules2024(), false, "st04.002", "0", QDate(2024, 5, 1), 110, 12, "0.8"},
        {pipelineRules2024(), false, "st04.002", "0", QDate(2024, 5, 1), 102, 3, "1"},
        {pipelineRules2023(), false, "st37.005", "0", QDate(2023, 3, 31), 102, 8, "0.8"},
        {pipelineRules2023(), false, "st37.005", "0", QDate(2023, 4, 1), 102, 8, "0.5"},
        {pipelineRules202204(), false, "st04.002", "0", QDate(2022, 6, 1), 103, 10, "1"},
        {pipelineRules2023(), false, "st04.002", "0", QDate(2023, 6, 1), 103, 10, "0.8"},
        {pipelineRules202204(), false, "st37.005", "0", QDate(2022, 6, 1), 102, 8, "0.8"},
        {pipelineRules202204(), true, "st04.002", "st19.038", QDate(2022, 7, 31), 101, 6, "0.8"},
        {pipelineRules202204(), true, "st04.002", "st19.038", QDate(2022, 8, 1), 101, 6, "1"},
        {pipelineRules202201(), true, "st04.002", "st19.038", QDate(2022, 3, 1), 101, 6, "0.8"},
        {pipelineRules2024(), true, "st04.002", "st21.001", QDate(2024, 5, 1), 101, 5, "0.8"},
        {pipelineRules2024(), true, "st04.002", "st37.005", QDate(2024, 5, 1), 101, 5, "0.5"},
        {pipelineRules2024(), true, "st02.004", "st02.001", QDate(2024, 5, 1), 101, 5, "1"},
        {pipelineRules2024(), true, "st36.011", "st21.001", QDate(2024, 5, 1), 101, 5, "1"},
    };
    for (const auto& c : cases) {
        const KsgCostCase kc = caseOf(c.ksg1, c.ksg2code, c.date, c.rezobr);
        // The flag picks the second KSG's rule, which in 2024 depends on the pair: st21.001 gives
        // 0.8, st37.005 gives 0.5, and the st02 pair and an st36.011 KSG 1 give 1.
        const Decimal koef = c.ksg2 ? c.rules.interruptedKsg2(kc, c.days, false) : c.rules.interrupted(kc, c.days, false);
        EXPECT_EQ(koef, dec(c.koef)) << c.rules.name << " " << c.ksg1 << "/" << c.ksg2code << " " << c.days;
    }
    // With the last argument true, this 8-day rezobr-102 case gets 1.
    EXPECT_EQ(pipelineRules2024().interrupted(caseOf("st37.005", "0", QDate(2024, 5, 1), 102), 8, true), dec("1"));
}

// With critSop 0, comorbidity counts under the 2023 rules only up to 31 July 2023 and not under
// the 2024 rules, while the April–December 2022 rules still count it on 1 August 2023; critSop 1
// makes the 2024 rules count it.
TEST(KsgPipelineRules, ComorbidityAndDrugTherapyByPeriod)
{
    KsgCostCase c = caseOf("st04.002", "0", QDate(2023, 7, 31));
    c.row.critSop = 0;
    EXPECT_TRUE(pipelineRules2023().comorbidityCounted(c));
    c.discharge.latest = QDate(2023, 8, 1);
    EXPECT_FALSE(pipelineRules2023().comorbidityCounted(c));
    EXPECT_FALSE(pipelineRules2024().comorbidityCounted(c));
    EXPECT_TRUE(pipelineRules202204().comorbidityCounted(c));
    c.row.critSop = 1;
    EXPECT_TRUE(pipelineRules2024().comorbidityCounted(c));

    // The chemotherapy share is decided per KSG and service list. st19.105 qualifies with supt01
    // but not once sh0926 joins. In 2024, st19.152 qualifies with 19 but not with 18. The
    // April–December 2022 rules have no such function.
    const QStringList supt{QStringLiteral("supt01")};
    EXPECT_FALSE(pipelineRules2023().chemoShare(caseOf("st19.130", "0", QDate(2023, 5, 1)), 40, supt));
    EXPECT_TRUE(pipelineRules2023().chemoShare(caseOf("st19.105", "0", QDate(2023, 5, 1)), 40, supt));
    EXPECT_FALSE(pipelineRules2023().chemoShare(caseOf("st19.105", "0", QDate(2023, 5, 1)), 40,
                                                supt + QStringList{QStringLiteral("sh0926")}));
    EXPECT_TRUE(pipelineRules2024().chemoShare(caseOf("st19.152", "0", QDate(2024, 5, 1)), 19, supt));
    EXPECT_FALSE(pipelineRules2024().chemoShare(caseOf("st19.152", "0", QDate(2024, 5, 1)), 18, supt));
    EXPECT_FALSE(pipelineRules2024().chemoShare(caseOf("st19.090", "0", QDate(2024, 5, 1)), 40, supt));
    EXPECT_EQ(pipelineRules202204().chemoShare, nullptr);
}

// Prices through the base fixture's sources. SetUp gives every KSG used here coefficient 1.5 for
// 2022 to 2026, and organisation 001 level 2.3.
class KsgPipelineTest : public PipelinePricingTest {
protected:
    void SetUp() override
    {
        for (const char* k : {"st04.002", "st21.001", "st37.005", "st02.004", "st02.001", "st36.011", "st36.010"})
            reference->addKf(t(k), "1.5", QDate(2022, 1, 1), QDate(2026, 12, 31));
        reference->addLevel(t("001"), QDate(2022, 1, 1), QDate(2026, 12, 31), t("2.3"));  // level coefficient 1.2
    }
};

TEST_F(KsgPipelineTest, AShortStayOfTwoDaysPricesHalfTheTariff)
{
    patient(1, "st04.002");
    movement(1, 11, "20", "K80", QDate(2024, 2, 1), QDate(2024, 2, 3));
    grouped("K80", "st04.002", "K", "20");

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // The recorded question "1:2" matches KSG 1 and the stay's 2 days.
    EXPECT_EQ(fakes.coefficients->askedShortStay.value(0), QStringLiteral("1:2"));
    // Half the tariff 57520.53 is 28760.265, taken half to even; there is no second KSG and no
    // supplement.
    EXPECT_EQ(o.pricing().parts, (MoneyParts{money("28760.26"), Money(), Money()}));
    EXPECT_EQ(links(o), QStringLiteral("11:1"));
}

// The links come out latest movement first. K81, grouped to no KSG, shares the main profile 20 and
// stays with KSG 1. H25 on profile 30 carries st21.001 and goes to KSG 2, so KSG 1 has 4 + 7 = 11
// days and KSG 2 has 5.
TEST_F(KsgPipelineTest, MovementsOfTheMainProfileStayWithKsg1AndAnotherKsgGoesToKsg2)
{
    patient(1, "st04.002", "st21.001");
    movement(1, 11, "30", "H25", QDate(2024, 2, 1), QDate(2024, 2, 6));
    movement(1, 12, "20", "K81", QDate(2024, 2, 6), QDate(2024, 2, 10));
    movement(1, 13, "20", "K80", QDate(2024, 2, 10), QDate(2024, 2, 17));
    grouped("K80", "st04.002", "K", "20");
    grouped("K81", "0", "K", "20");
    grouped("H25", "st21.001", "H", "30");

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(links(o), QStringLiteral("13:1 12:1 11:2"));
    EXPECT_EQ(days(o), QStringLiteral("11/5"));
}

TEST_F(KsgPipelineTest, InJanuaryToMarch2022TheMainMovementsKsgDecidesTheSide)
{
    // The earlier movement shares the main movement's profile and carries a
    // rehabilitation KSG: KSG 1's in January to March 2022 (KSG 2, carried by
    // none, is priced for the stay the walk ended on), KSG 2's after.
    for (const QDate end : {QDate(2022, 3, 20), QDate(2022, 4, 20)}) {
        patient(1, "st04.002", "st21.001");
        // Each pass resets the movements so the two periods price the same stays.
        movements[1].clear();
        movement(1, 11, "20", "I69", end.addDays(-10), end.addDays(-5));
        movement(1, 12, "20", "K80", end.addDays(-5), end);
        grouped("K80", "st04.002", "K", "20");
        grouped("I69", "st37.005", "I", "20");
        const KsgCostOutcome o = price(1, "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // In March the rehabilitation stay stays with KSG 1 (5 + 5 = 10 days); in April it goes to
        // KSG 2 and each side has 5.
        EXPECT_EQ(days(o), end.month() == 3 ? QStringLiteral("10/5") : QStringLiteral("5/5"))
            << end.toString().toStdString();
    }
}

TEST_F(KsgPipelineTest, ARehabilitationKsg1ExchangesTheDayCounts)
{
    patient(1, "st37.005", "st04.002");
    movement(1, 11, "20", "K80", QDate(2024, 2, 1), QDate(2024, 2, 4));
    movement(1, 12, "20", "I69", QDate(2024, 2, 4), QDate(2024, 2, 16));
    grouped("K80", "0", "K", "20");
    grouped("I69", "st37.005", "I", "20");

    const KsgCostOutcome o = price(1, "st37.005");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // KSG 1 ends with the 12 days of the I69 stay that carries it, and KSG 2 with the 3 days of
    // the K80 stay.
    EXPECT_EQ(days(o), QStringLiteral("12/3"));
}

// Mend: the pregnancy days counted once per grouping-table row and once per
// delivery movement could drive the days of KSG 1 below 0.
TEST_F(KsgPipelineTest, PregnancyDaysMoveOnceWhateverTheDeliveriesAndTableRows)
{
    patient(1, "st02.004", "st02.001");
    movement(1, 11, "102", "O24", QDate(2024, 2, 1), QDate(2024, 2, 8));
    movement(1, 12, "2", "O80", QDate(2024, 2, 8), QDate(2024, 2, 10));
    movement(1, 13, "2", "O81", QDate(2024, 2, 10), QDate(2024, 2, 12));
    grouped("O24", "0", "O", "102");
    grouped("O80", "st02.004", "O", "2");
    grouped("O81", "st02.004", "O", "2");
    // O24 becomes a pregnancy diagnosis. Despite two deliveries and the argument 2, its 7 days
    // move to KSG 2 once, leaving KSG 1 the 2 + 2 delivery days.
    fakes.pregnancyDiagnosis(ksg_tables::Grouping202401, t("O24"), 2);

    const KsgCostOutcome o = price(1, "st02.004");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(days(o), QStringLiteral("4/7"));
    EXPECT_EQ(links(o), QStringLiteral("13:1 12:1 11:2"));
}

// Mend: a pregnancy stay the walk already booked to KSG 2 lost its days from
// KSG 1 a second time, and kept N_KSG 1.
TEST_F(KsgPipelineTest, APregnancyStayBookedToKsg2CountsOnceAndIsLinkedToIt)
{
    patient(1, "st02.004", "st02.001");
    movement(1, 11, "102", "O24", QDate(2024, 2, 1), QDate(2024, 2, 8));
    movement(1, 12, "2", "O80", QDate(2024, 2, 8), QDate(2024, 2, 14));
    grouped("O24", "st02.001", "O", "102");
    grouped("O80", "st02.004", "O", "2");
    fakes.pregnancyDiagnosis(ksg_tables::Grouping202401, t("O24"));

    const KsgCostOutcome o = price(1, "st02.004");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // The stay grouped to st02.001 already belongs to KSG 2. KSG 1 keeps the 6 delivery days,
    // which are no short stay.
    EXPECT_EQ(days(o), QStringLiteral("6/7"));
    EXPECT_EQ(links(o), QStringLiteral("12:1 11:2"));
    EXPECT_EQ(trailValue(o, 0, "shortStay"), Decimal(1));
}

TEST_F(KsgPipelineTest, ShortPregnancyStaysStayWithKsg1)
{
    // The 5-day pregnancy stay, unlike the 7-day ones above, is not moved to KSG 2.
    patient(1, "st02.004", "st02.001");
    movement(1, 11, "102", "O24", QDate(2024, 2, 1), QDate(2024, 2, 6));
    movement(1, 12, "2", "O80", QDate(2024, 2, 6), QDate(2024, 2, 12));
    grouped("O24", "0", "O", "102");
    grouped("O80", "st02.004", "O", "2");
    fakes.pregnancyDiagnosis(ksg_tables::Grouping202401, t("O24"));

    const KsgCostOutcome o = price(1, "st02.004");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // KSG 1 keeps the pregnancy days; KSG 2, carried by no movement, is
    // priced for the stay the walk ended on.
    EXPECT_EQ(days(o), QStringLiteral("11/5"));
}

// Mend: a one-movement case on the rehabilitation list was linked to a KSG 2
// it does not have.
TEST_F(KsgPipelineTest, WithoutKsg2EveryMovementIsLinkedToKsg1)
{
    patient(1, "st37.005");
    movement(1, 11, "20", "I69", QDate(2024, 2, 1), QDate(2024, 2, 15));
    grouped("I69", "st37.005", "I", "20");

    const KsgCostOutcome o = price(1, "st37.005");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(links(o), QStringLiteral("11:1"));
    // The dash marks a case without a second KSG; all 14 days are KSG 1's.
    EXPECT_EQ(days(o), QStringLiteral("14/-"));
}

// Mend: a stored KSG 2 the walk booked no movement to got 0 days and so the
// short-stay share.
TEST_F(KsgPipelineTest, AStoredKsg2TakesTheDaysOfTheMovementsThatCarryIt)
{
    // Unlike the profile-30 case above, H25 here shares profile 20 yet carries st21.001. It still
    // goes to KSG 2 with its 4 days, and those 4 days are no short stay.
    patient(1, "st04.002", "st21.001");
    movement(1, 11, "20", "H25", QDate(2024, 2, 1), QDate(2024, 2, 5));
    movement(1, 12, "20", "K80", QDate(2024, 2, 5), QDate(2024, 2, 10));
    grouped("K80", "st04.002", "K", "20");
    grouped("H25", "st21.001", "H", "20");

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(days(o), QStringLiteral("5/4"));
    EXPECT_EQ(links(o), QStringLiteral("12:1 11:2"));
    EXPECT_EQ(trailValue(o, 1, "shortStay"), Decimal(1));
}

// Mend: the st36.011 day split read the movements of profile 90 as well.
TEST_F(KsgPipelineTest, TheSt36011DaySplitLeavesProfile90Out)
{
    patient(1, "st36.011", "st21.001");
    movement(1, 10, "90", "Z00", QDate(2024, 2, 1), QDate(2024, 2, 3));
    movement(1, 11, "20", "C50", QDate(2024, 2, 2), QDate(2024, 2, 12));
    movement(1, 12, "20", "C51", QDate(2024, 2, 12), QDate(2024, 2, 15));
    grouped("C50", "st36.011", "C", "20");
    grouped("C51", "0", "C", "20");

    const KsgCostOutcome o = price(1, "st36.011");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // The 2-day profile-90 stay is neither counted nor linked: the C51 stay's 3 days go to KSG 1
    // and the st36.011 stay's 10 days to KSG 2.
    EXPECT_EQ(days(o), QStringLiteral("3/10"));
    EXPECT_EQ(links(o), QStringLiteral("12:1 11:2"));
}

TEST_F(KsgPipelineTest, In2022AKsg2WithoutAMovementTakesTheFirstMovement)
{
    for (const QDate end : {QDate(2022, 6, 20), QDate(2024, 6, 20)}) {
        patient(1, "st04.002", "st21.001");
        movements[1].clear();
        movement(1, 11, "20", "K81", end.addDays(-10), end.addDays(-5));
        movement(1, 12, "20", "K80", end.addDays(-5), end);
        grouped("K80", "st04.002", "K", "20");
        grouped("K81", "0", "K", "20");
        const KsgCostOutcome o = price(1, "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // Only under the 2022 rules is the first movement, carried by no KSG, linked to KSG 2.
        EXPECT_EQ(links(o), end.year() == 2022 ? QStringLiteral("12:1 11:2") : QStringLiteral("12:1 11:1"));
        // KSG 2 is priced for the days of that movement; KSG 1 keeps them too.
        EXPECT_EQ(days(o), QStringLiteral("10/5"));
    }
}

TEST_F(KsgPipelineTest, KslpSharesOfTheCase)
{
    patient(1, "st04.002");
    // The row flags and profile 18 add the pr_m, post and reab shares; operListId 7 ties the
    // services to the movement.
    row(1).prM = 1;
    row(1).post = 1;
    row(1).reab = 1;
    movement(1, 11, "20", "K80", QDate(2024, 2, 1), QDate(2024, 2, 11)).operListId = 7;
    movements[1].back().profil = 18;
    grouped("K80", "st04.002", "K", "20");
    fakes.coefficients->age1 = dec("0.2");  // no geriatric service: no age share
    fakes.coefficients->surgery = dec("0.47");
    for (const char* code : {"A16.01", "A16.01", "A16.01", "A16.02", "A16.02", "A16.03", "A16.03"})
        fakes.source->caseServices[1].push_back({7, t(code), QDate(2024, 2, 3)});
    fakes.source->repeat = {{t("A16.01"), 3}, {t("A16.02"), 1}, {t("A16.02"), 1}};

    // repeated 1.16 + 0.05, surgery 0.47, pr_m 0.6 (profile 18), post 0.2, reab 0.15
    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // 2.63 = repeated 1.21 + surgery 0.47 + pr_m 0.6 + post 0.2 + reab 0.15; the age share of 0.2
    // stays out.
    EXPECT_EQ(trailValue(o, 0, "kslp"), dec("2.63"));
    const KoefKsgRecord& k = o.pricing().koef.at(0);
    EXPECT_EQ(k.repeated, dec("1.21"));
    EXPECT_EQ(k.prm, dec("0.6"));
    EXPECT_EQ(k.age, Decimal());

    fakes.source->caseServices[1].push_back({7, t("B01.007.001.1"), QDate(2024, 2, 3)});
    // With the geriatric service the age share joins: 2.63 + 0.2 = 2.83.
    EXPECT_EQ(trailValue(price(1, "st04.002"), 0, "kslp"), dec("2.83")) << "a geriatric service keeps the age share";
}

TEST_F(KsgPipelineTest, DialysisServicesOfEveryMovementMakePart3)
{
    patient(1, "st04.002");
    movement(1, 10, "90", "N18", QDate(2024, 2, 1), QDate(2024, 2, 2)).operListId = 8;
    movement(1, 11, "20", "K80", QDate(2024, 2, 1), QDate(2024, 2, 11)).operListId = 7;
    grouped("K80", "st04.002", "K", "20");
    auto& services = fakes.source->caseServices[1];
    services.push_back({7, t("A18.05.002"), QDate(2024, 2, 3)});
    services.push_back({7, t("A18.05.002"), QDate(2024, 2, 3)});
    // Services of the profile-90 movement count too. A18.05.003 is priced only in 2023, so its
    // 2024 service adds nothing: 3 × 5000.5 = 15001.50.
    services.push_back({8, t("A18.05.002"), QDate(2024, 2, 1)});
    services.push_back({7, t("A18.05.003"), QDate(2024, 2, 4)});
    fakes.source->dialysis = {{t("A18.05.002"), dec("5000.5"), {QDate(2024, 1, 1), QDate(2024, 12, 31)}},
                              {t("A18.05.003"), dec("700"), {QDate(2023, 1, 1), QDate(2023, 12, 31)}}};

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(o.pricing().parts.supplement, money("15001.50"));
    // The profile-90 movement brings dialysis money but no link.
    EXPECT_EQ(links(o), QStringLiteral("11:1"));
}

} // namespace
