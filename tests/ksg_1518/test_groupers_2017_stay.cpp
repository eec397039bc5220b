// The whole-stay groupers of January to June 2017 on an embedded database:
// no movement is given to them, they read the stay by the case key.

#include "OldKsgFixture.h"

#include "ksg/KsgTables.h"

using namespace taven;
using namespace taven::test;

namespace {

// The grouping date of each whole-stay period. The January one, 10 February 2017, is also the
// discharge date of the stays below.
const QDate kJanuary2017(2017, 2, 10);
const QDate kMarch2017(2017, 5, 10);

class WholeStay2017 : public OldKsgDatabase {
protected:
    static void both(std::initializer_list<GroupingRow> rows)
    {
        // Writes every row to the January and March 2017 tables alike.
        rules({ksg_tables::Grouping2017, ksg_tables::Grouping032017}, rows);
    }
    static QString january(int indef) { return group(KsgPeriod::P012017, indef, kJanuary2017); }
    static QString march(int indef) { return group(KsgPeriod::P032017, indef, kMarch2017); }
};

} // namespace

// No grouping rules are written. C34.1 gets "130" only when its coefficient row starts on 1
// January 2017. A row starting on 1 February gives "0", although both grouping dates lie after 1
// February.
TEST_F(WholeStay2017, CancerWithoutAnyRuleFallsBackTo130)
{
    struct Case {
        QDate from; // validity of the SPR_KSG row of "130"
        const char* expected;
    } cases[] = {{QDate(2017, 1, 1), "130"}, {QDate(2017, 2, 1), "0"}};
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        db->exec("delete from spr_ksg");
        kf("130", 0.8, c.from, QDate(2017, 12, 31));
        patient(indef, QDate(1960, 1, 1));
        movement(indef, "60", QDate(2017, 1, 20), QDate(2017, 2, 10), "C34.1");
        EXPECT_EQ(january(indef), c.expected) << indef;
        EXPECT_EQ(march(indef), c.expected) << indef;
    }
}

TEST_F(WholeStay2017, CancerRetriesTheCClassOnlyAfterAPlainZero)
{
    both({
        {.ksg = "150", .mkb = "C34.2", .age = 3}, // the only rule of C34.2 does not fit an adult
        {.ksg = "140", .mkb = "C."},
    });
    kf("130", 0.8);
    kf("140", 1.0);
    kf("150", 1.0);
    // C34.1 has no rule and falls back to the class rule "140". C34.2 finds only a child rule and
    // stays "0", unlike the per-movement groupers of 2017 and 2018. The coefficient of "130" is
    // present but unused.
    const std::pair<const char*, const char*> cases[] = {{"C34.1", "140"}, {"C34.2", "0"}};
    int indef = 0;
    for (const auto& [mkb, expected] : cases) {
        ++indef;
        patient(indef, QDate(1960, 1, 1));
        movement(indef, "60", QDate(2017, 1, 20), QDate(2017, 2, 10), mkb);
        EXPECT_EQ(january(indef), expected) << mkb;
        EXPECT_EQ(march(indef), expected) << mkb;
    }
}

TEST_F(WholeStay2017, StayGivesTheLastDiagnosisAndEveryMovementsOperations)
{
    both({{.ksg = "100", .mkb = "K81.0"}, {.ksg = "120", .nomk = "A16.9"}});
    kf("100", 1.5);
    kf("120", 2.0);
    patient(1, QDate(1960, 1, 1));
    operations(11, {"A16.9"});
    movement(1, "40", QDate(2017, 3, 1), QDate(2017, 3, 5), "K80.1", 11);
    movement(1, "60", QDate(2017, 3, 5), QDate(2017, 3, 10), "K81.0");
    for (auto [period, date] :
         {std::pair{KsgPeriod::P012017, kJanuary2017}, std::pair{KsgPeriod::P032017, kMarch2017}}) {
        // The stay joins the last diagnosis K81.0 with the operation A16.9 of the first movement.
        // "120" at 2.0 beats "100" at 1.5.
        auto grouper = run(period, 1, date);
        EXPECT_EQ(grouper->Mkb(), "K81.0") << grouperClassName(period);
        EXPECT_EQ(grouper->GetKSG(), "120") << grouperClassName(period);
    }
}

TEST_F(WholeStay2017, MainDiagnosisIsThatOfTheLatestDischargeThenAdmissionThenCode)
{
    auto onMarch = [](int day) { return QDate(2017, 3, day); };
    struct Stay {
        const char* prof;
        QDate in, out;
        const char* mkb;
    };
    // With equal discharges, the later admission wins: 5 March over 1 March. With equal dates, the
    // code later in sort order wins: K81.0 over K80.1. A later discharge, 12 March over 10 March,
    // decides before either.
    struct Case {
        std::initializer_list<Stay> movements;
        const char* expected;
    } cases[] = {
        {{{"40", onMarch(1), onMarch(10), "K81.0"}, {"40", onMarch(5), onMarch(10), "K80.1"}},
         "K80.1"},
        {{{"40", onMarch(5), onMarch(10), "K80.1"}, {"40", onMarch(5), onMarch(10), "K81.0"}},
         "K81.0"},
        {{{"40", onMarch(1), onMarch(12), "A00.0"}, {"40", onMarch(5), onMarch(10), "K81.0"}},
         "A00.0"},
        {{{"40", onMarch(1), onMarch(12), "A00.0"}, {"40", onMarch(12), QDate(), "B00.0"}},
         "A00.0"}, // a missing discharge comes first
        {{{"40", onMarch(1), onMarch(10), "K80.1"}, {"90", onMarch(2), onMarch(20), "Z00.0"}},
         "K80.1"}, // profile 90 is no part of the stay
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        patient(indef, QDate(1960, 1, 1));
        for (const Stay& s : c.movements)
            movement(indef, s.prof, s.in, s.out, s.mkb);
        EXPECT_EQ(run(KsgPeriod::P032017, indef, kMarch2017)->Mkb(), c.expected) << indef;
    }
}

TEST_F(WholeStay2017, DurationRunsFromTheFirstAdmissionToTheLastDischarge)
{
    both({{.ksg = "160", .mkb = "K35.8", .dur = 1}});
    kf("160", 1.0);
    // The first admission is 1 March. A last discharge on 4 March makes 3 days, class 1. On 5
    // March it makes 4 days, class 0. The movements of profiles 40 and 60 both count.
    const std::pair<QDate, const char*> cases[] = {{QDate(2017, 3, 4), "160"}, {QDate(2017, 3, 5), "0"}};
    int indef = 0;
    for (const auto& [lastDischarge, expected] : cases) {
        ++indef;
        patient(indef, QDate(1960, 1, 1));
        movement(indef, "40", QDate(2017, 3, 1), QDate(2017, 3, 2), "K35.8");
        movement(indef, "60", QDate(2017, 3, 2), lastDischarge, "K35.8");
        EXPECT_EQ(january(indef), expected) << indef;
        EXPECT_EQ(march(indef), expected) << indef;
    }
}

TEST_F(WholeStay2017, JanuaryTakesTheRuleWithoutClassConditionsBesideOperationRules)
{
    // January takes "250", which has no class conditions, at 1.0. March takes "251", with the
    // operation and sex 1, which fits the patient's default sex.
    both({
        {.ksg = "250", .mkb = "K50.0"},
        {.ksg = "251", .mkb = "K50.0", .nomk = "A16.10", .sex = 1},
    });
    kf("250", 1.0);
    kf("251", 0.8);
    patient(1, QDate(1960, 1, 1));
    operations(11, {"A16.10"});
    movement(1, "40", QDate(2017, 3, 1), QDate(2017, 3, 11), "K50.0", 11);
    EXPECT_EQ(january(1), "250");
    EXPECT_EQ(march(1), "251");
}

TEST_F(WholeStay2017, JanuarysSecondKsgLooksAtMovementsOfAnyProfile)
{
    both({{.ksg = "2", .mkb = "O42.2"}, {.ksg = "5", .mkb = "O80.0"}});
    kf("5", 0.9);
    patient(1, QDate(1990, 1, 1), 2);
    // A movement in profile 40 with O42.2 and 3 bed days counts for January's second KSG but not
    // for March's.
    movement(1, "40", QDate(2017, 1, 10), QDate(2017, 1, 13), "O42.2", 0, 0, "", 3);
    movement(1, "102", QDate(2017, 1, 20), QDate(2017, 1, 25), "O80.0");
    auto january = run(KsgPeriod::P012017, 1, kJanuary2017, 0, 2);
    EXPECT_EQ(january->GetKSG(), "5");
    EXPECT_EQ(january->GetObstetricKsg2(), "2");
    auto march = run(KsgPeriod::P032017, 1, kMarch2017, 0, 2);
    EXPECT_EQ(march->GetKSG(), "5");
    EXPECT_EQ(march->GetObstetricKsg2(), "0");
}

TEST_F(WholeStay2017, FurtherDiagnosisEqualToTheMainOneIsLeftOutOfTheOperationStep)
{
    // The rules name only a further diagnosis, an operation and age class 6.
    both({
        {.ksg = "260", .mkb2 = "K81.0", .nomk = "A16.11", .age = 6},
        {.ksg = "261", .mkb2 = "K82.0", .nomk = "A16.11", .age = 6},
    });
    kf("260", 1.0);
    kf("261", 1.0);
    const std::pair<const char*, const char*> cases[] = {{"K81.0", "0"}, {"K82.0", "261"}};
    int indef = 0;
    for (const auto& [further, expected] : cases) {
        ++indef;
        patient(indef, QDate(1960, 1, 1));
        operations(10 + indef, {"A16.11"});
        // The main diagnosis is K81.0, from the last movement. When the further diagnosis equals
        // it, the rule for K81.0 finds nothing and the result is "0". K82.0 differs and leads to
        // "261".
        db->exec("insert into mkb_list (id, mkb) values (?, ?)", {20 + indef, further});
        movement(indef, "40", QDate(2017, 3, 1), QDate(2017, 3, 5), "K80.1", 10 + indef, 20 + indef);
        movement(indef, "60", QDate(2017, 3, 5), QDate(2017, 3, 10), "K81.0");
        EXPECT_EQ(january(indef), expected) << further;
        EXPECT_EQ(march(indef), expected) << further;
    }
}
