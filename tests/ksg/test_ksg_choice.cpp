// Candidate choice, coefficients, age and duration inputs, the operation
// steps and the second KSG, each on small in-memory tables.

#include "KsgTestData.h"


#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {
// Valid through all of 2024, so the case date 20.06.2024 lies inside it.
KsgExceptionRow pair(const char* ksg, const char* partner)
{
    return {QString::fromLatin1(ksg), QString::fromLatin1(partner), QDate(2024, 1, 1), QDate(2024, 12, 31)};
}
} // namespace

// Candidate F (coefficient 2.0) is always added before G (1.0); each row gives the exception rows
// and the code chosen, where "0" means neither. The last row's pair is valid only in 2023, so it
// is ignored on 20.06.2024 and F stays.
TEST(KsgChooseCandidate, ExceptionPairsDecideBetweenTwoCandidates)
{
    struct Case {
        const char* name;
        std::vector<KsgExceptionRow> rows;
        const char* chosen;
    } cases[] = {
        {"first has no rows", {}, "F"},
        {"first names the second, second has none", {pair("F", "G")}, "G"},
        {"first names the second, second has rows", {pair("F", "G"), pair("G", "X")}, "0"},
        {"first's last row names no candidate", {pair("F", "Y"), pair("F", "X")}, "F"},
        {"first names itself, second has none", {pair("F", "F")}, "G"},
        {"first names itself, then no candidate", {pair("F", "F"), pair("F", "X")}, "F"},
        {"first names itself, second names itself", {pair("F", "F"), pair("G", "G")}, "0"},
        {"first names itself, second names no candidate", {pair("F", "F"), pair("G", "X")}, "G"},
        {"first's row out of date", {{"F", "G", QDate(2023, 1, 1), QDate(2023, 12, 31)}}, "F"},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each row keeps exception rows from one row out of the next.
        GroupingFixture f;
        f.exceptions = c.rows;
        auto g = f.open();
        g->AddCandidate(TKsg("F", 2.0));
        g->AddCandidate(TKsg("G", 1.0));
        EXPECT_EQ(g->ChooseCandidate().Code, QString::fromLatin1(c.chosen)) << c.name;
    }
    GroupingFixture f;
    // With no candidates added the choice is the default TKsg.
    EXPECT_EQ(f.open()->ChooseCandidate(), TKsg());
}

// C's row starts on 01.02.2024, so GetKf at the case date gives 5.0 while KeepBetterKsg, weighing
// at the fixed date, finds no coefficient. Trace: A 1.0 is kept, B ties at 1.0 and A stays, C and
// "6000" leave A, and D at 1.5 takes over.
TEST(KsgCoefficients, KeepBetterWeighsAtTheFixedDateAndKeepsTies)
{
    GroupingFixture f;
    f.kf("A", 1.0);
    f.kf("B", 1.0);
    f.kf("D", 1.5);
    f.coefficients.push_back({"C", 5.0, 1, QDate(2024, 2, 1), QDate(2024, 12, 31)}); // not yet on 01.01.2024
    auto g = f.open();
    EXPECT_EQ(g->GetKf("C"), 5.0); // at the case date
    // A code with no coefficient row weighs 0.0.
    EXPECT_EQ(g->GetKf("X"), 0.0);

    QString best = "0";
    double bestKf = 0.0;
    const std::pair<const char*, const char*> steps[] = {{"A", "A"}, {"B", "A"}, {"C", "A"}, {"6000", "A"}, {"D", "D"}};
    for (const auto& [code, kept] : steps) {
        g->KeepBetterKsg(code, best, bestKf);
        EXPECT_EQ(best, QString::fromLatin1(kept)) << code;
    }
    EXPECT_EQ(bestKf, 1.5);
}

// The four rows are profile 40 for 3 days, profile 30 with the same diagnosis for 5 days, profile
// 30 with K29.0 for 20 days, and profile 90 with the same diagnosis for 30 days. For I21.0 the sum
// is 3 + 5 = 8 days, duration class 2; for K80.0 only 3 days, class 1. Counting the 20 or 30 days
// would give class 4.
TEST(KsgInputs, DurationCountsTheMovementsRelatedByProfileOrDiagnosis)
{
    struct Case {
        const char* mkb;
        int expected;
    } cases[] = {
        {"I21.0", 2},  // own 3 days + profile 30 with the same I diagnosis 5 days
        {"K80.0", 1},  // own profile only: 3 days
        {"C91.0", 2},  // the C81-C96 range counts like an I diagnosis
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.setDiagnosis(c.mkb);
        const QString mkb = QString::fromLatin1(c.mkb);
        f.stay->movementRows = {
            {"40", mkb, QDate(2024, 6, 1), QDate(2024, 6, 4), 3, 1},
            {"30", mkb, QDate(2024, 6, 4), QDate(2024, 6, 9), 5, 0},
            {"30", "K29.0", QDate(2024, 6, 9), QDate(2024, 6, 29), 20, 0},
            {"90", mkb, QDate(2024, 5, 1), QDate(2024, 5, 31), 30, 0},
        };
        auto g = f.open();
        // prepareRun must come before GetDurationGroup; it reads the movements.
        g->prepareRun();
        EXPECT_EQ(g->GetDurationGroup(), c.expected) << c.mkb;
    }
}

// The patient turns 18 on 05.06.2024. Admitted only on 10 June, the raw group is 7, folded to 6;
// with the earlier profile-90 row starting on the birthday itself, the first admission counts and
// both groups are 5.
TEST(KsgInputs, AgeGroupOfTheFirstAdmissionOverEveryProfile)
{
    struct Case {
        bool earlierProfile90;
        int raw, folded;
    } cases[] = {{true, 5, 5}, {false, 7, 6}};
    for (const Case& c : cases) {
        GroupingFixture f;
        f.stay->birth = QDate(2006, 6, 5);
        f.stay->movementRows = {{"40", "K35.8", QDate(2024, 6, 10), QDate(2024, 6, 20), 10, 1}};
        if (c.earlierProfile90) // admitted on the 18th birthday
            f.stay->movementRows.push_back({"90", "K35.8", QDate(2024, 6, 5), QDate(2024, 6, 10), 5, 0});
        auto g = f.open();
        g->prepareRun();
        EXPECT_EQ(g->RawAgeGroup(), c.raw);
        EXPECT_EQ(g->AgeGroup(), c.folded);
    }
}

// The patient's age group 6 and the 2 are passed in; the duration cases show the 2 is matched
// against each rule's duration, so duration(2) fits and duration(3) does not. The markers "6000",
// "5000" and "4000" come back when two rules fit and one or both carry strict age, sex or the same
// duration.
TEST(KsgOperationSteps, OperationWithDiagnosisAndItsMarkers)
{
    struct Case {
        const char* name;
        std::vector<KsgGroupingRule> rules;
        const char* mkb;
        const char* expected;
    } cases[] = {
        {"single plain rule fits", {RuleOf("st04.002").mkb("K80.1").nomk("A1")}, "K80.1", "st04.002"},
        {"single plain rule, another rule fits the age",
         {RuleOf("st04.002").mkb("K80.1").nomk("A1").age(3), RuleOf("st04.003").mkb("K80.1").nomk("A1").sh("x")},
         "K80.1", "st04.002"},
        {"single plain rule fits nothing", {RuleOf("st04.002").mkb("K80.1").nomk("A1").sex(2)}, "K80.1", "0"},
        {"strict age", {RuleOf("a").mkb("K80.1").nomk("A1").age(6), RuleOf("b").mkb("K80.1").nomk("A1")},
         "K80.1", "6000"},
        {"sex", {RuleOf("a").mkb("K80.1").nomk("A1").sex(1), RuleOf("b").mkb("K80.1").nomk("A1")}, "K80.1",
         "5000"},
        {"two of the duration class",
         {RuleOf("a").mkb("K80.1").nomk("A1").duration(2), RuleOf("b").mkb("K80.1").nomk("A1").duration(2)},
         "K80.1", "4000"},
        {"one of the duration class",
         {RuleOf("a").mkb("K80.1").nomk("A1").duration(2), RuleOf("b").mkb("K80.1").nomk("A1").duration(3)},
         "K80.1", "a"},
        {"one rule for any class",
         {RuleOf("a").mkb("K80.1").nomk("A1"), RuleOf("b").mkb("K80.1").nomk("A1").duration(4)}, "K80.1", "a"},
        {"nothing fits",
         {RuleOf("a").mkb("K80.1").nomk("A1").duration(3), RuleOf("b").mkb("K80.1").nomk("A1").duration(4)},
         "K80.1", "0"},
        {"st19.038 left out", {RuleOf("st19.038").mkb("K80.1").nomk("A1")}, "K80.1", "0"},
        {"I. rules for an I diagnosis", {RuleOf("st13.002").mkb("I.").nomk("A1")}, "I20.0", "st13.002"},
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.rules = c.rules;
        f.setDiagnosis(c.mkb);
        auto g = f.open();
        g->prepareRun();
        // The fixture's 1970 birth gives group 6, matching the age passed to the step.
        ASSERT_EQ(g->AgeGroup(), 6);
        EXPECT_EQ(g->GroupByOperationDiagnosis("A1", QString::fromLatin1(c.mkb), 6, 2), QString::fromLatin1(c.expected))
            << c.name;
    }
}

// The age group is passed per row, not read from the patient. Where an exact rule and a C. rule
// both fit, the higher coefficient wins: cls 2.0 beats exact 1.0, and exact2 3.0 beats cls 2.0.
TEST(KsgOperationSteps, OperationAloneByAgeSexDurationAndDiagnosis)
{
    struct Case {
        const char* name;
        std::vector<KsgGroupingRule> rules;
        const char* mkb;
        int age;
        const char* expected;
    } cases[] = {
        {"single rule without diagnosis", {RuleOf("s1").nomk("A1")}, "K80.1", 6, "s1"},
        {"single rule of another diagnosis", {RuleOf("s1").nomk("A1").mkb("K81.0")}, "K80.1", 6, "0"},
        {"single C. rule for a C diagnosis", {RuleOf("s1").nomk("A1").mkb("C.")}, "C18.2", 6, "s1"},
        {"single rule with a further diagnosis", {RuleOf("s1").nomk("A1").mkb2("R54")}, "K80.1", 6, "0"},
        {"narrowest child class first",
         {RuleOf("adult").nomk("A1").age(6), RuleOf("to2y").nomk("A1").age(4), RuleOf("to1y").nomk("A1").age(3)},
         "K80.1", 2, "to1y"},
        {"adult rule never for a child",
         {RuleOf("adult").nomk("A1").age(6), RuleOf("any").nomk("A1").mkb("K81.0")}, "K80.1", 5, "0"},
        {"two sex rules give nothing",
         {RuleOf("m1").nomk("A1").sex(1), RuleOf("m2").nomk("A1").sex(1), RuleOf("x").nomk("A1")}, "K80.1", 6,
         "0"},
        {"one rule for any class without diagnosis",
         {RuleOf("any").nomk("A1"), RuleOf("d4").nomk("A1").duration(4)}, "K80.1", 6, "any"},
        {"diagnosis rule", {RuleOf("d").nomk("A1").mkb("K80.1"), RuleOf("e").nomk("A1").mkb("K81.0")}, "K80.1", 6,
         "d"},
        {"C. rule better than the exact one",
         {RuleOf("exact").nomk("A1").mkb("C18.2"), RuleOf("cls").nomk("A1").mkb("C.")}, "C18.2", 6, "cls"},
        {"exact rule better than the C. one",
         {RuleOf("exact2").nomk("A1").mkb("C18.2"), RuleOf("cls").nomk("A1").mkb("C.")}, "C18.2", 6, "exact2"},
        {"no diagnosis rule: the one rule for any class",
         {RuleOf("any").nomk("A1").mkb2("R54"), RuleOf("e").nomk("A1").mkb("K81.0").duration(3)}, "K80.1", 6,
         "any"},
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.rules = c.rules;
        // These coefficients matter only to the rows that weigh the exact rule against the C.
        // rule.
        f.kf("exact", 1.0);
        f.kf("cls", 2.0);
        f.kf("exact2", 3.0);
        f.setDiagnosis(c.mkb);
        auto g = f.open();
        g->prepareRun();
        EXPECT_EQ(g->GroupByOperation("A1", c.age, 2), QString::fromLatin1(c.expected)) << c.name;
    }
}

// Born 01.01.2004, the patient is 20 on admission, raw group 7. C71.1 is on the young-adult
// oncology list, so the age-5 rule applies; C34.1 is not, so the group folds to 6. Born 1990, the
// patient is 34 and no rule fits.
TEST(KsgOperationSteps, YoungAdultWithA25_30_014IsAChildForListedDiagnoses)
{
    struct Case {
        const char* mkb;
        QDate birth;
        const char* expected;
    } cases[] = {
        {"C71.1", QDate(2004, 1, 1), "st19.150"}, // 20 years: raw group 7, looked up as 5
        {"C71.1", QDate(1990, 1, 1), "0"},        // 34 years
        {"C34.1", QDate(2004, 1, 1), "st19.152"}, // not listed: group 6
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.rules = {RuleOf("st19.150").nomk("A25.30.014").mkb("C71.1").age(5),
                   RuleOf("st19.152").nomk("A25.30.014").mkb("C34.1").age(6)};
        f.kf("st19.150", 1.5);
        f.kf("st19.152", 1.2);
        f.stay->birth = c.birth;
        f.setDiagnosis(c.mkb);
        f.setOperations({"A25.30.014"});
        // The full run is needed so the operation list under key 1 reaches the grouper.
        EXPECT_EQ(f.group().Code, QString::fromLatin1(c.expected)) << c.mkb;
    }
}

// A3's rule needs sex 2 while the fixture's patient has sex 1, so A3 finds "0" despite its 9.0.
// The result is the best coefficient among the others, 1.4, and `found` keeps one entry per
// operation in list order.
TEST(KsgOperationSteps, SurgicalCandidateIsTheBestOperationAndListsEveryOperation)
{
    GroupingFixture f;
    f.setDiagnosis("K80.1");
    f.setOperations({"A1", "A2", "A3"});
    f.rules = {RuleOf("st04.010").nomk("A1"), RuleOf("st04.011").nomk("A2"), RuleOf("st04.012").nomk("A3").sex(2)};
    f.kf("st04.010", 1.1);
    f.kf("st04.011", 1.4);
    f.kf("st04.012", 9.0);
    EXPECT_EQ(f.group(), TKsg("st04.011", 1.4));
    EXPECT_EQ(f.found, QStringList({"st04.010", "st04.011", "0"}));
}

TEST(KsgObstetric, SecondKsgOfAnEarlierPregnancyPathologyMovement)
{
    struct Case {
        const char* name;
        std::vector<KsgCaseMovement> earlier;
        const char* expected;
    } cases[] = {
        {"O36.4 for 5 days", {{"102", "O36.4", QDate(2024, 6, 1), QDate(2024, 6, 6), 5, 0}}, "st02.001"},
        {"O99.0 for 5 days", {{"102", "O99.0", QDate(2024, 6, 1), QDate(2024, 6, 6), 5, 0}}, "0"},
        {"O99.0 for 6 days", {{"105", "O99.0", QDate(2024, 6, 1), QDate(2024, 6, 7), 6, 0}}, "st02.001"},
        {"profile 40", {{"40", "O99.0", QDate(2024, 6, 1), QDate(2024, 6, 9), 8, 0}}, "0"},
        {"two such movements",
         {{"102", "O99.0", QDate(2024, 5, 1), QDate(2024, 5, 9), 8, 0},
          {"33", "O99.0", QDate(2024, 6, 1), QDate(2024, 6, 9), 8, 0}},
         "0"},
        {"profile 90 does not count", {{"90", "O99.0", QDate(2024, 6, 1), QDate(2024, 6, 9), 8, 0}}, "0"},
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.rules = {RuleOf("st02.001").mkb("O36.4"), RuleOf("st02.001").mkb("O99.0"), RuleOf("st02.003").mkb("O80.0")};
        // The delivery itself, admitted last, is never the pregnancy movement.
        f.stay->movementRows = {{"102", "O99.0", QDate(2024, 6, 10), QDate(2024, 6, 20), 10, 1}};
        // Earlier rows are appended, so the delivery stays first in the vector.
        f.stay->movementRows.insert(f.stay->movementRows.end(), c.earlier.begin(), c.earlier.end());
        EXPECT_EQ(f.open()->GetObstetricKsg2(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(KsgObstetric, AFailedReadReachesTheCaller)
{
    GroupingFixture f;
    f.stay->failMovements = true;
    // GetObstetricKsg2 lets the KsgDataError from movements() pass through unchanged.
    EXPECT_THROW(f.open()->GetObstetricKsg2(), KsgDataError);
}
