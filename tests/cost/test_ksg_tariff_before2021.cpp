// The KSG tariffs of discharges before 2021: the level blocks and their
// override order, the base rates, the exempt KSGs and the tariff table of
// the years before 2016.

#include "cost/KsgTariffBefore2021.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Each row calls blockLevelKoef with a routine, a level text and a date, and the third argument
// stays empty. A row with no koef expects no value at all. A row whose covering block lacks the
// text expects "0". The rows named after two tables pin which one wins on a shared date. For
// example, KSG 1 at level 1.2 on 1 July 2016 reads D's 0.79 although C also applies. Level 1.0,
// which D lacks, falls back to C's 0.86.
TEST(LevelBlocksBefore2021, LaterBlocksOverrideEarlierOnes)
{
    using R = TariffRoutine;
    const struct {
        const char* what;
        R routine;
        const char* level;
        QDate date;
        // std::nullopt means no block covers the date, which is not the same as the "0" of a level
        // text that a covering block does not list.
        std::optional<const char*> koef;
    } cases[] = {
        {"KSG 1 in 2019: table E", R::Ksg1, "2.1", {2019, 5, 10}, "0.9"},
        {"KSG 1 in 2020: table A", R::Ksg1, "1.3", {2020, 5, 1}, "1.14"},
        {"KSG 1 from June 2016: D over C", R::Ksg1, "1.2", {2016, 7, 1}, "0.79"},
        {"KSG 1 from June 2016: C where D is silent", R::Ksg1, "1.0", {2016, 7, 1}, "0.86"},
        {"KSG 1 in April 2016: D alone", R::Ksg1, "1.3", {2016, 4, 15}, "0.88"},
        {"KSG 1 in 2018: table B", R::Ksg1, "3.2", {2018, 6, 1}, "1.4"},
        {"KSG 1, a text no block lists", R::Ksg1, "3.5", {2019, 5, 10}, "0"},
        {"KSG 1, January to March 2016: no block", R::Ksg1, "2.1", {2016, 2, 15}, std::nullopt},
        {"KSG 2, January to March 2016: table G", R::Ksg2, "2.1", {2016, 2, 15}, "0.82"},
        {"KSG 2 in 2019: G stays where E is silent", R::Ksg2, "3.5", {2019, 5, 10}, "1.44"},
        {"KSG 2 in 2018: B2 over G", R::Ksg2, "2.3", {2018, 6, 1}, "1.3"},
        {"KSG 2 in 2018: G where B2 is silent", R::Ksg2, "1.5", {2018, 6, 1}, "1.04"},
    };
    for (const auto& c : cases) {
        const std::optional<Decimal> k = blockLevelKoef(c.routine, t(c.level), QString(), c.date);
        // A row with an expected coefficient compares the whole optional, so an empty result fails
        // that row too.
        if (!c.koef)
            EXPECT_FALSE(k.has_value()) << c.what;
        else
            EXPECT_EQ(k, Decimal::parse(*c.koef)) << c.what;
    }
    // From 2020 the KSG-2 blocks compare the stored level text of KSG 2.
    EXPECT_EQ(blockLevelKoef(R::Ksg2, t("2.1"), t("3.0"), QDate(2020, 5, 1)), Decimal::parse("1.3"));
}

// The dates sit at or next to the points where the base rate changes. 31 Dec 2015 has no rate. The
// pairs 31 Aug / 1 Sep 2018 and 31 Dec 2019 / 1 Jan 2020 pin the switch days. A day in 2021 still
// gets a rate.
TEST(LevelBlocksBefore2021, BaseRatesAtTheirBounds)
{
    const struct {
        QDate date;
        std::optional<const char*> rate;
    } cases[] = {
        {{2015, 12, 31}, std::nullopt}, {{2016, 1, 1}, "21430"},      {{2016, 7, 1}, "18392"},
        {{2018, 8, 31}, "24405.28"},    {{2018, 9, 1}, "24088.71"},   {{2019, 5, 31}, "25710"},
        {{2019, 12, 31}, "23816"},      {{2020, 1, 1}, "25790"},      {{2021, 3, 1}, "26740.1"},
    };
    for (const auto& c : cases) {
        if (c.rate)
            EXPECT_EQ(baseRateBefore2021(c.date), Decimal::parse(*c.rate)) << c.date.toString().toStdString();
        else
            EXPECT_FALSE(baseRateBefore2021(c.date).has_value());
    }
}

// kfLookupDate maps the date a case refers to onto the date its KF row is read at. In 2020 the
// Ksg1 rows fall back to a period start: 5 May gives 1 April, 15 March gives 1 March, 29 February
// gives 1 January. A 2016 date gives 1 January. The exempt lookups read at the date itself, and
// Ksg1Exempt in 2017 reads nothing.
TEST(LevelBlocksBefore2021, KfIsReadAtThePeriodsDate)
{
    using K = KfLookup;
    const struct {
        K lookup;
        QDate reference;
        std::optional<QDate> read;
    } cases[] = {
        {K::Ksg1, {2020, 5, 5}, QDate(2020, 4, 1)},      {K::Ksg1, {2020, 3, 15}, QDate(2020, 3, 1)},
        {K::Ksg1, {2020, 2, 29}, QDate(2020, 1, 1)},     {K::Ksg1, {2016, 9, 9}, QDate(2016, 1, 1)},
        {K::Ksg1Exempt, {2020, 5, 5}, QDate(2020, 5, 5)}, {K::Ksg1Exempt, {2017, 5, 5}, std::nullopt},
        {K::Ksg2Exempt, {2019, 5, 5}, QDate(2019, 5, 5)}, {K::Ksg2CaseKsg2, {2018, 5, 5}, QDate(2018, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kfLookupDate(c.lookup, c.reference), c.read) << c.reference.toString().toStdString();
}

// ksg1 and ksg2 share calc and parts. A test that prices twice therefore sees the second call
// write into the same objects the first one filled.
class TariffBefore2021Test : public ::testing::Test {
protected:
    // Level 2.1 is the text whose KSG 1 block coefficient is 0.9 in May 2019 (table E) and 0.75 in
    // April 2016 (table D). The priced sums below build on these values.
    void SetUp() override
    {
        calc.CareLevel = t("2.1");
        calc.CareLevelKsg2 = t("2.1");
    }

    // Both helpers return the failure text, or no value when the case was priced; the sums land in
    // parts.
    std::optional<QString> ksg1(const char* ksg, const QDate& date)
    {
        return GetTariffBefore2021(reads, calc, t(ksg), parts, date);
    }
    std::optional<QString> ksg2(const char* ksg, const QDate& date)
    {
        return GetTariffBefore2021Ksg2(reads, calc, t(ksg), parts, date);
    }

    // refSource holds the KF rows added by addKf; source holds the exempt KSGs and the pre-2016
    // tariff table.
    std::shared_ptr<MemoryCostReferenceSource> refSource = std::make_shared<MemoryCostReferenceSource>();
    std::shared_ptr<MemoryKsgBefore2021Source> source = std::make_shared<MemoryKsgBefore2021Source>();
    // Members are built in declaration order, so reference and lookups must stay below the
    // pointers they take, and reads below both.
    CostReference reference{refSource};
    KsgBefore2021Lookups lookups{source};
    // The last argument is the case row's second KSG. "0" there makes part 2 end as 0.
    TariffBefore2021Reads reads{reference, lookups, t("0")};
    KSGCostClass calc{t("001")};
    MoneyParts parts;
};

TEST_F(TariffBefore2021Test, ExemptKsgHasItsFixedSumBefore2018AndNoLevelFrom2018)
{
    // Exempt KSG 300 has a fixed sum of 12345.6 valid through 2017 and 2018; its KF of 1.5 exists
    // only for 2018.
    source->exempt.push_back({t("300"), Decimal::parse("12345.6"), {QDate(2017, 1, 1), QDate(2018, 12, 31)}});
    refSource->addKf(t("300"), "1.5", QDate(2018, 1, 1), QDate(2018, 12, 31));
    EXPECT_FALSE(ksg1("300", QDate(2017, 5, 15)));
    EXPECT_EQ(parts.ksg1, money("12345.60"));
    // In 2018 the fixed sum is no longer used and no level coefficient applies, so only KF times
    // the base rate is left.
    EXPECT_FALSE(ksg1("300", QDate(2018, 5, 15)));
    EXPECT_EQ(parts.ksg1, money("36607.92"));  // 1.5 × 24405.28
}

TEST_F(TariffBefore2021Test, SecondKsgOfTheCaseRow)
{
    refSource->addKf(t("st04.002"), "1", QDate(2019, 1, 1), QDate(2019, 12, 31));
    refSource->addKf(t("st27.004"), "0.8", QDate(2019, 1, 1), QDate(2019, 12, 31));
    const QDate d(2019, 5, 10);
    // A second KSG on the case row makes ksg1 price part 2 as well, at KSG 1's level coefficient.
    reads.caseKsg2 = t("st27.004");
    EXPECT_FALSE(ksg1("st04.002", d));
    EXPECT_EQ(parts.ksg1, money("23139.00"));  // 1 × 0.9 × 25710
    EXPECT_EQ(parts.ksg2, money("18511.20"));  // 0.8 × 0.9 × 25710, at KSG 1's level
    EXPECT_EQ(calc.LevelKoefText, t("0.9"));
    EXPECT_FALSE(ksg2("st27.004", d));
    EXPECT_EQ(parts.ksg2, money("18511.20"));  // already priced: left as it is
    EXPECT_EQ(calc.KfTextKsg2, t("0.8"));

    // "0" on the case row: part 2 ends as 0 whatever was computed before.
    reads.caseKsg2 = t("0");
    EXPECT_FALSE(ksg1("st04.002", d));
    EXPECT_FALSE(ksg2("st27.004", d));
    EXPECT_EQ(parts.ksg2, Money());
}

TEST_F(TariffBefore2021Test, NoLevelBlockInTheFirstQuarterOf2016LeavesTheCaseUnpriced)
{
    refSource->addKf(t("100"), "1", QDate(2016, 1, 1), QDate(2016, 12, 31));
    const std::optional<QString> failure = ksg1("100", QDate(2016, 2, 15));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, t("Нет коэффициента уровня оказания медицинской помощи для КСГ 100 на 15.02.2016"));
    // A failure leaves every part at zero.
    EXPECT_EQ(parts, MoneyParts());
    // From April the blocks give the level: 1 × 0.75 × 21430.
    EXPECT_FALSE(ksg1("100", QDate(2016, 4, 15)));
    EXPECT_EQ(parts.ksg1, money("16072.50"));
}

TEST_F(TariffBefore2021Test, Before2016TheTariffTablePricesAndNoSecondKsgIsNoFailure)
{
    const ValidityRange y2015{QDate(2015, 1, 1), QDate(2015, 12, 31)};
    // Only the first row matches KSG 55, level 2.1 and 2015. Its article 41 prices part 1 and
    // article 43 the supplement. The level 3.1 row must not be picked.
    source->tariffTable = {{t("55"), t("2.1"), y2015, 41, Decimal::parse("10000")},
                           {t("55"), t("2.1"), y2015, 43, Decimal::parse("500")},
                           {t("55"), t("3.1"), y2015, 41, Decimal::parse("99999")}};
    const QDate d(2015, 9, 15);
    EXPECT_FALSE(ksg1("55", d));
    // Neither call for a second KSG fails, because before 2016 there is none to price.
    EXPECT_FALSE(ksg2("", d));
    EXPECT_FALSE(ksg2("0", d));
    EXPECT_EQ(parts.ksg1, money("10000.00"));
    EXPECT_EQ(parts.supplement, money("500.00"));

    calc.CareLevel = t("1.1");  // no row at this level
    // The failure names the table. It also resets parts, clearing the 10000.00 and 500.00 left by
    // the calls above.
    EXPECT_EQ(ksg1("55", d), t("Нет тарифа КСГ 55 для уровня 1.1 на 15.09.2015 (таблица SPR_KSG_TAR)"));
    EXPECT_EQ(parts, MoneyParts());
}

} // namespace
