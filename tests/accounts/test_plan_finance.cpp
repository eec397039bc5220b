// Plan-finance figures of an organisation's bed profiles and its summary.

#include "accounts/PlanFinance.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(PlanFinance, ProfileFiguresFromItsCurationGroups)
{
    PlanProfile p;
    p.beds = 10;
    p.bedFunction = 330;
    p.groups = {{60, Money::fromDouble(100.5), Money::fromDouble(20), Money()},
                {40, Money::fromDouble(80), Money::fromDouble(0.33), Money::fromDouble(3)}};
    // Planned bed days are beds times bed function: 10 × 330 = 3300. Each group's first number is
    // taken as a percentage of them, so 60% gives 1980 and 40% gives 1320 bed days. These are
    // multiplied by the group's three rates into plan9, plan10 and plan14. The first group's empty
    // third rate adds nothing, so plan14 is 1320 × 3 = 3960.
    planProfile(p);
    EXPECT_EQ(p.plannedBedDays, 3300);
    EXPECT_EQ(p.plan9, Money::fromDouble(1980 * 100.5 + 1320 * 80));
    EXPECT_EQ(p.plan10, Money::fromDouble(1980 * 20 + 1320 * 0.33));
    EXPECT_EQ(p.plan14, Money::fromDouble(3960));
    EXPECT_EQ(p.sum, p.plan9 + p.plan10 + p.plan14);

    // With no curation groups the bed days are still worked out, 5 × 300 = 1500, but every amount
    // stays zero.
    PlanProfile none;
    none.beds = 5;
    none.bedFunction = 300;
    planProfile(none);
    EXPECT_EQ(none.plannedBedDays, 1500);
    EXPECT_EQ(none.sum, Money());
}

TEST(PlanFinance, WritesProfilesAndSummaryAndKeepsThem)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    // Profile 076 of organisation 001 has one curation group at 100%, so its 3300 bed days times
    // the rates 2, 3 and 4 give 6600, 9900 and 13200, which sum to 29700. Profile 003 has no group
    // and gets bed days only. The profile row of organisation 002 must not be counted.
    db.exec(u("insert into PROFILES (LPU, PROF, KK, FK) values ('001', '076', 10, 330)"));
    db.exec(u("insert into PROFILES (LPU, PROF, KK, FK) values ('001', '003', 5, 300)"));
    db.exec(u("insert into PROFILES (LPU, PROF, KK, FK) values ('002', '003', 7, 7)"));
    db.exec(u("insert into KUR (LPU, PROF, KUR, STKD, KDST9, KDST10, KDST14) values ('001', '076', 1, 100, 2, 3, 4)"));
    db.exec(u("insert into SVOD (LPU, ST1, ST12) values ('001', 99, 5)"));
    ASSERT_TRUE(calcPlanFinance(dm, dialogs, u("001")));
    EXPECT_EQ(dialogs.texts().value(0), u(PlanFinanceDoneText));
    dm.rollbackRestart(); // what was written is committed already
    QSqlQuery p = sql::run(db.db(), u("select PLKD, PLANST9, PLANST10, PLANST14, SUMMA from PROFILES"
                                      " where LPU = '001' and PROF = '076'"));
    ASSERT_TRUE(p.next());
    EXPECT_EQ(sql::intOf(p.value(0)), 3300);
    EXPECT_DOUBLE_EQ(p.value(1).toDouble(), 6600);
    EXPECT_DOUBLE_EQ(p.value(2).toDouble(), 9900);
    EXPECT_DOUBLE_EQ(p.value(3).toDouble(), 13200);
    EXPECT_DOUBLE_EQ(p.value(4).toDouble(), 29700);
    EXPECT_EQ(sql::intOf(sql::scalar(db.db(), u("select PLKD from PROFILES where LPU = '001' and PROF = '003'"))), 1500);
    QSqlQuery s = sql::run(db.db(), u("select SUM_KK, SUM_PLANKD, ST1, ST9, ST14, SUMMA, ST12 from SVOD where LPU = '001'"));
    ASSERT_TRUE(s.next());
    // The summary takes only organisation 001: 10 + 5 = 15 beds and 3300 + 1500 = 4800 bed days.
    // The stored ST1 of 99 is replaced by 0, while ST12 keeps its 5.
    EXPECT_EQ(sql::intOf(s.value(0)), 15);
    EXPECT_EQ(sql::intOf(s.value(1)), 4800);
    EXPECT_DOUBLE_EQ(s.value(2).toDouble(), 0);
    EXPECT_DOUBLE_EQ(s.value(3).toDouble(), 6600);
    EXPECT_DOUBLE_EQ(s.value(4).toDouble(), 13200);
    EXPECT_DOUBLE_EQ(s.value(5).toDouble(), 29700);
    EXPECT_DOUBLE_EQ(s.value(6).toDouble(), 5);

    // An organisation without profiles gets zero sums.
    ASSERT_TRUE(calcPlanFinance(dm, dialogs, u("009")));
    // Organisation 009 had no SVOD row before, so the run inserts one, with zeros.
    QSqlQuery z = sql::run(db.db(), u("select SUM_KK, SUMMA from SVOD where LPU = '009'"));
    ASSERT_TRUE(z.next());
    EXPECT_EQ(sql::intOf(z.value(0)), 0);
    EXPECT_DOUBLE_EQ(z.value(1).toDouble(), 0);
}

} // namespace
