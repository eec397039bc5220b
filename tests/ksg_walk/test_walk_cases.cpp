// Whole cases regrouped with the real groupers on their stored rows: the
// rehabilitation scheme "rb4cov", the st19.038 rule, the second KSG of a
// delivery, and the groupers of 2022 and 2023 reached through the walk.

#include "WalkFixture.h"

#include "ksg/KsgTables.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// This discharge date serves the 2024 cases; every movement ending on it is grouped with P202401.
const QDate kOut2024(2024, 6, 20);

KsgPeriod periodOf(const QDate& d)
{
    return grouperPeriodFor(d);
}

} // namespace

// The stored first KSG changes the outcome. With "0" stored, both callers put st37.022 first. With
// st04.001 stored, the batch keeps st04.001 and moves st37.022 to the second KSG, while the card
// puts st37.022 first and clears the second.
TEST_F(WalkDb, RehabilitationSchemeMovementGoesToTheSecondKsg)
{
    kf("st37.022", 2.5);
    kf("st04.001", 0.8);
    struct Case {
        const char* stored;
        KsgPair batch, card;
    } cases[] = {
        {"0", pairOf("st37.022", "0"), pairOf("st37.022", "0")},
        {"st04.001", pairOf("st04.001", "st37.022"), pairOf("st37.022", "0")},
    };
    for (const Case& c : cases) {
        const int indef = newCase(c.stored);
        movement(indef, "158", QDate(2024, 6, 1), kOut2024, "U09.9", More().sh("rb4cov"));
        // The stored first KSG is handed to regroup as well as to the case, so the walk starts
        // from what the case holds.
        EXPECT_EQ(regroup(indef, kOut2024, KsgPeriod::P202401, c.stored), c.batch) << c.stored;
        EXPECT_EQ(regroup(indef, kOut2024, KsgPeriod::P202401, c.stored, "0", KsgWalkCaller::Card), c.card)
            << c.stored;
    }
}

TEST_F(WalkDb, LungCancerWithEbusBiopsyTakesSt19038)
{
    rule(ksg_tables::Grouping202401, "st36.012", "C34.1");
    rule(ksg_tables::Grouping202401, "st19.001", "C50.1");
    rule(ksg_tables::Grouping202401, "st05.001", "D10.0");
    kf("st36.012", 0.9);
    kf("st19.001", 1.5);
    kf("st05.001", 0.7);
    struct Case {
        const char* mkb;
        bool operation; // A11.12.001.002 in the movement's operations
        KsgPair expected;
    } cases[] = {
        {"C34.1", true, pairOf("st19.038", "0")},
        {"C50.1", true, pairOf("st19.001", "st19.038")},
        {"C34.1", false, pairOf("st36.012", "0")},
        {"D10.0", true, pairOf("st05.001", "0")},
    };
    // Each case gets its own operation list, numbered from 801. A case without the operation gets
    // no row, so its list stays empty.
    int list = 800;
    for (const Case& c : cases) {
        const int indef = newCase();
        ++list;
        if (c.operation)
            operation(list, "A11.12.001.002");
        movement(indef, "60", QDate(2024, 6, 10), kOut2024, c.mkb, More().operList(list));
        for (const KsgWalkCaller caller : {KsgWalkCaller::Batch, KsgWalkCaller::Card})
            EXPECT_EQ(regroup(indef, kOut2024, KsgPeriod::P202401, "0", "0", caller), c.expected)
                << c.mkb << (c.operation ? " with" : " without") << " the operation / " << callerName(caller);
    }
}

// Both movements share profile 102. An earlier O36.4 stay of 5 days (June 1 to June 6) becomes the
// second KSG st02.001, while a 1-day stay does not.
TEST_F(WalkDb, DeliveryCaseGetsThePregnancyPathologyAsSecondKsg)
{
    rule(ksg_tables::Grouping202401, "st02.001", "O36.4");
    rule(ksg_tables::Grouping202401, "st02.003", "O80.0");
    kf("st02.001", 0.5);
    kf("st02.003", 0.8);
    struct Case {
        const char* earlierMkb;
        int earlierDays;
        KsgPair expected;
    } cases[] = {
        {"O36.4", 5, pairOf("st02.003", "st02.001")},
        {"O36.4", 1, pairOf("st02.003", "0")},
    };
    for (const Case& c : cases) {
        const int indef = newCase("0", "0", 2);
        movement(indef, "102", QDate(2024, 6, 1), QDate(2024, 6, 1).addDays(c.earlierDays), c.earlierMkb);
        movement(indef, "102", QDate(2024, 6, 10), QDate(2024, 6, 15), "O80.0");
        for (const KsgWalkCaller caller : {KsgWalkCaller::Batch, KsgWalkCaller::Card})
            EXPECT_EQ(regroup(indef, QDate(2024, 6, 15), KsgPeriod::P202401, "0", "0", caller, 2), c.expected)
                << c.earlierDays << " days / " << callerName(caller);
    }
}

TEST_F(WalkDb, GroupersOf2022And2023ThroughTheWalk)
{
    // A young adult (first admission 20 years after birth) with the service
    // "A25.30.014" and a listed diagnosis: a child from 02.09.2022 on. And a
    // rule with a third diagnosis, single rule of its diagnosis from 2022 to
    // 2023 only.
    for (const char* table : {ksg_tables::Grouping202201, ksg_tables::Grouping202204, ksg_tables::Grouping202301,
                              ksg_tables::Grouping202401}) {
        for (const char* mkb : {"C71.1", "C71.11"}) {
            // Rules exist for C71.11 as well, so its expected "0" in 2023 does not come from a
            // missing rule. The same rules are written to every period's table.
            rule(table, "st08.001", mkb, "A25.30.014", "", 5);
            rule(table, "st19.200", "C40.0", "A25.30.014", "", 6);
        }
        // The third-diagnosis rule, with age 0, is the only rule for K35.8. Its expected st04.001
        // holds for 2022 and 2023 and turns to "0" in 2024.
        rule(table, "st04.001", "K35.8", "", "", 0, "R10.0");
    }
    kf("st08.001", 4.0);
    kf("st19.200", 3.0);
    kf("st04.001", 0.8);
    struct Case {
        QDate out;
        const char* mkb;
        const char* expected;
    } cases[] = {
        {QDate(2022, 9, 2), "C71.1", "st08.001"}, {QDate(2022, 9, 1), "C71.1", "0"},
        {QDate(2022, 3, 15), "C71.1", "0"},       {QDate(2023, 5, 1), "C71.1", "st08.001"},
        {QDate(2023, 5, 1), "C71.11", "0"},       {QDate(2022, 3, 15), "K35.8", "st04.001"},
        {QDate(2022, 9, 2), "K35.8", "st04.001"}, {QDate(2023, 5, 1), "K35.8", "st04.001"},
        {QDate(2024, 5, 1), "K35.8", "0"},
    };
    int list = 900;
    for (const Case& c : cases) {
        const QDate in = c.out.addDays(-10);
        // The birth lies 20 years before admission, matching the young-adult case of the grouper
        // tests.
        const int indef = newCase("0", "0", 1, in.addYears(-20));
        ++list;
        operation(list, "A25.30.014");
        movement(indef, "60", in, c.out, c.mkb, More().operList(list));
        // Each case is regrouped with the period of its own discharge, so the walk reaches the
        // grouper of 2022, 2023 or 2024 by date.
        EXPECT_EQ(regroup(indef, c.out, periodOf(c.out)), pairOf(c.expected, "0"))
            << c.mkb << " " << c.out.toString(Qt::ISODate).toStdString();
    }
}

// The stored pair x1/x2 shows what each walk did. 2015 promotes x2 to first. 2016 and 2025 have no
// grouper and keep both values. From July 2017 the per-movement walk replaces both with "0".
TEST_F(WalkDb, EveryPeriodWalksWithItsOwnGrouperOnEmptyRules)
{
    // No grouping rules and no coefficients: every grouper from 2015 on gives
    // "0". What the case keeps shows how each period's walk ended.
    struct Case {
        QDate out;
        KsgPair batch;
    } cases[] = {
        {QDate(2015, 3, 1), pairOf("x2", "0")},    // whole stay, promotion
        {QDate(2015, 9, 1), pairOf("x2", "0")},
        {QDate(2016, 6, 1), pairOf("x1", "x2")},   // no grouper
        {QDate(2017, 2, 1), pairOf("x2", "0")},
        {QDate(2017, 5, 1), pairOf("x2", "0")},
        {QDate(2017, 9, 1), pairOf("0", "0")},     // per movement from July 2017
        {QDate(2018, 2, 1), pairOf("0", "0")},
        {QDate(2018, 9, 1), pairOf("0", "0")},
        {QDate(2019, 9, 1), pairOf("0", "0")},
        {QDate(2020, 2, 1), pairOf("0", "0")},
        {QDate(2020, 9, 1), pairOf("0", "0")},
        {QDate(2021, 3, 1), pairOf("0", "0")},
        {QDate(2021, 9, 1), pairOf("0", "0")},
        {QDate(2022, 2, 1), pairOf("0", "0")},
        {QDate(2022, 9, 1), pairOf("0", "0")},
        {QDate(2023, 9, 1), pairOf("0", "0")},
        {QDate(2024, 9, 1), pairOf("0", "0")},
        {QDate(2025, 2, 1), pairOf("x1", "x2")},   // no grouper
    };
    for (const Case& c : cases) {
        const int indef = newCase("x1", "x2");
        movement(indef, "40", c.out.addDays(-5), c.out, "K80.1");
        // The failure message names the grouper class of the period, so a wrong expectation points
        // at its period.
        EXPECT_EQ(regroup(indef, c.out, periodOf(c.out), "x1", "x2"), c.batch)
            << grouperClassName(periodOf(c.out));
    }
}
