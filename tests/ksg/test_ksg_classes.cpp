/*
 * Checks the free helper functions behind grouping: age groups from birth and admission dates,
 * duration and short-stay classes, criterion matching, radiotherapy fraction bands, code helpers,
 * and the mapping from discharge date to grouper period and class name. Each test walks a table of
 * inputs and expected values, printing the input on failure. The last test checks what a grouper
 * made by createGrouper answers before and after a failed Execute.
 */
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgPeriods.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::ksg;

TEST(KsgAgeGroup, BoundariesOfEveryGroup)
{
    // A 29 February birth tests birthdays in years without that day. Group 1 runs to day 28 and
    // group 2 to day 90. Group 3 lasts through the first birthday, counted as 28.02.2005, and
    // group 4 through the second. Group 5 lasts through the 18th birthday. After that comes 7 for
    // young adults through the 21st birthday, or 6 when that option is off.
    const QDate birth(2004, 2, 29);
    struct Case {
        QDate admission;
        bool youngAdults;
        int group;
    } cases[] = {
        {birth.addDays(28), true, 1},
        {birth.addDays(29), true, 2},
        {birth.addDays(90), true, 2},
        {birth.addDays(91), true, 3},
        {QDate(2005, 2, 28), true, 3},  // first birthday (no 29th in 2005)
        {QDate(2005, 3, 1), true, 4},
        {QDate(2006, 2, 28), true, 4},
        {QDate(2006, 3, 1), true, 5},
        {QDate(2022, 2, 28), true, 5},  // 18th birthday: still a child
        {QDate(2022, 3, 1), true, 7},
        {QDate(2022, 3, 1), false, 6},
        {QDate(2025, 2, 28), true, 7},  // 21st birthday
        {QDate(2025, 3, 1), true, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ageGroup(c.admission, birth, c.youngAdults), c.group)
            << c.admission.toString("dd.MM.yyyy").toStdString();
}

TEST(KsgAgeGroup, MissingDates)
{
    // Without a birth date the patient counts as adult; without an admission date as group 1.
    EXPECT_EQ(ageGroup(QDate(2024, 5, 1), QDate(), true), 6); // no birth date
    EXPECT_EQ(ageGroup(QDate(), QDate(1980, 5, 1), true), 1); // no admission
    // Folding maps the young-adult group 7 to 6 and leaves child groups as they are.
    EXPECT_EQ(foldAgeGroup(7), 6);
    EXPECT_EQ(foldAgeGroup(5), 5);
}

TEST(KsgDurationClass, FourClassesAndShortStay)
{
    struct Case {
        std::optional<qint64> days;
        int four, shortStay;
    } cases[] = {{std::nullopt, 1, 1}, {0, 1, 1},   {3, 1, 1},   {4, 2, 0},    {10, 2, 0},
                 {11, 3, 0},          {20, 3, 0},  {21, 4, 0},  {1000, 4, 0}, {1001, 0, 0}};
    for (const Case& c : cases) {
        // A missing day count prints as -1.
        EXPECT_EQ(durationClass(c.days), c.four) << c.days.value_or(-1);
        EXPECT_EQ(shortStayClass(c.days), c.shortStay) << c.days.value_or(-1);
    }
}

TEST(KsgRuleMatching, AgeConditions)
{
    // rule age, patient group, age condition, strict age condition
    struct Case {
        int rule, group;
        bool age, strict;
    } cases[] = {
        {0, 1, true, false}, {0, 6, true, false}, {3, 1, true, true},  {3, 3, true, true},
        {3, 4, false, false}, {3, 5, false, false}, {5, 2, true, true}, {6, 6, true, true},
        {6, 5, false, false}, {7, 6, false, false}, {4, 6, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ageMatches(c.rule, c.group), c.age) << c.rule << " " << c.group;
        EXPECT_EQ(strictAgeMatches(c.rule, c.group), c.strict) << c.rule << " " << c.group;
    }
    // A rule value of 0 for sex or duration fits any patient; a duration rule of 2 does not fit
    // class 0.
    EXPECT_TRUE(sexMatches(0, 2));
    EXPECT_FALSE(sexMatches(1, 2));
    EXPECT_TRUE(durationMatches(0, 3));
    EXPECT_FALSE(durationMatches(2, 0));
}

TEST(KsgFractions, Bands)
{
    const std::pair<int, const char*> cases[] = {
        {0, ""},         {1, "fr01-05"},  {5, "fr01-05"},  {6, "fr06-07"},  {7, "fr06-07"},  {8, "fr08-10"},
        {10, "fr08-10"}, {11, "fr11-20"}, {20, "fr11-20"}, {21, "fr21-29"}, {29, "fr21-29"}, {30, "fr30-32"},
        {32, "fr30-32"}, {33, "fr33-99"}, {150, "fr33-99"},
    };
    for (const auto& [count, band] : cases)
        EXPECT_EQ(fractionBand(count), QString::fromLatin1(band)) << count;
}

TEST(KsgCodes, RangesDigitsAndLists)
{
    // Both bounds are inclusive; C81 lies above C80.99.
    EXPECT_TRUE(codeBetween("C80.99", u"C00", u"C80.99"));
    EXPECT_TRUE(codeBetween("C34.1", u"C00", u"C80.99"));
    EXPECT_FALSE(codeBetween("C81", u"C00", u"C80.99"));
    EXPECT_TRUE(codeBetween("C8", u"C00", u"C80.99"));
    // The digit after the leading letter; a non-digit there, or a code too short to have one,
    // throws.
    EXPECT_EQ(secondDigit("I21.0"), 2);
    EXPECT_THROW(secondDigit("IX1"), KsgDataError);
    EXPECT_THROW(secondDigit("C"), KsgDataError);
    // Numbers are padded to three digits after the prefix.
    EXPECT_EQ(codeRun("st37.", 9, 11), (QStringList{"st37.009", "st37.010", "st37.011"}));
    EXPECT_TRUE(isYoungAdultOncologyDiagnosis("C71.1"));
    EXPECT_TRUE(isYoungAdultOncologyDiagnosis("C95.9"));
    // Only exact listed codes count, so the longer C71.11 is not listed.
    EXPECT_FALSE(isYoungAdultOncologyDiagnosis("C71.11"));
    EXPECT_FALSE(isYoungAdultOncologyDiagnosis("C34.1"));
    EXPECT_EQ(rtrimmed("K35.8  "), QStringLiteral("K35.8"));
}

TEST(KsgPeriods, GrouperOfDischargeDate)
{
    // The first day of every period with its grouper; the day before it
    // belongs to the period before.
    struct Row {
        QDate first;
        KsgPeriod period;
        const char* name;
    } rows[] = {
        {QDate(2015, 1, 1), KsgPeriod::P2015, "KSGClass2015"},
        {QDate(2015, 5, 1), KsgPeriod::P052015, "KSGClass052015"},
        {QDate(2016, 1, 1), KsgPeriod::None, ""},
        {QDate(2017, 1, 1), KsgPeriod::P012017, "KSGClass012017"},
        {QDate(2017, 3, 1), KsgPeriod::P032017, "KSGClass032017"},
        {QDate(2017, 7, 1), KsgPeriod::P072017, "KSGClass072017"},
        {QDate(2018, 1, 1), KsgPeriod::P012018, "KSGClass012018"},
        {QDate(2018, 4, 1), KsgPeriod::P032018, "KSGClass032018"},
        {QDate(2019, 1, 1), KsgPeriod::P012019, "KSGClass012019"},
        {QDate(2020, 1, 1), KsgPeriod::P012020, "KSGClass012020"},
        {QDate(2020, 3, 1), KsgPeriod::P042020, "KSGClass042020"},
        {QDate(2021, 1, 1), KsgPeriod::P012021, "KSGClass012021"},
        {QDate(2021, 7, 1), KsgPeriod::P072021, "KSGClass072021"},
        {QDate(2022, 1, 1), KsgPeriod::P202201, "KSGClass202201"},
        {QDate(2022, 4, 1), KsgPeriod::P202204, "KSGClass202204"},
        {QDate(2023, 1, 1), KsgPeriod::P202301, "KSGClass202301"},
        {QDate(2024, 1, 1), KsgPeriod::P202401, "KSGClass202401"},
        {QDate(2025, 1, 1), KsgPeriod::None, ""},
    };
    // Starts at Legacy, so the day before the first 2015 period is checked to be Legacy; each
    // later day before a row's first day must map to the previous row's period.
    KsgPeriod before = KsgPeriod::Legacy;
    for (const Row& r : rows) {
        const std::string day = r.first.toString("dd.MM.yyyy").toStdString();
        EXPECT_EQ(grouperPeriodFor(r.first), r.period) << day;
        EXPECT_EQ(grouperPeriodFor(r.first.addDays(-1)), before) << day;
        EXPECT_STREQ(grouperClassName(r.period), r.name) << day;
        before = r.period;
    }
    // Any date before 2015 is Legacy; dates from 2025 on, and an invalid date, have no grouper.
    EXPECT_EQ(grouperPeriodFor(QDate(1995, 6, 1)), KsgPeriod::Legacy);
    EXPECT_STREQ(grouperClassName(KsgPeriod::Legacy), "KSGClass");
    EXPECT_EQ(grouperPeriodFor(QDate(2030, 1, 1)), KsgPeriod::None);
    EXPECT_EQ(grouperPeriodFor(QDate()), KsgPeriod::None);
}

TEST(KsgPeriods, GrouperReleasedWithoutExecuteGivesZero)
{
    // Built with an empty environment, so no data source is set.
    auto grouper = createGrouper(KsgPeriod::P202401, KsgEnvironment(), {"001", 1}, QDate(2024, 3, 1), 1);
    ASSERT_NE(grouper, nullptr);
    EXPECT_EQ(grouper->GetKSG(), QStringLiteral("0"));
    EXPECT_EQ(grouper->Result().Kf, 0.0);
    // Before any grouping has run, setting a KSG code by hand is refused.
    EXPECT_FALSE(grouper->SetKSG("st36.003.018"));
    // A grouper without its data sources is a programming error, not a case
    // that cannot be grouped.
    grouper->setMovement(KsgMovement());
    EXPECT_THROW(grouper->Execute(), std::logic_error);
    // The failed run leaves the result at "0".
    EXPECT_EQ(grouper->GetKSG(), QStringLiteral("0"));
    EXPECT_THROW(grouper->GetObstetricKsg2(), std::logic_error);
    // A period without a grouper yields a null pointer rather than a grouper.
    EXPECT_EQ(createGrouper(KsgPeriod::None, KsgEnvironment(), {"001", 1}, QDate(2016, 3, 1), 1), nullptr);
}
