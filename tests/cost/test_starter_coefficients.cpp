// The KSG coefficients of the starter reference set end with the 2022 copy
// they come from: a case discharged later is left unpriced with its reason
// naming SPR_KSG, not priced with a coefficient of 2022.

#include "cost/KsgCostEngine.h"
#include "data/StarterReference.h"
#include "ksg/KsgTables.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

class StarterCoefficients : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        QString error;
        ASSERT_TRUE(importReferenceCsv(db.connection(), QStringLiteral("SPR_KSG"),
                                       starterReferenceFile(QStringLiteral("SPR_KSG")), &error))
            << error.toStdString();
        // What a site adds first: its level of care and a grouping rule of each year.
        db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2')",
                {QDate(2021, 1, 1), QDate(2025, 12, 31)});
        for (const char* table : {ksg_tables::Grouping202204, ksg_tables::Grouping202401})
            db.exec(QStringLiteral("insert into %1 (ksg, mkb, nomk_id, sh) values ('st23.004', 'J18.9', '', '')")
                        .arg(QLatin1String(table)));
        db.connection().commitRestart();
    }

    KsgCostOutcome priceCase(int indef, const QDate& discharge)
    {
        db.exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex, bdate, out_date) "
                "values ('001', ?, ?, 'st23.004', '0', 1, ?, ?)",
                {indef, QString::number(indef), QDate(1960, 3, 1), discharge});
        db.exec("insert into pacmov (lpu, indef, pk, prof, mkb, date_in, date_out, kdfact) "
                "values ('001', ?, ?, '20', 'J18.9', ?, ?, 10)",
                {indef, indef, discharge.addDays(-10), discharge});
        KsgCostEngine engine(db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()),
                             std::make_shared<SqlCostCaseSource>(db.db()), CostSiteRules{});
        return engine.CalcKsgCost(storedKsgCase(db, {t("001"), indef}, t("st23.004"), 101));
    }

    TempDatabase db;
};

TEST_F(StarterCoefficients, ACaseOf2024IsNotPricedWithTheCoefficientOf2022)
{
    const KsgCostOutcome later = priceCase(1, QDate(2024, 2, 20));
    EXPECT_FALSE(later.isPriced());
    EXPECT_EQ(later.reason(), t("Нет коэффициентов КСГ на 20.02.2024 (таблица SPR_KSG пуста на эту дату)"));
    EXPECT_TRUE(db.scalar("select summa from pacient where indef = 1").isNull());

    // Within the copy the coefficient prices: 1.28 × 1.05 (level 2) × 1.4
    // (the specific coefficient of st23.004 from September 2022) × 30305.67
    // = 57023.1487.
    const KsgCostOutcome within = priceCase(2, QDate(2022, 10, 20));
    EXPECT_TRUE(within.isPriced()) << within.reason().toStdString();
    EXPECT_EQ(caseSumma(db, 2), money("57023.15"));
}

} // namespace
