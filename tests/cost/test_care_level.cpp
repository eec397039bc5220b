// The level texts of a case's KSGs in each era, and NormCareLevel.

#include "cost/CareLevel.h"
#include "cost/CostReference.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Fixture with a memory reference source that SetUp fills with three organisations' level rows,
// and a CostReference that is built from that source only when a test first asks for it.
class CareLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = std::make_shared<MemoryCostReferenceSource>();
        // Organisation 001: general 2.3, obstetric 3.1, infectious 3, oncology 3.2.
        levelRow("001", "2.3", "3.1", "3", "3.2");
        // Organisation 126, on the list of St24Level32Lpu, with no level of its own for the groups.
        levelRow("126", "1.2", "", "", "");
        // Organisation 005: levels stored with a decimal comma and blanks.
        levelRow("005", " 2,1 ", "", "", " ");
    }

    // Arguments in order: organisation, general, obstetric, infectious and oncology level. Each
    // row is valid from 01.01.2019 to 31.12.2024, so a lookup dated 01.01.2025 or later finds no
    // row for any organisation.
    void levelRow(const char* lpu, const char* lvl, const char* akush, const char* covid, const char* zno)
    {
        source->addLevel(t(lpu), QDate(2019, 1, 1), QDate(2024, 12, 31), t(lvl), t(akush), t(covid), t(zno));
    }

    // The reference is built on the first call, not in SetUp, so rows a test adds to the source
    // before its first lookup are part of it. Before2021TheProfileLevelWins relies on this when it
    // pushes a profile level first. The reference test shows a reference reads its tables once, so
    // rows added after the first call may be missed.
    CostReference& ref()
    {
        if (!reference)
            reference = std::make_unique<CostReference>(source);
        return *reference;
    }

    std::shared_ptr<MemoryCostReferenceSource> source;
    std::unique_ptr<CostReference> reference;
};

// Only organisation 126 is listed, so 001 keeps its general level for st24.003 after October 2023
// while 126 takes 3.2.
const QStringList st24List{QStringLiteral("126")};

} // namespace

TEST_F(CareLevelTest, FromTwentyTwentyTwoTheGroupsHaveLevelsOfTheirOwn)
{
    const QDate d(2023, 5, 10);
    // Levels for organisation 001 on 10.05.2023. The oncology KSGs (st19 prefix, st36.012,
    // st08.002) take 3.2 under FindCareLevel but the general 2.3 under FindCareLevel2021.
    // Obstetric and infectious KSGs take their own level under both.
    const struct { const char* ksg; const char* from2022; const char* in2021; } cases[] = {
        {"st19.105", "3.2", "2.3"},   // oncology from 2022 only
        {"st36.012", "3.2", "2.3"},
        {"st08.002", "3.2", "2.3"},
        {"st02.003", "3.1", "3.1"},   // obstetric in both
        {"st12.016", "3", "3"},       // infectious as stored
        {"st04.002", "2.3", "2.3"},
        {"st1", "2.3", "2.3"},        // too short for the st19 prefix
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindCareLevel(ref(), t("001"), t(c.ksg), t("0"), d, st24List).ksg1, t(c.from2022)) << c.ksg;
        EXPECT_EQ(FindCareLevel2021(ref(), t("001"), t(c.ksg), t("0"), d).ksg1, t(c.in2021)) << c.ksg;
    }
    // KSG 2 by the same rules.
    const CareLevels both = FindCareLevel(ref(), t("001"), t("st04.002"), t("st02.001"), d, st24List);
    // Each KSG is looked up on its own: KSG 2 st02.001 takes the obstetric 3.1, while KSG 1
    // st04.002 keeps the general 2.3.
    EXPECT_EQ(both.ksg1, t("2.3"));
    EXPECT_EQ(both.ksg2, t("3.1"));
}

TEST_F(CareLevelTest, EmptyGroupLevelsFallBackToTheGeneralOneExceptTheInfectiousLevel)
{
    // Organisation 126 stores only the general 1.2. Empty oncology and obstetric levels fall back
    // to 1.2, but the infectious st12.016 gives an empty text under both functions.
    const QDate d(2022, 5, 10);
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st19.105"), t("0"), d, st24List).ksg1, t("1.2"));
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st02.004"), t("0"), d, st24List).ksg1, t("1.2"));
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st12.016"), t("0"), d, st24List).ksg1, QString());
    EXPECT_EQ(FindCareLevel2021(ref(), t("126"), t("st12.016"), t("0"), d).ksg1, QString());
}

TEST_F(CareLevelTest, St24LevelFromOctober2023ForTheListedOrganisations)
{
    // For 126 and st24.003 the level is 1.2 up to 30.09.2023 and 3.2 from 01.10.2023. The unlisted
    // 001 stays at 2.3, and FindCareLevel2021, which takes no list, gives 1.2 even after October.
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st24.003"), t("0"), QDate(2023, 9, 30), st24List).ksg1, t("1.2"));
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st24.003"), t("0"), QDate(2023, 10, 1), st24List).ksg1, t("3.2"));
    EXPECT_EQ(FindCareLevel(ref(), t("001"), t("st24.003"), t("0"), QDate(2023, 10, 1), st24List).ksg1, t("2.3"));
    EXPECT_EQ(FindCareLevel2021(ref(), t("126"), t("st24.003"), t("0"), QDate(2023, 10, 1)).ksg1, t("1.2"));
}

TEST_F(CareLevelTest, TheCaseOrganisationsRowDecides)
{
    // The same KSG and date give 2.3 for 001 and 1.2 for 126: the case's organisation picks the
    // row.
    const QDate d(2024, 2, 1);
    EXPECT_EQ(FindCareLevel(ref(), t("001"), t("st04.002"), t("0"), d, st24List).ksg1, t("2.3"));
    EXPECT_EQ(FindCareLevel(ref(), t("126"), t("st04.002"), t("0"), d, st24List).ksg1, t("1.2"));
}

TEST_F(CareLevelTest, NoLevelRowAtTheDateGivesNoLevelInEveryEra)
{
    // Organisation 999 has no row, so both KSGs get the NoCareLevel text and known() is false.
    const CareLevels none = FindCareLevel(ref(), t("999"), t("st04.002"), t("st02.001"), QDate(2024, 2, 1), {});
    EXPECT_EQ(none.ksg1, t(NoCareLevel));
    EXPECT_EQ(none.ksg2, t(NoCareLevel));
    EXPECT_FALSE(none.known());
    EXPECT_EQ(FindCareLevel(ref(), t("001"), t("st04.002"), t("0"), QDate(2025, 1, 1), {}).ksg1, t(NoCareLevel));
    EXPECT_EQ(FindCareLevel2021(ref(), t("999"), t("st04.002"), t("0"), QDate(2021, 2, 1)).ksg1, t(NoCareLevel));
    // The fourth field is the latest movement's profile; the profile-level test below changes only
    // it to reach or miss a profile row.
    CareLevelCase2020 c{t("999"), t("st04.002"), t("0"), t("20"), QDate(2019, 5, 1)};
    EXPECT_EQ(FindCareLevel2020(ref(), c).ksg1, t(NoCareLevel));
    c.lpu = t("001");
    // The row of 001 covers 01.05.2019, yet with no profile FindCareLevel2020 still gives
    // NoCareLevel.
    c.latestProfile.reset();  // no movement
    EXPECT_EQ(FindCareLevel2020(ref(), c).ksg1, t(NoCareLevel));
}

TEST_F(CareLevelTest, StoredSeparatorsAndBlanksAreNormalisedInEveryEra)
{
    const QDate d(2021, 6, 1);
    // Organisation 005 stores " 2,1 ", and every era's function returns 2.1. Its blank oncology
    // level normalises to empty, so st19.105 falls back to the general 2.1.
    EXPECT_EQ(FindCareLevel(ref(), t("005"), t("st04.002"), t("0"), d, {}).ksg1, t("2.1"));
    EXPECT_EQ(FindCareLevel2021(ref(), t("005"), t("st04.002"), t("0"), d).ksg1, t("2.1"));
    EXPECT_EQ(FindCareLevel(ref(), t("005"), t("st19.105"), t("0"), d, {}).ksg1, t("2.1"));  // blank lvl_zno
    const CareLevelCase2020 c{t("005"), t("st04.002"), t("0"), t("20"), QDate(2019, 5, 1)};
    EXPECT_EQ(FindCareLevel2020(ref(), c).ksg1, t("2.1"));
    EXPECT_EQ(normaliseCareLevel(t(" 3,2 ")), t("3.2"));
    EXPECT_EQ(normaliseCareLevel(t("   ")), QString());
}

TEST_F(CareLevelTest, Before2021ThePandemicKsgsFollowTheDate)
{
    // For 001, the pandemic KSGs take the general 2.3 up to 31.03.2020 and the infectious 3 from
    // 01.04 to 30.09.2020. From 01.10.2020 they take 3.2, the value of its oncology level. Both
    // days of each switch are listed.
    const struct { int y, m, d; const char* level; } cases[] = {
        {2020, 3, 31, "2.3"}, {2020, 4, 1, "3"}, {2020, 9, 30, "3"}, {2020, 10, 1, "3.2"},
    };
    for (const auto& c : cases) {
        const CareLevelCase2020 lc{t("001"), t("st12.009.2"), t("st36.004.1"), t("20"), QDate(c.y, c.m, c.d)};
        const CareLevels l = FindCareLevel2020(ref(), lc);
        EXPECT_EQ(l.ksg1, t(c.level)) << c.m << "." << c.d;
        EXPECT_EQ(l.ksg2, t(c.level)) << c.m << "." << c.d;  // st36.004.1 is pandemic as KSG 2
    }
    // st36.004.1 as KSG 1 takes lvl; any KSG before 01.03.2020 takes lvl.
    EXPECT_EQ(FindCareLevel2020(ref(), {t("001"), t("st36.004.1"), t("0"), t("20"), QDate(2020, 10, 1)}).ksg1,
              t("2.3"));
    // The obstetric st02.003 takes the general 2.3 on 29.02.2020 and its obstetric 3.1 from
    // 01.03.2020.
    EXPECT_EQ(FindCareLevel2020(ref(), {t("001"), t("st02.003"), t("0"), t("20"), QDate(2020, 2, 29)}).ksg1,
              t("2.3"));
    EXPECT_EQ(FindCareLevel2020(ref(), {t("001"), t("st02.003"), t("0"), t("20"), QDate(2020, 3, 1)}).ksg1,
              t("3.1"));
    // Without the case row both texts stay empty.
    EXPECT_EQ(FindCareLevel2020(ref(), {t("001"), std::nullopt, std::nullopt, t("20"), QDate(2020, 5, 1)}).ksg1,
              QString());
}

TEST_F(CareLevelTest, Before2021TheProfileLevelWins)
{
    // A profile row for 001 and profile 20, stored with a comma. It overrides the obstetric 3.1
    // for KSG 1 and reads as 1.3. KSG 2 "0" gets an empty text, and profile 34 has no row, so it
    // falls back to 3.1.
    source->profileLevels.push_back({t("001"), t("20"), {QDate(2019, 1, 1), QDate(2020, 12, 31)}, t("1,3")});
    const CareLevels l = FindCareLevel2020(ref(), {t("001"), t("st02.003"), t("0"), t("20"), QDate(2020, 5, 1)});
    EXPECT_EQ(l.ksg1, t("1.3"));
    EXPECT_EQ(l.ksg2, QString());
    EXPECT_EQ(FindCareLevel2020(ref(), {t("001"), t("st02.003"), t("0"), t("34"), QDate(2020, 5, 1)}).ksg1,
              t("3.1"));
}

TEST(NormCareLevel, KeepsThreeCharacterLevels)
{
    // Empty, one, two and four character inputs and ".123" all give "0.0", while text ahead of a
    // trailing "3.1" is dropped. Inputs are UTF-8 because one of them is Cyrillic.
    const struct { const char* in; const char* out; } cases[] = {
        {"", "0.0"},   {"0.0", "0.0"}, {"2.1", "2.1"},  {"1", "0.0"},        {"12", "0.0"},
        {"1234", "0.0"}, {".123", "0.0"}, {"ур. 3.1", "3.1"}, {"level 3.1", "3.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormCareLevel(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
