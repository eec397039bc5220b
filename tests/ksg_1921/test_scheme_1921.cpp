// The scheme look-ups of 2019 to 2021 and the other step shapes of 2019 and
// 2020, each step called on a grouper prepared on a stored movement.

#include "Ksg1921Fixture.h"

#include "ksg/KSGClass012019.h"
#include "ksg/KSGClass012020.h"
#include "ksg/KSGClass012021.h"
#include "ksg/KSGClass042020.h"
#include "ksg/KSGClass072021.h"
#include "ksg/KsgError.h"

#include <functional>

using namespace taven;
using namespace taven::test;

namespace {

// Checks the scheme step, the further-diagnosis step, the operation steps and whole runs of the
// groupers of 2019 to 2021, each on a case the fixture writes into the database just before the
// grouper is opened. eachPeriod calls a setup callback once per grouper, then opens that grouper
// on its period and runs one step, so every grouper reads rows written for its own period. Steps
// reaches the kernel's protected steps through member pointers named in a derived type.
// Table-driven tests loop over cases and tag each failure with the case or period name.
class Scheme1921 : public Ksg1921Db {
protected:
    // The step of every grouper of 2019 to 2021 on movement 1, in the order
    // of kAllPeriods.
    std::vector<QString> eachPeriod(const std::function<QString(KsgGroupingKernel&)>& step,
                                    const std::function<void(const PeriodOf&)>& setup)
    {
        std::vector<QString> out;
        // Each grouper is opened and its step run before the next setup call, so the result
        // reflects only the rows that setup wrote for that period's table.
        setup(kP012019);
        out.push_back(step(*open<KSGClass012019>(kP012019)));
        setup(kP012020);
        out.push_back(step(*open<KSGClass012020>(kP012020)));
        setup(kP042020);
        out.push_back(step(*open<KSGClass042020>(kP042020)));
        setup(kP012021);
        out.push_back(step(*open<KSGClass012021>(kP012021)));
        setup(kP072021);
        out.push_back(step(*open<KSGClass072021>(kP072021)));
        return out;
    }
};

// Calls a protected step of the kernel through a grouper of any period.
struct Steps : KsgGroupingKernel {
    // Naming the protected member through the derived type Steps is allowed, and the resulting
    // pointer is to a KsgGroupingKernel member, so it can be applied to any kernel g handed in by
    // eachPeriod.
    static QString scheme(KsgGroupingKernel& g) { return (g.*&Steps::GroupByScheme)(); }
    static QString secondary(KsgGroupingKernel& g) { return (g.*&Steps::GroupByDiagnosisSecondary)(); }
    static QString operation(KsgGroupingKernel& g, const char* n, int a)
    {
        // The operation code arrives as a Latin-1 literal; the trailing 0 is passed unchanged by
        // every test here.
        return (g.*&Steps::GroupByOperation)(QString::fromLatin1(n), a, 0);
    }
    static QString operationDiagnosis(KsgGroupingKernel& g, const char* n, const char* m)
    {
        // Both codes are Latin-1 literals; the 6 and the 0 are passed unchanged by the one test
        // that uses this step.
        return (g.*&Steps::GroupByOperationDiagnosis)(QString::fromLatin1(n), QString::fromLatin1(m), 6, 0);
    }
};

// Builds the expected vector from literals so it compares directly with eachPeriod's result, one
// entry per grouper in the same order.
std::vector<QString> codes(std::initializer_list<const char*> list)
{
    std::vector<QString> out;
    for (const char* c : list)
        out.push_back(QString::fromLatin1(c));
    return out;
}

} // namespace

// Compares only the two groupers of 2021 on identical rows, so each case shows where the cascades
// differ. In the third case the rule's scheme SH001 differs from the stay's sh001 only in letter
// case: cascade A still returns st19.001, while B returns "0". In the fourth, A takes st19.005 and
// B returns "0" although the only rule carries an operation code.
TEST_F(Scheme1921, CascadesOf2021)
{
    struct Case {
        const char* name;
        const char* mkb;
        const char* sh;
        std::vector<const char*> ops, extras;
        std::vector<Row> rows;
        const char* cascadeA; // KSGClass012021
        const char* cascadeB; // KSGClass072021
    } cases[] = {
        {"two rules with the extra diagnosis: A takes the first, B goes on",
         "C50.1", "sh001", {}, {"I10"},
         {Row("st19.001").Mkb("C50.1").Mkb2("I10").Sh("sh001").Nomk("A9"),
          Row("st19.002").Mkb("C50.1").Mkb2("I10").Sh("sh001").Nomk("A9"),
          Row("st19.003").Mkb("C50.1").Sh("SH001")},
         "st19.001", "st19.003"},
        {"extra diagnosis C. stands for any C diagnosis",
         "C50.1", "sh001", {}, {"C77.0"}, {Row("st19.004").Mkb("C50.1").Mkb2("C.").Sh("sh001")},
         "st19.004", "st19.004"},
        {"scheme of step 1 compared as stored",
         "C50.1", "sh001", {}, {"I10"},
         {Row("st19.001").Mkb("C50.1").Mkb2("I10").Sh("SH001").Nomk("A9")},
         "st19.001", "0"},
        {"B wants an empty nomk_id at step 2",
         "C50.1", "sh001", {}, {},
         {Row("st19.005").Mkb("C50.1").Sh("sh001").Nomk("A9")},
         "st19.005", "0"},
        {"one operation rule of any diagnosis",
         "K35.8", "sh002", {"A1"}, {},
         {Row("st19.010").Mkb("K80.0").Nomk("A1").Sh("Sh002"), Row("st19.011").Nomk("A1").Sh("sh002").Frakcii("fr01-05")},
         "st19.010", "st19.010"},
        {"two operation rules: A ends empty, B takes the one of the diagnosis",
         "C50.1", "sh002", {"A1", "A2"}, {},
         {Row("st19.010").Mkb("C50.9").Nomk("A1").Sh("sh002"), Row("st19.011").Nomk("A2").Sh("sh002"),
          Row("st19.012").Mkb("C00-C80").Sh("sh002")},
         "", ""},
        {"no operation rule: the C00-C80 rules",
         "C50.1", "sh002", {"A1"}, {}, {Row("st19.012").Mkb("C00-C80").Sh("SH002")}, "st19.012", "st19.012"},
        {"no operation rule outside C00-C80.99",
         "C91.0", "sh002", {}, {}, {Row("st19.012").Mkb("C00-C80").Sh("sh002")}, "0", "0"},
        {"rb4cov whatever was found",
         "U07.1", "RB4COV", {}, {}, {Row("st12.013").Mkb("U07.1").Sh("rb4cov")}, "st37.022", "st37.022"},
        {"B asks the age condition",
         "K35.8", "sh003", {}, {}, {Row("st19.020").Mkb("K35.8").Sh("sh003").Age(4)}, "st19.020", "0"},
    };
    // Every case starts from reset() and writes its stay, operations, further diagnoses and rules
    // anew.
    for (const Case& c : cases) {
        reset();
        // The stay is written once with the date of kP012021, and both groupers below read that
        // same stay.
        stay(kP012021.date, c.mkb, c.sh);
        for (const char* op : c.ops)
            operations(1, {op});
        // Every further diagnosis of a case goes in under list id 1.
        for (const char* e : c.extras)
            db->exec("insert into mkb_list (id, mkb) values (1, ?)", {e});
        for (const PeriodOf& p : {kP012021, kP072021})
            for (const Row& r : c.rows)
                rule(p.table, r);
        // Both periods' tables hold the same rows; each grouper reads its own.
        EXPECT_EQ(Steps::scheme(*open<KSGClass012021>(kP012021)), QString::fromLatin1(c.cascadeA)) << c.name;
        // B is opened after A on unchanged rows, so the two expected columns differ only through
        // the cascades.
        EXPECT_EQ(Steps::scheme(*open<KSGClass072021>(kP072021)), QString::fromLatin1(c.cascadeB)) << c.name;
    }
}

// Only the first three results of eachPeriod, those of the groupers of 2019 and 2020, are
// compared; the two of 2021 are computed but not checked. The letter-case cases show the split: a
// rule with scheme SH001 for a stay with sh001 gives "0" in 012019 and 012020 but st19.005 in
// 042020.
TEST_F(Scheme1921, SchemeLookUpOf2019And2020)
{
    struct Case {
        const char* name;
        const char* mkb;
        const char* sh;
        std::vector<const char*> ops, extras;
        std::vector<Row> rows;
        const char* expected[3]; // 012019, 012020, 042020
    } cases[] = {
        {"extra diagnosis first, compared exactly",
         "C50.1", "sh001", {}, {"I10"},
         {Row("st19.002").Mkb("C50.1").Sh("sh001"), Row("st19.001").Mkb("C50.1").Mkb2("I10").Sh("sh001")},
         {"st19.001", "st19.001", "st19.001"}},
        {"no C. alternative for the extra diagnosis",
         "C50.1", "sh001", {}, {"C77.0"},
         {Row("st19.003").Mkb("C50.1").Sh("sh001"), Row("st19.004").Mkb("C50.1").Mkb2("C.").Sh("sh001")},
         {"st19.003", "st19.003", "st19.003"}},
        {"letter case: only 042020 in steps 2 to 4",
         "C50.1", "sh001", {}, {}, {Row("st19.005").Mkb("C50.1").Sh("SH001")}, {"0", "0", "st19.005"}},
        {"letter case never in step 1",
         "C50.1", "sh001", {}, {"I10"},
         {Row("st19.001").Mkb("C50.1").Mkb2("I10").Sh("SH001"), Row("st19.006").Mkb("C50.1").Sh("sh001")},
         {"st19.006", "st19.006", "st19.001"}},
        {"one operation rule",
         "K35.8", "sh002", {"A1"}, {}, {Row("st19.010").Mkb("K80.0").Nomk("A1").Sh("sh002")},
         {"st19.010", "st19.010", "st19.010"}},
        {"two operation rules leave it empty",
         "C50.1", "sh002", {"A1", "A2"}, {},
         {Row("st19.010").Nomk("A1").Sh("sh002"), Row("st19.011").Nomk("A2").Sh("sh002"),
          Row("st19.012").Mkb("C00-C80").Sh("sh002")},
         {"", "", ""}},
        {"C00-C80 rules for a C diagnosis",
         "C50.1", "sh002", {}, {}, {Row("st19.012").Mkb("C00-C80").Sh("Sh002")}, {"0", "0", "st19.012"}},
        {"no rb mapping",
         "U07.1", "rb4cov", {}, {}, {}, {"0", "0", "0"}},
        {"no age, sex or duration condition",
         "K35.8", "sh003", {}, {}, {Row("st19.020").Mkb("K35.8").Sh("sh003").Age(4).Sex(2).Duration(3)},
         {"st19.020", "st19.020", "st19.020"}},
    };
    for (const Case& c : cases) {
        // The setup lambda captures the current case by reference; eachPeriod runs it to the end
        // before the loop moves on, so c is still alive for every call.
        const auto got = eachPeriod(Steps::scheme, [&](const PeriodOf& p) {
            reset();
            stay(p.date, c.mkb, c.sh);
            for (const char* op : c.ops)
                operations(1, {op});
            for (const char* e : c.extras)
                db->exec("insert into mkb_list (id, mkb) values (1, ?)", {e});
            for (const Row& r : c.rows)
                rule(p.table, r);
        });
        // The names of the first three entries of kAllPeriods label the failing grouper, in the
        // order eachPeriod pushes its results.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got[static_cast<size_t>(i)], QString::fromLatin1(c.expected[i]))
                << kAllPeriods[i].name << ": " << c.name;
    }
}

TEST_F(Scheme1921, FurtherDiagnosisLookUps)
{
    // A rule with a scheme found for a movement without one only in 2019;
    // "C." is no alternative there; 2021 keeps the look-up of 2024.
    auto setup = [&](const char* rows) {
        // The inner lambda copies the rows pointer; both callers pass string literals, so the
        // pointer stays valid through the whole eachPeriod run.
        return [=](const PeriodOf& p) {
            reset();
            stay(p.date, "E11.9");
            extras(1, {"C77.0", "R54"});
            // QLatin1String compares text, not pointers, so any text other than "scheme" writes
            // the rule without a scheme.
            if (QLatin1String(rows) == QLatin1String("scheme"))
                rule(p.table, Row("st34.001").Mkb("E11.9").Mkb2("R54").Sh("sh1"));
            else
                rule(p.table, Row("st34.002").Mkb("E11.9").Mkb2("C."));
        };
    };
    // Only the 2019 grouper returns the rule that carries a scheme; the other four return "0".
    EXPECT_EQ(eachPeriod(Steps::secondary, setup("scheme")), codes({"st34.001", "0", "0", "0", "0"}));
    // The "C." rule matches the further diagnosis C77.0 only in the two groupers of 2021; the
    // three of 2019 and 2020 return "0".
    EXPECT_EQ(eachPeriod(Steps::secondary, setup("class")), codes({"0", "0", "0", "st34.002", "st34.002"}));
}

TEST_F(Scheme1921, FurtherDiagnosisWithAnOperationIsMatchedExactly)
{
    auto setup = [&](const char* mkb2) {
        return [=](const PeriodOf& p) {
            reset();
            stay(p.date, "K35.8");
            extras(1, {"C77.0", "K35.8"});
            operations(1, {"A16.1"});
            // The rule has no main diagnosis, only a further one, the operation A16.1 and Age(6).
            rule(p.table, Row("st04.030").Mkb2(mkb2).Nomk("A16.1").Age(6));
            kf("st04.030", 1.0);
        };
    };
    // Runs the whole grouper rather than one step, so the result is GetKSG after the full cascade.
    auto execute = [](KsgGroupingKernel& g) {
        g.Execute();
        return g.GetKSG();
    };
    // The further diagnosis equal to the main one does not count.
    EXPECT_EQ(eachPeriod(execute, setup("K35.8")), codes({"0", "0", "0", "0", "0"}));
    // With the further diagnosis C77.0 given literally, all five groupers return st04.030.
    EXPECT_EQ(eachPeriod(execute, setup("C77.0")), codes({"st04.030", "st04.030", "st04.030", "st04.030", "st04.030"}));
    // "C." as the rule's further diagnosis is accepted only by the two groupers of 2021.
    EXPECT_EQ(eachPeriod(execute, setup("C.")), codes({"0", "0", "0", "st04.030", "st04.030"}));
}

TEST_F(Scheme1921, AgeOrderedOperationLookUpAsksNothingOfTheSchemeBefore2021)
{
    auto setup = [&](const PeriodOf& p) {
        reset(p.date.addYears(-10)); // group 5
        stay(p.date, "K35.8");
        operations(1, {"A16.1"});
        // Both rules share operation A16.1: st04.040 with Age(5) and scheme x, st04.041 with
        // Age(6).
        rules(p.table, {Row("st04.040").Nomk("A16.1").Age(5).Sh("x"), Row("st04.041").Nomk("A16.1").Age(6)});
    };
    auto step = [](KsgGroupingKernel& g) { return Steps::operation(g, "A16.1", 5); };
    // Called with age 5, the three groupers of 2019 and 2020 return st04.040 despite its scheme x;
    // both of 2021 return "0".
    EXPECT_EQ(eachPeriod(step, setup), codes({"st04.040", "st04.040", "st04.040", "0", "0"}));
}

TEST_F(Scheme1921, St19038FromAnOperationWithADiagnosis)
{
    auto setup = [&](const PeriodOf& p) {
        reset();
        stay(p.date, "C50.1");
        rule(p.table, Row("st19.038").Mkb("C50.1").Nomk("A11.12.001.002"));
    };
    auto step = [](KsgGroupingKernel& g) { return Steps::operationDiagnosis(g, "A11.12.001.002", "C50.1"); };
    // Four groupers return st19.038 for the operation with diagnosis C50.1; only KSGClass072021
    // returns "0".
    EXPECT_EQ(eachPeriod(step, setup), codes({"st19.038", "st19.038", "st19.038", "st19.038", "0"}));
}

TEST_F(Scheme1921, DurationLookUpOf2019TakesTheDiagnosisInCapitals)
{
    // A diagnosis stored in small letters: its own rules, and a duration rule
    // written in capitals that only 2019 finds.
    auto setup = [&](const PeriodOf& p) {
        reset();
        // The movement runs from two days before the period date to that date, with its diagnosis
        // stored in small letters.
        movement(1, "40", p.date.addDays(-2), p.date, "k80.0");
        // The first two rules match the diagnosis as stored; only the third, in capitals, carries
        // Duration(1).
        rules(p.table, {Row("st04.020").Mkb("k80.0"), Row("st04.021").Mkb("k80.0"),
                        Row("st04.022").Mkb("K80.0").Duration(1)});
        kf("st04.022", 1.0);
    };
    auto execute = [](KsgGroupingKernel& g) {
        g.Execute();
        return g.GetKSG();
    };
    // Only the 2019 grouper ends on the capital-letter duration rule st04.022; every later one
    // returns "0".
    EXPECT_EQ(eachPeriod(execute, setup), codes({"st04.022", "0", "0", "0", "0"}));
}

namespace {

// The case tables of the database, with the operations of one list unreadable.
class FailingOperations : public SqlKsgCaseSource {
public:
    // Reads the case like SqlKsgCaseSource, but operations() throws KsgDataError for the one list
    // id given here and passes every other id to the base class.
    FailingOperations(QSqlDatabase db, int list) : SqlKsgCaseSource(std::move(db)), m_list(list) {}
    QStringList operations(int operListId) override
    {
        if (operListId == m_list)
            throw KsgDataError(QStringLiteral("operation list unreadable"));
        return SqlKsgCaseSource::operations(operListId);
    }

private:
    // The operation list id whose read fails; the test below uses 2.
    int m_list;
};

} // namespace

// Each row pairs a period with the KSG expected after Execute and the number of dialogs shown:
// with the operations unreadable, 012019 returns "0" and shows none, while both groupers of 2020
// return st10.001 and show one.
TEST_F(Scheme1921, AFailedReadOfTheOperationsEndsTheRunOnlyIn2019)
{
    struct Expected {
        PeriodOf p;
        const char* ksg;
        int messages;
    } cases[] = {{kP012019, "0", 0}, {kP012020, "st10.001", 1}, {kP042020, "st10.001", 1}};
    for (const Expected& c : cases) {
        reset();
        // dialogs collects what a run shows; clearing it per case keeps the count to one period.
        dialogs.clear();
        stay(c.p.date, "I21.0");
        // A further movement with the same I diagnosis, whose operations are read by the cascade.
        movement(2, "30", c.p.date.addDays(-20), c.p.date.addDays(-10), "I21.0");
        rules(c.p.table, {Row("st10.001").Mkb("I21.0"), Row("st10.002").Mkb("I21.0").Nomk("A16.9")});
        kf("st10.001", 1.0);
        KsgEnvironment env = environment();
        // Replacing env.cases makes the grouper read the case through FailingOperations, with list
        // 2 the one made to fail.
        env.cases = std::make_shared<FailingOperations>(db->db(), 2);
        auto g = createGrouper(c.p.period, env, {"001", 1}, c.p.date, 1);
        // The grouper works on movement 1; the failure comes from the operations the cascade reads
        // for the further movement.
        g->setMovement(movementRow(1));
        g->Execute();
        EXPECT_EQ(g->GetKSG(), QString::fromLatin1(c.ksg)) << c.p.name;
        EXPECT_EQ(dialogs.shown.size(), c.messages) << c.p.name;
    }
}
