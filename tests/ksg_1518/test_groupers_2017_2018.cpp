// The per-movement groupers of July 2017 and of 2018 on an embedded database.

#include "OldKsgFixture.h"

#include "ksg/KsgTables.h"

using namespace taven;
using namespace taven::test;

namespace {

// Each is the grouping date that dateOf hands to its period's grouper. The movements themselves
// lie in 2018, whatever the date.
const QDate kJuly2017(2017, 9, 20);
const QDate kJanuary2018(2018, 2, 20);
const QDate kApril2018(2018, 9, 20);

// The tables of July 2017, January 2018 and March 2018, which everywhere() fills with the same
// rows.
const char* const kAllTables[] = {ksg_tables::Grouping072017, ksg_tables::Grouping012018,
                                  ksg_tables::Grouping032018};

QDate dateOf(KsgPeriod p)
{
    // Any period other than P072017 and P012018 gets the April 2018 date, so P032018 is run on 20
    // September 2018.
    return p == KsgPeriod::P072017 ? kJuly2017 : p == KsgPeriod::P012018 ? kJanuary2018 : kApril2018;
}

class Groupers2017And2018 : public OldKsgDatabase {
protected:
    static void everywhere(std::initializer_list<GroupingRow> rows)
    {
        for (const char* table : kAllTables)
            for (const GroupingRow& r : rows)
                rule(table, r);
    }
    // A case of one movement of ten days (duration class 0) in profile 40.
    static int oneMovement(int indef, const char* mkb, std::initializer_list<const char*> ops = {},
                           std::initializer_list<const char*> extras = {}, const char* sh = "")
    {
        // Born 1 March 1970, the patient is 48 at the admission of 10 June 2018.
        patient(indef, QDate(1970, 3, 1));
        operations(100 + indef, ops);
        diagnoses(200 + indef, extras);
        // The operation list is 100 + indef and the further-diagnosis list is 200 + indef. Ten
        // days from 10 to 20 June gives kdfact 10, and the returned pk is what run() hands to
        // setMovement.
        return movement(indef, "40", QDate(2018, 6, 10), QDate(2018, 6, 20), mkb, 100 + indef, 200 + indef, sh);
    }
};

} // namespace

TEST_F(Groupers2017And2018, SurgicalFiveAndTheSurgicalFirstListsDecideTheChoice)
{
    everywhere({
        {.ksg = "100", .mkb = "K80.1"},  // therapeutic, the highest coefficient
        {.ksg = "5", .nomk = "A16.1"},   // surgical "5" always wins
        {.ksg = "333", .nomk = "A16.3"}, // not in the 2018 list (332 to 334 are left out)
        {.ksg = "150", .nomk = "A16.4"}, // the same coefficient as the therapeutic KSG
    });
    // A16.2 leads to "310" in the July 2017 table and to "330" in both 2018 tables.
    rule(ksg_tables::Grouping072017, {.ksg = "310", .nomk = "A16.2"});
    rule(ksg_tables::Grouping012018, {.ksg = "330", .nomk = "A16.2"});
    rule(ksg_tables::Grouping032018, {.ksg = "330", .nomk = "A16.2"});
    kf("100", 1.5);
    kf("5", 0.5);
    kf("310", 0.4);
    kf("330", 0.4);
    kf("333", 0.4);
    kf("150", 1.5);
    // "5" wins at 0.5 against "100" at 1.5. "310" and "330" at 0.4 also beat "100". "333" at 0.4
    // loses to "100" in both P012018 and P072017. "150", with the same coefficient 1.5 as "100",
    // wins in P032018. Without an operation, "100" is taken.
    struct Case {
        KsgPeriod period;
        const char* operation;
        const char* expected;
    } cases[] = {
        {KsgPeriod::P072017, "A16.1", "5"},   {KsgPeriod::P012018, "A16.1", "5"},
        {KsgPeriod::P032018, "A16.1", "5"},   {KsgPeriod::P072017, "A16.2", "310"},
        {KsgPeriod::P012018, "A16.2", "330"}, {KsgPeriod::P032018, "A16.2", "330"},
        {KsgPeriod::P012018, "A16.3", "100"}, {KsgPeriod::P072017, "A16.3", "100"},
        {KsgPeriod::P032018, "A16.4", "150"}, {KsgPeriod::P072017, nullptr, "100"},
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        // When there is no operation, the operation list is left empty rather than given a null
        // code.
        const int pk = c.operation ? oneMovement(indef, "K80.1", {c.operation}) : oneMovement(indef, "K80.1");
        EXPECT_EQ(group(c.period, indef, dateOf(c.period), pk), QString::fromLatin1(c.expected))
            << grouperClassName(c.period) << " " << (c.operation ? c.operation : "-");
    }
}

TEST_F(Groupers2017And2018, PolytraumaNeedsRegionZeroAndTwoFurtherRegionsOrRegionSeven)
{
    polytrauma("S01.0", 0);
    polytrauma("S02.0", 7);
    polytrauma("S03.0", 3);
    polytrauma("S04.0", 5);
    polytrauma("S11.0", 1);
    polytrauma("S12.0", 2);
    polytrauma("S13.0", 3);
    // No grouping rows are written; the polytrauma KSG comes from the region table alone. It is
    // "220" for July 2017 and "233" for March 2018, with "0" otherwise.
    kf("220", 4.0);
    kf("233", 4.0);
    // The regions are 0 for S01.0, 7 for S02.0 and 3, 5, 1, 2, 3 for the rest. Region 0 with
    // region 7 is enough; region 0 with one other region is not, but with two it is. Regions 1, 2
    // and 3 without region 0 fail, and so does region 0 alone. The last case shows the main
    // diagnosis counts as a region like the further ones.
    struct Case {
        const char* mkb;
        std::initializer_list<const char*> extras;
        bool polytrauma;
    } cases[] = {
        {"S01.0", {"S02.0"}, true},           {"S01.0", {"S03.0"}, false},
        {"S01.0", {"S03.0", "S04.0"}, true},  {"S11.0", {"S12.0", "S13.0"}, false},
        {"S01.0", {}, false},                 {"S03.0", {"S01.0", "S02.0"}, true},
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        const int pk = oneMovement(indef, c.mkb, {}, c.extras);
        EXPECT_EQ(group(KsgPeriod::P072017, indef, kJuly2017, pk), c.polytrauma ? "220" : "0") << indef;
        EXPECT_EQ(group(KsgPeriod::P032018, indef, kApril2018, pk), c.polytrauma ? "233" : "0") << indef;
    }
}

TEST_F(Groupers2017And2018, DurationSumsTheMovementsOfTheSameProfileUpToThreeDays)
{
    everywhere({{.ksg = "160", .mkb = "K35.8", .dur = 1}});
    kf("160", 1.0);
    struct Stay {
        const char* prof;
        int days; // -1: no discharge date
    };
    struct Case {
        std::initializer_list<Stay> movements; // the first is grouped
        const char* expected;
    } cases[] = {
        {{{"40", 2}, {"40", 2}}, "0"},   // 4 days: class 0
        {{{"40", 3}}, "160"},            // 3 days: class 1
        {{{"40", 2}, {"60", 2}}, "160"}, // another profile does not count
        {{{"40", 3}, {"40", -1}}, "160"},
        {{{"40", 2}, {"90", 5}}, "160"},
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        patient(indef, QDate(1970, 3, 1));
        int first = 0;
        // Each movement is admitted 10 days after the one before, so the movements never overlap.
        // Only the first is handed to the grouper.
        QDate in(2018, 3, 1);
        for (const Stay& s : c.movements) {
            // A negative length means no discharge date. movement() then writes a null date_out
            // and also leaves kdfact unset, since it derives kdfact only from a valid discharge.
            const QDate out = s.days < 0 ? QDate() : in.addDays(s.days);
            const int pk = movement(indef, s.prof, in, out, "K35.8");
            if (!first)
                first = pk;
            in = in.addDays(10);
        }
        for (KsgPeriod p : {KsgPeriod::P072017, KsgPeriod::P032018})
            EXPECT_EQ(group(p, indef, dateOf(p), first), c.expected) << grouperClassName(p) << " " << indef;
    }
}

TEST_F(Groupers2017And2018, AdultsOfEighteenToTwentyOneAreGroupSix)
{
    everywhere({{.ksg = "170", .mkb = "K35.8", .age = 6}, {.ksg = "171", .mkb = "K35.8", .age = 7}});
    kf("170", 1.0);
    kf("171", 1.0);
    // Born 1 May 1998, the patient is 20 at the June 2018 admission, which fits age class 6 and
    // not 7.
    patient(1, QDate(1998, 5, 1));
    const int pk = movement(1, "40", QDate(2018, 6, 10), QDate(2018, 6, 20), "K35.8");
    for (KsgPeriod p : {KsgPeriod::P072017, KsgPeriod::P012018, KsgPeriod::P032018})
        EXPECT_EQ(group(p, 1, dateOf(p), pk), "170") << grouperClassName(p);
}

TEST_F(Groupers2017And2018, CoefficientsAreReadOnTheFixedDateOfTheClass)
{
    everywhere({
        {.ksg = "200", .nomk = "A16.5"},
        {.ksg = "201", .nomk = "A16.6"},
        {.ksg = "202", .mkb = "K80.2"},
    });
    // The grouping date of 20 December 2018 lies inside all three rows, yet both cases expect
    // "201" at 0.3. So "200" and "202", whose rows start on 1 February, are not read on that date.
    kf("200", 2.0, QDate(2018, 2, 1), QDate(2018, 12, 31)); // starts after 01.01.2018
    kf("201", 0.3, QDate(2018, 1, 1), QDate(2018, 12, 31));
    kf("202", 5.0, QDate(2018, 2, 1), QDate(2018, 12, 31));
    struct Case {
        const char* mkb;
        std::initializer_list<const char*> ops;
    } cases[] = {{"K99.9", {"A16.5", "A16.6"}}, {"K80.2", {"A16.6"}}};
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        const int pk = oneMovement(indef, c.mkb, c.ops);
        auto grouper = run(KsgPeriod::P032018, indef, QDate(2018, 12, 20), pk);
        EXPECT_EQ(grouper->Result(), TKsg("201", 0.3)) << c.mkb;
    }
}

TEST_F(Groupers2017And2018, SchemeDecidesAloneAnd2018ListsOperationsAsCandidates)
{
    everywhere({
        {.ksg = "300", .mkb = "K80.1", .sh = "sh01"},
        {.ksg = "100", .mkb = "K80.1"},
        {.ksg = "5", .nomk = "A16.1"},
        {.ksg = "333", .nomk = "A16.3"},
    });
    kf("300", 1.0);
    kf("100", 1.5);
    kf("5", 0.5);
    kf("333", 0.4);
    // P032018 takes the scheme rule "300" and still lists "5" and "333" as candidates, while
    // P012018 lists none. P072017 ignores the scheme, so "5" wins as it does without one. "SH01"
    // and "zz" match no scheme row, so "5" wins there as well.
    struct Case {
        KsgPeriod period;
        const char* sh;
        const char* expected;
        const char* candidates;
    } cases[] = {
        {KsgPeriod::P032018, "sh01", "300", "'5','333',"},
        {KsgPeriod::P012018, "sh01", "300", ""},
        {KsgPeriod::P072017, "sh01", "5", ""},            // no scheme criterion in 2017
        {KsgPeriod::P032018, "SH01", "5", "'5','333',"},  // compared exactly
        {KsgPeriod::P012018, "zz", "5", "'5','333',"},    // no scheme rule: grouped as without
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        // Both operations are given, so "5" and "333" are candidates wherever operations are
        // listed.
        const int pk = oneMovement(indef, "K80.1", {"A16.1", "A16.3"}, {}, c.sh);
        EXPECT_EQ(group(c.period, indef, dateOf(c.period), pk), c.expected) << grouperClassName(c.period) << c.sh;
        EXPECT_EQ(foundText(), QString::fromLatin1(c.candidates)) << grouperClassName(c.period) << c.sh;
    }
}

TEST_F(Groupers2017And2018, SchemeLookUpsInTheirOrderWithoutClassConditions)
{
    everywhere({
        {.ksg = "302", .mkb = "C50.1", .sh = "sh02", .age = 3}, // a child rule still matches
        {.ksg = "301", .mkb = "C50.1", .mkb2 = "E11.9", .sh = "sh02"},
        {.ksg = "303", .nomk = "A16.9", .sh = "sh02"},
        {.ksg = "304", .mkb = "C00-C80", .sh = "sh02"},
    });
    // No coefficient rows are written, yet the scheme rows are found. The further-diagnosis rule
    // "301" comes before the diagnosis rule "302", which still matches this adult despite its age
    // class 3. "303", by operation, comes next, then "304" through the range C00-C80. D10.0
    // matches none and groups to "0".
    struct Case {
        const char* mkb;
        std::initializer_list<const char*> extras;
        std::initializer_list<const char*> ops;
        const char* expected;
    } cases[] = {
        {"C50.1", {"E11.9"}, {}, "301"},
        {"C50.1", {}, {}, "302"},
        {"C50.2", {}, {"A16.9"}, "303"},
        {"C50.2", {}, {}, "304"},
        {"D10.0", {}, {}, "0"},
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        const int pk = oneMovement(indef, c.mkb, c.ops, c.extras, "sh02");
        EXPECT_EQ(group(KsgPeriod::P012018, indef, kJanuary2018, pk), c.expected) << c.mkb;
    }
}

TEST_F(Groupers2017And2018, CancerDiagnosisFallsBackToTheCClassRules)
{
    everywhere({
        {.ksg = "140", .mkb = "C."},
        {.ksg = "150", .mkb = "C34.2", .age = 3}, // its only rule does not fit an adult: undecided
        {.ksg = "180", .mkb = "K80.5", .mkb2 = "I10"}, // a rule with a further diagnosis still counts
    });
    kf("140", 1.0);
    kf("150", 1.0);
    kf("180", 1.0);
    // C34.1 has no rule of its own and C34.2 has only one for a child, yet both fall back to "140"
    // in these per-movement periods. K80.5 groups to "180" without any further diagnosis being
    // given.
    const std::pair<const char*, const char*> cases[] = {{"C34.1", "140"}, {"C34.2", "140"}, {"K80.5", "180"}};
    int indef = 0;
    for (const auto& [mkb, expected] : cases) {
        ++indef;
        const int pk = oneMovement(indef, mkb);
        for (KsgPeriod p : {KsgPeriod::P072017, KsgPeriod::P032018})
            EXPECT_EQ(group(p, indef, dateOf(p), pk), expected) << grouperClassName(p) << " " << mkb;
    }
}

TEST_F(Groupers2017And2018, OnlyThe2018ClassesKeepDiagnosisClassAndProfile)
{
    // No rules or coefficients are written; the test reads only the diagnosis, its class and the
    // profile each grouper keeps.
    const int pk = oneMovement(1, "K80.1");
    auto july = run(KsgPeriod::P072017, 1, kJuly2017, pk);
    EXPECT_EQ(july->Mkb(), "K80.1");
    EXPECT_EQ(july->MkbClass(), "");
    EXPECT_EQ(july->MovProf(), "");
    auto april = run(KsgPeriod::P032018, 1, kApril2018, pk);
    EXPECT_EQ(april->MkbClass(), "K");
    EXPECT_EQ(april->MovProf(), "40");
}

TEST_F(Groupers2017And2018, AmbiguousOperationDiagnosisPairGivesZeroNotAMarker)
{
    everywhere({
        {.ksg = "191", .mkb = "K40.0", .nomk = "A16.7", .age = 4},
        {.ksg = "192", .mkb = "K40.0", .nomk = "A16.7", .age = 6},
    });
    kf("191", 1.0);
    kf("192", 1.0);
    // The two rules share diagnosis and operation and differ only in age class. Both the result
    // and the single candidate are "0".
    const int pk = oneMovement(1, "K40.0", {"A16.7"});
    EXPECT_EQ(group(KsgPeriod::P032018, 1, kApril2018, pk), "0");
    EXPECT_EQ(foundText(), "'0',");
}

TEST_F(Groupers2017And2018, OperationWithExactAndCClassRulesTakesTheHigherCoefficient)
{
    everywhere({
        {.ksg = "210", .mkb = "C34.1", .nomk = "A16.8"},
        {.ksg = "211", .mkb = "C.", .nomk = "A16.8"},
    });
    struct Case {
        double exact, cls;
        const char* expected;
    } cases[] = {{1.0, 2.0, "211"}, {2.0, 1.0, "210"}, {1.0, 1.0, "210"}};
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        // All coefficients are cleared, so each case sees only its own pair.
        db->exec("delete from spr_ksg");
        kf("210", c.exact);
        kf("211", c.cls);
        const int pk = oneMovement(indef, "C34.1", {"A16.8"});
        for (KsgPeriod p : {KsgPeriod::P072017, KsgPeriod::P032018})
            EXPECT_EQ(group(p, indef, dateOf(p), pk), c.expected) << grouperClassName(p) << " " << indef;
    }
}

TEST_F(Groupers2017And2018, SecondKsgOfADeliveryIsTwo)
{
    // Only "5" has a coefficient; "2" is named by the rules alone.
    everywhere({{.ksg = "2", .mkb = "O36.3"}, {.ksg = "2", .mkb = "O99.0"}, {.ksg = "5", .mkb = "O80.0"}});
    kf("5", 0.9);
    struct Case {
        const char* prof;
        const char* mkb;
        int bedDays;
        const char* expected;
    } cases[] = {
        {"102", "O36.3", 3, "2"}, // short pathology of the list
        {"105", "O99.0", 7, "2"}, // six days or more
        {"102", "O99.0", 5, "0"},
        {"40", "O36.3", 3, "0"},  // not an obstetric profile
    };
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        patient(indef, QDate(1990, 3, 1), 2);
        // The earlier movement is in May, and kdfact is given as its bed days. The delivery
        // follows on 10 June in profile 102, and the main result is "5" in every case.
        movement(indef, c.prof, QDate(2018, 5, 1), QDate(2018, 5, 1).addDays(c.bedDays), c.mkb, 0, 0, "", c.bedDays);
        const int delivery = movement(indef, "102", QDate(2018, 6, 10), QDate(2018, 6, 15), "O80.0");
        auto grouper = run(KsgPeriod::P032018, indef, kApril2018, delivery, 2);
        EXPECT_EQ(grouper->GetKSG(), "5");
        EXPECT_EQ(grouper->GetObstetricKsg2(), c.expected) << c.prof << " " << c.mkb;
    }
}
