// The pricer on in-memory sources: what it reads of a case, which era
// prices it, and why a case is not priced.

#include "cost/KsgCostEngine.h"

#include "CostTestText.h"
#include "PipelineFakes.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace taven;
using namespace taven::test;

namespace {

// Pricer fixture without a database: levels and coefficients sit in the in-memory reference,
// movements in the case source, and each case's row in a map that stored() hands to the header.
class KsgCostPricerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference->addKf(t("st04.002"), "1.5", QDate(2023, 1, 1), QDate(2024, 12, 31));
        reference->addKf(t("st12.016"), "1", QDate(2023, 1, 1), QDate(2024, 12, 31));
        level("001", "2.3");
        level("002", "3.1");
        // This level has spaces and a decimal comma; the pricer normalises it to 2.1, whose level
        // coefficient is 0.9.
        level("003", " 2,1 ");
        // This normalises to 2.5, which the level table does not contain, so cases of 004 are
        // refused.
        level("004", "2,5");
    }

    void level(const char* lpu, const char* lvl)
    {
        reference->addLevel(t(lpu), QDate(2023, 1, 1), QDate(2024, 12, 31), t(lvl));
    }

    void patient(int indef, const char* lpu, const char* ksg)
    {
        CostCaseRow row;
        row.ksg = t(ksg);
        // The second KSG text is "0" for every case of this fixture.
        row.ksg2 = t("0");
        rows[{t(lpu), indef}] = row;
    }

    void movement(int indef, const char* lpu, qint64 key, const char* prof, QDate in, QDate out)
    {
        CostMovement m;
        m.key = key;
        m.lpu = t(lpu);
        m.prof = t(prof);
        m.dateIn = in;
        m.dateOut = out;
        cases->addMovement(indef, m);
    }

    CostCaseHeader stored(int indef, const char* lpu, const char* ksg)
    {
        // operator[] adds a default row when the key is new, so a padded organisation code finds
        // none and the header carries an empty row.
        return ksgCase({t(lpu), indef}, t(ksg), 101, rows[{t(lpu), indef}]);
    }
    KsgCostOutcome price(int indef, const char* lpu, const char* ksg) { return pricer.price(stored(indef, lpu, ksg)); }

    std::shared_ptr<MemoryCostReferenceSource> reference = std::make_shared<MemoryCostReferenceSource>();
    std::shared_ptr<MemoryCostCaseSource> cases = std::make_shared<MemoryCostCaseSource>();
    std::map<std::pair<QString, int>, CostCaseRow> rows;
    PipelineFakes fakes;
    // The pricer is declared after reference, cases and fakes, so those members already exist when
    // it is built from them.
    KsgCostPricer pricer{reference, cases, CostSiteRules{}, costEras(), fakes.services()};
};

} // namespace

TEST_F(KsgCostPricerTest, ProfileNinetyCountsNeitherInDaysNorInTheLatestDischarge)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
    movement(1, "001", 12, "90", QDate(2024, 2, 29), QDate(2024, 3, 10));
    // The padded organisation and KSG come back trimmed from readCase.
    const KsgCostCase c = pricer.readCase(stored(1, " 001 ", " st04.002 "));
    EXPECT_EQ(c.key, (CaseKey{t("001"), 1}));
    // The profile-90 stay, out on 10 March, neither moves the latest discharge nor adds days: 20
    // to 29 February is 9.
    EXPECT_EQ(c.discharge.latest, QDate(2024, 2, 29));
    EXPECT_EQ(c.discharge.totalDays, 9);
    EXPECT_EQ(c.ksg1, t("st04.002"));

    const KsgCostOutcome o = price(1, "001", "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // Base rate 28031.45 × 1.14 = 31955.85, then × kf 1.5 × level 1.2 = 57520.53.
    EXPECT_EQ(o.pricing().parts.ksg1.toText(), t("57520.53"));  // the February rate
    ASSERT_EQ(o.pricing().links.size(), 1u);
    EXPECT_EQ(o.pricing().links[0], (MovementLink{11, 1}));

    // Only profile 90: no latest discharge, the era before 2021, which
    // prices at the case row's discharge date (none here).
    patient(2, "001", "st04.002");
    movement(2, "001", 21, "90", QDate(2024, 2, 20), QDate(2024, 2, 29));
    EXPECT_EQ(price(2, "001", "st04.002").reason(), t("У случая 2 нет даты выписки"));
}

TEST_F(KsgCostPricerTest, TheCasesOwnOrganisationAndItsNormalisedLevelPriceTheCase)
{
    // Each part is rounded to two places: 52727.1525 gives 52727.15 and 43140.3975 gives 43140.40.
    const struct { int indef; const char* lpu; const char* part; } cases[] = {
        {1, "001", "57520.53"},  // 1.5 × 1.2 × 31955.85
        {2, "002", "52727.15"},  // 1.5 × 1.1 × 31955.85 = 52727.1525
        {3, "003", "43140.4"},   // " 2,1 ": 1.5 × 0.9 × 31955.85 = 43140.3975
    };
    for (const auto& c : cases) {
        patient(c.indef, c.lpu, "st04.002");
        movement(c.indef, c.lpu, c.indef * 10, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
        const KsgCostOutcome o = price(c.indef, c.lpu, "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(o.pricing().parts.ksg1, *Money::fromText(t(c.part))) << c.lpu;
        EXPECT_EQ(o.pricing().parts.total(), o.pricing().parts.ksg1);
    }
}

TEST_F(KsgCostPricerTest, WhyACaseIsNotPriced)
{
    // Case 1 reports the normalised 2.5. Case 2's KSG st12.016 looks up a level these rows leave
    // empty. Case 3 has no level row while the table holds rows for the date. Case 6 falls after
    // every level row has ended in 2024.
    const struct { int indef; const char* lpu; const char* ksg; QDate out; const char* reason; } cases[] = {
        {1, "004", "st04.002", QDate(2024, 2, 10),
         "Уровень оказания медицинской помощи \"2.5\" не найден в таблице коэффициентов уровня (КСГ st04.002)"},
        {2, "001", "st12.016", QDate(2024, 2, 10),
         "Уровень оказания медицинской помощи \"\" не найден в таблице коэффициентов уровня (КСГ st12.016)"},
        {3, "009", "st04.002", QDate(2024, 2, 10),
         "Нет уровня оказания медицинской помощи организации 009 на 10.02.2024 (таблица SPR_KSG_LPU_LEVELS)"},
        {4, "001", "st04.002", QDate(2020, 12, 31), "У случая 4 нет даты выписки"},
        // A table with nothing for the date is named as such; a KSG without
        // a coefficient is no price of 0 when SPR_KSG has none for the date.
        {6, "001", "st04.002", QDate(2026, 2, 10),
         "Нет уровня оказания медицинской помощи организации 001 на 10.02.2026 "
         "(таблица SPR_KSG_LPU_LEVELS пуста на эту дату)"},
        {7, "005", "st04.002", QDate(2025, 2, 10), "Нет коэффициентов КСГ на 10.02.2025 (таблица SPR_KSG пуста на эту дату)"},
    };
    // This gives 005 a level in 2025, where SPR_KSG has no coefficients, so case 7 fails on the
    // coefficient table rather than on the level.
    reference->addLevel(t("005"), QDate(2025, 1, 1), QDate(2025, 12, 31), t("2.3"));
    for (const auto& c : cases) {
        patient(c.indef, c.lpu, c.ksg);
        // Each stay runs 9 days up to the case's discharge, on profile 20 so that it counts.
        movement(c.indef, c.lpu, c.indef * 10, "20", c.out.addDays(-9), c.out);
        const KsgCostOutcome o = price(c.indef, c.lpu, c.ksg);
        EXPECT_FALSE(o.isPriced()) << c.indef;
        EXPECT_EQ(o.reason(), t(c.reason)) << c.indef;
    }
}
