// The case look-ups behind the case-level coefficients: main diagnosis,
// severe comorbidity by period, combined operations, the comorbidity code
// test.

#include "cost/KSGCostClass.h"

#include "CoefTestCase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

const QDate Day(2024, 3, 10);

// A case whose movement of profile `prof` refers to diagnosis list 5 holding
// `mkb`.
CoefCase withDiagnosis(const char* mkb, const char* prof = "20", const char* lpu = "001")
{
    CoefCase cc;
    cc.movement(prof, Day.addDays(-5), Day, "I10", 0, lpu);
    cc.last().mkbListId = 5;
    cc.c.diagnosisLists.push_back({5, t("J18.9")});
    cc.c.diagnosisLists.push_back({5, t(mkb)});
    return cc;
}

// A case with one movement of the case's organisation whose service list 3
// holds `codes`.
CoefCase withServices(std::initializer_list<const char*> codes, const char* prof = "20", const char* lpu = "001")
{
    CoefCase cc;
    cc.movement(prof, Day.addDays(-5), Day, "I10", 0, lpu);
    cc.last().operListId = 3;
    for (const char* code : codes)
        cc.c.serviceLists.push_back({3, t(code)});
    return cc;
}

std::shared_ptr<MemoryCostReferenceSource> pairTables()
{
    auto s = std::make_shared<MemoryCostReferenceSource>();
    s->pairs[SurgeryPairTable::OperHir] = {{t("A16.1"), t("A16.2"), 0}, {t("A16.7"), t("A16.7"), 0}};
    s->pairs[SurgeryPairTable::OperHir2021] = {{t("A16.3"), t("A16.4"), 0}};
    s->pairs[SurgeryPairTable::OperHir2022] = {
        {t("A1"), t("A2"), 2}, {t("A3"), t("A4"), 2}, {t("A5"), t("A6"), 4},
        {t("A7"), t("A8"), 9}, {t("B1"), t("B2"), 1}, {t("B3"), t("B4"), 3}, {t("B5"), t("B6"), 5}};
    return s;
}

} // namespace

TEST(MainMkb, TheDiagnosisOfTheLastMovement)
{
    KSGCostClass calc(t("001"));
    CoefCase none;
    calc.MainMkb = t("X");
    calc.GetMainMkb(none.c);
    EXPECT_EQ(calc.MainMkb, QString());

    CoefCase cc;
    cc.movement("20", QDate(2024, 3, 1), QDate(2024, 3, 5), "K35.8")
        .movement("20", QDate(2024, 3, 3), QDate(2024, 3, 10), "I21.0")
        .movement("20", QDate(2024, 3, 2), QDate(2024, 3, 10), "J18.9")
        .movement("90", QDate(2024, 3, 10), QDate(2024, 3, 20), "Z00.0")
        .movement("20", QDate(2024, 3, 1), QDate(), "A00.0", 0, "002");  // no discharge: sorts first
    calc.GetMainMkb(cc.c);
    EXPECT_EQ(calc.MainMkb, t("I21.0"));  // admitted later on the same discharge day

    cc.movement("20", QDate(2024, 3, 3), QDate(2024, 3, 10), "C18.0");
    calc.GetMainMkb(cc.c);
    EXPECT_EQ(calc.MainMkb, t("I21.0"));  // equal dates: the greater code
    cc.movement("20", QDate(2024, 3, 3), QDate(2024, 3, 10), "K80.0", 0, "002");  // any organisation
    calc.GetMainMkb(cc.c);
    EXPECT_EQ(calc.MainMkb, t("K80.0"));
}

TEST(SevereComorbidity, ListsByPeriod)
{
    struct Row {
        const char* mkb;
        bool y2017, y2018, q2021, y2022;  // the lists of 2017, 2018 (and 2021 Q1), April 2021, 2022
    } rows[] = {
        {"E11.65", true, true, true, true},
        {"E14.99", true, true, true, true},
        {"E15", false, false, false, false},
        {"G80.1", true, true, true, true},
        {"G35", false, true, true, true},
        {"Z20.6", false, true, true, true},
        {"Z20.61", false, false, false, false},  // a one-code range matches that code only
        {"B22.7", false, false, true, true},
        {"Q78.0", false, false, true, true},
        {"E76.1", false, false, false, true},
        {"M08.2", false, false, false, true},
        {"I10", false, false, false, false},
    };
    for (const Row& r : rows) {
        const CoefCase cc = withDiagnosis(r.mkb);
        EXPECT_EQ(KSGCostClass::HasSevereComorbidity2017(cc.c), r.y2017) << r.mkb;
        EXPECT_EQ(KSGCostClass::HasSevereComorbidity2018(cc.c), r.y2018) << r.mkb;
        EXPECT_EQ(KSGCostClass::HasSevereComorbidity012021(cc.c), r.y2018) << r.mkb;
        EXPECT_EQ(KSGCostClass::HasSevereComorbidity042021(cc.c, QString()), r.q2021) << r.mkb;
        EXPECT_EQ(KSGCostClass::HasSevereComorbidity(cc.c, QString()), r.y2022) << r.mkb;
    }
}

TEST(SevereComorbidity, WhichMovementsCountAndExcludedLetters)
{
    // Profile 90 only: not counted.
    EXPECT_FALSE(KSGCostClass::HasSevereComorbidity2018(withDiagnosis("E11.65", "90").c));
    // Another organisation's movement of the case key counts.
    EXPECT_TRUE(KSGCostClass::HasSevereComorbidity2018(withDiagnosis("E11.65", "20", "002").c));
    // A list no movement refers to does not count.
    CoefCase other = withDiagnosis("I10");
    other.c.diagnosisLists.push_back({6, t("E11.65")});
    EXPECT_FALSE(KSGCostClass::HasSevereComorbidity2018(other.c));

    const CoefCase e761 = withDiagnosis("E76.1");
    EXPECT_FALSE(KSGCostClass::HasSevereComorbidity(e761.c, t("IE")));
    EXPECT_TRUE(KSGCostClass::HasSevereComorbidity(e761.c, t("IK")));
    EXPECT_FALSE(KSGCostClass::HasSevereComorbidity042021(withDiagnosis("B20.1").c, t("B")));
    EXPECT_TRUE(KSGCostClass::HasSevereComorbidity042021(withDiagnosis("B20.1").c, t("E")));
}

TEST(CombinedSurgery, PairsAmongTheCaseOwnServices)
{
    CostReference ref(pairTables());
    EXPECT_TRUE(KSGCostClass::HasCombinedSurgery2017(ref, withServices({"A16.2", "X", "A16.1"}).c));
    EXPECT_FALSE(KSGCostClass::HasCombinedSurgery2017(ref, withServices({"A16.1"}).c));
    EXPECT_TRUE(KSGCostClass::HasCombinedSurgery2017(ref, withServices({"A16.7"}).c));  // one row for both
    EXPECT_FALSE(KSGCostClass::HasCombinedSurgery2017(ref, withServices({"A16.1", "A16.2"}, "90").c));
    EXPECT_FALSE(KSGCostClass::HasCombinedSurgery2017(ref, withServices({"A16.1", "A16.2"}, "20", "002").c));
    EXPECT_FALSE(KSGCostClass::HasCombinedSurgery2020(ref, withServices({"A16.1", "A16.2"}).c));  // empty table
    EXPECT_TRUE(KSGCostClass::HasCombinedSurgery2021(ref, withServices({"A16.4", "A16.3"}).c));

    // The services of two movements of the case make a pair together.
    CoefCase two = withServices({"A16.3"});
    two.movement("20", Day, Day.addDays(2));
    two.last().operListId = 4;
    two.c.serviceLists.push_back({4, t("A16.4")});
    EXPECT_TRUE(KSGCostClass::HasCombinedSurgery2021(ref, two.c));
}

TEST(CombinedSurgery, FromTwentyTwentyTwoEachKindOfPairCountsOnce)
{
    CostReference ref(pairTables());
    struct Row {
        std::initializer_list<const char*> services;
        const char* sum;
    } rows[] = {
        {{"A1", "A2", "A3", "A4", "A5", "A6"}, "2.54"},  // two pairs of kind 2, one of kind 4
        {{"A1", "A2"}, "0.47"},
        {{"B1", "B2", "B3", "B4", "B5", "B6"}, "4.7"},
        {{"A7", "A8"}, "0"},  // an unknown kind adds nothing
        {{"A1"}, "0"},
        {{}, "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(KSGCostClass::GetCombinedSurgeryKoef(ref, withServices(r.services).c), Decimal::parse(r.sum))
            << r.sum;
}

TEST(IsComorbidityMkb, ByCodePrefix)
{
    struct Row {
        const char* mkb;
        int answer;
    } rows[] = {
        {"E14.9", 0}, {"E15", 1}, {"Z20.6", 0}, {"Z20.61", 0}, {"Z20", 1}, {"D61.9", 1}, {"B24", 0},
        {"", 1},      {"G3", 1},  {"G35.1", 0}, {"C91.1", 0}, {"C91.10", 0}, {"C91", 1}, {"e11", 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(KSGCostClass::IsComorbidityMkb(t(r.mkb)), r.answer) << r.mkb;
}

TEST(KslpStateShare, TheSharesOfTheKindsAndTheirSums)
{
    const char* shares[] = {"0", "0.05", "0.47", "1.16", "2.07", "3.49", "0"};
    for (int state = 0; state <= 6; ++state)
        EXPECT_EQ(kslpStateShare(state), Decimal::parse(shares[state])) << state;
    EXPECT_EQ(kslpStateShare(-1), Decimal());
    // A repeated service of kind 3 and another of kind 1.
    EXPECT_EQ(kslpStateShare(3) + kslpStateShare(1), Decimal::parse("1.21"));
}
