// The 2024 grouper run end to end on a movement, one small rule table per
// case: diagnosis, operations, schemes, fractions, pseudo-diagnoses, the
// candidate order, exception pairs and the final overrides.

#include "KsgTestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace taven;
using namespace taven::test;

namespace {

// Each scenario runs in a fresh fixture. The setup fills in the stay, the rules and the
// coefficients. expected is the code and coefficient the run must give.
struct Scenario {
    const char* name;
    std::function<void(GroupingFixture&)> setup;
    TKsg expected;
    std::optional<QStringList> found = std::nullopt; // the codes the run returns as found
};

// Every scenario gets its own GroupingFixture, so rules, coefficients, exception pairs and stay
// rows set by one case never reach the next. The scenario name is streamed into each failure so a
// failing row of a table can be told apart. Codes are compared exactly, and Kf with
// EXPECT_DOUBLE_EQ, which allows for rounding in the last few bits.
void runScenarios(const std::vector<Scenario>& scenarios)
{
    for (const Scenario& s : scenarios) {
        GroupingFixture f;
        s.setup(f);
        const TKsg got = f.group();
        EXPECT_EQ(got.Code, s.expected.Code) << s.name;
        EXPECT_DOUBLE_EQ(got.Kf, s.expected.Kf) << s.name;
        // found is checked only when the scenario sets it; most cases leave it empty and are
        // judged on code and coefficient alone.
        if (s.found) {
            EXPECT_EQ(f.found, *s.found) << s.name;
        }
    }
}

// A diagnosis rule and an operation rule with their coefficients.
void therapeuticAndSurgical(GroupingFixture& f, const char* ther, double therKf, const char* surg, double surgKf)
{
    f.setDiagnosis("K35.8");
    f.setOperations({"A16.18.009"});
    // The diagnosis rule fits only K35.8 and the operation rule only A16.18.009, so both
    // candidates are always present. Only the codes, their coefficients and any exception pair
    // then decide which one wins.
    f.rules = {RuleOf(ther).mkb("K35.8"), RuleOf(surg).nomk("A16.18.009")};
    f.kf(ther, therKf);
    f.kf(surg, surgKf);
}

} // namespace

TEST(KsgGrouping2024, DiagnosisAndOperationCandidates)
{
    runScenarios({
        {"diagnosis only",
         [](GroupingFixture& f) {
             f.setDiagnosis("K35.8");
             f.rules = {RuleOf("st04.001").mkb("K35.8")};
             f.kf("st04.001", 0.8);
         },
         {"st04.001", 0.8}},
        {"the single rule of the diagnosis is for the other sex",
         [](GroupingFixture& f) {
             f.setDiagnosis("K35.8");
             // sex(2) takes the only rule of the diagnosis out of play, and no other rule exists,
             // so the run ends with the empty result ("0", 0.0).
             f.rules = {RuleOf("st04.001").mkb("K35.8").sex(2)};
             f.kf("st04.001", 0.8);
         },
         {"0", 0.0}},
        {"narrowest age class of the diagnosis for a child",
         [](GroupingFixture& f) {
             f.stay->birth = QDate(2024, 4, 1); // 70 days old: group 2
             f.setDiagnosis("J18.0");
             // The three rules share the diagnosis and differ only in their age class. The test
             // expects the age(3) rule. Only st13.013 has a coefficient.
             f.rules = {RuleOf("st12.010").mkb("J18.0").age(6), RuleOf("st12.012").mkb("J18.0").age(4),
                        RuleOf("st12.013").mkb("J18.0").age(3)};
             f.kf("st12.013", 1.1);
         },
         {"st12.013", 1.1}},
        {"operation only",
         [](GroupingFixture& f) {
             f.setDiagnosis("K35.8");
             f.setOperations({"A16.18.009"});
             f.rules = {RuleOf("st04.005").nomk("A16.18.009")};
             f.kf("st04.005", 1.2);
         },
         {"st04.005", 1.2}},
        {"therapeutic with the higher coefficient",
         [](GroupingFixture& f) { therapeuticAndSurgical(f, "st04.001", 0.8, "st04.005", 0.7); },
         {"st04.001", 0.8}},
        {"equal coefficients: surgical first",
         [](GroupingFixture& f) { therapeuticAndSurgical(f, "st04.001", 0.8, "st04.005", 0.8); },
         {"st04.005", 0.8}},
        {"rehabilitation goes first with a lower coefficient",
         [](GroupingFixture& f) { therapeuticAndSurgical(f, "st04.001", 0.8, "st37.005", 0.5); },
         {"st37.005", 0.5}},
        {"exception pair sends the choice to the second candidate",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 0.8, "st04.005", 0.7);
             // The pair lists st04.001 first and st04.005 second and holds for the whole of 2024.
             // With it in force, st04.001 at 0.8 gives way to st04.005 at 0.7.
             f.exceptions = {{"st04.001", "st04.005", QDate(2024, 1, 1), QDate(2024, 12, 31)}};
         },
         {"st04.005", 0.7}},
        {"surgical st02.004 whatever the choice",
         [](GroupingFixture& f) {
             // The coefficients favour st02.001 (2.0 against 1.0) and the pair names st02.004
             // first, yet st02.004 is expected. That code is kept whatever the candidate order and
             // pair would give.
             therapeuticAndSurgical(f, "st02.001", 2.0, "st02.004", 1.0);
             f.exceptions = {{"st02.004", "st02.001", QDate(2024, 1, 1), QDate(2024, 12, 31)}};
         },
         {"st02.004", 1.0}},
        {"st38.001 counts in profile 116",
         [](GroupingFixture& f) {
             f.setDiagnosis("E11.9");
             f.movement.prof = "116";
             // The profile is set both on the movement handed to the grouper and on the stay's
             // first movement row, keeping the two in step. The next scenario changes both to 115.
             f.stay->movementRows[0].prof = "116";
             f.setExtraDiagnoses({"R54"});
             f.setOperations({"A16.1"});
             // st38.001 needs E11.9 as the diagnosis with R54 as a further diagnosis. st38.002
             // needs R54 with operation A16.1 and age(6). In profile 116 the first is expected at
             // 1.5.
             f.rules = {RuleOf("st38.001").mkb("E11.9").mkb2("R54"),
                        RuleOf("st38.002").mkb2("R54").nomk("A16.1").age(6)};
             f.kf("st38.001", 1.5);
             f.kf("st38.002", 1.1);
         },
         {"st38.001", 1.5}},
        {"st38.001 elsewhere falls through to the further diagnosis with an operation",
         [](GroupingFixture& f) {
             f.setDiagnosis("E11.9");
             f.movement.prof = "115";
             f.stay->movementRows[0].prof = "115";
             f.setExtraDiagnoses({"R54"});
             f.setOperations({"A16.1"});
             // The rules and coefficients are the same as in the case above; only the profile
             // differs. Here st38.002 at 1.1 is expected over st38.001 at 1.5.
             f.rules = {RuleOf("st38.001").mkb("E11.9").mkb2("R54"),
                        RuleOf("st38.002").mkb2("R54").nomk("A16.1").age(6)};
             f.kf("st38.001", 1.5);
             f.kf("st38.002", 1.1);
         },
         {"st38.002", 1.1}},
    });
}

TEST(KsgGrouping2024, PseudoDiagnosesAndCongenitalHeartDefects)
{
    runScenarios({
        {"C34.1 by the C00-C80 rules",
         [](GroupingFixture& f) {
             f.setDiagnosis("C34.1");
             // The rule names the range C00-C80 rather than the code, and C34.1 is expected to
             // reach it.
             f.rules = {RuleOf("st19.050").mkb("C00-C80")};
             f.kf("st19.050", 2.0);
         },
         {"st19.050", 2.0}},
        {"C91.0 by the C81-C96 rules of its scheme",
         [](GroupingFixture& f) {
             f.setDiagnosis("C91.0");
             f.setScheme("sh9");
             // Both rules fit C91.0 through the range. The one tied to the movement's scheme sh9
             // carries 3.0 and is expected over the rule without a scheme.
             f.rules = {RuleOf("st19.060").mkb("C81-C96").sh("sh9"), RuleOf("st19.061").mkb("C81-C96")};
             f.kf("st19.060", 3.0);
             f.kf("st19.061", 1.0);
         },
         {"st19.060", 3.0}},
        {"D46.1 by the D45-D47 rules",
         [](GroupingFixture& f) {
             f.setDiagnosis("D46.1");
             f.rules = {RuleOf("st19.070").mkb("D45-D47")};
             f.kf("st19.070", 2.5);
         },
         {"st19.070", 2.5}},
        {"I21.0 by the I. rules",
         [](GroupingFixture& f) {
             f.setDiagnosis("I21.0");
             // The rule is written as the bare letter with a dot, and I21.0 is expected to match
             // it.
             f.rules = {RuleOf("st13.001").mkb("I.")};
             f.kf("st13.001", 1.3);
         },
         {"st13.001", 1.3}},
        {"a second character that is no digit fails the run",
         [](GroupingFixture& f) {
             f.setDiagnosis("CX1");
             // "C." would fit on the letter alone, but CX1 has a letter in the second place. The
             // run gives ("0", 0.0) rather than a match.
             f.rules = {RuleOf("st19.050").mkb("C.")};
             f.kf("st19.050", 2.0);
         },
         {"0", 0.0}},
        {"Q21.1: the last operation's KSG replaces the diagnosis KSG",
         [](GroupingFixture& f) {
             f.setDiagnosis("Q21.1");
             f.setOperations({"A16.10.001", "A16.10.002"});
             // Q21.1 fits st13.010 by its own code, and each operation fits one range rule. The
             // KSG of A16.10.002, the last operation listed, is expected even though st13.011 has
             // the higher coefficient, 2.0.
             f.rules = {RuleOf("st13.010").mkb("Q21.1"), RuleOf("st13.011").mkb("Q20-Q28").nomk("A16.10.001"),
                        RuleOf("st13.012").mkb("Q20-Q28").nomk("A16.10.002")};
             f.kf("st13.010", 1.0);
             f.kf("st13.011", 2.0);
             f.kf("st13.012", 1.5);
         },
         {"st13.012", 1.5}},
        {"Q21.1: no operation KSG, the diagnosis decides",
         [](GroupingFixture& f) {
             f.setDiagnosis("Q21.1");
             f.setOperations({"A16.10.003"});
             // A16.10.003 fits no rule, so no operation KSG is found and the diagnosis KSG
             // st13.010 stays.
             f.rules = {RuleOf("st13.010").mkb("Q21.1"), RuleOf("st13.011").mkb("Q20-Q28").nomk("A16.10.001")};
             f.kf("st13.010", 1.0);
         },
         {"st13.010", 1.0}},
    });
}

namespace {
// Diagnosis C34.1 grouped by its pseudo-diagnosis: one rule for any class and
// one operation rule.
void oncologyOperation(GroupingFixture& f)
{
    f.setDiagnosis("C34.1");
    f.setOperations({"A16.30.001"});
    // st19.031 fits only with the operation and carries 3.0. Wherever the operation counts, it
    // beats st19.030 at 1.0.
    f.rules = {RuleOf("st19.030").mkb("C00-C80"), RuleOf("st19.031").mkb("C00-C80").nomk("A16.30.001")};
    f.kf("st19.030", 1.0);
    f.kf("st19.031", 3.0);
}
} // namespace

TEST(KsgGrouping2024, OperationsOfTheCancerPseudoDiagnosisOnlyAtListedOrganisations)
{
    runScenarios({
        {"organisation listed",
         [](GroupingFixture& f) {
             oncologyOperation(f);
             // The test expects the operation KSG when "001" is in onkoOperLpu, and only the
             // diagnosis KSG when the list lacks it, as in the next case.
             f.onkoOperLpu = {"005", "001"};
         },
         {"st19.031", 3.0}},
        {"organisation not listed",
         [](GroupingFixture& f) {
             oncologyOperation(f);
             f.onkoOperLpu = {"005"};
         },
         {"st19.030", 1.0}},
    });
}

TEST(KsgGrouping2024, SchemesAndFractions)
{
    runScenarios({
        {"rb4cov whatever the diagnosis and operations give",
         [](GroupingFixture& f) {
             // therapeuticAndSurgical makes st04.005 at 3.0 the winner. With scheme rb4cov the
             // code becomes st37.022, but the result carries 3.0, not st37.022's own 1.5.
             therapeuticAndSurgical(f, "st04.001", 0.8, "st04.005", 3.0);
             f.setScheme("rb4cov");
             f.kf("st37.022", 1.5);
         },
         {"st37.022", 3.0}},
        {"drug schemes: the highest coefficient, the later of equal ones, supt left out",
         [](GroupingFixture& f) {
             f.setDiagnosis("C50.1");
             f.setScheme("sh0001");
             f.movement.onkSlList = 3;
             // onkSlList points the movement at scheme list 3, which adds sh0002, sh0003 and
             // supt01 to the movement's own sh0001.
             f.stay->schemeLists[3] = {"sh0002", "sh0003", "supt01"};
             // st19.101 and st19.102 tie at 2.0, and the later one is expected. st19.200 carries
             // 9.0 and would win if supt01 were tried. The expected found list leaves it out,
             // which shows the supt scheme is skipped.
             f.rules = {RuleOf("st19.100").mkb("C50.1").sh("sh0001"), RuleOf("st19.101").mkb("C50.1").sh("sh0002"),
                        RuleOf("st19.102").mkb("C50.1").sh("sh0003"), RuleOf("st19.200").mkb("C50.1").sh("supt01")};
             f.kf("st19.100", 1.0);
             f.kf("st19.101", 2.0);
             f.kf("st19.102", 2.0);
             f.kf("st19.200", 9.0);
         },
         {"st19.102", 2.0},
         QStringList{"st19.100", "st19.101", "st19.102"}},
    });

    // The test expects 4 fractions to reach the fr01-05 rule and 6 to reach the fr06-07 rule. With
    // 0 no fraction rule fits, and the diagnosis KSG st19.090 is expected.
    struct Case {
        int fractions;
        TKsg expected;
    } cases[] = {{4, {"st19.075", 2.5}}, {6, {"st19.076", 3.0}}, {0, {"st19.090", 1.0}}};
    for (const Case& c : cases) {
        GroupingFixture f;
        f.setDiagnosis("C50.1");
        f.setOperations({"A07.30.009"});
        f.movement.onkSlList = 3;
        // A zero count stores nothing under list 3 rather than storing 0.
        if (c.fractions)
            f.stay->fractionSums[3] = c.fractions;
        f.rules = {RuleOf("st19.090").mkb("C50.1"), RuleOf("st19.075").nomk("A07.30.009").frakcii("fr01-05"),
                   RuleOf("st19.076").nomk("A07.30.009").frakcii("fr06-07")};
        f.kf("st19.090", 1.0);
        f.kf("st19.075", 2.5);
        f.kf("st19.076", 3.0);
        // TKsg is compared whole here, and the fraction count names the failing case.
        EXPECT_EQ(f.group(), c.expected) << c.fractions;
    }
}

TEST(KsgGrouping2024, SchemeLookUps)
{
    // Each case calls GroupByScheme on its own after prepareRun and compares the raw string it
    // returns. An empty string and "0" are two different expected outcomes.
    struct Case {
        const char* name;
        const char* mkb;
        const char* sh;
        QStringList extras, operations;
        std::vector<KsgGroupingRule> rules;
        const char* expected;
    } cases[] = {
        {"diagnosis with a further diagnosis", "K35.8", "sh1", {"R54"}, {},
         {RuleOf("a").mkb("K35.8").mkb2("R54").sh("sh1"), RuleOf("b").mkb("K35.8").sh("sh1")}, "a"},
        {"no diagnosis, a further C diagnosis", "K35.8", "sh1", {"C77.0"}, {},
         {RuleOf("a").mkb2("C.").sh("sh1"), RuleOf("b").mkb("K35.8").sh("SH1")}, "a"},
        {"diagnosis and scheme ignoring case", "K35.8", "sh1", {}, {}, {RuleOf("b").mkb("K35.8").sh("SH1")}, "b"},
        {"two KSGs of the diagnosis: the operation decides", "K35.8", "sh1", {}, {"A1"},
         {RuleOf("b").mkb("K35.8").sh("sh1"), RuleOf("c").mkb("K35.8").sh("sh1").age(6),
          RuleOf("d").nomk("A1").sh("sh1")},
         "d"},
        {"C00-C80 rules for a cancer", "C50.1", "sh1", {}, {}, {RuleOf("e").mkb("C00-C80").sh("sh1")}, "e"},
        {"D00-D09 rules", "D05.1", "sh1", {}, {}, {RuleOf("f").mkb("D00-D09").sh("sh1")}, "f"},
        {"two operation KSGs, one of the diagnosis", "K35.8", "sh1", {}, {"A1", "A2"},
         {RuleOf("g2").nomk("A2").sh("sh1"), RuleOf("g1").mkb("K35.8").nomk("A1").sh("sh1")}, "g1"},
        {"two operation KSGs, none of the diagnosis", "K35.8", "sh1", {}, {"A1", "A2"},
         {RuleOf("g1").nomk("A1").sh("sh1"), RuleOf("g2").nomk("A2").sh("sh1")}, ""},
        {"nothing else: the first C00-C80 rule of the scheme", "C50.1", "sh1", {}, {},
         {RuleOf("h").mkb("C00-C80").nomk("A9").sh("sh1")}, "h"},
        {"nothing at all", "K35.8", "sh1", {}, {}, {}, "0"},
        {"rb3cov whatever was found", "K35.8", "RB3cov", {}, {}, {RuleOf("x").mkb("K35.8").sh("rb3cov")},
         "st37.021"},
    };
    // Some expectations: a further C77.0 matches "C." ahead of the diagnosis rule; scheme codes
    // match without regard to case (SH1, RB3cov). Two operation KSGs with none of the diagnosis
    // give an empty string, and rb3cov gives st37.021 whatever rules fit.
    for (const Case& c : cases) {
        GroupingFixture f;
        f.setDiagnosis(c.mkb);
        f.setScheme(c.sh);
        f.setExtraDiagnoses(c.extras);
        f.setOperations(c.operations);
        f.rules = c.rules;
        // The grouper is opened without Execute, and prepareRun is called before the single step,
        // as in every direct step call in these tests.
        auto g = f.open();
        g->prepareRun();
        EXPECT_EQ(g->GroupByScheme(), QString::fromLatin1(c.expected)) << c.name;
    }
}

namespace {
// A scheme KSG of 1.0 and a diagnosis KSG of 2.0 for C50.1 with scheme sh1.
void schemeAndDiagnosis(GroupingFixture& f, const char* scheme, const char* diagnosis)
{
    f.setDiagnosis("C50.1");
    f.setScheme("sh1");
    // The scheme rule carries 1.0 and the diagnosis rule 2.0, so a merge by coefficient alone
    // would take the diagnosis KSG. The scenarios below show the codes that break that.
    f.rules = {RuleOf(scheme).mkb("C50.1").sh("sh1"), RuleOf(diagnosis).mkb("C50.1")};
    f.kf(scheme, 1.0);
    f.kf(diagnosis, 2.0);
}
} // namespace

TEST(KsgGrouping2024, MergeOfTheTherapeuticKsgAndTheFinalOverrides)
{
    // In the first three cases the diagnosis KSG has 2.0 and the scheme KSG 1.0. st19.090 replaces
    // st19.100, but st36.012 never comes in and st19.105 never goes out.
    runScenarios({
        {"a diagnosis KSG of higher coefficient replaces the scheme KSG",
         [](GroupingFixture& f) { schemeAndDiagnosis(f, "st19.100", "st19.090"); }, {"st19.090", 2.0}},
        {"st36.012 never replaces the scheme KSG",
         [](GroupingFixture& f) { schemeAndDiagnosis(f, "st19.100", "st36.012"); }, {"st19.100", 1.0}},
        {"st19.105 is never replaced",
         [](GroupingFixture& f) { schemeAndDiagnosis(f, "st19.105", "st19.090"); }, {"st19.105", 1.0}},
        {"st36.017 of the scheme replaces st24.002 with its coefficient",
         [](GroupingFixture& f) {
             f.setDiagnosis("J12.8");
             f.setScheme("shcov");
             // st36.017 takes the result with its own 0.5 over st24.002 at 1.0. This differs from
             // the R2 case below, where only the code moves.
             f.rules = {RuleOf("st36.017").mkb("J12.8").sh("shcov"), RuleOf("st24.002").mkb("J12.8")};
             f.kf("st36.017", 0.5);
             f.kf("st24.002", 1.0);
         },
         {"st36.017", 0.5}},
        {"a scheme KSG of R2 takes over the code and keeps the coefficient",
         [](GroupingFixture& f) {
             f.setDiagnosis("K35.8");
             f.setScheme("rb2");
             // The scheme rule names no diagnosis. st37.009 takes the code, and the coefficient
             // 2.0 of st04.001 is kept.
             f.rules = {RuleOf("st37.009").sh("rb2"), RuleOf("st04.001").mkb("K35.8")};
             f.kf("st37.009", 0.9);
             f.kf("st04.001", 2.0);
         },
         {"st37.009", 2.0}},
        {"surgical st36.010 takes over the code of the chosen candidate",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 2.0, "st36.010", 0.5);
             // st04.001 at 2.0 is the chosen candidate. st36.010 then takes over its code, and the
             // coefficient 2.0 stays.
             f.exceptions = {{"st36.010", "st04.001", QDate(2024, 1, 1), QDate(2024, 12, 31)}};
         },
         {"st36.010", 2.0}},
    });
}

TEST(KsgGrouping2024, FailuresGiveZeroAndNeverRaise)
{
    // Each failure case expects ("0", 0.0) except a movement without a profile. There only the
    // diagnosis steps drop out, and the operation KSG st04.005 is still found.
    runScenarios({
        {"unreadable movements of the case",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 2.0, "st04.005", 0.5);
             f.stay->failMovements = true;
         },
         {"0", 0.0}},
        {"unreadable operation list",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 2.0, "st04.005", 0.5);
             f.stay->failOperationsOfList = 1;
         },
         {"0", 0.0}},
        {"no movement columns to read",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 2.0, "st04.005", 0.5);
             // A default KsgMovement holds none of the columns, so the grouper has nothing to
             // read.
             f.movement = KsgMovement();
         },
         {"0", 0.0}},
        {"movement without its profile: no diagnosis steps, the operations still group",
         [](GroupingFixture& f) {
             therapeuticAndSurgical(f, "st04.001", 2.0, "st04.005", 0.5);
             // A null QVariant leaves the profile unset while the diagnosis and operations stay in
             // place.
             f.movement.prof = QVariant();
         },
         {"st04.005", 0.5}},
    });

    // This grouper is built straight from an environment whose reference cache is empty. Execute
    // must not throw, and the result must still be "0".
    GroupingFixture f;
    therapeuticAndSurgical(f, "st04.001", 2.0, "st04.005", 0.5);
    KsgEnvironment env = f.environment();
    env.reference = std::make_shared<KsgReferenceCache>(); // no tables, no connection
    KSGClass202401 grouper(env, {"001", 7}, f.date, 1);
    grouper.setMovement(f.movement);
    EXPECT_NO_THROW(grouper.Execute());
    EXPECT_EQ(grouper.GetKSG(), QStringLiteral("0"));
}

TEST(KsgGrouping2024, FailedReadOfTheOperationsOfAnIDiagnosisIsShownAndTheCascadeGoesOn)
{
    // The stay gains a second movement row with I21.0. The test expects the operation KSG st13.002
    // at 0.5 over the diagnosis KSG at 1.0 when the read works. When the read of list 5 fails, it
    // expects st13.001 and exactly one dialog text.
    for (const bool fail : {false, true}) {
        GroupingFixture f;
        f.setDiagnosis("I21.0");
        f.setOperations({"A1"});
        f.stay->movementRows.push_back({"30", "I21.0", QDate(2024, 6, 1), QDate(2024, 6, 10), 9, 5});
        if (fail)
            f.stay->failOperationsOfList = 5;
        f.rules = {RuleOf("st13.001").mkb("I21.0"), RuleOf("st13.002").mkb("I21.0").nomk("A1")};
        f.kf("st13.001", 1.0);
        f.kf("st13.002", 0.5);
        EXPECT_EQ(f.group().Code, fail ? QStringLiteral("st13.001") : QStringLiteral("st13.002"));
        EXPECT_EQ(f.dialogs.texts(), fail ? QStringList{"operation list unreadable"} : QStringList{});
    }
}
