// The KSG tariff from 2021 on: kf × level coefficient × rate of the era.

#include "cost/CostEras.h"
#include "cost/CostRounding.h"
#include "cost/KsgTariff.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Parses expected values from text, so they compare exactly as decimals and no double rounding
// enters the checks.
Decimal d(const char* s)
{
    return Decimal::parse(s);
}

// Scans the era table for the matching row; an era missing from it throws, so such a test fails
// outright rather than pricing with a wrong row.
const CostEraRow& era(CostEra e)
{
    for (const CostEraRow& row : costEras())
        if (row.era == e)
            return row;
    throw std::logic_error("no such era");
}

// Builds an in-memory reference for each test: coefficients 1.5 and 0.89 valid for 2021 to 2024,
// with st36.001 also listed as exempt.
class TariffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_shared<MemoryCostReferenceSource>();
        source->addKf(t("st04.002"), "1.5", QDate(2021, 1, 1), QDate(2024, 12, 31));
        source->addKf(t("st36.001"), "0.89", QDate(2021, 1, 1), QDate(2024, 12, 31));
        // st36.001 is put in the 2022 and 2023 exemption lists only; the 2021 check below relies
        // on there being no such list for that era.
        source->lists[CostCodeTable::KsgIskl2022] = {t("st36.001")};
        source->lists[CostCodeTable::KsgIskl2023] = {t("st36.001")};
        reference = std::make_unique<CostReference>(source);
    }

    // Prices one KSG with the era's own tariff rule. On failure it records the reason and returns
    // a default tariff, so the caller's checks fail without throwing.
    KsgTariff tariff(CostEra e, const char* ksg, const char* level, const QDate& date)
    {
        const TariffOutcome o = ksgTariff(*reference, *era(e).rules.tariff, t(ksg), t(level), date);
        EXPECT_TRUE(o.tariff.has_value()) << o.reason.toStdString();
        return o.tariff.value_or(KsgTariff());
    }

    std::shared_ptr<MemoryCostReferenceSource> source;
    std::unique_ptr<CostReference> reference;
};

} // namespace

TEST_F(TariffTest, TwentyTwentyFourRateChangesOnTheFirstOfMarch)
{
    const KsgTariff feb = tariff(CostEra::P202401, "st04.002", "2.3", QDate(2024, 2, 29));
    // Money units are ten-thousandths: 57520.53 × 10000 = 575205300. February uses the old rate of
    // 31955.85.
    EXPECT_EQ(feb.tariff, Money::fromUnits(575205300));  // 1.5 × 1.2 × 31955.85 = 57520.53
    EXPECT_EQ(feb.levelKoefText, t("1.2"));
    EXPECT_EQ(feb.kfText, t("1.5"));
    EXPECT_EQ(cost::round2(feb.exact), Money::fromUnits(575205300));

    // From 1 March the rate is 32330.94, and the product 58195.692 has a third decimal.
    const KsgTariff mar = tariff(CostEra::P202401, "st04.002", "2.3", QDate(2024, 3, 1));
    EXPECT_EQ(mar.exact, d("58195.692"));                // 1.5 × 1.2 × 32330.94
    // The tariff keeps four decimals (58195.6920); only round2 cuts it to the cent, 58195.69,
    // which is why the two values differ.
    EXPECT_EQ(mar.tariff, Money::fromUnits(581956920));
    EXPECT_EQ(cost::round2(mar.exact), Money::fromUnits(581956900));  // 58195.69

    CostTrail trail;
    // The trail lists kf, level, rate and the exact tariff, in that order.
    mar.addTo(trail);
    EXPECT_EQ(trail.toText(), t("kf=1.5; level=1.2; rate=32330.94; tariff=58195.692"));
}

TEST_F(TariffTest, RatesOfEachEra)
{
    // Pairs of dates check each boundary inside an era: 31 August and 1 September 2022, 31 May and
    // 1 June 2023, 29 February and 1 March 2024. 2026 still gets the last rate.
    const struct { CostEra era; int y, m, day; const char* rate; } cases[] = {
        {CostEra::P012021, 2021, 1, 1, "26740.1"},    {CostEra::P042021, 2021, 12, 31, "26740.1"},
        {CostEra::P202201, 2022, 3, 31, "27651.16"},  {CostEra::P202204, 2022, 8, 31, "27651.16"},
        {CostEra::P202204, 2022, 9, 1, "30305.67"},   {CostEra::P202301, 2023, 5, 31, "29604.06"},
        {CostEra::P202301, 2023, 6, 1, "31232.28"},   {CostEra::P202401, 2024, 2, 29, "31955.85"},
        {CostEra::P202401, 2024, 3, 1, "32330.94"},   {CostEra::P202401, 2026, 7, 1, "32330.94"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tariff(c.era, "st04.002", "1.2", QDate(c.y, c.m, c.day)).rate, d(c.rate))
            << c.y << "-" << c.m << "-" << c.day;
}

TEST_F(TariffTest, LevelTablesMatchTheExactText)
{
    // The 2021, 2023 and 2024 eras share one level table. The April 2022 era differs only at level
    // 3.2 (1.29 against 1.3). Text is compared, so "1" is expected, not "1.0".
    const struct { const char* level; const char* in2024; const char* in2022; } cases[] = {
        {"1", "0.9", "0.9"},   {"1.1", "0.8", "0.8"},   {"1.2", "1", "1"},     {"2", "1.05", "1.05"},
        {"2.1", "0.9", "0.9"}, {"2.2", "1.05", "1.05"}, {"2.3", "1.2", "1.2"}, {"3", "1.25", "1.25"},
        {"3.1", "1.1", "1.1"}, {"3.2", "1.3", "1.29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tariff(CostEra::P202401, "st04.002", c.level, QDate(2024, 5, 1)).levelKoefText, t(c.in2024));
        EXPECT_EQ(tariff(CostEra::P202301, "st04.002", c.level, QDate(2023, 5, 1)).levelKoefText, t(c.in2024));
        EXPECT_EQ(tariff(CostEra::P012021, "st04.002", c.level, QDate(2021, 2, 1)).levelKoefText, t(c.in2024));
        EXPECT_EQ(tariff(CostEra::P202204, "st04.002", c.level, QDate(2022, 5, 1)).levelKoefText, t(c.in2022));
    }
}

TEST_F(TariffTest, ALevelTextOutsideTheTableLeavesTheKsgUnpriced)
{
    // Levels match by exact text: "3.0" is not "3", and "2,1" is not "2.1". Each failure's reason
    // names the KSG.
    for (const char* level : {"", "3.0", "2.5", "2,1", "0.0"}) {
        const TariffOutcome o =
            ksgTariff(*reference, *era(CostEra::P202401).rules.tariff, t("st04.002"), t(level), QDate(2024, 5, 1));
        EXPECT_FALSE(o.tariff.has_value()) << level;
        EXPECT_TRUE(o.reason.contains(t("st04.002"))) << o.reason.toStdString();
    }
    // A KSG without a coefficient at the date needs no level: its tariff is 0.
    const KsgTariff none = tariff(CostEra::P202401, "0", "", QDate(2024, 5, 1));
    // For KSG "0" no coefficient is found, so the empty level is never checked and the tariff is
    // zero with no kf text.
    EXPECT_FALSE(none.kfFound);
    EXPECT_EQ(none.tariff, Money());
    EXPECT_EQ(none.kfText, QString());
}

TEST_F(TariffTest, ExemptKsgsArePricedWithoutTheLevelExceptIn2021)
{
    // Exemption replaces the level coefficient with "1", so the exact tariff is kf × rate: 0.89 ×
    // 32330.94.
    const KsgTariff exempt = tariff(CostEra::P202401, "st36.001", "2.3", QDate(2024, 5, 1));
    EXPECT_TRUE(exempt.exempt);
    EXPECT_EQ(exempt.levelKoefText, t("1"));
    EXPECT_EQ(exempt.exact, d("0.89") * d("32330.94"));
    // Exempt KSGs need no level text at all.
    EXPECT_TRUE(tariff(CostEra::P202204, "st36.001", "", QDate(2022, 5, 1)).exempt);
    // 2021 has no exemption table.
    const KsgTariff in2021 = tariff(CostEra::P042021, "st36.001", "2.3", QDate(2021, 5, 1));
    // In 2021 the level applies: 0.89 × 1.2 × 26740.1.
    EXPECT_FALSE(in2021.exempt);
    EXPECT_EQ(in2021.exact, d("0.89") * d("1.2") * d("26740.1"));
}
