// The movement walk's rules of 2019 to 2021: the drug scheme of st36.003,
// the choice of the best KSG of a list, the COVID sub-codes of 2020 and the
// split into the first and the second list.

#include "Ksg1921Fixture.h"

#include "ksg/Walk.h"

using namespace taven;
using namespace taven::test;

namespace {

// Tests the walk's rules that act on a grouper's result or on a case read back: the drug-scheme
// rule of st36.003, ChooseBestKsg over a reference cache, the COVID sub-codes of a base code, and
// ksgGoesToFirstList with each period's split rules. Walk1921 builds a KsgReferenceCache and an
// SqlKsgCaseSource on the fixture's database at construction, and the tests then write their rows
// and call the walk's functions directly. The drug-scheme test builds a further cache per case.
class Walk1921 : public Ksg1921Db {
protected:
    KsgReferenceCache reference{db->db()};
    SqlKsgCaseSource source{db->db()};
};

// Converts Latin-1 literals into the QStringList that the walk functions take and return.
QStringList listOf(std::initializer_list<const char*> codes)
{
    QStringList out;
    for (const char* c : codes)
        out << QString::fromLatin1(c);
    return out;
}

} // namespace

TEST_F(Walk1921, DrugSchemeOfSt36003)
{
    struct Lek {
        int id, count;
        const char* ksg;
    };
    struct Case {
        const char* name;
        PeriodOf p;
        const char* grouped; // what the grouper gives
        std::vector<const char*> regnums;
        std::vector<Lek> leks;
        const char* expected;
    } cases[] = {
        {"two injections of one drug", kP012021, "st36.003", {"101", "101"}, {{101, 2, "st36.003.001"}}, "st36.003.001"},
        {"the same in July 2021", kP072021, "st36.003", {"101", "101"}, {{101, 2, "st36.003.001"}}, "st36.003.001"},
        {"count differs", kP012021, "st36.003", {"101", "101"}, {{101, 3, "st36.003.001"}}, "st36.003.018"},
        {"no drugs", kP072021, "st36.003", {}, {{101, 2, "st36.003.001"}}, "st36.003.018"},
        {"the last row read wins", kP012021, "st36.003", {"101", "202", "101"},
         {{101, 2, "st36.003.001"}, {202, 2, "st36.003.002"}, {101, 2, "st36.003.005"}}, "st36.003.005"},
        {"registration number no whole number", kP072021, "st36.003", {"ЛП-101", "ЛП-101"},
         {{101, 2, "st36.003.001"}}, "st36.003.018"},
        {"2020: matched", kP012020, "st36.003", {"101"}, {{101, 1, "st36.003.003"}}, "st36.003.003"},
        {"2020: no st36.003.018", kP042020, "st36.003", {"101"}, {{101, 2, "st36.003.003"}}, "st36.003"},
        {"2019: no drug-scheme rule", kP012019, "st36.003", {"101"}, {{101, 1, "st36.003.003"}}, "st36.003"},
        {"another KSG", kP012021, "st36.004", {"101"}, {{101, 1, "st36.003.003"}}, "st36.004"},
    };
    for (const Case& c : cases) {
        reset();
        stay(c.p.date, "C50.1");
        rule(c.p.table, Row(c.grouped).Mkb("C50.1"));
        // 1.25 is carried into the expected TKsg, so each case also checks that the rule keeps the
        // coefficient while it changes the code.
        kf(c.grouped, 1.25);
        for (const char* r : c.regnums)
            drug(1, r);
        for (const Lek& l : c.leks)
            lek(l.id, l.count, l.ksg);
        auto g = run(c.p);
        // ASSERT stops the test when the grouper itself gives another code, since the rule under
        // test starts from that result.
        ASSERT_EQ(g->GetKSG(), QString::fromLatin1(c.grouped)) << c.name;
        // the rule as the batch's walk applies it in the period
        const KsgWalkRules& w = ksgPeriodRow(c.p.period).walk;
        // A cache built here sees the lek rows written for this case.
        KsgReferenceCache drugs(db->db()); // this case's SPR_KSG_LEK rows
        // Where the period's walk has no drug schemes the call is skipped and the grouped code
        // must stand, as in the 2019 case.
        if (w.drugSchemes)
            ksgApplyDrugSchemeRule(*g, drugs, source, movementRow(1).onkSlList, w.batch.drugSchemeFallback);
        EXPECT_EQ(g->Result(), TKsg(c.expected, 1.25)) << c.name;
    }
}

TEST_F(Walk1921, ChooseBestKsg)
{
    // The coefficients give a worked choice: st04.002 and st04.003 share 1.5 in 2020, st04.004
    // weighs 3.0 but only in 2019, and st12.013 weighs 5.0.
    kf("0", 0.0, QDate(2019, 1, 1), QDate(2021, 12, 31), 9);
    kf("st04.001", 1.0, QDate(2020, 1, 1), QDate(2020, 12, 31), 2);
    kf("st04.002", 1.5, QDate(2020, 1, 1), QDate(2020, 12, 31), 3);
    kf("st04.003", 1.5, QDate(2020, 1, 1), QDate(2020, 12, 31), 1);
    kf("st04.004", 3.0, QDate(2019, 1, 1), QDate(2019, 12, 31), 1);
    kf("st12.013", 5.0, QDate(2020, 1, 1), QDate(2020, 12, 31), 1);
    const std::optional<QDate> in2020 = QDate(2020, 6, 1);
    struct Case {
        QStringList codes;
        std::optional<QDate> date;
        KsgBaseCodes base;
        const char* expected;
    } cases[] = {
        {listOf({"st04.001", "st04.002"}), in2020, KsgBaseCodes::Any, "st04.002"},
        {listOf({"st04.001", "st04.002", "st04.003", "st04.002"}), in2020, KsgBaseCodes::Any, "st04.003"},
        {listOf({"st04.001", "st04.004"}), in2020, KsgBaseCodes::Any, "st04.001"},
        {listOf({"st04.001", "st04.004"}), std::nullopt, KsgBaseCodes::Any, "st04.004"},
        {listOf({"st04.001", "st12.013"}), in2020, KsgBaseCodes::Without, "st04.001"},
        {listOf({"st04.001", "st12.013"}), in2020, KsgBaseCodes::Only, "st12.013"},
        {listOf({"st04.001"}), in2020, KsgBaseCodes::Only, ""},
        {listOf({"st99.999"}), in2020, KsgBaseCodes::Any, "0"},
        {listOf({}), QDate(2022, 1, 1), KsgBaseCodes::Any, ""},
    };
    // Traces: with two entries of 1.5 the list holding st04.003 picks st04.003; with a 2020 date
    // st04.004 is out of range and st04.001 wins, with no date st04.004 wins; Without drops
    // st12.013 and Only keeps it alone, and Only with no such code gives an empty string; an
    // unknown code alone gives "0", and an empty list gives an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseBestKsg(reference, c.codes, c.date, c.base, QString()), QString::fromLatin1(c.expected))
            << c.codes.join(',').toStdString();
}

TEST_F(Walk1921, CovidSubCodesOfABaseCode)
{
    struct Case {
        const char* base;
        const char* extraOf2; // further diagnosis of movement 2
        const char* prof2;    // its profile
        const char* sh1;      // scheme of movement 1
        std::vector<const char*> expected;
    } cases[] = {
        {"st12.013", "", "30", "", {"st12.013.3"}},
        {"st12.013", "U07.1", "30", "", {"st12.013.3", "st12.013.2"}},
        {"st12.013", "U07.2", "90", "", {"st12.013.3"}},
        {"st12.013.0", "U07.2", "30", "", {"st12.013.3", "st12.013.1"}},
        {"st23.004", "U07.1", "30", "", {"st23.004.1"}},
        {"st23.004", "J12.8", "30", "", {"st23.004.2"}},
        {"st36.004", "", "30", "PCR", {"st36.004.1"}},
        {"st36.004", "", "30", "pcr", {"st36.004.2"}},
        {"st12.009.0", "", "30", "Prpn", {"st12.009.1"}},
        {"st12.009.0", "", "30", "PCR1KT/R", {"st12.009.2"}},
        {"st12.009.0", "", "30", "", {"st12.009.3"}},
        {"st12.009", "", "30", "PCR3", {"st12.009.4"}},
        {"st12.009", "U07.1", "30", "PCR3", {"st12.009.1"}},
        {"st12.008.0", "", "30", "PCR2+Prpn", {"st12.008.1"}},
        {"st12.008", "U07.1", "30", "", {"st12.008.3"}},
        {"st12.008", "", "30", "", {"st12.008.4"}},
        {"st04.001", "U07.1", "30", "PCR", {}},
        {"", "U07.1", "30", "PCR", {}},
    };
    for (const Case& c : cases) {
        reset();
        // Movement 1 runs from 1 to 10 November 2020 with J12.8 and scheme sh1; movement 2 ends
        // the day movement 1 begins and carries the profile and further diagnosis under test.
        movement(1, "40", QDate(2020, 11, 1), QDate(2020, 11, 10), "J12.8", c.sh1);
        movement(2, c.prof2, QDate(2020, 10, 20), QDate(2020, 11, 1), "J18.0");
        if (*c.extraOf2)
            extras(2, {c.extraOf2});
        QStringList expected;
        for (const char* e : c.expected)
            expected << QString::fromLatin1(e);
        // The case is read back through source after its rows are written. Example: base st12.013
        // with U07.1 in profile 30 gives st12.013.3 then st12.013.2, while U07.2 in profile 90
        // gives st12.013.3 alone.
        EXPECT_EQ(ksgCovidSubCodes(*source.readCase({"001", 1}), QString::fromLatin1(c.base), {}, false), expected)
            << c.base << " " << c.extraOf2 << " " << c.sh1;
    }
}

TEST_F(Walk1921, CovidStepOfAListThenTheChoiceWithoutBaseCodes)
{
    movement(1, "40", QDate(2020, 11, 1), QDate(2020, 11, 10), "J12.8");
    extras(1, {"U07.1"});
    kf("st12.013", 9.0, QDate(2020, 1, 1), QDate(2020, 12, 31));
    kf("st12.013.2", 2.0, QDate(2020, 1, 1), QDate(2020, 12, 31));
    kf("st12.013.3", 1.5, QDate(2020, 1, 1), QDate(2020, 12, 31));
    kf("st04.001", 0.5, QDate(2020, 1, 1), QDate(2020, 12, 31));
    // Weighs more than st12.013, but only before 2020: the base probe ignores validity.
    kf("st23.004", 9.5, QDate(2019, 1, 1), QDate(2019, 12, 31));

    const std::shared_ptr<KsgCaseData> c = source.readCase({"001", 1});
    QStringList list = listOf({"st04.001", "st12.013"});
    // Appends the sub-codes to the end of the list, leaving the codes already there in place.
    ksgAppendCovidSubCodes(reference, *c, list, {}, false);
    EXPECT_EQ(list, listOf({"st04.001", "st12.013", "st12.013.3", "st12.013.2"}));
    // Trace: Without drops the base code st12.013 of 9.0, leaving st04.001 at 0.5, st12.013.3 at
    // 1.5 and st12.013.2 at 2.0, so st12.013.2 wins.
    EXPECT_EQ(ChooseBestKsg(reference, list, QDate(2020, 11, 10), KsgBaseCodes::Without, QString()),
              QStringLiteral("st12.013.2"));

    list = listOf({"st12.013", "st23.004"});
    ksgAppendCovidSubCodes(reference, *c, list, {}, false);
    // Only the heavier base code st23.004 gets a sub-code, from the further diagnosis U07.1;
    // st12.013 gets none in this list.
    EXPECT_EQ(list, listOf({"st12.013", "st23.004", "st23.004.1"}));
}

TEST_F(Walk1921, SplitOf2019To2021)
{
    struct Case {
        const char *prof, *cls, *leadProf, *leadCls, *leadKsg;
        bool flag, first;
    } cases[] = {
        {"40", "K", "40", "I", "st04.001", false, true},   // same profile
        {"30", "I", "40", "I", "st04.001", false, true},   // same diagnosis class
        {"30", "K", "40", "I", "st04.001", false, false},  // neither
        {"30", "K", "40", "I", "st04.001", true, true},    // excluded diagnosis of the case
        {"40", "I", "40", "I", "st37.005", false, false},  // rehabilitation leads
        {"40", "I", "40", "I", "st36.016", false, false},
        {"40", "I", "40", "I", "st37.009", false, true},   // st37.008 to st37.010 are no rehabilitation here
        {"40", "I", "40", "I", "st37.001.1", false, true}, // nor the sub-codes
        {"40", "I", "40", "I", "st37.023", true, true},
    };
    // Every period must give the same answer for each case, for the batch's split rules and the
    // card's alike.
    for (const PeriodOf& p : kAllPeriods) {
        const KsgSplitRules& split = ksgPeriodRow(p.period).walk.batch.split;
        for (const Case& c : cases)
            EXPECT_EQ(ksgGoesToFirstList(split, c.prof, c.cls, QString(), c.leadProf, c.leadCls, c.leadKsg, c.flag),
                      c.first)
                << p.name << " " << c.prof << c.cls << " " << c.leadKsg;
        // The rehabilitation list holds 21 codes in every period, and the card's list equals the
        // batch's.
        EXPECT_EQ(split.rehabilitation.size(), 21) << p.name;
        EXPECT_EQ(ksgPeriodRow(p.period).walk.card.split.rehabilitation, split.rehabilitation) << p.name;
    }
}
