// The groupers of 2023 and 2022 against the grouper of 2024: each case runs
// the same movement and rules through the groupers the factory makes for a
// discharge date, with the rules stored in that period's grouping table.

#include "ksg/KsgTestData.h"

#include "ksg/KsgPeriods.h"

#include <gtest/gtest.h>

#include <functional>

using namespace taven;
using namespace taven::test;

namespace {

// Maps a grouper period to the grouping table that receives the fixture's rules. The three periods
// of 2022 and 2023 have their own tables. Every other period falls to the 2024 table, which is
// also the table the 2024 cases expect.
const char* tableOf(KsgPeriod p)
{
    switch (p) {
    case KsgPeriod::P202201: return ksg_tables::Grouping202201;
    case KsgPeriod::P202204: return ksg_tables::Grouping202204;
    case KsgPeriod::P202301: return ksg_tables::Grouping202301;
    default: return ksg_tables::Grouping202401;
    }
}

// The movement of the fixture discharged on the date (ten days' stay) and
// grouped by the grouper of that date.
TKsg groupOn(GroupingFixture& f, const QDate& discharge, QString* className = nullptr)
{
    // Each call overwrites the fixture's date and first movement row, so the stay always lasts ten
    // days and ends on the discharge. For example, 2022-06-15 gives an admission on 2022-06-05.
    f.date = discharge;
    f.stay->movementRows[0].dateIn = discharge.addDays(-10);
    f.stay->movementRows[0].dateOut = discharge;
    // One period, taken from the discharge date, picks both the table and the grouper class, so
    // the rules are always stored where that period's grouper reads them.
    const KsgPeriod period = grouperPeriodFor(discharge);
    KsgEnvironment env = f.environment();
    // The rules are stored before the grouper is created and run. For kApr2022 this is P202204 and
    // table Grouping202204.
    f.reference->setGroupingTable(tableOf(period), f.rules);
    auto grouper = createGrouper(period, env, {QStringLiteral("001"), 7}, discharge, f.sex);
    // A missing grouper yields the code "no grouper", so the callers' EXPECT_EQ on the code fails
    // with a readable value instead of dereferencing null.
    if (!grouper)
        return TKsg(QStringLiteral("no grouper"), -1);
    // The class name is filled only when the caller asks for it; it is used only in failure
    // messages.
    if (className)
        *className = QString::fromLatin1(grouperClassName(period));
    // Result is read only after Execute has run on the movement set here.
    grouper->setMovement(f.movement);
    grouper->Execute();
    return grouper->Result();
}

// A coefficient valid from 2020 to 2025.
void kfAlways(GroupingFixture& f, const char* ksg, double value)
{
    // The validity from 2020-01-01 to 2025-12-31 covers every discharge in these tests, so a
    // coefficient never decides a case by its dates.
    f.coefficients.push_back({QString::fromLatin1(ksg), value, 1, QDate(2020, 1, 1), QDate(2025, 12, 31)});
}

// There is one discharge per grouper period. 15 March 2022 still falls in the January 2022 period,
// which ends on 31 March in the factory test below. 15 June 2022 falls in the April 2022 period.
const QDate kJan2022(2022, 3, 15);
const QDate kApr2022(2022, 6, 15);
const QDate k2023(2023, 6, 15);
const QDate k2024(2024, 6, 15);

// expected is the KSG code the grouper of that discharge must give, with "0" meaning no KSG.
struct PeriodCase {
    QDate discharge;
    const char* expected;
};

// Each case gets a fresh fixture, and setup runs on it before grouping, so rules and coefficients
// never carry over from one period to the next. A failure names the case and the grouper class
// that ran.
void runOverPeriods(const char* name, const std::function<void(GroupingFixture&)>& setup,
                    std::initializer_list<PeriodCase> cases)
{
    for (const PeriodCase& c : cases) {
        GroupingFixture f;
        setup(f);
        QString cls;
        const TKsg got = groupOn(f, c.discharge, &cls);
        EXPECT_EQ(got.Code, QString::fromLatin1(c.expected)) << name << " / " << cls.toStdString();
    }
}

} // namespace

// Each boundary is checked from both sides. For example, 2022-03-31 must map to KSGClass202201 and
// 2022-04-01 to KSGClass202204.
TEST(KsgGroupers2022And2023, FactoryMakesTheGrouperOfEachPeriod)
{
    struct Case {
        QDate date;
        const char* cls;
    } cases[] = {
        {QDate(2021, 12, 31), "KSGClass072021"}, {QDate(2022, 1, 1), "KSGClass202201"},
        {QDate(2022, 3, 31), "KSGClass202201"},  {QDate(2022, 4, 1), "KSGClass202204"},
        {QDate(2022, 12, 31), "KSGClass202204"}, {QDate(2023, 1, 1), "KSGClass202301"},
        {QDate(2023, 12, 31), "KSGClass202301"}, {QDate(2024, 1, 1), "KSGClass202401"},
    };
    KsgEnvironment env;
    for (const Case& c : cases) {
        const KsgPeriod p = grouperPeriodFor(c.date);
        EXPECT_STREQ(grouperClassName(p), c.cls) << c.date.toString().toStdString();
        // Creation is checked only for classes from 2022 on. KSGClass072021 is checked by name
        // alone.
        if (QString::fromLatin1(c.cls).startsWith(QLatin1String("KSGClass202"))) {
            EXPECT_NE(createGrouper(p, env, {"001", 1}, c.date, 1), nullptr) << c.cls;
        }
    }
}

// The only rule for K35.8 carries the third diagnosis R10.0. The groupers of 2022 and 2023 still
// reach st04.001, while the 2024 grouper gives "0".
TEST(KsgGroupers2022And2023, ThirdDiagnosisRuleTakesPartInTheDiagnosisCascade)
{
    runOverPeriods(
        "single rule with mkb3",
        [](GroupingFixture& f) {
            f.setDiagnosis("K35.8");
            f.rules = {RuleOf("st04.001").mkb("K35.8").mkb3("R10.0")};
            kfAlways(f, "st04.001", 0.8);
        },
        {{kJan2022, "st04.001"}, {kApr2022, "st04.001"}, {k2023, "st04.001"}, {k2024, "0"}});
}

// C34.1 matches no rule by its own code. Only the "C00-C80" rules, matched through operation
// A16.09.001, can give st19.010, and they do so up to 2023 but not in 2024.
TEST(KsgGroupers2022And2023, PseudoDiagnosisC00C80LooksUpOperationsAtEveryOrganisation)
{
    // Organisation 001 is not in OnkoOperLpu.
    runOverPeriods(
        "C34.1 by the C00-C80 operation rules",
        [](GroupingFixture& f) {
            f.setDiagnosis("C34.1");
            f.setOperations({"A16.09.001"});
            f.rules = {RuleOf("st19.010").mkb("C00-C80").nomk("A16.09.001"),
                       RuleOf("st19.011").mkb("C00-C80").nomk("A16.09.002")};
            kfAlways(f, "st19.010", 2.0);
            kfAlways(f, "st19.011", 2.5);
        },
        {{kJan2022, "st19.010"}, {kApr2022, "st19.010"}, {k2023, "st19.010"}, {k2024, "0"}});
}

// Only the 2024 grouper accepts the duration rule st19.090 here. The groupers of 2022 and 2023 end
// with "0".
TEST(KsgGroupers2022And2023, SchemeCascadeWithoutItsLastRuleGivesZero)
{
    // C91.0 with a scheme: the C81-C96 rules; exactly one fits by duration
    // (ten days: class 2), the operation rule does not fit, and no rule has
    // age, duration and sex all 0 without an operation.
    runOverPeriods(
        "C81-C96 duration rule",
        [](GroupingFixture& f) {
            f.setDiagnosis("C91.0");
            f.setScheme("sh0100");
            f.rules = {RuleOf("st19.090").mkb("C81-C96").sh("sh0100").duration(2),
                       RuleOf("st19.091").mkb("C81-C96").sh("sh0100").nomk("A11.01.001")};
            kfAlways(f, "st19.090", 3.0);
            kfAlways(f, "st19.091", 4.0);
        },
        {{kJan2022, "0"}, {kApr2022, "0"}, {k2023, "0"}, {k2024, "st19.090"}});
}

// The movement's own scheme sh0001 has no rule. Only the drug scheme supt01 in list 3 can match,
// and the expected values show that it does so only for the two 2022 groupers.
TEST(KsgGroupers2022And2023, SuptDrugSchemesTakePartOnlyIn2022)
{
    runOverPeriods(
        "only drug scheme supt01",
        [](GroupingFixture& f) {
            f.setDiagnosis("C50.1");
            f.setScheme("sh0001");
            // onkSlList selects entry 3 of the stay's scheme lists, which is where supt01 is
            // stored.
            f.movement.onkSlList = 3;
            f.stay->schemeLists[3] = {"supt01"};
            f.rules = {RuleOf("st19.120").mkb("C50.1").sh("supt01")};
            kfAlways(f, "st19.120", 5.0);
        },
        {{kJan2022, "st19.120"}, {kApr2022, "st19.120"}, {k2023, "0"}, {k2024, "0"}});
}

// The boundary is the day after 1 September 2022. A discharge on 2022-09-01 still gives "0", and
// 2022-09-02 gives st08.001. C71.11 and C34.1 never qualify, and in 2024 C40 qualifies.
TEST(KsgGroupers2022And2023, YoungAdultServiceRuleFromSeptember2022)
{
    // A patient first admitted 20 years after birth with the service
    // "A25.30.014": grouped as a child (age group 5) for a listed diagnosis.
    struct Case {
        QDate discharge;
        const char* mkb;
        const char* expected;
    } cases[] = {
        {QDate(2022, 9, 2), "C71.1", "st08.001"}, {QDate(2022, 9, 1), "C71.1", "0"},
        {QDate(2022, 8, 31), "C71.1", "0"},       {QDate(2022, 3, 15), "C71.1", "0"},
        {k2023, "C71.1", "st08.001"},             {k2024, "C40", "st08.001"},
        {k2023, "C71.11", "0"},                   {k2023, "C34.1", "0"},
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        // The birth lies exactly 20 years before admission. For a discharge on 2022-09-02,
        // admission is 2022-08-23 and birth is 2002-08-23.
        f.stay->birth = c.discharge.addDays(-10).addYears(-20);
        f.setDiagnosis(c.mkb);
        f.setOperations({"A25.30.014"});
        f.rules = {RuleOf("st08.001").mkb(c.mkb).nomk("A25.30.014").age(5),
                   RuleOf("st19.200").mkb("C40.0").nomk("A25.30.014").age(6)};
        kfAlways(f, "st08.001", 4.0);
        kfAlways(f, "st19.200", 3.0);
        QString cls;
        EXPECT_EQ(groupOn(f, c.discharge, &cls).Code, QString::fromLatin1(c.expected))
            << cls.toStdString() << " " << c.mkb << " " << c.discharge.toString().toStdString();
    }
}

// st04.001 has coefficient 2 and the surgical code has 1, so choosing by coefficient alone would
// always give st04.001. Every other expected code comes from the period's ordering and overrides.
// In January 2022, st37.002.1 loses to st04.001, while April 2022 keeps it.
TEST(KsgGroupers2022And2023, CandidateOrderAndOverridesOfJanuary2022)
{
    // Therapeutic K35.8 (coefficient 2) against a surgical candidate; a
    // drug-scheme rule without a diagnosis serves the final overrides.
    struct Case {
        const char* name;
        const char* surgical;
        const char* scheme; // KSG the scheme look-up gives at the end, or none
        const char* jan2022;
        const char* apr2022;
    } cases[] = {
        {"rehabilitation sub-code first", "st37.002.1", nullptr, "st04.001", "st37.002.1"},
        {"rehabilitation code first in both", "st37.002", nullptr, "st37.002", "st37.002"},
        {"scheme sub-code overrides", "st04.100", "st37.001.2", "st04.001", "st37.001.2"},
        {"scheme code of the range overrides", "st04.100", "st37.009", "st37.009", "st37.009"},
        {"surgical st36.010 takes over", "st36.010", "st19.300", "st04.001", "st36.010"},
    };
    for (const Case& c : cases) {
        for (const bool january : {true, false}) {
            GroupingFixture f;
            f.setDiagnosis("K35.8");
            f.setOperations({"A16.18.009"});
            f.rules = {RuleOf("st04.001").mkb("K35.8"), RuleOf(c.surgical).nomk("A16.18.009")};
            kfAlways(f, "st04.001", 2.0);
            kfAlways(f, c.surgical, 1.0);
            if (c.scheme) {
                f.setScheme("sh0500");
                // The scheme rule has no diagnosis and age 0. It can only come in through the
                // scheme sh0500 set on this movement.
                f.rules.push_back(RuleOf(c.scheme).sh("sh0500").age(0));
            }
            const TKsg got = groupOn(f, january ? kJan2022 : kApr2022);
            EXPECT_EQ(got.Code, QString::fromLatin1(january ? c.jan2022 : c.apr2022))
                << c.name << (january ? " / January" : " / April");
        }
    }
}

// A is worth 2.0 up to aBetterUntil and 1.0 after it, while B is always worth 1.5. The weighing
// date alone decides the case. For kJan2022 the weighing date is 2022-01-01, A is 2.0 > 1.5 and A
// wins. For kApr2022 it is 2022-04-01, A is 1.0 < 1.5 and B wins, even though both discharges lie
// past 31 March.
TEST(KsgGroupers2022And2023, OperationsWeighedAtThePeriodsFixedDate)
{
    // A is worth more than B only up to a day that lies between the fixed
    // dates of two neighbouring periods.
    struct Case {
        QDate discharge;
        QDate aBetterUntil;
        const char* expected;
    } cases[] = {
        {kJan2022, QDate(2022, 3, 31), "A"},  // weighed at 01.01.2022
        {kApr2022, QDate(2022, 3, 31), "B"},  // at 01.04.2022
        {k2023, QDate(2023, 12, 31), "A"},    // at 01.01.2023
        {k2024, QDate(2023, 12, 31), "B"},    // at 01.01.2024
    };
    for (const Case& c : cases) {
        GroupingFixture f;
        f.setDiagnosis("K80.1");
        f.setOperations({"A16.14.001", "A16.14.002"});
        f.rules = {RuleOf("A").nomk("A16.14.001"), RuleOf("B").nomk("A16.14.002")};
        // Two rows for A split its value at aBetterUntil, so the weighing date picks exactly one
        // of them.
        f.coefficients = {{"A", 2.0, 1, QDate(2020, 1, 1), c.aBetterUntil},
                          {"A", 1.0, 1, c.aBetterUntil.addDays(1), QDate(2025, 12, 31)},
                          {"B", 1.5, 1, QDate(2020, 1, 1), QDate(2025, 12, 31)}};
        EXPECT_EQ(groupOn(f, c.discharge).Code, QString::fromLatin1(c.expected))
            << c.discharge.toString().toStdString();
    }
}
