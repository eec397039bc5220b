// The KSG cost pipelines of 2021 on in-memory sources: the coefficients of
// the year (long stay, adolescent, reanimation, KSG combination, the KSLP
// cap), the money formula with the KSLP inside the specific coefficient, and
// what only one of the two periods does.

#include "cost/KsgPipeline2021.h"

#include "PipelinePricing.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Each step is inclusive at its lower bound. 69 days pays 1, 70 starts 1.5, 150 still pays 1.5 and
// 151 moves to 1.8, so every row sits on one side of a boundary.
TEST(KsgCoefficients2021, LongStayByDays)
{
    const struct {
        int days;
        const char* koef;
    } cases[] = {{69, "1"}, {70, "1.5"}, {150, "1.5"}, {151, "1.8"}};
    for (const auto& c : cases)
        EXPECT_EQ(longStayKoef2021(c.days), dec(c.koef)) << c.days;
}

// Both birthdays themselves give 1, so 1.4 needs an age strictly between the bounds. A birth on 29
// February reaches 144 months on the 29 February twelve years later and is an adolescent from the
// next day. An invalid birth date yields 1 rather than an error.
TEST(KsgCoefficients2021, AdolescentStrictlyBetween144And216Months)
{
    const struct {
        QDate birth, date;
        const char* koef;
    } cases[] = {
        {QDate(2009, 1, 15), QDate(2021, 1, 15), "1"},    // the 12th birthday
        {QDate(2009, 1, 15), QDate(2021, 1, 16), "1.4"},
        {QDate(2003, 2, 20), QDate(2021, 2, 19), "1.4"},
        {QDate(2003, 2, 20), QDate(2021, 2, 20), "1"},    // the 18th birthday
        {QDate(2008, 2, 29), QDate(2020, 2, 29), "1"},    // 144 months: 29.02.2020
        {QDate(2008, 2, 29), QDate(2020, 3, 1), "1.4"},
        {QDate(2003, 2, 28), QDate(2021, 2, 28), "1"},
        {QDate(), QDate(2021, 2, 28), "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adolescentKoef2021(c.birth, c.date), dec(c.koef)) << c.birth.toString().toStdString() << " "
                                                                    << c.date.toString().toStdString();
}

// For st04.002, four days is the threshold: 3 days give 1, while 4 days give 1.3 with intensive
// therapy and 1.2 without. The other two KSGs get 1 even with ten days of intensive therapy. The
// braced triple passes the days, the intensive-therapy flag and an empty text.
TEST(KsgCoefficients2021, ReanimationFromIntensiveCareDays)
{
    const struct {
        const char* ksg;
        int days;
        bool intensiveTherapy;
        const char* koef;
    } cases[] = {
        {"st04.002", 3, true, "1"},   {"st04.002", 4, true, "1.3"}, {"st04.002", 4, false, "1.2"},
        {"st36.009", 10, true, "1"},  {"st12.013", 5, false, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reanimationKoef2021(t(c.ksg), {c.days, c.intensiveTherapy, QString()}), dec(c.koef))
            << c.ksg << " " << c.days;
}

TEST(KsgCoefficients2021, KsgCombinationOfTheOncologyGroups)
{
    // An immediately invoked lambda fills the in-memory source before CostReference takes it. Four
    // oncology codes are valid through 2021, while st19.066 is valid only in 2020, so it is
    // unknown at the March 2021 test date.
    CostReference reference([] {
        auto source = std::make_shared<MemoryCostReferenceSource>();
        for (const char* k : {"st19.065", "st19.070", "st19.080", "st19.010"})
            source->addKf(t(k), "1", QDate(2021, 1, 1), QDate(2021, 12, 31));
        source->addKf(t("st19.066"), "1", QDate(2020, 1, 1), QDate(2020, 12, 31));
        return source;
    }());
    const struct {
        QStringList candidates;
        const char* koef;
    } cases[] = {
        {{t("st19.065"), t("st19.080")}, "1.5"},  // A and C
        {{t("st19.065"), t("st19.070")}, "1.5"},  // two of A
        {{t("st19.010"), t("st19.080")}, "1.5"},  // B and C
        {{t("st19.065")}, "1"},
        {{t("st19.065"), t("st19.065")}, "1"},    // one code twice
        {{t("st19.065"), t("st19.066")}, "1"},    // st19.066 not valid at the date
        {{t("st19.065"), t("st04.002")}, "1"},
    };
    // Every row is judged at the same date, so only the candidate codes decide between 1.5 and 1.
    // A repeated code does not form a pair with itself, and neither does a code without a valid
    // row or one outside the oncology groups.
    for (const auto& c : cases)
        EXPECT_EQ(ksgCombinationKoef2021(reference, c.candidates, QDate(2021, 3, 10)), dec(c.koef))
            << c.candidates.join(QLatin1Char(' ')).toStdString();
}

// The first argument is added in full and each listed coefficient adds only its excess over 1. For
// example, 1 + 0.3 + 0.2 + 0 = 1.5, and 1 + 0.5 + 0.3 lands exactly on the cap of 1.8 without
// being cut.
TEST(KsgCoefficients2021, KslpIsTheSumOfExcessesCappedAt1_8)
{
    EXPECT_EQ(kslp2021(dec("1.1"), {dec("1.5"), dec("1.2"), dec("1.5")}), dec("1.8")) << "2.3 is capped";
    EXPECT_EQ(kslp2021(dec("1"), {dec("1.3"), dec("1.2"), dec("1")}), dec("1.5"));
    EXPECT_EQ(kslp2021(dec("1"), {dec("1.5"), dec("1.3")}), dec("1.8"));
}

// Each row fixes kf at 1 and the rate at 23456.23, so the expected money follows from the level,
// share, KSLP and interrupted factors alone. The first row shows that a zero share ignores level
// and KSLP: 23456.23 × 0.8 = 18764.984, giving 18764.98.
TEST(KsgMoneyPart2021, TheShareFormulaAtTheRateOf2021)
{
    const struct {
        const char* what;
        const char* kslp;
        const char* interrupted;
        const char* levelText;
        const char* share;
        const char* expected;
    } cases[] = {
        // kf × 23456.23 × short stay × interrupted, whatever level and SK
        {"share 0 and interrupted 0.8", "1.8", "0.8", "1.25", "0", "18764.98"},
        // L = r4(0.5 × 1 × 1.025 × 1.14) = 0.58425 up to 0.5843, not to even 0.5842
        {"the level share halves up", "1.025", "1", "1", "0.5", "25433.59"},
        // 23456.23 × (0.4 + r4(0.6 × 1.25 × 1.8 × 1.14)) × 0.8 = 23456.23 × 1.939 × 0.8
        {"a share with the KSLP in SK", "1.8", "0.8", "1.25", "0.6", "36385.30"},
    };
    for (const auto& c : cases) {
        KsgPartInputs in;
        in.kslp = dec(c.kslp);  // with the specific coefficient 1, SK is the KSLP
        in.interrupted = dec(c.interrupted);
        in.share = dec(c.share);
        // A kf of "1" drops out of every product, so the comments' formulas can leave it out.
        in.kfText = t("1");
        in.levelText = t(c.levelText);
        // A fresh trail is made for each row, so one case's recorded steps never mix with the
        // next.
        CostTrail trail;
        EXPECT_EQ(ksgMoneyPart(pipelineRules012021(), in, dec("23456.23"), Decimal(100), trail), money(c.expected))
            << c.what;
    }
}

class KsgPipeline2021Test : public PipelinePricingTest {
protected:
    // Every KSG code the fixture's tests price gets a kf of 1 valid for all of 2021. The age and
    // short-stay fakes are set to 1 so they stay neutral unless a test overrides them.
    void SetUp() override
    {
        for (const char* k : {"st04.002", "st21.001", "st19.065", "st19.080", "st02.004", "st02.001", "st37.021",
                              "st08.002", "st36.011"})
            reference->addKf(t(k), "1", QDate(2021, 1, 1), QDate(2021, 12, 31));
        reference->addLevel(t("001"), QDate(2021, 1, 1), QDate(2021, 12, 31), t("3"));  // level coefficient 1.25
        fakes.coefficients->age1 = Decimal(1);
        fakes.coefficients->shortStayKoef = Decimal(1);
    }

    // Scans the outcome's koef records for the first one whose nKsg matches and reads the
    // requested optional column through the pointer-to-member. It returns nullopt when no record
    // carries that number, so an absent record never equals an expected value.
    static std::optional<Decimal> koef(const KsgCostOutcome& o, int nKsg,
                                       std::optional<Decimal> KoefKsgRecord::*column)
    {
        for (const KoefKsgRecord& k : o.pricing().koef)
            if (k.nKsg == nKsg)
                return k.*column;
        return std::nullopt;
    }
};

TEST_F(KsgPipeline2021Test, TheTariffOfLevel3AndWhatKsg2ZeroOrEmptyWrites)
{
    // Each pass rebuilds the patient and clears movement list 1 so the second pass sees only its
    // own movement.
    for (const char* ksg2 : {"0", ""}) {
        patient(1, "st04.002", ksg2);
        movements[1].clear();
        movement(1, 11, "20", "K80", QDate(2021, 5, 1), QDate(2021, 5, 11));
        grouped("K80", "st04.002", "K", "20");

        const KsgCostOutcome o = price(1, "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // 1.0 × 1.25 × 26740.1 = 33425.125, to the even cent
        EXPECT_EQ(o.pricing().parts, (MoneyParts{money("33425.12"), Money(), Money()})) << ksg2;
        // `*ksg2` is non-zero for "0" and zero for the empty text, so "0" writes one koef record
        // while an empty KSG 2 writes a second record with an empty ksg.
        ASSERT_EQ(o.pricing().koef.size(), *ksg2 ? 1u : 2u) << ksg2;
        if (!*ksg2) {
            EXPECT_EQ(o.pricing().koef.back().ksg, QString());
        }
    }
}

TEST_F(KsgPipeline2021Test, KslpEntersTheSpecificCoefficientCappedAt1_8)
{
    patient(1, "st04.002");
    row(1).prM = 1;
    // The stay is 70 days, just reaching the 1.5 step of longStayKoef2021, which is why kskp is
    // expected at 1.5.
    movement(1, 11, "20", "K80", QDate(2021, 1, 1), QDate(2021, 3, 12));  // 70 days
    grouped("K80", "st04.002", "K", "20");
    // age1 of 1.1 is the base of the sum, and the severe flag with main diagnosis I10 supplies the
    // comorbidity 1.5. prM 1 contributes 1.2, as the koef checks below show.
    fakes.coefficients->age1 = dec("1.1");
    fakes.coefficients->severe = true;
    fakes.coefficients->mainDiagnosis = t("I10");

    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(trailValue(o, 0, "kslp"), dec("1.8")) << "1.1 + 0.5 + 0.2 + 0.5 = 2.3";
    EXPECT_EQ(o.pricing().parts.ksg1, money("60165.22")) << "33425.125 × 1.8 = 60165.225, to the even cent";
    EXPECT_EQ(koef(o, 1, &KoefKsgRecord::kskp), dec("1.5"));
    EXPECT_EQ(koef(o, 1, &KoefKsgRecord::comorbidity), dec("1.5"));
    EXPECT_EQ(koef(o, 1, &KoefKsgRecord::prm), dec("1.2"));
}

// Only I10 qualifies among these codes. The truncated "I1" gives 1, so a prefix of a qualifying
// code is not enough, and the other codes give 1 despite the severe flag.
TEST_F(KsgPipeline2021Test, SevereComorbidityOfJanuaryToMarchByTheMainDiagnosis)
{
    const struct {
        const char* mainMkb;
        const char* koef;
    } cases[] = {{"E11.9", "1"}, {"Z20.6", "1"}, {"G35", "1"}, {"I10", "1.5"}, {"I1", "1"}};
    for (const auto& c : cases) {
        patient(1, "st04.002");
        movements[1].clear();
        movement(1, 11, "20", "K80", QDate(2021, 2, 1), QDate(2021, 2, 11));
        grouped("K80", "st04.002", "K", "20");
        fakes.coefficients->severe = true;
        fakes.coefficients->mainDiagnosis = t(c.mainMkb);
        const KsgCostOutcome o = price(1, "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(koef(o, 1, &KoefKsgRecord::comorbidity), dec(c.koef)) << c.mainMkb;
    }
}

TEST_F(KsgPipeline2021Test, ReanimationAndAdolescentOnlyInJanuaryToMarch)
{
    // The two discharges sit on either side of the quarter boundary: the last day of March, where
    // both shares apply, and the first day of April, where neither does.
    for (const QDate end : {QDate(2021, 3, 31), QDate(2021, 4, 1)}) {
        patient(1, "st08.002");
        // Born in 2006, the patient is 15 at either discharge, inside the adolescent band.
        row(1).birthDate = QDate(2006, 1, 1);
        movements[1].clear();
        // The intensive-care movement lasts five days and carries scheme "it1". The call chains on
        // the reference returned by movement.
        movement(1, 11, "31", "J18", end.addDays(-10), end.addDays(-5)).sh = t("it1");
        movement(1, 12, "20", "J15", end.addDays(-5), end);
        grouped("J15", "st08.002", "J", "20");
        // Grouping to "0" gives the intensive-care diagnosis no KSG of its own, so its days still
        // reach KSG 1's reanimation coefficient.
        grouped("J18", "0", "J", "31");
        const KsgCostOutcome o = price(1, "st08.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        const bool january = end.month() == 3;
        EXPECT_EQ(koef(o, 1, &KoefKsgRecord::reanimation), dec(january ? "1.3" : "1")) << end.toString().toStdString();
        // 1 + 0.3 reanimation + 0.4 adolescent
        EXPECT_EQ(trailValue(o, 0, "kslp"), dec(january ? "1.7" : "1")) << end.toString().toStdString();
    }
}

// Result 102 alone interrupts a case (0.8) and 101 does not. For st19.065, a scheme whose
// injection days equal its scheme days (4 of 4) cancels the interruption, while 3 of 4 keeps it.
// The same complete scheme under st04.002 does not help, and scheme sh9001 gives 1 even when
// incomplete.
TEST_F(KsgPipeline2021Test, InterruptedCaseAndTheCompleteDrugScheme)
{
    const struct {
        const char* what;
        const char* ksg;
        int rezobr;
        const char* scheme;
        int injectionDays, schemeDays;
        const char* koef;
    } cases[] = {
        {"result 102", "st04.002", 102, "", 0, 0, "0.8"},
        {"result 101", "st04.002", 101, "", 0, 0, "1"},
        {"a complete scheme", "st19.065", 102, "sh0019", 4, 4, "1"},
        {"an incomplete scheme", "st19.065", 102, "sh0019", 3, 4, "0.8"},
        {"a scheme of no drug", "st19.065", 102, "sh9001", 3, 4, "1"},
        {"a complete scheme of another KSG", "st04.002", 102, "sh0019", 4, 4, "0.8"},
    };
    for (const auto& c : cases) {
        patient(1, c.ksg);
        movements[1].clear();
        movement(1, 11, "20", "C50", QDate(2021, 6, 1), QDate(2021, 6, 5)).sh = t(c.scheme);
        grouped("C50", c.ksg, "C", "20");
        // The chemo map is keyed by scheme code and gives injection days and scheme days. It is
        // rebuilt each pass so schemes never leak between rows.
        fakes.source->chemo = {{t(c.scheme), {c.injectionDays, c.schemeDays}}};
        const KsgCostOutcome o = price(1, c.ksg, c.rezobr);
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(trailValue(o, 0, "interrupted"), dec(c.koef)) << c.what;
    }
}

TEST_F(KsgPipeline2021Test, AKsg2OfMoreThanThreeDaysIsInterruptedWhateverTheResult)
{
    // KSG 2 gets the four-day H25 stay and KSG 1 the ten-day K80 stay, hence days "10/4" in KSG
    // 1/KSG 2 order.
    patient(1, "st04.002", "st21.001");
    movement(1, 11, "30", "H25", QDate(2021, 6, 1), QDate(2021, 6, 5));
    movement(1, 12, "20", "K80", QDate(2021, 6, 5), QDate(2021, 6, 15));
    grouped("K80", "st04.002", "K", "20");
    grouped("H25", "st21.001", "H", "30");

    const KsgCostOutcome o = price(1, "st04.002", 101);
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(days(o), QStringLiteral("10/4"));
    EXPECT_EQ(trailValue(o, 0, "interrupted"), Decimal(1));
    // KSG 2 is interrupted at 0.8 although the result is 101, while KSG 1 keeps 1. The same rate
    // gives ksg2 = 33425.125 × 0.8.
    EXPECT_EQ(trailValue(o, 1, "interrupted"), dec("0.8"));
    EXPECT_EQ(o.pricing().parts.ksg2, money("26740.10")) << "33425.125 × 0.8";
}

TEST_F(KsgPipeline2021Test, CaseFlagsOnlyFromApril)
{
    // Both flags are set in each quarter, but only the April discharge raises the KSLP. This shows
    // the flags count only from April.
    for (const QDate end : {QDate(2021, 3, 20), QDate(2021, 4, 20)}) {
        for (int days : {4, 5}) {
            patient(1, "st04.002");
            row(1).immuno = 1;
            row(1).amicrob = 1;
            movements[1].clear();
            movement(1, 11, "20", "K80", end.addDays(-10), end);
            grouped("K80", "st04.002", "K", "20");
            // Only drug code 2319 decides the antimicrobial share: 5 days add 0.5 and 4 days add
            // nothing. The nine days of code 9999 are ignored.
            fakes.source->caseDrugDays[1] = {{t("2319"), days}, {t("9999"), 9}};
            const KsgCostOutcome o = price(1, "st04.002");
            ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
            // 1 + 0.2 immuno + 0.5 antimicrobial on 5 days
            const char* kslp = end.month() == 3 ? "1" : days == 5 ? "1.7" : "1.2";
            EXPECT_EQ(trailValue(o, 0, "kslp"), dec(kslp)) << end.toString().toStdString() << " " << days;
        }
    }
}

TEST_F(KsgPipeline2021Test, KsgCombinationFromTheCandidatesInJanuaryToMarch)
{
    for (const QDate end : {QDate(2021, 3, 20), QDate(2021, 4, 20)}) {
        patient(1, "st19.065");
        movements[1].clear();
        // The earlier C80 stay groups to st19.080, which pairs with st19.065 as a candidate. The
        // pair gives 1.5 only for a March discharge.
        movement(1, 11, "20", "C80", end.addDays(-20), end.addDays(-10));
        movement(1, 12, "20", "C50", end.addDays(-10), end);
        grouped("C50", "st19.065", "C", "20");
        grouped("C80", "st19.080", "C", "20");
        const KsgCostOutcome o = price(1, "st19.065");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(koef(o, 1, &KoefKsgRecord::combination), dec(end.month() == 3 ? "1.5" : "1"))
            << end.toString().toStdString();
        // What the groupers found comes back with the pricing, in the walk's order.
        EXPECT_EQ(o.pricing().candidates, (QStringList{t("st19.065"), t("st19.080")}));
    }
}

TEST_F(KsgPipeline2021Test, SameTypeOperationsAndLongStayDroppedByAnOncologyKsg2)
{
    patient(1, "st04.002", "st19.080");
    // Operation list 7 links both A16.01 services to this movement. Because A16.01 is in the
    // same-type set, the repeated coefficient is 1.3.
    movement(1, 11, "20", "C80", QDate(2021, 5, 1), QDate(2021, 5, 5)).operListId = 7;
    movement(1, 12, "20", "K80", QDate(2021, 5, 5), QDate(2021, 7, 20));  // 76 days
    grouped("K80", "st04.002", "K", "20");
    grouped("C80", "st19.080", "C", "20");
    fakes.source->sameType = {t("A16.01")};
    fakes.source->caseServices[1] = {{7, t("A16.01"), QDate(2021, 5, 2)}, {7, t("A16.01"), QDate(2021, 5, 3)}};

    // At 76 days, longStayKoef2021 alone would give 1.5, yet kskp is expected at 1 beside the
    // oncology KSG 2. The KSLP is therefore just 1 + 0.3 from the repeated operations.
    const KsgCostOutcome o = price(1, "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    EXPECT_EQ(days(o), QStringLiteral("76/4"));
    EXPECT_EQ(koef(o, 1, &KoefKsgRecord::repeated), dec("1.3"));
    EXPECT_EQ(koef(o, 1, &KoefKsgRecord::kskp), Decimal(1));
    EXPECT_EQ(trailValue(o, 0, "kslp"), dec("1.3"));
}

TEST_F(KsgPipeline2021Test, ARehabilitationAnchorSendsEveryKsgMovementToKsg2)
{
    // With a real KSG 2, both KSG movements link to 2 and KSG 1 keeps no days ("0/19"). With "0",
    // everything falls back to KSG 1 and "-" marks the absent KSG 2. The 19 days are 5 + 14.
    for (const char* ksg2 : {"st04.002", "0"}) {
        patient(1, "st37.021", ksg2);
        movements[1].clear();
        movement(1, 11, "20", "K80", QDate(2021, 5, 1), QDate(2021, 5, 6));
        movement(1, 12, "20", "I69", QDate(2021, 5, 6), QDate(2021, 5, 20));
        grouped("K80", "st04.002", "I", "20");
        grouped("I69", "st37.021", "I", "20");
        const KsgCostOutcome o = price(1, "st37.021");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        const bool withKsg2 = *ksg2 != '0';
        EXPECT_EQ(links(o), withKsg2 ? QStringLiteral("12:2 11:2") : QStringLiteral("12:1 11:1")) << ksg2;
        EXPECT_EQ(days(o), withKsg2 ? QStringLiteral("0/19") : QStringLiteral("19/-")) << ksg2;
    }
}

// The calculator's short-stay routine of 2021 with the surgical KSGs of 2021.
TEST_F(KsgPipeline2021Test, AShortStayByTheRoutineOf2021)
{
    // The calculator's own routines replace the fakes, so short stay comes from the 2021 routine.
    // st04.002 is made surgical only in the 2021 table and st37.021 only in the 2022 table.
    fakes.routines = calculatorCoefficients();
    fakes.source->surgical[SurgicalTable::KsgHir2021] = {t("st04.002")};
    fakes.source->surgical[SurgicalTable::KsgHir2022] = {t("st37.021")};
    const struct {
        const char* ksg;
        int days;
        const char* koef;
    } cases[] = {
        {"st04.002", 3, "0.8"},
        {"st37.021", 3, "0.5"},  // surgical only by the table of 2022
        {"st19.065", 2, "1"},    // paid in full
        {"st04.002", 4, "1"},
    };
    for (const auto& c : cases) {
        patient(1, c.ksg);
        movements[1].clear();
        // Discharge falls c.days after admission, so the first and last rows differ only by one
        // day around the short-stay limit.
        movement(1, 11, "20", "K80", QDate(2021, 6, 1), QDate(2021, 6, 1).addDays(c.days));
        grouped("K80", c.ksg, "K", "20");
        const KsgCostOutcome o = price(1, c.ksg);
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(trailValue(o, 0, "shortStay"), dec(c.koef)) << c.ksg << " " << c.days;
    }
}

// The delivery mends of the later years hold in 2021: the pregnancy stay's
// days move once, from KSG 1, and the stay is linked to KSG 2.
TEST_F(KsgPipeline2021Test, PregnancyDaysOfADeliveryCaseByTheTableOfThePeriod)
{
    const struct {
        QDate end;
        const char* table;
        const char* pregnancyKsg;  // the pregnancy stay's own KSG
        int pregnancyDays;
        const char* days;
        const char* links;
    } cases[] = {
        {QDate(2021, 3, 20), ksg_tables::Grouping062019, "0", 7, "4/7", "13:1 12:1 11:2"},
        {QDate(2021, 9, 20), ksg_tables::Grouping012021, "0", 7, "4/7", "13:1 12:1 11:2"},
        // the walk books a second st02.001 stay to KSG 2; the transfer moves nothing more
        {QDate(2021, 9, 20), ksg_tables::Grouping012021, "st02.001", 7, "4/7", "13:1 12:1 11:2"},
        // KSG 2 has no day, so the walk's last movement is linked to it
        {QDate(2021, 9, 20), ksg_tables::Grouping012021, "0", 5, "9/0", "13:1 12:1 11:2"},
    };
    for (const auto& c : cases) {
        // A fresh PipelineFakes supplies a clean ksgReference for every row. This keeps the
        // pregnancy diagnosis registered below from carrying over from the previous row.
        PipelineFakes fresh;
        fakes.ksgReference = fresh.ksgReference;
        patient(1, "st02.004", "st02.001");
        movements[1].clear();
        // Delivery falls four days before the end, and its two movements of two days each give KSG
        // 1 its 4 days. The O24 stay of pregnancyDays precedes delivery and is the one moved to
        // KSG 2.
        const QDate delivery = c.end.addDays(-4);
        movement(1, 11, "102", "O24", delivery.addDays(-c.pregnancyDays), delivery);
        movement(1, 12, "2", "O80", delivery, c.end.addDays(-2));
        movement(1, 13, "2", "O81", c.end.addDays(-2), c.end);
        grouped("O24", c.pregnancyKsg, "O", "102");
        grouped("O80", "st02.004", "O", "2");
        grouped("O81", "st02.004", "O", "2");
        fakes.pregnancyDiagnosis(c.table, t("O24"), 2);
        const KsgCostOutcome o = price(1, "st02.004");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // With 7 pregnancy days, the 7 move to KSG 2. With 5, they stay with KSG 1 (4 + 5 = 9),
        // yet movement 11 is still linked to KSG 2.
        EXPECT_EQ(days(o), QString::fromLatin1(c.days)) << c.table << " " << c.pregnancyDays;
        EXPECT_EQ(links(o), QString::fromLatin1(c.links)) << c.table << " " << c.pregnancyDays;
    }
}

// The st36.011 split of April to December leaves profile 90 out, as in the
// later years; January to March has no split.
TEST_F(KsgPipeline2021Test, TheSt36011DaySplitFromApril)
{
    for (const QDate end : {QDate(2021, 3, 20), QDate(2021, 9, 20)}) {
        patient(1, "st36.011", "st21.001");
        movements[1].clear();
        // The profile-90 movement lasts two days and overlaps the start of the st36.011 movement.
        movement(1, 10, "90", "Z00", end.addDays(-13), end.addDays(-11));
        movement(1, 11, "20", "C50", end.addDays(-12), end.addDays(-2));
        movement(1, 12, "20", "C51", end.addDays(-2), end);
        grouped("C50", "st36.011", "C", "20");
        grouped("C51", "0", "C", "20");
        const KsgCostOutcome o = price(1, "st36.011");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        // From April, KSG 1 keeps only the two days of movement 12 and KSG 2 the ten days of
        // movement 11. In March, all twelve days stay with KSG 1.
        EXPECT_EQ(days(o), end.month() == 3 ? QStringLiteral("12/0") : QStringLiteral("2/10"))
            << end.toString().toStdString();
    }
}

} // namespace
