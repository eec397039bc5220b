// The short-stay coefficients of each period for the first and the second
// KSG, with the fixed lists and the ksg_short tables.

#include "cost/CoefficientLists.h"
#include "cost/KSGCostClass.h"
#include "data/DataError.h"

#include "CoefTestCase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Builds the expected coefficient from its text with Decimal::parse, so the fields are compared
// exactly against values such as "0.5" or "0.8", with no rounding from a floating-point literal.
Decimal d(const char* s)
{
    return Decimal::parse(s);
}

// ksg_short2024 lists st04.002 and st36.001; ksg_short2023 lists st04.002;
// ksg_short2022 lists st04.003.
std::shared_ptr<MemoryCostReferenceSource> shortTables()
{
    auto s = std::make_shared<MemoryCostReferenceSource>();
    // The rows depend on st36.001 being in the 2024 table only. The 2023 routine gives 0.5 for it,
    // because it reads KsgShort2023.
    s->lists[CostCodeTable::KsgShort2024] = {t("st04.002"), t("st36.001")};
    s->lists[CostCodeTable::KsgShort2023] = {t("st04.002")};
    // st04.003 is only in the 2022 table. That is why it gets 1 from the 2022 routine and 0.5 from
    // the 2021 routine, which reads no table.
    s->lists[CostCodeTable::KsgShort2022] = {t("st04.003")};
    return s;
}

// Every codes() lookup throws DataError. The last test uses it to show that a lookup failure
// leaves GetShortStayKoef2024 as an exception, rather than the code being treated as unlisted.
class FailingShortTable : public MemoryCostReferenceSource {
public:
    QStringList codes(CostCodeTable) override { throw DataError(t("Table unknown KSG_SHORT2024")); }
};

} // namespace

// The counts pin each fixed list, and the contains checks pin codes that separate neighbouring
// lists. The Ksg2 variant of the January 2020 list is one code shorter (78 against 79) and lacks
// st30.006. st12.009.2 is in the March 2020 list but not in the 2021 list, which has the same
// count.
TEST(ShortStayLists, HoldTheCodesOfTheirRules)
{
    EXPECT_EQ(coef::shortStayFull2018().size(), 78);
    EXPECT_EQ(coef::shortStayFull012020().size(), 79);
    EXPECT_EQ(coef::shortStayFull012020Ksg2().size(), 78);
    EXPECT_FALSE(coef::shortStayFull012020Ksg2().contains(t("st30.006")));
    EXPECT_EQ(coef::shortStayFull032020().size(), 82);
    EXPECT_EQ(coef::shortStayFull2021().size(), 82);
    EXPECT_EQ(coef::shortStayRehabR().size(), 26);
    EXPECT_FALSE(coef::shortStayRehabR().contains(t("st37.024")));
    EXPECT_EQ(coef::shortStayFullF().size(), 46);
    EXPECT_EQ(coef::shortStayFullS().size(), 7);
    EXPECT_TRUE(coef::shortStayFull012020().contains(t("st36.003.018")));
    EXPECT_TRUE(coef::shortStayFull032020().contains(t("st12.009.2")));
    EXPECT_FALSE(coef::shortStayFull2021().contains(t("st12.009.2")));
    EXPECT_TRUE(coef::shortStayFull2021().contains(t("st19.074")));
}

TEST(ShortStayKoef, FromTwentyTwentyThreeForKsg1)
{
    // Each row picks the 2024 routine or the 2023 routine. A surgical flag of 1 gives 0.8 and a
    // flag of 2 gives 0.5, so only 1 counts as surgical. The result code decides listed codes:
    // st04.002 gives 0.5 with result 102 and 1 with 101 or 109.
    struct Row {
        const char* what;
        bool y2024;
        const char* ksg;
        QDate date;
        int surgical, rezobr;
        const char* koef;
    } rows[] = {
        {"list R after April 2023", true, "st37.010", QDate(2024, 5, 15), 0, 102, "0.2"},
        {"list R before April 2023", false, "st37.010", QDate(2023, 3, 15), 0, 102, "0.5"},
        {"list R from April 2023 (2023)", false, "st37.010", QDate(2023, 4, 1), 0, 102, "0.2"},
        {"st37.024 is not in list R", true, "st37.024", QDate(2024, 5, 15), 0, 102, "0.5"},
        {"surgical", true, "st09.001", QDate(2024, 5, 15), 1, 102, "0.8"},
        {"surgical flag 2 is not surgical", true, "st09.001", QDate(2024, 5, 15), 2, 102, "0.5"},
        {"surgical in list F", true, "st36.030", QDate(2024, 5, 15), 1, 102, "1"},
        {"listed, result 102", true, "st04.002", QDate(2024, 5, 15), 0, 102, "0.5"},
        {"listed, result 101", true, "st04.002", QDate(2024, 5, 15), 0, 101, "1"},
        {"listed, result 109", true, "st04.002", QDate(2024, 5, 15), 0, 109, "1"},
        {"unlisted, result 101", true, "st04.005", QDate(2024, 5, 15), 0, 101, "0.5"},
        {"listed in 2024 only, 2023 routine", false, "st36.001", QDate(2023, 5, 15), 0, 101, "0.5"},
        {"list S", true, "st36.010", QDate(2024, 5, 15), 0, 102, "1"},
        {"list F", true, "st19.125", QDate(2024, 5, 15), 0, 102, "1"},
    };
    // A fresh reference and calculator for each row keep a coefficient from one row out of the
    // next row's check.
    for (const Row& r : rows) {
        CostReference ref(shortTables());
        KSGCostClass calc(t("001"));
        if (r.y2024)
            calc.GetShortStayKoef2024(ref, t(r.ksg), 2, r.date, r.surgical, r.rezobr);
        else
            calc.GetShortStayKoef2023(ref, t(r.ksg), 2, r.date, r.surgical, r.rezobr);
        // The KSG 1 routines must leave ShortStayKoefKsg2 at its default Decimal().
        EXPECT_EQ(calc.ShortStayKoef, d(r.koef)) << r.what;
        EXPECT_EQ(calc.ShortStayKoefKsg2, Decimal()) << r.what;
    }
}

TEST(ShortStayKoef, FromTwentyTwentyThreeForKsg2)
{
    // For the second KSG the first KSG matters. st04.002 gets 1 after rehabilitation st37.005, but
    // 0.5 after st36.001 or a short code such as "st3". st02.001 gets 1 only after st02.003 or
    // st02.004.
    struct Row {
        const char* what;
        const char* ksg2;
        const char* ksg1;
        int surgical;
        const char* koef;
    } rows[] = {
        {"st02.001 after st02.004", "st02.001", "st02.004", 0, "1"},
        {"st02.001 after st02.003", "st02.001", "st02.003", 0, "1"},
        {"st02.001 after st02.005", "st02.001", "st02.005", 0, "0.5"},
        {"listed after a rehabilitation KSG 1", "st04.002", "st37.005", 0, "1"},
        {"listed after another KSG 1", "st04.002", "st36.001", 0, "0.5"},
        {"listed after a short KSG 1", "st04.002", "st3", 0, "0.5"},
        {"list R", "st37.021", "st04.005", 0, "0.2"},
        {"surgical", "st09.001", "st04.005", 1, "0.8"},
        {"list S", "st36.016", "st04.005", 0, "1"},
    };
    // Every row uses a 2024 date, so they all go through GetShortStayKoef2024Ksg2 and its
    // ksg_short2024 table.
    const QDate date(2024, 5, 15);
    for (const Row& r : rows) {
        CostReference ref(shortTables());
        KSGCostClass calc(t("001"));
        calc.GetShortStayKoef2024Ksg2(ref, t(r.ksg2), 1, date, r.surgical, t(r.ksg1));
        EXPECT_EQ(calc.ShortStayKoefKsg2, d(r.koef)) << r.what;
        // The KSG 2 routine must leave the KSG 1 field at its default.
        EXPECT_EQ(calc.ShortStayKoef, Decimal()) << r.what;
    }
    // The 2023 routine reads ksg_short2023: st36.001 is not listed there.
    CostReference ref(shortTables());
    KSGCostClass calc(t("001"));
    // Compare the row "listed after a rehabilitation KSG 1": st04.002 gets 1 there from the 2024
    // routine.
    calc.GetShortStayKoef2023Ksg2(ref, t("st36.001"), 1, QDate(2023, 5, 15), 0, t("st37.005"));
    EXPECT_EQ(calc.ShortStayKoefKsg2, d("0.5"));
}

TEST(ShortStayKoef, TwentyTwentyTwoAndTwentyTwentyOne)
{
    // Both years run on one calculator. The 2021 calls overwrite the fields written by the 2022
    // calls, so each pair is checked before the next call.
    struct Row {
        const char* ksg;
        int surgical;
        const char* koef2022;
        const char* koef2021;
    } rows[] = {
        {"st36.014", 0, "1", "0.5"},
        {"st36.010", 0, "0.5", "1"},  // in the 2021 list, not among the fixed codes of 2022
        {"st04.003", 0, "1", "0.5"},  // in ksg_short2022
        {"st19.074", 0, "0.5", "1"},
        {"st19.030", 1, "0.8", "0.8"}, // left the 2021 list
        {"st04.005", 0, "0.5", "0.5"},
    };
    const QDate date(2022, 6, 1);
    for (const Row& r : rows) {
        CostReference ref(shortTables());
        KSGCostClass calc(t("001"));
        // In 2022 and 2021 the KSG 1 and KSG 2 variants are expected to agree for every row.
        calc.GetShortStayKoef2022(ref, t(r.ksg), 2, date, r.surgical);
        calc.GetShortStayKoef2022Ksg2(ref, t(r.ksg), 2, date, r.surgical);
        EXPECT_EQ(calc.ShortStayKoef, d(r.koef2022)) << r.ksg;
        EXPECT_EQ(calc.ShortStayKoefKsg2, d(r.koef2022)) << r.ksg;
        // The 2021 routines take no CostReference, so their result comes from the fixed lists
        // only. st04.003 is in ksg_short2022 and gets 1 in 2022, but 0.5 here.
        calc.GetShortStayKoef2021(t(r.ksg), 2, date, r.surgical);
        calc.GetShortStayKoef2021Ksg2(t(r.ksg), 2, date, r.surgical);
        EXPECT_EQ(calc.ShortStayKoef, d(r.koef2021)) << r.ksg;
        EXPECT_EQ(calc.ShortStayKoefKsg2, d(r.koef2021)) << r.ksg;
    }
}

TEST(ShortStayKoef, BeforeTwentyTwentyOne)
{
    // Bed days, date and surgical flag decide the result. At four days the coefficient is 1,
    // whether the case is surgical or not, and in any year shown. A surgical case gets 0.9 in 2019
    // and 0.8 in 2020.
    struct Row {
        const char* what;
        const char* ksg;
        int days;
        QDate date;
        int surgical;
        const char* ksg1;
        const char* ksg2;
    } rows[] = {
        {"four bed days", "st09.001", 4, QDate(2019, 10, 10), 0, "1", "1"},
        {"surgical 2019", "st09.001", 2, QDate(2019, 10, 10), 1, "0.9", "0.9"},
        {"surgical 2020", "st09.001", 2, QDate(2020, 10, 10), 1, "0.8", "0.8"},
        {"2018 list", "159", 3, QDate(2018, 1, 1), 0, "1", "1"},
        {"st30.006 in February 2020", "st30.006", 2, QDate(2020, 2, 15), 0, "1", "0.5"},
        {"st30.006 in March 2020", "st30.006", 2, QDate(2020, 3, 1), 0, "1", "1"},
        {"st05.006 in February 2020", "st05.006", 2, QDate(2020, 2, 29), 0, "1", "1"},
        {"st05.006 in March 2020", "st05.006", 2, QDate(2020, 3, 1), 0, "0.5", "0.5"},
        {"before 2018 untouched", "st09.001", 2, QDate(2017, 12, 31), 1, "0", "0"},
        {"before 2018, four days", "st09.001", 4, QDate(2017, 12, 31), 1, "1", "1"},
    };
    // The 2020 routines read no tables, so no CostReference is built.
    for (const Row& r : rows) {
        KSGCostClass calc(t("001"));
        calc.GetShortStayKoef2020(t(r.ksg), r.days, r.date, r.surgical);
        calc.GetShortStayKoef2020Ksg2(t(r.ksg), r.days, r.date, r.surgical);
        EXPECT_EQ(calc.ShortStayKoef, d(r.ksg1)) << r.what;
        EXPECT_EQ(calc.ShortStayKoefKsg2, d(r.ksg2)) << r.what;
    }
}

TEST(ShortStayKoef, AFailedShortTableReachesThePipeline)
{
    CostReference ref(std::make_shared<FailingShortTable>());
    KSGCostClass calc(t("001"));
    // The throwing table is reached through the 2024 routine, and the DataError it raises must
    // come out to the caller.
    EXPECT_THROW(calc.GetShortStayKoef2024(ref, t("st04.002"), 2, QDate(2024, 5, 1), 0, 101), DataError);
}
