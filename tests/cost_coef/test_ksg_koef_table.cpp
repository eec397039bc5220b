// The specific coefficients of single KSGs by code and date, for the first
// and the second KSG of a case.

#include "cost/KSGCostClass.h"

#include "CoefTestCase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

struct SpecificRow {
    const char* ksg;
    QDate date;
    const char* ksg1;  // SpecificKoef of a fresh calculator after the call
    const char* ksg2;  // SpecificKoefKsg2 of a fresh calculator after the call
};

} // namespace

TEST(SpecificKoef, ByCodeAndDateBoundaries)
{
    const SpecificRow rows[] = {
        {"st21.005", QDate(2022, 12, 31), "0.8", "0.8"},
        {"st21.005", QDate(2023, 1, 1), "1", "1"},
        {"st20.007", QDate(2023, 5, 31), "1", "1"},
        {"st20.007", QDate(2023, 9, 30), "1.2", "1.2"},
        {"st20.007", QDate(2023, 10, 1), "1.35", "1.35"},
        {"st20.007", QDate(2024, 12, 31), "1.35", "1.35"},
        {"st12.002", QDate(2023, 5, 31), "0.8", "0.8"},
        {"st12.002", QDate(2023, 6, 1), "1.1", "1.1"},
        {"st24.004", QDate(2022, 3, 31), "1", "1"},
        {"st24.004", QDate(2022, 4, 1), "1.05", "1.05"},
        {"st12.019", QDate(2021, 6, 30), "1", "0.8"},
        {"st12.019", QDate(2021, 7, 1), "0.8", "0.8"},
        {"st12.019", QDate(2021, 2, 15), "1", "0.8"},
        {"st12.019", QDate(2022, 3, 31), "1", "1"},
        {"st12.019", QDate(2022, 4, 1), "0.8", "0.8"},
        {"st29.013", QDate(2020, 2, 15), "1.2", "0"},      // KSG 2 joins the table in March 2020
        {"st29.013", QDate(2020, 3, 1), "1.2", "1.2"},
        {"st29.013", QDate(2019, 12, 31), "1", "0"},       // before the table: untouched
        {"st13.008", QDate(2022, 4, 1), "1.02", "1.02"},
        {"st37.004", QDate(2023, 6, 30), "1", "1"},
        {"st37.004", QDate(2023, 7, 1), "0.8", "0.8"},
        {"st37.026", QDate(2024, 1, 10), "0.8", "0.8"},
        {"st37.027", QDate(2024, 1, 10), "1", "1"},
        {"st32.002", QDate(2023, 9, 30), "1", "1"},
        {"st32.002", QDate(2023, 10, 1), "1.1", "1.1"},
        {"st04.002", QDate(2022, 5, 10), "1", "1"},       // unlisted
        {"ST21.005", QDate(2022, 5, 10), "1", "1"},       // codes compare with their case
        {"0", QDate(2022, 5, 10), "1", "1"},
        {"", QDate(2022, 5, 10), "1", "1"},
    };
    for (const SpecificRow& r : rows) {
        KSGCostClass calc(t("001"));
        calc.GetSpecificKoef(t(r.ksg), r.date);
        calc.GetSpecificKoefKsg2(t(r.ksg), r.date);
        const std::string what = std::string(r.ksg) + " " + r.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(calc.SpecificKoef, Decimal::parse(r.ksg1)) << what;
        EXPECT_EQ(calc.SpecificKoefKsg2, Decimal::parse(r.ksg2)) << what;
    }
}

// The last rules price every later discharge: a second KSG must not keep
// the 0 of a fresh calculator there, or it loses its tariff.
TEST(SpecificKoef, AfterTheTableBothKsgsGetOne)
{
    for (const char* ksg : {"st20.007", "st04.002"}) {
        KSGCostClass calc(t("001"));
        calc.GetSpecificKoef(t(ksg), QDate(2025, 1, 1));
        calc.GetSpecificKoefKsg2(t(ksg), QDate(2025, 1, 1));
        EXPECT_EQ(calc.SpecificKoef, Decimal(1)) << ksg;
        EXPECT_EQ(calc.SpecificKoefKsg2, Decimal(1)) << ksg;
    }
}

TEST(SpecificKoef, BeforeTheTableTheCoefficientIsLeftAsItWas)
{
    KSGCostClass calc(t("001"));
    calc.SpecificKoef = Decimal::parse("1.7");
    calc.SpecificKoefKsg2 = Decimal::parse("1.3");
    calc.GetSpecificKoef(t("st29.013"), QDate(2019, 12, 31));
    calc.GetSpecificKoefKsg2(t("st29.013"), QDate(2020, 2, 29));
    EXPECT_EQ(calc.SpecificKoef, Decimal::parse("1.7"));
    EXPECT_EQ(calc.SpecificKoefKsg2, Decimal::parse("1.3"));
}
