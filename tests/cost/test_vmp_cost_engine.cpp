// The high-tech care engine on an embedded database: articles from the
// norms, the group tariff or the MES standard, the method coefficient, the
// dialysis row and the totals.

#include "cost/VmpCostEngine.h"
#include "CostTestText.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Each test gets its own embedded database. The helpers insert case, movement and reference rows,
// then read back the money that pricing wrote.
class VmpCostEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    // Inserts the case row with vmp '99' and a summa of 1, which is never an expected total. It
    // returns a header holding the same values as the row.
    CostCaseHeader patient(int indef, QDate out, const char* outMes = "", int kanak = 0)
    {
        db.exec("insert into pacient (lpu, indef, nib, out_date, vmp, out_mes, kanak, summa) "
                "values ('001', ?, ?, ?, '99', ?, ?, 1)",
                {indef, QString::number(indef), out, outMes, kanak});
        CostCaseHeader h;
        h.key = {QStringLiteral("001"), indef};
        h.nib = QString::number(indef);
        h.outDate = out;
        h.vmp = QStringLiteral("99");
        h.outMes = QString::fromLatin1(outMes);
        h.kanak = kanak;
        return h;
    }
    // Every movement has profile 20 and diagnosis C50.1, with st1 9, st12 7 and summa 9 already
    // set. An operation list of 0 is stored as NULL. The expected strings below show st12 staying
    // at 7.00 while the other articles are rewritten.
    void movement(int indef, int pk, QDate in, QDate out, int method, const char* hgr = "", int operList = 0)
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, metod_hmp, hgr, oper_list_id, "
                "st1, st12, summa) values ('001', ?, ?, '20', ?, ?, 'C50.1', ?, ?, ?, 9, 7, 9)",
                {indef, pk, in, out, method, hgr, operList == 0 ? QVariant() : QVariant(operList)});
    }
    // The norm covers the diagnosis range C00 to C97, which includes C50.1, and is valid from 2017
    // through 2020.
    void norm(int method, double st1, double st9, double st10, double st16)
    {
        db.exec("insert into spr_hmp_norm (id_metod_hmp, mkb1, mkb2, st1, st9, st10, st16, date_begin, date_end) "
                "values (?, 'C00', 'C97', ?, ?, ?, ?, ?, ?)",
                {method, st1, st9, st10, st16, QDate(2017, 1, 1), QDate(2020, 12, 31)});
    }
    // Each call adds one row, so the same code given twice counts as two operations.
    void operation(int list, const char* code, QDate date)
    {
        db.exec("insert into operlist (id, nomk_id, data_oper) values (?, ?, ?)", {list, code, date});
    }
    // Each call is a separate pricing through the free function. The last test relies on this to
    // contrast it with one engine reused.
    VmpCostResult price(const CostCaseHeader& h, CostSiteRules rules = {})
    {
        return CalcVmpCost(db.db(), h, QStringLiteral("001"), rules);
    }
    // Reads the first row of the movement, so the movement must exist. It returns
    // st1/st2/st9/st10/st12/st14/st16/summa rounded to the cent.
    QString movementMoney(int pk)
    {
        const QList<QVariantList> r =
            db.rows("select st1, st2, st9, st10, st12, st14, st16, summa from pacmov where pk = ?", {pk});
        QStringList out;
        for (const QVariant& v : r[0])
            out << Money::fromDouble(v.toDouble()).toText();
        return out.join(QLatin1Char('/'));
    }
    // Lists the case's money rows as "st/money", ordered by article. With no rows it returns an
    // empty string.
    QString moneyRows(int indef)
    {
        QStringList out;
        for (const QVariantList& r : db.rows("select st, money from ksg_money where indef = ? order by st", {indef}))
            out << r[0].toString() + QLatin1Char('/') + Money::fromDouble(r[1].toDouble()).toText();
        return out.join(QLatin1Char(' '));
    }
    Money caseSumma(int indef) { return test::caseSumma(db, indef); }

    TempDatabase db;
};

} // namespace

TEST_F(VmpCostEngineTest, MethodCoefficientByCountOfOperations)
{
    // No operation gives a zero coefficient, and three or more all give 1.4.
    EXPECT_EQ(vmpMethodCoefficient(0), Decimal());
    EXPECT_EQ(vmpMethodCoefficient(1), Decimal::parse("0.8"));
    EXPECT_EQ(vmpMethodCoefficient(2), Decimal::parse("1.1"));
    EXPECT_EQ(vmpMethodCoefficient(3), Decimal::parse("1.4"));
    EXPECT_EQ(vmpMethodCoefficient(7), Decimal::parse("1.4"));
}

// Method 498 with two A16.12.028 operations in autumn 2017: every article
// times 1.1, and the sum is the sum of the rounded articles (220.12, where
// the rounded product of the sum would be 220.11).
TEST_F(VmpCostEngineTest, Method498WithTwoOperationsTimes11)
{
    // Each article is 100.05 × 1.1 = 110.055, rounded to 110.06; two of them make 220.12.
    norm(498, 100.05, 100.05, 0, 0);
    const CostCaseHeader h = patient(1, QDate(2017, 9, 25));
    movement(1, 10, QDate(2017, 9, 15), QDate(2017, 9, 25), 498, "", 70);
    operation(70, "A16.12.028", QDate(2017, 9, 16));
    operation(70, "A16.12.028", QDate(2017, 9, 17));
    const VmpCostResult r = price(h);
    EXPECT_EQ(r.k, Decimal::parse("1.1"));
    // st12 keeps its 7.00, and the articles without a norm stay at 0.
    EXPECT_EQ(movementMoney(10), QStringLiteral("110.06/0.00/110.06/0.00/7.00/0.00/0.00/220.12"));
    EXPECT_EQ(caseSumma(1), money("220.12"));
}

TEST_F(VmpCostEngineTest, MethodWindowAndNoOperation)
{
    norm(499, 1000, 0, 0, 0);
    // Norm 1000 for method 499. Admissions on 15 September and 31 December 2017 take the count
    // coefficient: 0 operations give 0, 1 gives 800 and 3 give 1400. Admissions on 31 July 2017
    // and 1 January 2018 get the plain norm of 1000 even with two operations.
    const struct {
        QDate firstIn;
        int operations;
        const char* summa;
    } rows[] = {
        {{2017, 9, 15}, 0, "0.00"},     {{2017, 9, 15}, 1, "800.00"},   {{2017, 12, 31}, 3, "1400.00"},
        {{2017, 7, 31}, 2, "1000.00"},  {{2018, 1, 1}, 2, "1000.00"},
    };
    int indef = 1;
    for (const auto& r : rows) {
        const CostCaseHeader h = patient(indef, QDate(2018, 1, 20));
        // pk and list ids scaled by indef keep each case's movement and operations apart within
        // one database.
        movement(indef, indef * 10, r.firstIn, QDate(2018, 1, 20), 499, "", indef * 100);
        for (int i = 0; i < r.operations; ++i)
            operation(indef * 100, "A16.12.028", r.firstIn);
        EXPECT_EQ(price(h).total(), money(r.summa)) << r.firstIn.toString().toStdString();
        ++indef;
    }
}

TEST_F(VmpCostEngineTest, DialysisTwoTimes250AndAllOldMoneyRowsGo)
{
    // Each A18.05.002 operation prices at 250, so the two make 500. A16.99.999 has no price row
    // and adds nothing.
    db.exec("insert into spr_oper_dializ (cod, summa, date_begin, date_end) values ('A18.05.002', 250, ?, ?)",
            {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    db.exec("insert into spr_gruppy_hmp (n_gr, tarif, date_begin, date_end) values ('12', 150000.5, ?, ?)",
            {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    const CostCaseHeader h = patient(1, QDate(2024, 3, 10));
    movement(1, 10, QDate(2024, 3, 1), QDate(2024, 3, 10), 0, "12", 70);
    operation(70, "A18.05.002", QDate(2024, 3, 2));
    operation(70, "A18.05.002", QDate(2024, 3, 2));
    operation(70, "A16.99.999", QDate(2024, 3, 2));  // no price row
    // Rows of an earlier KSG pricing.
    for (int st : {41, 42, 43})
        db.exec("insert into ksg_money (indef, lpu, st, money) values (1, 1, ?, 99)", {st});

    // Pricing twice must give the same rows and totals: the dialysis is not added a second time
    // and the old rows are not kept. Summa is 150000.50 + 500 = 150500.50.
    for (int pricing = 0; pricing < 2; ++pricing) {
        const VmpCostResult r = price(h);
        EXPECT_EQ(r.dialysis, money("500.00"));
        EXPECT_EQ(moneyRows(1), QStringLiteral("43/500.00"));
        EXPECT_EQ(movementMoney(10), QStringLiteral("150000.50/0.00/0.00/0.00/7.00/0.00/0.00/150000.50"));
        EXPECT_EQ(caseSumma(1), money("150500.50"));
    }

    // Once the dialysis prices are gone, a repricing deletes article 43 and the summa falls back
    // to the group tariff.
    db.exec("delete from spr_oper_dializ");
    price(h);
    EXPECT_EQ(moneyRows(1), QString());
    EXPECT_EQ(caseSumma(1), money("150000.50"));
}

TEST_F(VmpCostEngineTest, NormsUntil2020TariffFrom2021)
{
    norm(5, 1000, 200, 300, 400);
    db.exec("update spr_hmp_norm set date_end = ?", {QDate(2020, 12, 31)});
    db.exec("insert into spr_gruppy_hmp (n_gr, tarif, date_begin, date_end) values ('7', 5000, ?, ?)",
            {QDate(2021, 1, 1), QDate(2021, 12, 31)});
    const CostCaseHeader a = patient(1, QDate(2020, 12, 31));
    movement(1, 10, QDate(2020, 12, 20), QDate(2020, 12, 31), 5, "7");
    price(a);
    // Up to the end of 2020 the norm prices the case, and the summa is 1000 + 200 + 300 + 400 =
    // 1900; the untouched st12 of 7 is not in it.
    EXPECT_EQ(movementMoney(10), QStringLiteral("1000.00/0.00/200.00/300.00/7.00/0.00/400.00/1900.00"));
    const CostCaseHeader b = patient(2, QDate(2021, 1, 1));
    // Admitted in 2020 but discharged on 1 January 2021, the case takes the group tariff of 5000
    // instead of the norm.
    movement(2, 20, QDate(2020, 12, 20), QDate(2021, 1, 1), 5, "7");
    price(b);
    EXPECT_EQ(movementMoney(20), QStringLiteral("5000.00/0.00/0.00/0.00/7.00/0.00/0.00/5000.00"));
}

TEST_F(VmpCostEngineTest, Mes8000001FromTheMesStandard)
{
    db.exec("insert into mes_all_new (prof, lpu_rang, mes, messt1, messt2, messt9, messt10, messt12, messt14, "
            "date_begin, date_end) values ('20', 1, '8000001', 100, 20, 3, 4, 5, 6, ?, ?)",
            {QDate(2019, 1, 1), QDate(2019, 12, 31)});
    const CostCaseHeader h = patient(1, QDate(2019, 5, 5), "8000001");
    movement(1, 10, QDate(2019, 5, 1), QDate(2019, 5, 5), 0);
    price(h);
    // st1 is messt1 + messt2 = 120, and st16 takes messt12 = 5. The summa is 120 + 3 + 4 + 6 + 5 =
    // 138.
    EXPECT_EQ(movementMoney(10), QStringLiteral("120.00/0.00/3.00/4.00/7.00/6.00/5.00/138.00"));
}

TEST_F(VmpCostEngineTest, Code6SupplementOfMethod901ForListedOrganisations)
{
    norm(901, 1000, 0, 100, 0);
    db.exec("insert into dop_st (cod, st10, date_begin, date_end) values (6, 50.25, ?, ?)",
            {QDate(2019, 1, 1), QDate(2019, 12, 31)});
    // The case is marked kanak 1 and uses method 901, whose norm gives st10 100.
    const CostCaseHeader h = patient(1, QDate(2019, 5, 5), "", 1);
    movement(1, 10, QDate(2019, 5, 1), QDate(2019, 5, 5), 901);
    CostSiteRules listed;
    listed.method901SupplementLpu = {QStringLiteral("1")};  // "001" as a number
    // For a listed organisation the code-6 supplement of 50.25 is added to st10: 100 + 50.25. An
    // organisation not on the list keeps 100.
    EXPECT_EQ(price(h, listed).st10, money("150.25"));
    CostSiteRules other;
    other.method901SupplementLpu = {QStringLiteral("2")};
    EXPECT_EQ(price(h, other).st10, money("100.00"));
}

// One engine prices a run: its reference rows are read once, on first use,
// so a change to the tables during the run does not reach its later cases.
TEST_F(VmpCostEngineTest, TheReferenceRowsAreReadOncePerRun)
{
    norm(5, 1000, 0, 0, 0);
    // The group code is stored with a trailing space, yet movement b's "7" still prices at 5000.
    db.exec("insert into spr_gruppy_hmp (n_gr, tarif, date_begin, date_end) values ('7 ', 5000, ?, ?)",
            {QDate(2021, 1, 1), QDate(2021, 12, 31)});
    VmpCostEngine engine(db.db(), QStringLiteral("001"), CostSiteRules{});
    const CostCaseHeader a = patient(1, QDate(2020, 6, 1));
    movement(1, 10, QDate(2020, 5, 20), QDate(2020, 6, 1), 5);
    const CostCaseHeader b = patient(2, QDate(2021, 6, 1));
    movement(2, 20, QDate(2021, 5, 20), QDate(2021, 6, 1), 5, "7");
    EXPECT_EQ(engine.price(a).total(), money("1000.00"));
    EXPECT_EQ(engine.price(b).total(), money("5000.00"));

    db.exec("delete from spr_hmp_norm");
    db.exec("delete from spr_gruppy_hmp");
    // The same engine keeps pricing from the rows it read before the delete. A fresh pricing, run
    // after the tables were emptied, finds nothing and gives a zero total.
    EXPECT_EQ(engine.price(a).total(), money("1000.00"));
    EXPECT_EQ(engine.price(b).total(), money("5000.00"));
    EXPECT_EQ(price(a).total(), Money()) << "a new run reads the tables again";
}
