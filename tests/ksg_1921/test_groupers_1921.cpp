// The groupers of 2019 to 2021 run end to end on stored movements: which
// class serves which discharge, polytrauma first, the coefficient dates, the
// tables of 2019, duration classes, age groups, fall-backs, the candidate
// order, the final scheme override, the merge and SetKSG.

#include "Ksg1921Fixture.h"

#include "ksg/KSGClass012019.h"
#include "ksg/KSGClass012020.h"
#include "ksg/KSGClass012021.h"
#include "ksg/KSGClass042020.h"
#include "ksg/KSGClass072021.h"

#include <functional>
#include <typeinfo>

using namespace taven;
using namespace taven::test;

namespace {

// Adds nothing to the fixture; every test here resets the tables, seeds rules and runs each
// period's grouper through Ksg1921Db::run.
class Groupers1921 : public Ksg1921Db {};

} // namespace

TEST_F(Groupers1921, EachDischargeDateGetsItsPeriodsGrouper)
{
    // The pairs sit on every period edge, including 29 February and 1 March 2020, and 30 June and
    // 1 July 2021.
    const std::pair<QDate, const std::type_info*> cases[] = {
        {QDate(2019, 1, 1), &typeid(KSGClass012019)},  {QDate(2019, 12, 31), &typeid(KSGClass012019)},
        {QDate(2020, 1, 1), &typeid(KSGClass012020)},  {QDate(2020, 2, 29), &typeid(KSGClass012020)},
        {QDate(2020, 3, 1), &typeid(KSGClass042020)},  {QDate(2020, 12, 31), &typeid(KSGClass042020)},
        {QDate(2021, 1, 1), &typeid(KSGClass012021)},  {QDate(2021, 6, 30), &typeid(KSGClass012021)},
        {QDate(2021, 7, 1), &typeid(KSGClass072021)},  {QDate(2021, 12, 31), &typeid(KSGClass072021)},
    };
    for (const auto& [date, type] : cases) {
        auto g = createGrouper(grouperPeriodFor(date), environment(), {"001", 1}, date, 1);
        ASSERT_NE(g, nullptr) << date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(typeid(*g), *type) << date.toString(Qt::ISODate).toStdString();
        // A grouper that has not yet run reports KSG "0".
        EXPECT_EQ(g->GetKSG(), QStringLiteral("0"));
    }
}

TEST_F(Groupers1921, PolytraumaComesBeforeEveryDiagnosisStep)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> regions; // diagnosis, body region
        std::vector<const char*> extras;
        const char* expected;
    } cases[] = {
        {"regions 0 and 7", {{"S06.0", 0}, {"T02.0", 7}}, {"T02.0"}, "st29.007"},
        {"regions 0 and 4", {{"S06.0", 0}, {"S32.0", 4}}, {"S32.0"}, "st29.001"},
        {"regions 0, 2 and 5", {{"S06.0", 0}, {"S22.0", 2}, {"S42.0", 5}}, {"S22.0", "S42.0"}, "st29.007"},
        {"regions 2, 5 and 7", {{"S06.0", 2}, {"S42.0", 5}, {"T02.0", 7}}, {"S42.0", "T02.0"}, "st29.001"},
        {"region 0 alone", {{"S06.0", 0}}, {}, "st29.001"},
        {"no polytrauma row", {}, {"T02.0"}, "st29.001"},
    };
    // All five periods run the same cases, so they must share the polytrauma step.
    for (const PeriodOf& p : kAllPeriods) {
        for (const Case& c : cases) {
            reset();
            stay(p.date, "S06.0");
            // Extra diagnoses go to mkb_list under id 1, the list id that stay gives movement pk
            // 1.
            for (const char* e : c.extras)
                db->exec("insert into mkb_list (id, mkb) values (1, ?)", {e});
            // Only diagnoses with a row here get a body region. Regions 0 and 7, or 0, 2 and 5,
            // lead to st29.007; regions 0 and 4, regions 2, 5 and 7, or region 0 alone do not.
            for (const auto& [mkb, region] : c.regions)
                polytrauma(mkb, region);
            // The diagnosis's own KSG weighs more, yet polytrauma keeps it from running.
            rule(p.table, Row("st29.001").Mkb("S06.0"));
            kf("st29.001", 2.0);
            kf("st29.007", 1.5);
            auto g = run(p);
            // The expected coefficient follows the code: 1.5 for st29.007 and 2.0 for st29.001.
            const bool poly = QLatin1String(c.expected) == QLatin1String("st29.007");
            EXPECT_EQ(g->Result(), TKsg(c.expected, poly ? 1.5 : 2.0)) << p.name << ": " << c.name;
        }
    }
}

TEST_F(Groupers1921, CoefficientsAreReadAtEachPeriodsOwnDate)
{
    struct Kf {
        QDate from, to;
        double kf;
    };
    struct Case {
        PeriodOf p;
        QDate discharge;
        std::vector<Kf> rows;
        TKsg expected;
    } cases[] = {
        {kP012019, QDate(2019, 11, 10), {{{2019, 1, 1}, {2019, 6, 30}, 1.1}, {{2019, 7, 1}, {2019, 12, 31}, 1.9}},
         {"st04.001", 1.1}},
        {kP012020, QDate(2020, 2, 20), {{{2020, 1, 1}, {2020, 1, 31}, 1.2}, {{2020, 2, 1}, {2020, 12, 31}, 1.8}},
         {"st04.001", 1.2}},
        {kP042020, QDate(2020, 3, 10), {{{2020, 3, 1}, {2020, 4, 30}, 1.3}, {{2020, 5, 1}, {2020, 12, 31}, 1.7}},
         {"st04.001", 1.7}},
        {kP042020, QDate(2020, 11, 10), {{{2020, 3, 1}, {2020, 4, 30}, 1.3}, {{2020, 5, 1}, {2020, 12, 31}, 1.7}},
         {"st04.001", 1.7}},
        {kP012021, QDate(2021, 11, 10), {{{2021, 1, 1}, {2021, 3, 31}, 1.4}, {{2021, 4, 1}, {2021, 12, 31}, 1.6}},
         {"st04.001", 1.4}},
        {kP072021, QDate(2021, 11, 10), {{{2021, 1, 1}, {2021, 3, 31}, 1.4}, {{2021, 4, 1}, {2021, 12, 31}, 1.6}},
         {"st04.001", 1.6}},
        // No coefficient on 01.01.2021: the KSG weighs 0 and loses to the empty surgical candidate.
        {kP012021, QDate(2021, 11, 10), {{{2021, 4, 1}, {2021, 12, 31}, 1.6}}, {"0", 0.0}},
    };
    // Each period reads the coefficient at a date of its own, not at discharge. 012019 discharged
    // in November gets 1.1 from the January–June row, and 012020 gets the January row's 1.2.
    // 042020 gets 1.7 from May on for both March and November, 012021 gets the 1.4 of early 2021,
    // and 072021 gets the 1.6 from April on.
    for (const Case& c : cases) {
        reset();
        stay(c.discharge, "K35.8");
        // tableOf sends 012019 discharges from 1 June to Grouping062019, so the November rule is
        // read from there.
        rule(tableOf(c.p, c.discharge), Row("st04.001").Mkb("K35.8"));
        for (const Kf& k : c.rows)
            kf("st04.001", k.kf, k.from, k.to);
        EXPECT_EQ(run(c.p, c.discharge)->Result(), c.expected) << c.p.name << " " << c.discharge.toString().toStdString();
    }
}

TEST_F(Groupers1921, OperationKsgsAreWeighedAtTheFixedDate)
{
    struct Case {
        PeriodOf p;
        QDate discharge, fixed, change;
        double expectedKf; // of the KSG that weighed more on the fixed date, at the GetKf date
    } cases[] = {
        {kP012019, QDate(2019, 11, 10), QDate(2019, 1, 1), QDate(2019, 2, 1), 1.5},
        {kP012020, QDate(2020, 2, 20), QDate(2020, 1, 1), QDate(2020, 2, 1), 1.5},
        {kP042020, QDate(2020, 11, 10), QDate(2020, 3, 1), QDate(2020, 5, 1), 1.0},
        {kP012021, QDate(2021, 11, 10), QDate(2021, 1, 1), QDate(2021, 2, 1), 1.5},
        {kP072021, QDate(2021, 11, 10), QDate(2021, 1, 1), QDate(2021, 2, 1), 1.0},
    };
    // Both operations are done and each has its own KSG. On the fixed date, st04.005 weighs 1.5
    // against st04.006's 1.2 and is chosen; its reported coefficient then shows whether the period
    // reads it before the change (1.5) or after it (1.0).
    for (const Case& c : cases) {
        reset();
        stay(c.discharge, "K35.8");
        operations(1, {"A16.1", "A16.2"});
        rules(tableOf(c.p, c.discharge), {Row("st04.005").Nomk("A16.1"), Row("st04.006").Nomk("A16.2")});
        // st04.005 weighs 1.5 on the fixed date and 1.0 from the change on; st04.006 always 1.2.
        kf("st04.005", 1.5, c.fixed.addYears(-1), c.change.addDays(-1));
        kf("st04.005", 1.0, c.change, QDate(2021, 12, 31));
        kf("st04.006", 1.2);
        EXPECT_EQ(run(c.p, c.discharge)->Result(), TKsg("st04.005", c.expectedKf)) << c.p.name;
    }
}

TEST_F(Groupers1921, TheTableOf2019ChangesOnTheFirstOfJune)
{
    struct Case {
        QDate discharge;
        const char* ksg;
        const char* obstetric;
    } cases[] = {
        {QDate(2019, 5, 31), "st02.003", "0"},
        {QDate(2019, 6, 1), "st02.004", "st02.001"},
    };
    // Before June, the Grouping012019 rule gives st02.003 and no second obstetric KSG ("0"). From
    // 1 June, the Grouping062019 rules give st02.004, and the earlier O36.4 movement pk 2 adds the
    // second KSG st02.001, though st02.001 has no coefficient row.
    for (const Case& c : cases) {
        reset();
        // A pregnancy-pathology stay of 5 days before the delivery.
        movement(2, "102", c.discharge.addDays(-20), c.discharge.addDays(-15), "O36.4");
        // The delivery stay is the movement grouped, pk 1, lasting three days up to discharge.
        movement(1, "102", c.discharge.addDays(-3), c.discharge, "O80.0");
        rule(ksg_tables::Grouping012019, Row("st02.003").Mkb("O80.0"));
        rules(ksg_tables::Grouping062019, {Row("st02.004").Mkb("O80.0"), Row("st02.001").Mkb("O36.4")});
        kf("st02.003", 0.8);
        kf("st02.004", 0.9);
        auto g = run(kP012019, c.discharge);
        EXPECT_EQ(g->GetKSG(), QString::fromLatin1(c.ksg)) << c.discharge.toString().toStdString();
        EXPECT_EQ(g->GetObstetricKsg2(), QString::fromLatin1(c.obstetric)) << c.discharge.toString().toStdString();
    }
}

TEST_F(Groupers1921, DurationClasses)
{
    struct Case {
        const char* name;
        std::vector<PeriodOf> periods;
        const char* mkb;
        int days;
        int ruleDuration;
        bool otherProfileSameDiagnosis; // a further 3 days in profile 30 with the same diagnosis
        bool matches;
    } cases[] = {
        {"3 days: class 1", {kP012019, kP012020, kP042020}, "K80.0", 3, 1, false, true},
        {"4 days: not class 1", {kP012019, kP012020, kP042020}, "K80.0", 4, 1, false, false},
        {"25 days match rules for any stay", {kP012019, kP012020, kP042020}, "K80.0", 25, 0, false, true},
        {"class 2 exists no more", {kP012019, kP012020, kP042020}, "K80.0", 5, 2, false, false},
        {"class 2 of 2021", {kP012021, kP072021}, "K80.0", 5, 2, false, true},
        {"own profile only", {kP012020}, "I21.0", 2, 1, true, true},
        {"same I diagnosis counts", {kP042020}, "I21.0", 2, 1, true, false},
    };
    // Rule duration 1 matches a 3-day stay but not a 4-day one, 0 matches 25 days, and 2 matches a
    // 5-day stay only in 2021. For I21.0 with a further profile-30 stay, 012020 counts only
    // profile 40 and matches, while 042020 counts the other stay too and does not match.
    for (const Case& c : cases) {
        for (const PeriodOf& p : c.periods) {
            reset();
            // The day count runs from date_in to discharge, since movement stores kdfact from
            // daysTo.
            movement(1, "40", p.date.addDays(-c.days), p.date, c.mkb);
            if (c.otherProfileSameDiagnosis)
                movement(2, "30", p.date.addDays(-20), p.date.addDays(-17), c.mkb);
            rule(p.table, Row("st04.010").Mkb(c.mkb).Duration(c.ruleDuration));
            kf("st04.010", 1.0);
            EXPECT_EQ(run(p)->GetKSG(), c.matches ? QStringLiteral("st04.010") : QStringLiteral("0"))
                << p.name << ": " << c.name;
        }
    }
}

TEST_F(Groupers1921, AnAdultOfTwentyIsGroupSixAlsoForTheServiceA25)
{
    for (const PeriodOf& p : kAllPeriods) {
        // The patient is born exactly 20 years before discharge.
        reset(p.date.addYears(-20));
        stay(p.date, "C71.1");
        operations(1, {"A25.30.014"});
        // Only a child (group 5) fits the exact-diagnosis rule of the service.
        rules(p.table, {Row("st08.001").Nomk("A25.30.014").Mkb("C71.1").Age(5),
                        Row("st19.090").Nomk("A25.30.014").Mkb("C.").Sh("x")});
        kf("st08.001", 2.0);
        auto g = run(p);
        auto* kernel = dynamic_cast<KsgGroupingKernel*>(g.get());
        ASSERT_NE(kernel, nullptr);
        // Both age groups stay 6. The A25 service does not turn an adult into group 5, so the
        // age-5 rule misses, and st19.090 needs scheme x, which the stay lacks, leaving "0".
        EXPECT_EQ(kernel->AgeGroup(), 6) << p.name;
        EXPECT_EQ(kernel->RawAgeGroup(), 6) << p.name;
        EXPECT_EQ(g->GetKSG(), QStringLiteral("0")) << p.name;
    }
}

TEST_F(Groupers1921, PseudoDiagnosisFallbacks)
{
    struct Case {
        const char* mkb;
        const char* sh;
        const char* ops;
        // 012019, 012020, 042020, 012021, 072021
        const char* expected[5];
    } cases[] = {
        {"C34.1", "", "", {"st19.001", "st19.001", "st19.001", "st19.001", "st19.001"}},
        {"D05.1", "", "", {"st05.001", "st05.001", "st05.001", "st05.001", "st05.001"}},
        {"D45.1", "", "", {"0", "0", "0", "st05.005", "st05.005"}},
        {"I21.0", "", "", {"0", "st10.001", "st10.001", "st10.001", "st10.001"}},
        {"Q21.1", "", "", {"0", "st11.001", "st11.001", "st11.001", "st11.001"}},
        // Its own KSG stays in 2020; in 2021 the operation in the Q20-Q28 rules replaces it.
        {"Q21.2", "", "A1", {"st11.005", "st11.005", "st11.005", "st11.002", "st11.002"}},
        {"C91.0", "sh9", "", {"st19.002", "st19.002", "st19.002", "st19.003", "st19.003"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            const PeriodOf& p = kAllPeriods[i];
            reset();
            stay(p.date, c.mkb, c.sh);
            // An empty ops text means no operation is stored.
            if (*c.ops)
                operations(1, {c.ops});
            // The expected codes show which pattern rows each period falls back to. C34.1 and
            // D05.1 match in every period, D45.1 only in 2021, and I21.0 and Q21.1 from 2020 on.
            // C91.0 with scheme sh9 moves from st19.002 to st19.003 in 2021.
            rules(p.table, {Row("st19.001").Mkb("C00-C80"), Row("st19.002").Mkb("C."),
                            Row("st19.003").Mkb("C81-C96").Sh("sh9"), Row("st05.001").Mkb("D00-D09"),
                            Row("st05.005").Mkb("D45-D47"), Row("st10.001").Mkb("I."),
                            Row("st11.001").Mkb("Q20-Q28"), Row("st11.005").Mkb("Q21.2"),
                            Row("st11.002").Mkb("Q20-Q28").Nomk("A1")});
            for (const char* k : {"st19.001", "st19.002", "st19.003", "st05.001", "st05.005", "st10.001",
                                  "st11.001", "st11.005"})
                kf(k, 1.0);
            // st11.002 weighs 0.9, less than st11.005's 1.0, yet wins in 2021 for Q21.2 with
            // operation A1.
            kf("st11.002", 0.9);
            EXPECT_EQ(run(p)->GetKSG(), QString::fromLatin1(c.expected[i])) << p.name << ": " << c.mkb;
        }
    }
}

TEST_F(Groupers1921, CandidateOrderAndTheFinalSchemeOverride)
{
    struct Case {
        const char* surgical;
        const char* scheme; // KSG of the movement's scheme rule, or none
        // 2019 and 2020, then 2021
        const char* expected1920;
        const char* expected21;
    } cases[] = {
        {"st37.012", nullptr, "st37.012", "st37.012"},
        {"st37.009", nullptr, "st04.001", "st04.001"},
        {"st36.010", nullptr, "st04.001", "st04.001"},
        {"st37.001.1", nullptr, "st04.001", "st04.001"},
        {"st04.005", "st37.009", "st37.009", "st37.009"},
        {"st04.005", "st37.019", "st37.019", "st04.001"},
    };
    // Diagnosis KSG st04.001 weighs 1.0 and the surgical KSG 0.5. st37.012 still wins, while
    // st37.009, st36.010 and st37.001.1 yield to st04.001. A scheme rule on rbs then overrides:
    // st37.009 in every period, st37.019 only in 2019 and 2020.
    for (const Case& c : cases) {
        for (const PeriodOf& p : kAllPeriods) {
            reset();
            stay(p.date, "K35.8", c.scheme ? "rbs" : "");
            operations(1, {"A16.1"});
            rules(p.table, {Row("st04.001").Mkb("K35.8"), Row(c.surgical).Nomk("A16.1")});
            kf("st04.001", 1.0);
            kf(c.surgical, 0.5);
            if (c.scheme) {
                rule(p.table, Row(c.scheme).Mkb("K35.8").Sh("rbs"));
                // The scheme KSG's own 0.4 is never reported, as the coefficient check below
                // shows.
                kf(c.scheme, 0.4);
            }
            // 012021 and 072021 are the 2021 periods, with their own expectations.
            const bool of2021 = p.period == KsgPeriod::P012021 || p.period == KsgPeriod::P072021;
            const QString expected = QString::fromLatin1(of2021 ? c.expected21 : c.expected1920);
            auto g = run(p);
            EXPECT_EQ(g->GetKSG(), expected) << p.name << ": " << c.surgical << " " << (c.scheme ? c.scheme : "");
            // An override keeps the chosen candidate's coefficient.
            EXPECT_DOUBLE_EQ(g->Result().Kf, expected == QLatin1String("st37.012") ? 0.5 : 1.0) << p.name;
        }
    }
}

TEST_F(Groupers1921, TheTherapeuticKsgReplacesASchemeResultWithoutExceptions)
{
    for (const PeriodOf& p : kAllPeriods) {
        reset();
        stay(p.date, "K35.8", "sh1");
        // Scheme KSG st19.105 on sh1 and diagnosis KSG st36.012 both fit K35.8. The result is
        // st36.012 with its 1.5.
        rules(p.table, {Row("st19.105").Mkb("K35.8").Sh("sh1"), Row("st36.012").Mkb("K35.8")});
        kf("st19.105", 1.0);
        kf("st36.012", 1.5);
        EXPECT_EQ(run(p)->Result(), TKsg("st36.012", 1.5)) << p.name;
    }
}

TEST_F(Groupers1921, DrugSchemesBeginningWithSuptAreTried)
{
    for (const PeriodOf& p : kAllPeriods) {
        reset();
        stay(p.date, "C50.1", "sh1");
        // A drug row under the movement's pk with scheme supt01 lets the rule on supt01 fit beside
        // the rule on the stay's own sh1.
        drug(1, "101", "supt01");
        rules(p.table, {Row("st19.100").Mkb("C50.1").Sh("sh1"), Row("st19.101").Mkb("C50.1").Sh("supt01")});
        kf("st19.100", 1.0);
        kf("st19.101", 2.0);
        auto g = run(p);
        EXPECT_EQ(g->Result(), TKsg("st19.101", 2.0)) << p.name;
        // Both scheme KSGs are found, in this order, and the heavier st19.101 is chosen.
        EXPECT_EQ(g->FoundCodes(), QStringList({"st19.100", "st19.101"})) << p.name;
    }
}

TEST_F(Groupers1921, SetKsgReplacesTheCodeAndKeepsTheCoefficient)
{
    for (const PeriodOf& p : kAllPeriods) {
        reset();
        stay(p.date, "C50.1");
        rule(p.table, Row("st36.003").Mkb("C50.1"));
        kf("st36.003", 1.3);
        auto g = run(p);
        ASSERT_EQ(g->GetKSG(), QStringLiteral("st36.003")) << p.name;
        const QStringList found = g->FoundCodes();
        // SetKSG accepts the subcode in every period but 012019, where it returns false and leaves
        // st36.003.
        const bool offered = p.period != KsgPeriod::P012019;
        EXPECT_EQ(g->SetKSG("st36.003.018"), offered) << p.name;
        EXPECT_EQ(g->Result(), TKsg(offered ? "st36.003.018" : "st36.003", 1.3)) << p.name;
        // Either way the coefficient stays 1.3 and the found codes do not change.
        EXPECT_EQ(g->FoundCodes(), found) << p.name;
    }
}

TEST_F(Groupers1921, OperationRulesOfTheDiagnosisClassI)
{
    struct Case {
        const char* name;
        bool ownRules; // I21.0 has rules of its own, one of them with an operation
        // 012019, 012020, 042020, 012021, 072021
        const char* expected[5];
    } cases[] = {
        // The "I." operation rule counts in the cascade's operation step from 2020 on.
        {"cascade", true, {"0", "st10.005", "st10.005", "st10.005", "st10.005"}},
        // ... and in GroupByOperation in 042020 and 2021 only.
        {"surgical", false, {"0", "0", "st10.005", "st10.005", "st10.005"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            const PeriodOf& p = kAllPeriods[i];
            reset();
            stay(p.date, "I21.0");
            operations(1, {"A16.12.1"});
            // st10.005 is the I. rule with operation A16.12.1. st10.006 has the same operation
            // under K. and is never the expected result for I21.0.
            rules(p.table, {Row("st10.005").Mkb("I.").Nomk("A16.12.1"), Row("st10.006").Mkb("K.").Nomk("A16.12.1")});
            if (c.ownRules)
                rules(p.table, {Row("st10.002").Mkb("I21.0").Sex(2), Row("st10.003").Mkb("I21.0").Nomk("A16.9")});
            kf("st10.005", 1.0);
            EXPECT_EQ(run(p)->GetKSG(), QString::fromLatin1(c.expected[i])) << p.name << ": " << c.name;
        }
    }
}

TEST_F(Groupers1921, SchemeCascadeOf2021GivesZeroWhenItsLastLookUpFindsNoRule)
{
    // C91.0 with its scheme: the duration look-up finds one rule, the
    // operation rule does not fit, and no rule holds for any class.
    for (const PeriodOf& p : {kP012021, kP072021}) {
        reset();
        stay(p.date, "C91.0", "sh9");
        operations(1, {"A2"});
        // Only st19.060 has a coefficient, and the A1 rule cannot fit because only A2 was done,
        // yet the five-day stay still ends at "0".
        rules(p.table, {Row("st19.060").Mkb("C81-C96").Sh("sh9").Duration(2),
                        Row("st19.061").Mkb("C81-C96").Sh("sh9").Duration(3),
                        Row("st19.062").Mkb("C81-C96").Sh("sh9").Nomk("A1")});
        kf("st19.060", 1.0);
        EXPECT_EQ(run(p)->GetKSG(), QStringLiteral("0")) << p.name;
    }
}
