// The kernel's switches for the groupers of the other periods.

#include "KsgTestData.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

TEST(KsgKernelSwitches, AgeGroupsAndDurationClassesOfOlderPeriods)
{
    // youngAdults and duration are the switches under test. age, raw and m_duration are the
    // expected results of AgeGroup, RawAgeGroup and GetDurationGroup.
    struct Case {
        bool youngAdults;
        KsgKernelRules::Duration duration;
        QDate dateOut;
        int age, raw, m_duration;
    } cases[] = {
        {true, KsgKernelRules::Duration::FourClasses, QDate(2024, 6, 20), 6, 7, 2},
        {false, KsgKernelRules::Duration::FourClasses, QDate(2024, 6, 20), 6, 6, 2},
        {false, KsgKernelRules::Duration::ShortStay, QDate(2024, 6, 20), 6, 6, 0},
        {false, KsgKernelRules::Duration::ShortStay, QDate(2024, 6, 13), 6, 6, 1},
    };
    // youngAdults changes only the raw group (7 against 6) and leaves AgeGroup at 6. With
    // ShortStay, an end on 20 June gives class 0 and an end on 13 June gives class 1.
    for (const Case& c : cases) {
        GroupingFixture f;
        // Born on 1 January 2004, the patient is 20 on every discharge date in the table.
        f.stay->birth = QDate(2004, 1, 1);
        f.stay->movementRows[0].dateOut = c.dateOut;
        // Each case starts from the 2024 rules and changes only the switches under test.
        KsgKernelRules rules = KsgKernelRules::of2024();
        rules.youngAdults = c.youngAdults;
        rules.duration = c.duration;
        auto g = f.open(rules);
        g->prepareRun();
        EXPECT_EQ(g->AgeGroup(), c.age);
        EXPECT_EQ(g->RawAgeGroup(), c.raw);
        EXPECT_EQ(g->GetDurationGroup(), c.m_duration);
    }
}

TEST(KsgKernelSwitches, FixedDatesOfCoefficients)
{
    GroupingFixture f;
    // A has a 2023 row at 2.0 and a 2024 row at 3.0, so the date used for the look-up decides
    // which value GetKf returns.
    f.coefficients = {{"A", 2.0, 1, QDate(2023, 1, 1), QDate(2023, 12, 31)},
                      {"A", 3.0, 1, QDate(2024, 1, 1), QDate(2024, 12, 31)},
                      {"B", 1.0, 1, QDate(2023, 1, 1), QDate(2024, 12, 31)}};
    KsgKernelRules of2023 = KsgKernelRules::of2024();
    of2023.keepBetterDate = QDate(2023, 1, 1);
    // Setting both dates to 2023 makes the second grouper read A at 2.0 where the 2024 one reads
    // 3.0.
    of2023.kfDate = QDate(2023, 1, 1);
    auto g2024 = f.open();
    auto g2023 = f.open(of2023);
    EXPECT_EQ(g2024->GetKf("A"), 3.0);
    EXPECT_EQ(g2023->GetKf("A"), 2.0);

    QString best = "B";
    double bestKf = 2.5;
    // bestKf is passed as 2.5, not B's table value. A at 3.0 beats it under the 2024 rules, so
    // best becomes A.
    g2024->KeepBetterKsg("A", best, bestKf);
    EXPECT_EQ(best, QStringLiteral("A"));
    // The call above changed best and bestKf in place, so both are reset before the 2023 grouper
    // compares A at 2.0 against 2.5 and keeps B.
    best = "B";
    bestKf = 2.5;
    g2023->KeepBetterKsg("A", best, bestKf);
    EXPECT_EQ(best, QStringLiteral("B"));
}

TEST(KsgKernelSwitches, ThirdDiagnosisOutsideTheCascades)
{
    // The rule requires R10.0 as a third diagnosis, which this stay never has. With Tested,
    // GroupByDiagnosis returns an empty string; with NotInCascades, st04.001 is found.
    for (const auto mkb3 : {KsgKernelRules::Mkb3::Tested, KsgKernelRules::Mkb3::NotInCascades}) {
        GroupingFixture f;
        f.setDiagnosis("K35.8");
        f.rules = {RuleOf("st04.001").mkb("K35.8").mkb3("R10.0")};
        KsgKernelRules rules = KsgKernelRules::of2024();
        rules.mkb3 = mkb3;
        auto g = f.open(rules);
        g->prepareRun();
        EXPECT_EQ(g->GroupByDiagnosis(6, 2),
                  mkb3 == KsgKernelRules::Mkb3::Tested ? QString() : QStringLiteral("st04.001"));
    }
}

TEST(KsgKernelSwitches, PolytraumaRegions)
{
    struct Case {
        std::vector<int> mainRegions, extraRegions;
        const char* expected;
    } cases[] = {
        {{0}, {7}, "st29.007"}, {{0}, {4}, "0"},  {{0, 2}, {5}, "st29.007"},
        {{2, 5}, {7}, "0"},     {{0}, {}, "0"},   {{}, {}, "0"},
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.setDiagnosis("S06.0");
        f.setExtraDiagnoses({"S27.0"});
        // Each region is a separate entry paired with its diagnosis code.
        for (int r : c.mainRegions)
            f.polytrauma.push_back({"S06.0", r});
        for (int r : c.extraRegions)
            f.polytrauma.push_back({"S27.0", r});
        auto g = f.open();
        g->prepareRun();
        EXPECT_EQ(g->GroupByPolytrauma(), QString::fromLatin1(c.expected));
    }
}

TEST(KsgKernelSwitches, PolytraumaBeforeTheDiagnosisSteps)
{
    // The stay fits both st14.001 at 2.0 and the polytrauma KSG st29.007 at 1.0. When the
    // polytrauma step runs first, its KSG is kept despite the lower coefficient.
    for (const bool first : {false, true}) {
        GroupingFixture f;
        f.setDiagnosis("S06.0");
        f.setExtraDiagnoses({"S27.0"});
        f.polytrauma = {{"S06.0", 0}, {"S27.0", 7}};
        f.rules = {RuleOf("st14.001").mkb("S06.0")};
        f.kf("st14.001", 2.0);
        f.kf("st29.007", 1.0);
        KsgKernelRules rules = KsgKernelRules::of2024();
        rules.polytraumaFirst = first;
        auto g = f.open(rules);
        g->Execute();
        EXPECT_EQ(g->GetKSG(), first ? QStringLiteral("st29.007") : QStringLiteral("st14.001"));
    }
}

TEST(KsgKernelSwitches, SecondTableFromItsDate)
{
    // The two dates fall on either side of laterTableFrom. The stay is moved to end on each date,
    // so 31 May reads the first table and finds early, while 1 June reads the later table and
    // finds late.
    for (const QDate& date : {QDate(2019, 5, 31), QDate(2019, 6, 1)}) {
        GroupingFixture f;
        f.date = date;
        f.stay->movementRows[0].dateIn = date.addDays(-5);
        f.stay->movementRows[0].dateOut = date;
        f.setDiagnosis("K35.8");
        f.coefficients = {{"early", 1.0, 1, QDate(2019, 1, 1), QDate(2019, 12, 31)},
                          {"late", 1.0, 1, QDate(2019, 1, 1), QDate(2019, 12, 31)}};
        f.reference->setGroupingTable(ksg_tables::Grouping012019, {RuleOf("early").mkb("K35.8")});
        f.reference->setGroupingTable(ksg_tables::Grouping062019, {RuleOf("late").mkb("K35.8")});
        KsgKernelRules rules = KsgKernelRules::of2024();
        rules.groupingTable = ksg_tables::Grouping012019;
        rules.laterGroupingTable = ksg_tables::Grouping062019;
        rules.laterTableFrom = QDate(2019, 6, 1);
        // keepBetterDate is moved into 2019, where both coefficient rows lie.
        rules.keepBetterDate = QDate(2019, 1, 1);
        auto g = f.open(rules);
        g->Execute();
        EXPECT_EQ(g->GetKSG(), date.month() == 5 ? QStringLiteral("early") : QStringLiteral("late"));
    }
}

TEST(KsgKernelSwitches, LastLookUpOfTheSchemeCascade)
{
    // C91.0 with a scheme: only the duration look-up of the C81-C96 rules
    // fits; the operation rule does not, and no rule is for any class.
    for (const bool keeps : {true, false}) {
        GroupingFixture f;
        f.setDiagnosis("C91.0");
        f.setScheme("sh9");
        f.setOperations({"A2"});
        f.rules = {RuleOf("st19.061").mkb("C81-C96").sh("sh9").duration(2),
                   RuleOf("st19.062").mkb("C81-C96").sh("sh9").duration(3),
                   RuleOf("st19.063").mkb("C81-C96").sh("sh9").nomk("A1")};
        f.kf("st19.061", 4.0);
        KsgKernelRules rules = KsgKernelRules::of2024();
        // Only st19.061 has a coefficient. When the switch is on, it survives the final look-up
        // that finds no rule; when it is off, the run gives "0".
        rules.schemeCascadeKeepsWhenNoRule = keeps;
        auto g = f.open(rules);
        g->Execute();
        EXPECT_EQ(g->GetKSG(), keeps ? QStringLiteral("st19.061") : QStringLiteral("0"));
    }
}

TEST(KsgKernelSwitches, FailedReadOfTheOperationsConsideredEndsTheRunWhereNotShown)
{
    // Operation list 5 fails to read. When the failure is shown, one dialog appears and st13.001
    // stands; otherwise the run ends with "0" and no dialog.
    for (const bool shown : {true, false}) {
        GroupingFixture f;
        f.setDiagnosis("I21.0");
        f.stay->movementRows.push_back({"30", "I21.0", QDate(2024, 6, 1), QDate(2024, 6, 10), 9, 5});
        f.stay->failOperationsOfList = 5;
        f.rules = {RuleOf("st13.001").mkb("I21.0"), RuleOf("st13.002").mkb("I21.0").nomk("A1")};
        f.kf("st13.001", 1.0);
        KsgKernelRules rules = KsgKernelRules::of2024();
        rules.operationReadFailureShown = shown;
        auto g = f.open(rules);
        g->Execute();
        EXPECT_EQ(g->GetKSG(), shown ? QStringLiteral("st13.001") : QStringLiteral("0"));
        EXPECT_EQ(f.dialogs.shown.size(), shown ? 1 : 0);
    }
}
