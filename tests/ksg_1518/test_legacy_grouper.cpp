// The grouper of the discharges before 2015 on its own rule tables, and the
// choice of the grouper of the older periods.

#include "OldKsgFixture.h"

#include "ksg/KSGClass.h"
#include "ksg/KSGClass012017.h"
#include "ksg/KSGClass012018.h"
#include "ksg/KSGClass032017.h"
#include "ksg/KSGClass032018.h"
#include "ksg/KSGClass052015.h"
#include "ksg/KSGClass072017.h"
#include "ksg/KSGClass2015.h"

#include <functional>
#include <typeinfo>

using namespace taven;
using namespace taven::test;

namespace {

// Discharge date of every case here; it lies in 2014, inside the coefficient rows that ksg()
// writes and in the period that the factory serves with the legacy grouper.
const QDate kDate(2014, 6, 10);

// Each helper writes one row of a pre-2015 rule table through the suite's shared database. A test
// seeds rows, stores a case with caseOf and reads the grouper's KSG.
class LegacyGrouper : public OldKsgDatabase {
protected:
    // Maps an operation code to the KSG it groups into.
    static void hir(const char* operation, const char* ksg)
    {
        db->exec("insert into spr_ksg_hir (kod_oper, ksg) values (?, ?)", {operation, ksg});
    }
    // Maps a main diagnosis code to its KSG.
    static void byDiagnosis(const char* mkb, const char* ksg)
    {
        db->exec("insert into spr_ksg_mkb (mkb, ksg) values (?, ?)", {mkb, ksg});
    }
    // The KSG's coefficient and group, and its condition row.
    static void ksg(const char* code, double value, int group = 1, int fieldException = 0, int newborns = 0,
                    int sex = 0, int age = 0)
    {
        // The coefficient row spans all of 2014, so kDate always finds it.
        kf(code, value, QDate(2014, 1, 1), QDate(2014, 12, 31), group);
        // Only a KSG with this condition row can be chosen: the case that writes the coefficient
        // alone ends at 199. The cases pair field exception 2 with an extraMkb range, 4 with
        // exclusion rows, and sex 2 with a spr_ksg_sex_oper row.
        db->exec("insert into spr_ksg_add_conditions (ksg, newborns_age, sex, age, field_exception) "
                 "values (?, ?, ?, ?, ?)",
                 {code, newborns, sex, age, fieldException});
    }
    // Lets the operation's KSG hold only when the main diagnosis lies between from and to. For
    // example, K35.8 lies inside K00–K99 but N20.0 lies outside it, which gives 199.
    static void extraMkb(const char* operation, const char* from, const char* to, const char* ksg)
    {
        db->exec("insert into spr_ksg_extra_mkb (oper, mkb1, mkb2, ksg) values (?, ?, ?, ?)",
                 {operation, from, to, ksg});
    }
    // An esort 0 row names the KSG the operation keeps. In the esort 1 case, a row naming a
    // diagnosis KSG sends the whole case to 199.
    static void exclusion(const char* operation, const char* ksg, int esort)
    {
        db->exec("insert into spr_ksg_exclus_other_ksg (oper, ksg, esort) values (?, ?, ?)", {operation, ksg, esort});
    }
    // Stores patient indef 1, the operations under list id 11, and one profile-40 movement from 1
    // June to kDate that points at that list. The defaults give a patient of sex 1 who is 54 at
    // discharge.
    static void caseOf(const char* mkb, std::initializer_list<const char*> ops, const QDate& birth = QDate(1960, 1, 1),
                       int sex = 1)
    {
        patient(1, birth, sex);
        operations(11, ops);
        movement(1, "40", QDate(2014, 6, 1), kDate, mkb, 11);
    }
    // Runs KSGClass directly for case 001/1 instead of through the factory. The sex is passed
    // apart from the stored patient, so the rule cases pass both the same value.
    static KSGClass legacy(int sex = 1)
    {
        KSGClass grouper(KsgEnvironment(db->db()), {QStringLiteral("001"), 1}, kDate, sex);
        grouper.Execute();
        return grouper;
    }
};

} // namespace

// With no rule rows, the cancer diagnosis C34.1 falls back to 201.1 and any other diagnosis, even
// an empty one, falls back to 199. The factory's Legacy grouper reports coefficient 0.0 and must
// agree with KSGClass run directly.
TEST_F(LegacyGrouper, NoRuleGivesTheCancerCodeOrTheGeneralCode)
{
    const std::pair<const char*, const char*> cases[] = {{"C34.1", "201.1"}, {"K35.8", "199"}, {"", "199"}};
    for (const auto& [mkb, expected] : cases) {
        caseOf(mkb, {});
        auto grouper = run(KsgPeriod::Legacy, 1, kDate);
        EXPECT_EQ(grouper->Result(), TKsg(expected, 0.0)) << mkb;
        EXPECT_EQ(legacy().GetKSG(), expected) << mkb;
        // Rolls back this case's rows so the next case starts from empty tables.
        db->connection().rollbackRestart();
    }
}

TEST_F(LegacyGrouper, NewbornClassEndsOnTheTwentyEighthDay)
{
    byDiagnosis("P07.3", "70");
    ksg("70", 1.5, 1, 0, 2); // newborns only
    const QDate admission(2014, 6, 1);
    // A birth 28 days before admission is newborn class 2 and keeps KSG 70, whose condition asks
    // for class 2; 29 days is class 1 and falls to 199. The age group turns from 2 to 1 exactly on
    // the 18th birthday at admission.
    struct Case {
        QDate birth;
        int ageGroup, newborn;
        const char* expected;
    } cases[] = {
        {admission.addDays(-28), 2, 2, "70"},
        {admission.addDays(-29), 2, 1, "199"},
        {QDate(1996, 6, 1), 1, 1, "199"}, // the 18th birthday
        {QDate(1996, 6, 2), 2, 1, "199"},
    };
    // A fresh indef per case keeps every patient and movement apart without a rollback.
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        patient(indef, c.birth);
        movement(indef, "40", admission, kDate, "P07.3");
        KSGClass grouper(KsgEnvironment(db->db()), {QStringLiteral("001"), indef}, kDate, 1);
        grouper.Execute();
        EXPECT_EQ(grouper.AgeGroup(), c.ageGroup) << indef;
        EXPECT_EQ(grouper.NewbornClass(), c.newborn) << indef;
        EXPECT_EQ(grouper.GetKSG(), c.expected) << indef;
    }
}

// The operation KSG and the diagnosis KSG compete by coefficient: 2.0 against 1.0 gives the
// operation's 50, and 2.0 against 3.0 gives the diagnosis's 60. The special KSGs 39 and 40 and the
// condition fields change that contest.
TEST_F(LegacyGrouper, OperationAndDiagnosisRules)
{
    struct Case {
        const char* name;
        std::function<void()> seed;
        const char* mkb;
        std::initializer_list<const char*> ops;
        int sex;
        const char* expected;
    } cases[] = {
        {"diagnosis only over a higher coefficient",
         [] { hir("A1", "50"); ksg("50", 2.0); byDiagnosis("K35.8", "60"); ksg("60", 1.0); }, "K35.8", {"A1"}, 1, "50"},
        {"diagnosis of a higher coefficient",
         [] { hir("A1", "50"); ksg("50", 2.0); byDiagnosis("K35.8", "60"); ksg("60", 3.0); }, "K35.8", {"A1"}, 1, "60"},
        {"KSG without a condition row takes no part",
         [] { hir("A1", "50"); kf("50", 2.0, QDate(2014, 1, 1), QDate(2014, 12, 31)); }, "K35.8", {"A1"}, 1, "199"},
        {"operation needing a diagnosis range, inside",
         [] { hir("A1", "51"); ksg("51", 2.0, 3, 2); extraMkb("A1", "K00", "K99", "51"); }, "K35.8", {"A1"}, 1, "51"},
        {"operation needing a diagnosis range, outside",
         [] { hir("A1", "51"); ksg("51", 2.0, 3, 2); extraMkb("A1", "K00", "K99", "51"); }, "N20.0", {"A1"}, 1, "199"},
        {"operation bound to a sex, other sex",
         [] {
             hir("A1", "52");
             ksg("52", 2.0, 1, 0, 0, 2);
             // Binds operation A1 to KSG 52, whose condition asks for sex 2, so a patient of sex 1
             // falls to 199.
             db->exec("insert into spr_ksg_sex_oper (ksg, oper) values ('52', 'A1')");
         },
         "K35.8", {"A1"}, 1, "199"},
        {"operation bound to a sex, its sex",
         [] {
             hir("A1", "52");
             ksg("52", 2.0, 1, 0, 0, 2);
             db->exec("insert into spr_ksg_sex_oper (ksg, oper) values ('52', 'A1')");
         },
         "K35.8", {"A1"}, 2, "52"},
        {"39 after an operation KSG 107",
         [] { hir("A3", "107"); ksg("107", 1.0); byDiagnosis("K35.8", "39"); ksg("39", 2.0, 3, 2); }, "K35.8", {"A3"}, 1,
         "107"},
        {"39 alone", [] { byDiagnosis("K35.8", "39"); ksg("39", 2.0, 3, 2); }, "K35.8", {}, 1, "39"},
        {"40 when an extra-diagnosis rule holds the operation KSG",
         [] {
             hir("A4", "53");
             ksg("53", 1.0);
             // The range K35.0–K35.9 holds K35.8, so operation KSG 53 at 1.0 is kept over
             // diagnosis KSG 40 at 2.0. The same seed without this row gives 40.
             extraMkb("A4", "K35.0", "K35.9", "53");
             byDiagnosis("K35.8", "40");
             ksg("40", 2.0);
         },
         "K35.8", {"A4"}, 1, "53"},
        {"40 when no extra-diagnosis rule holds it",
         [] { hir("A4", "53"); ksg("53", 1.0); byDiagnosis("K35.8", "40"); ksg("40", 2.0); }, "K35.8", {"A4"}, 1, "40"},
        {"operation excluding others, its own KSG",
         [] { hir("A5", "54"); ksg("54", 2.0, 3, 4); exclusion("A5", "54", 0); }, "K35.8", {"A5"}, 1, "54"},
        {"operation excluding others, another KSG",
         [] { hir("A5", "54"); ksg("54", 2.0, 3, 4); exclusion("A5", "55", 0); }, "K35.8", {"A5"}, 1, "199"},
        {"operation excluding others, a diagnosis rule of another excluded KSG",
         [] {
             hir("A5", "54");
             ksg("54", 2.0, 3, 4);
             exclusion("A5", "54", 0);
             // With this esort 1 row naming the diagnosis KSG 56, even the operation's own KSG 54
             // is lost and the case ends at 199.
             exclusion("A5", "56", 1);
             byDiagnosis("K35.8", "56");
         },
         "K35.8", {"A5"}, 1, "199"},
    };
    for (const Case& c : cases) {
        // Seeds the rules first, then stores the case, and runs KSGClass with the patient's own
        // sex.
        c.seed();
        caseOf(c.mkb, c.ops, QDate(1960, 1, 1), c.sex);
        EXPECT_EQ(legacy(c.sex).GetKSG(), c.expected) << c.name;
        db->connection().rollbackRestart();
    }
}

// Each date sits on a period's edge; for example, 30 April and 1 May 2015 split two classes. The
// 2014 date only needs some KsgLegacyGrouper, while the later dates need the exact class.
TEST(OldGrouperPeriods, EveryDischargeDateFromBefore2015To2018HasItsGrouper)
{
    struct Case {
        QDate date;
        std::function<bool(KsgGrouper*)> isClass;
    } cases[] = {
        {QDate(2014, 12, 31), [](KsgGrouper* g) { return dynamic_cast<KsgLegacyGrouper*>(g) != nullptr; }},
        {QDate(2015, 4, 30), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass2015); }},
        {QDate(2015, 5, 1), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass052015); }},
        {QDate(2017, 2, 28), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass012017); }},
        {QDate(2017, 6, 30), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass032017); }},
        {QDate(2017, 7, 1), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass072017); }},
        {QDate(2018, 3, 31), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass012018); }},
        {QDate(2018, 12, 31), [](KsgGrouper* g) { return typeid(*g) == typeid(KSGClass032018); }},
    };
    for (const Case& c : cases) {
        // A default KsgEnvironment carries no database, which is why Execute throws below.
        auto grouper = createGrouper(grouperPeriodFor(c.date), KsgEnvironment(), {"001", 1}, c.date, 1);
        ASSERT_NE(grouper, nullptr) << c.date.toString("dd.MM.yyyy").toStdString();
        EXPECT_TRUE(c.isClass(grouper.get())) << c.date.toString("dd.MM.yyyy").toStdString();
        // Without its data sources a grouper is a programming error.
        EXPECT_THROW(grouper->Execute(), std::logic_error) << c.date.toString("dd.MM.yyyy").toStdString();
    }
}

TEST(OldGrouperPeriods, CaseWithoutDischargeDateIsNotGroupedOnTheZeroDate)
{
    // An invalid date maps to no period, and even an explicit Legacy period then yields no
    // grouper.
    EXPECT_EQ(grouperPeriodFor(QDate()), KsgPeriod::None);
    EXPECT_EQ(createGrouper(KsgPeriod::Legacy, KsgEnvironment(), {"001", 1}, QDate(), 1), nullptr);
}
