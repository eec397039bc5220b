// The age coefficient by the rules of the reference date, the age in full
// years at discharge, and the intensive-care coefficients.

#include "cost/KSGCostClass.h"

#include "CoefTestCase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Bounds of the reference rows these tests build, so every test date from 2017 on falls inside a
// row and the 2016 date falls before all of them.
const QDate Y2017(2017, 1, 1);
const QDate Y2099(2099, 12, 31);

// Turns an expected value written as text into a Decimal, so the case tables can hold short
// strings such as "1.05".
Decimal d(const char* s)
{
    return Decimal::parse(s);
}

// Every age has a row from 2017: children 1.1, ages 5-74 1.05 (a row an
// "unchanged" group must ignore), the elderly 1.2.
std::shared_ptr<MemoryCostReferenceSource> ageTable()
{
    auto s = std::make_shared<MemoryCostReferenceSource>();
    s->addAge(0, 4, "1.1", Y2017, Y2099);
    s->addAge(5, 74, "1.05", Y2017, Y2099);
    s->addAge(75, 150, "1.2", Y2017, Y2099);
    return s;
}

// A patient of the given age at the reference date, discharged then, last
// movement in `prof`.
CoefCase patient(int age, const QDate& date, const char* prof = "20")
{
    // Birth is set one day before the anniversary, so the patient has just completed `age` full
    // years at `date`: age 80 at 2021-12-31 gives birth 1941-12-30. The single five-day movement
    // belongs to organisation "001" and ends on the discharge date.
    CoefCase cc;
    cc.born(date.addYears(-age).addDays(-1), date).movement(prof, date.addDays(-5), date);
    return cc;
}

// One row of the reference-date table: a label printed on failure, the age, the date used as both
// discharge and reference date, the KSG passed to both calls, the last movement's profile, and the
// two expected coefficients.
struct AgeRow {
    const char* what;
    int age;
    QDate date;
    const char* ksg;
    const char* prof;
    const char* ksg1;  // AgeKoef after GetAgeKoef
    const char* ksg2;  // AgeKoefKsg2 after GetAgeKoefKsg2
};

} // namespace

TEST(AgeYears, FullYearsAtTheCaseDischarge)
{
    // An empty birth or discharge date must give no age at all, not zero; the 2020-02-29 rows show
    // a leap-day birth completing its first year only on 2021-03-01.
    struct Row {
        QDate born, out;
        std::optional<int> age;
    } rows[] = {
        {QDate(1949, 6, 15), QDate(2024, 6, 14), 74},
        {QDate(1949, 6, 15), QDate(2024, 6, 15), 75},
        {QDate(1949, 6, 15), QDate(2024, 5, 20), 74},
        {QDate(2020, 2, 29), QDate(2021, 2, 28), 0},
        {QDate(2020, 2, 29), QDate(2021, 3, 1), 1},
        {QDate(), QDate(2024, 6, 15), std::nullopt},
        {QDate(1949, 6, 15), QDate(), std::nullopt},
    };
    for (const Row& r : rows) {
        CoefCase cc;
        cc.born(r.born, r.out);
        EXPECT_EQ(KSGCostClass::GetAgeYears(cc.c), r.age) << r.born.toString().toStdString() << " "
                                                          << r.out.toString().toStdString();
    }
}

TEST(AgeKoef, ByTheRulesOfTheReferenceDate)
{
    // d2021a lies before April 2021 and d2021b after it; d2021b and d2022 are the two days around
    // the start of 2022.
    const QDate d2016(2016, 6, 1), d2017(2017, 6, 1), d2018(2018, 6, 1), d2019(2019, 6, 1), d2020(2020, 6, 1),
        d2021a(2021, 2, 1), d2021b(2021, 12, 31), d2022(2022, 1, 1), d2024(2024, 6, 1);
    // Where a group leaves the coefficients unchanged, the expectations are a fresh calculator's,
    // 1 for AgeKoef and 0 for AgeKoefKsg2, so the 1.05 row for ages 5 to 74 must not be applied.
    // From 2022 the result is a share: the elderly row 1.2 gives 0.2, and a case that gets nothing
    // gives 0.
    const AgeRow rows[] = {
        {"before 2017 nothing applies", 2, d2016, "st04.002", "20", "1", "1"},
        {"2017 child", 2, d2017, "104", "20", "1.1", "1.1"},
        {"2017 child, exempt KSG", 2, d2017, "105", "20", "1", "1"},
        {"2017 elderly", 80, d2017, "343", "20", "1.2", "1.2"},
        {"2017 other ages are 1.0", 40, d2017, "104", "20", "1", "1"},
        {"2018 child, exempt KSG", 2, d2018, "113", "20", "1", "1"},
        {"2018 elderly, exempt KSG", 80, d2018, "343", "20", "1", "1"},
        {"2018 other ages unchanged", 40, d2018, "104", "20", "1", "0"},
        {"2020 child in st17.004", 3, d2020, "st17.004", "20", "1", "1"},
        {"2020 child outside st17", 3, d2020, "st17.008", "20", "1.1", "1.1"},
        {"2019 elderly in st38.001", 80, d2019, "st38.001", "20", "1", "1"},
        {"2019 aged 40 unchanged", 40, d2019, "st04.002", "20", "1", "0"},
        {"2021 Q1 child in st17", 3, d2021a, "st17.001", "20", "1", "1"},
        {"April 2021 on, children unchanged", 3, QDate(2021, 4, 1), "st17.008", "20", "1", "0"},
        {"2021 elderly", 80, d2021b, "st04.002", "20", "1.2", "1.2"},
        {"2021 elderly in geriatric profile", 80, d2021b, "st04.002", "116", "1", "1"},
        {"2022 elderly: the share", 80, d2022, "st04.002", "20", "0.2", "0.2"},
        {"2022 elderly in geriatric profile", 80, d2022, "st04.002", "116", "0", "0"},
        {"2024 child: no share", 3, d2024, "st17.008", "20", "0", "0"},
    };
    for (const AgeRow& r : rows) {
        // A new reference and calculator for each row, so no coefficient or log line carries over;
        // every patient here has a birth date, hence the empty log.
        CostReference ref(ageTable());
        CoefCase cc = patient(r.age, r.date, r.prof);
        KSGCostClass calc(t("001"));
        calc.GetAgeKoef(ref, cc.c, t(r.ksg), r.date);
        calc.GetAgeKoefKsg2(ref, cc.c, t(r.ksg), r.date);
        EXPECT_EQ(calc.AgeKoef, d(r.ksg1)) << r.what;
        EXPECT_EQ(calc.AgeKoefKsg2, d(r.ksg2)) << r.what;
        EXPECT_TRUE(calc.LogLines.isEmpty()) << r.what;
    }
}

TEST(AgeKoef, SeventyFourIsNotElderlySeventyFiveIs)
{
    auto source = std::make_shared<MemoryCostReferenceSource>();
    // Born 1946-06-15, the patient is 74 on 2021-06-14 and gets the 5 to 74 row of 1, then 75 on
    // 2021-06-15 and gets 1.1.
    source->addAge(75, 150, "1.1", Y2017, Y2099);
    source->addAge(5, 74, "1", Y2017, Y2099);
    CostReference ref(source);
    const QDate born(1946, 6, 15);
    for (const auto& [out, expected] : {std::pair{QDate(2021, 6, 14), "1"}, std::pair{QDate(2021, 6, 15), "1.1"}}) {
        CoefCase cc;
        cc.born(born, out).movement("20", out.addDays(-3), out);
        KSGCostClass calc(t("001"));
        calc.GetAgeKoef(ref, cc.c, t("st04.002"), out);
        EXPECT_EQ(calc.AgeKoef, d(expected)) << out.toString().toStdString();
    }
}

TEST(AgeKoef, TheProfileIsThatOfTheCaseOwnLastMovement)
{
    CostReference ref(ageTable());
    const QDate date(2021, 10, 1);
    CoefCase cc = patient(80, date, "116");
    cc.movement("20", date.addDays(-20), date.addDays(-10));         // discharged earlier
    cc.movement("20", date.addDays(-1), date.addDays(2), "I10", 0, "002");  // another organisation
    // The case's own last movement is the first one, profile 116, so the elderly 1.2 that profile
    // 20 gets at this date is not given; the two added movements, one discharged earlier and one
    // from another organisation, must not change that.
    KSGCostClass calc(t("001"));
    calc.GetAgeKoef(ref, cc.c, t("st04.002"), date);
    EXPECT_EQ(calc.AgeKoef, d("1"));
}

TEST(AgeKoef, NoRowAtTheDateIsNoCoefficient)
{
    auto source = std::make_shared<MemoryCostReferenceSource>();
    // The only row ends with 2017, so neither test date has one: the end of 2021 keeps the fresh
    // 1, while the start of 2022 gives a share of 0.
    source->addAge(75, 150, "1.2", QDate(2017, 1, 1), QDate(2017, 12, 31));
    CostReference ref(source);
    for (const auto& [date, expected] : {std::pair{QDate(2021, 12, 31), "1"}, std::pair{QDate(2022, 1, 1), "0"}}) {
        CoefCase cc = patient(80, date);
        KSGCostClass calc(t("001"));
        calc.GetAgeKoef(ref, cc.c, t("st04.002"), date);
        calc.GetAgeKoefKsg2(ref, cc.c, t("st04.002"), date);
        EXPECT_EQ(calc.AgeKoef, d(expected));
        EXPECT_EQ(calc.AgeKoefKsg2, d(expected));
    }
}

// From 2022 the coefficient is a KSLP share: a patient of 40 with an age row
// must not carry the 1.0 the calculator was created with.
TEST(AgeKoef, FromTwentyTwentyTwoTheShareStartsAtZero)
{
    CostReference ref(ageTable());
    const QDate date(2023, 3, 1);
    // Age 40 lies in the 1.05 row, yet from 2022 the expected result is a default Decimal, neither
    // 1 nor 0.05.
    CoefCase cc = patient(40, date);
    KSGCostClass calc(t("001"));
    calc.GetAgeKoef(ref, cc.c, t("st04.002"), date);
    EXPECT_EQ(calc.AgeKoef, Decimal());
}

// Without a birth date the age is unknown: no children's coefficient, and
// the case is named in the log.
TEST(AgeKoef, NoBirthDateGivesNoAgeCoefficientAndALogLine)
{
    CostReference ref(ageTable());
    for (const auto& [date, expected] : {std::pair{QDate(2019, 5, 1), "1"}, std::pair{QDate(2022, 5, 1), "0"}}) {
        CoefCase cc;
        cc.born(QDate(), date).movement("20", date.addDays(-3), date);
        KSGCostClass calc(t("001"));
        // The unknown age must not count as a child's: the expected values are the fresh 1 in 2019
        // and 0 in 2022.
        calc.GetAgeKoef(ref, cc.c, t("st17.008"), date);
        calc.GetAgeKoefKsg2(ref, cc.c, t("st17.008"), date);
        EXPECT_EQ(calc.AgeKoef, d(expected));
        EXPECT_EQ(calc.AgeKoefKsg2, d(expected));
        // Both calls run, yet exactly one log line is expected; the 7 it names is the case key
        // number set by CoefCase.
        ASSERT_EQ(calc.LogLines.size(), 1);
        EXPECT_TRUE(calc.LogLines[0].contains(t("Случай 7"))) << calc.LogLines[0].toStdString();
        EXPECT_TRUE(calc.LogLines[0].contains(t("нет даты рождения")));
    }
}

TEST(ReanimationKoef, IntensiveCareDaysOfTheCaseOwnMovements)
{
    CoefCase cc;
    const QDate date(2019, 3, 1);
    // Only the case's organisation "001" counts, in profiles 31, 110 and 111: 2 + 3 + 1 = 6, while
    // the profile 20 movement and the "002" movement add nothing.
    cc.movement("31", date, date, "I10", 2)
        .movement("110", date, date, "I10", 3)
        .movement("111", date, date, "I10", 1)
        .movement("20", date, date, "I10", 9)
        .movement("31", date, date, "I10", 4, "002");
    EXPECT_EQ(KSGCostClass::GetReanimationDays(cc.c), 6);

    CoefCase none;
    none.movement("20", date, date, "I10", 9);
    EXPECT_EQ(KSGCostClass::GetReanimationDays(none.c), 0);
    CoefCase negative;
    // A negative count of days gives 0, not -3.
    negative.movement("31", date, date, "I10", -3);
    EXPECT_EQ(KSGCostClass::GetReanimationDays(negative.c), 0);

    auto source = std::make_shared<MemoryCostReferenceSource>();
    // Rows by days in intensive care: 0 gives 1, 1 to 5 give 1.1, 6 to 10 give 1.3.
    source->addReanimation(0, 0, "1", Y2017, Y2099);
    source->addReanimation(1, 5, "1.1", Y2017, Y2099);
    source->addReanimation(6, 10, "1.3", Y2017, Y2099);
    CostReference ref(source);
    KSGCostClass calc(t("001"));
    // GetReanimationKoef counts the days from the case itself (6, so 1.3); the Ksg1 and Ksg2
    // variants take the day count as an argument.
    calc.GetReanimationKoef(ref, cc.c, date);
    EXPECT_EQ(calc.ReanimationKoef, d("1.3"));
    calc.GetReanimationKoefKsg1(ref, 2, date);
    calc.GetReanimationKoefKsg2(ref, 0, date);
    EXPECT_EQ(calc.ReanimationKoefKsg1, d("1.1"));
    EXPECT_EQ(calc.ReanimationKoefKsg2, d("1"));
    calc.GetReanimationKoefKsg2(ref, 11, date);  // no row
    EXPECT_EQ(calc.ReanimationKoefKsg2, d("1"));
    // The earlier Ksg1 call left 1.1, so the expected 1 shows that a date without any row sets the
    // coefficient back to 1.
    calc.GetReanimationKoefKsg1(ref, 2, QDate(2016, 12, 31));  // no row at the date
    EXPECT_EQ(calc.ReanimationKoefKsg1, d("1"));
}
