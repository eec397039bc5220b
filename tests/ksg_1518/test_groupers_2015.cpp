// The whole-stay groupers of 2015 on their rule table SPR_KSG_GROUPING.

#include "OldKsgFixture.h"

#include "ksg/KsgClasses.h"

using namespace taven;
using namespace taven::test;

namespace {

// The two grouping dates: of2015 runs the P2015 grouper on 10 March 2015 and of052015 runs P052015
// on 10 June 2015. Every stay starts on 1 March 2015, so both dates fall after the admission.
const QDate kMarch2015(2015, 3, 10);
const QDate kJune2015(2015, 6, 10);

// A row of SPR_KSG_GROUPING. Criteria left at their defaults are written as empty text or zero,
// and from and to bound the rule's validity, which covers all of 2015 unless a case narrows it.
struct Rule2015 {
    const char* ksg;
    const char* mkb = "";
    const char* nomk = "";
    int sex = 0;
    int age = 0;
    int dur = 0;
    QDate from{2015, 1, 1};
    QDate to{2015, 12, 31};
};

class Groupers2015 : public OldKsgDatabase {
protected:
    // Unlike the fixture's rule(), this writes the validity dates and has no columns for a further
    // diagnosis or a scheme.
    static void rule2015(const Rule2015& r)
    {
        db->exec("insert into spr_ksg_grouping (ksg, mkb, nomk_id, sex, age, duration_of_treatment, date_begin, "
                 "date_end) values (?, ?, ?, ?, ?, ?, ?, ?)",
                 {r.ksg, r.mkb, r.nomk, r.sex, r.age, r.dur, r.from, r.to});
    }
    static void rules2015(std::initializer_list<Rule2015> rows)
    {
        for (const Rule2015& r : rows)
            rule2015(r);
    }
    // A coefficient valid only through 2015, in group 1.
    static void kf2015(const char* ksg, double value) { kf(ksg, value, QDate(2015, 1, 1), QDate(2015, 12, 31)); }
    // A case of one movement of the given length, with its operations.
    static void stay(int indef, const char* mkb, int days, std::initializer_list<const char*> ops = {},
                     const QDate& birth = QDate(1960, 1, 1))
    {
        // Each case gets its own patient, operation list (100 + indef) and movement. The grouper
        // reads the stay by indef, so cases in one test never mix.
        patient(indef, birth);
        // With no operations, no operlist rows are written, but the movement still points to list
        // 100 + indef.
        operations(100 + indef, ops);
        movement(indef, "40", QDate(2015, 3, 1), QDate(2015, 3, 1).addDays(days), mkb, 100 + indef);
    }
    static QString of2015(int indef) { return group(KsgPeriod::P2015, indef, kMarch2015); }
    static QString of052015(int indef) { return group(KsgPeriod::P052015, indef, kJune2015); }
};

} // namespace

TEST_F(Groupers2015, AgeClassesEndBeforeTheirBoundary)
{
    rules2015({
        {.ksg = "11", .mkb = "K35.8", .age = 1},
        {.ksg = "12", .mkb = "K35.8", .age = 2},
        {.ksg = "13", .mkb = "K35.8", .age = 3},
        {.ksg = "10", .mkb = "K35.8"},
    });
    kf2015("11", 3.0);
    kf2015("12", 2.0);
    kf2015("13", 1.0);
    kf2015("10", 0.5);
    const QDate admission(2015, 3, 1);
    // Admission is 1 March 2015. Born 27 days before, the child is in class 1 ("11"). At 28 and 89
    // days it is in class 2, and at 90 days in class 3. Born on 1 March 1997, the patient turns 18
    // on admission day and takes the ageless rule "10". A day later they are still 17, so "13".
    // Coefficients fall from 3.0 to 0.5, so whenever an age rule matches alongside "10", the age
    // rule has the higher coefficient.
    const std::pair<QDate, const char*> cases[] = {
        {admission.addDays(-27), "11"},     {admission.addDays(-28), "12"}, {admission.addDays(-89), "12"},
        {admission.addDays(-90), "13"},     {QDate(1997, 3, 1), "10"},      // the 18th birthday: adult
        {QDate(1997, 3, 2), "13"},
    };
    int indef = 0;
    for (const auto& [birth, expected] : cases) {
        ++indef;
        stay(indef, "K35.8", 9, {}, birth);
        EXPECT_EQ(of2015(indef), expected) << birth.toString("dd.MM.yyyy").toStdString();
        EXPECT_EQ(of052015(indef), expected) << birth.toString("dd.MM.yyyy").toStdString();
    }
    // Later periods count the 28th day of life and the 18th birthday in.
    EXPECT_EQ(ksg::ageGroup(admission, admission.addDays(-28), false), 1);
    EXPECT_EQ(ksg::ageGroup(admission, QDate(1997, 3, 1), false), 5);
}

TEST_F(Groupers2015, StayOfThreeDaysMatchesBothDurationClassesFromMay)
{
    rules2015({{.ksg = "21", .mkb = "K40.0", .dur = 1}, {.ksg = "22", .mkb = "K40.0", .dur = 2}});
    kf2015("21", 2.0);
    kf2015("22", 1.0);
    // "21" gives way to "22" when both are candidates.
    exception("21", "22");
    struct Case {
        int days;
        const char* of2015;
        const char* of052015;
    } cases[] = {{2, "22", "22"}, {3, "21", "22"}, {4, "21", "21"}};
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        stay(indef, "K40.0", c.days);
        EXPECT_EQ(of2015(indef), c.of2015) << c.days;
        EXPECT_EQ(of052015(indef), c.of052015) << c.days;
    }
}

TEST_F(Groupers2015, OperationsAndTheirAbsence)
{
    // Rule "36" ends on 28 February 2015, before the stay of 1 March, so K42.0 groups to "0". "32"
    // gets its coefficient per case below.
    rules2015({
        {.ksg = "31", .mkb = "K40.0"},
        {.ksg = "32", .nomk = "A1"},
        {.ksg = "33", .mkb = "K41.0", .nomk = "A1"},
        {.ksg = "34", .mkb = "K41.0"},
        {.ksg = "3", .mkb = "O80.0", .nomk = "A2"},
        {.ksg = "35", .nomk = "A2"},
        {.ksg = "36", .mkb = "K42.0", .to = QDate(2015, 2, 28)},
    });
    kf2015("31", 1.0);
    kf2015("33", 5.0);
    kf2015("34", 1.0);
    kf2015("3", 2.0);
    kf2015("35", 3.0);
    kf2015("36", 1.0);
    struct Case {
        const char* mkb;
        std::initializer_list<const char*> ops;
        double kf32;
        const char* of2015;
        const char* of052015;
    } cases[] = {
        // Equal coefficients: a rule of any diagnosis sorts first in January; from
        // May the operation's candidate goes first.
        {"K40.0", {"A1"}, 1.0, "32", "32"},
        {"K40.0", {"A1"}, 0.9, "31", "31"},
        {"K41.0", {}, 1.0, "34", "34"},     // without operations only rules without one
        {"K41.0", {"A1"}, 1.0, "33", "33"},
        {"O80.0", {"A2"}, 1.0, "35", "3"},  // an operation of KSG 3 with the diagnosis takes no part
        {"K42.0", {}, 1.0, "0", "0"},       // the rule has ended
    };
    // Rows written here stay until the rollback at the end of the test, so each case uses a new
    // indef to keep its own stay.
    int indef = 0;
    for (const Case& c : cases) {
        ++indef;
        // Rewriting the coefficient of "32" lets each case compare it with 1.0 or 0.9 against the
        // fixed coefficients of the other KSGs.
        db->exec("delete from spr_ksg where ksg = '32'");
        kf2015("32", c.kf32);
        stay(indef, c.mkb, 9, c.ops);
        EXPECT_EQ(of2015(indef), c.of2015) << c.mkb << " " << c.kf32;
        EXPECT_EQ(of052015(indef), c.of052015) << c.mkb << " " << c.kf32;
    }
}

TEST_F(Groupers2015, WholeStayIsReadByTheCaseKey)
{
    rules2015({{.ksg = "37", .mkb = "K81.0", .nomk = "A3"}, {.ksg = "38", .mkb = "K80.1"}});
    kf2015("37", 2.0);
    kf2015("38", 1.0);
    patient(1, QDate(1960, 1, 1));
    operations(11, {"A3"});
    // The first movement carries operation A3 and diagnosis K80.1, and the second carries K81.0.
    // The result "37" needs K81.0 together with A3, so the stay joins the last diagnosis with the
    // first movement's operations.
    movement(1, "40", QDate(2015, 3, 1), QDate(2015, 3, 5), "K80.1", 11);
    movement(1, "90", QDate(2015, 3, 5), QDate(2015, 3, 10), "K81.0");
    EXPECT_EQ(of2015(1), "37");
    // Run without a movement pk, the June grouper still reads the stay, giving Mkb K81.0 and the
    // coefficient 2.0 of "37".
    auto grouper = run(KsgPeriod::P052015, 1, kJune2015);
    EXPECT_EQ(grouper->Mkb(), "K81.0");
    EXPECT_EQ(grouper->Result(), TKsg("37", 2.0));
}
