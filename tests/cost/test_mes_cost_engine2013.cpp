// The MES engines of 2013 and before on an embedded database: the six
// articles from the MES standard, the organisation's coefficients and the
// profile norms; the exception, maternity and refusal supplements; the
// federal articles and article 12 of the older rules.

#include "cost/MesCostEngine2013.h"
#include "CostTestText.h"
#include "accounts/RegistryForm.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/CostSettings.h"
#include "cost/KsgCostEngine.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

struct CaseRow {
    CaseRow() = default;
    CaseRow(QDate o, const char* mes = "1200001", const char* prof = "20") : out(o), outMes(mes), outProf(prof) {}

    QDate out;
    const char* outMes = "1200001";
    const char* outProf = "20";
    int effect = 1;
    QVariant otkaz;  // NULL: no refusal
    int prM = 0;
    int insurC = 0;
    int poraktantA = 0;
    const char* mesFed = "";
    const char* lpu = "001";
};

class OldMesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Working organisation 001: every coefficient 1; groups of article
        // 1 and 2: none (5); article 16: group 0.
        for (int st : {1, 9, 10, 16})
            db.exec("insert into spr_lpu_koef (lpu, date_bg, date_e, vid, st, koef) values ('001', ?, ?, 1, ?, 1)",
                    {QDate(2005, 1, 1), QDate(2013, 12, 31), st});
        db.exec("insert into prof_gr (prof, gr, st, date_b, date_e, money) values (20, 5, 1, ?, ?, 100)",
                {QDate(2005, 1, 1), QDate(2013, 12, 31)});
        db.exec("insert into prof_gr (prof, gr, st, date_b, date_e, money) values (20, 5, 2, ?, ?, 50)",
                {QDate(2005, 1, 1), QDate(2013, 12, 31)});
        db.exec("insert into lpu_norm16_new (gr, date_begin, date_end, norm) values (0, ?, ?, 10)",
                {QDate(2005, 1, 1), QDate(2013, 12, 31)});
        mes("1200001", 10, {1000, 500, 300, 200, 100});
        mes("6200001", 10, {1000, 500, 300, 200, 100}, {70, 60, 50, 40, 30});
        mes("5200001", 10, {1000, 500, 300, 200, 100}, {70, 60, 50, 40, 30});
    }

    void mes(const char* code, int std, std::array<double, 5> st, std::array<double, 5> stf = {},
             QDate from = QDate(2005, 1, 1), QDate to = QDate(2013, 12, 31))
    {
        db.exec("insert into mes_all_new (prof, lpu_rang, mes, std, messt1, messt2, messt9, messt10, messt14, "
                "messtf1, messtf2, messtf9, messtf10, messtf14, date_begin, date_end) "
                "values ('20', 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {code, std, st[0], st[1], st[2], st[3], st[4], stf[0], stf[1], stf[2], stf[3], stf[4], from, to});
    }
    void supplement(int cod, double st9, double st10, double st14)
    {
        db.exec("insert into dop_st (cod, st9, st10, st14, date_begin, date_end) values (?, ?, ?, ?, ?, ?)",
                {cod, st9, st10, st14, QDate(2005, 1, 1), QDate(2013, 12, 31)});
    }
    void patient(int indef, const CaseRow& r)
    {
        db.exec("insert into pacient (lpu, indef, nib, out_date, out_mes, out_prof, effect, otkaz, pr_m, insur_c, "
                "poraktant_a, mes_fed, summa) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                {r.lpu, indef, QString::number(indef), r.out, r.outMes, r.outProf, r.effect, r.otkaz, r.prM, r.insurC,
                 r.poraktantA, r.mesFed});
        rows[indef] = r;
    }
    void movement(int indef, int pk, const char* mes, QDate in, QDate out, int kdfact, const char* prof = "20",
                  const char* lpu = "001")
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mesl, kdfact, perv) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, 0)",
                {lpu, indef, pk, prof, in, out, mes, kdfact});
    }
    // The case row as the dispatcher reads it and hands it to the engine.
    CostCaseHeader header(int indef)
    {
        const std::optional<CostCaseHeader> h = readCostCaseHeader(db.db(), {t(rows[indef].lpu), indef});
        EXPECT_TRUE(h.has_value()) << indef;
        return h.value_or(CostCaseHeader{});
    }
    OldMesCostResult price2013(int indef, int serviceCommand = 0)
    {
        return CalcMesCost2013(db.db(), header(indef), {t("001"), serviceCommand, {t("1")}});
    }
    OldMesCostResult priceBefore2013(int indef, int serviceCommand = 0)
    {
        return CalcMesCostBefore2013(db.db(), header(indef), {t("001"), serviceCommand, {}});
    }
    // st1/st2/st9/st10/st14/st16/summa of a movement as stored.
    QString articles(int pk, const char* columns = "st1, st2, st9, st10, st14, st16, summa")
    {
        const QList<QVariantList> r =
            db.rows(QStringLiteral("select %1 from pacmov where pk = ?").arg(QLatin1String(columns)), {pk});
        QStringList out;
        for (const QVariant& v : r[0])
            out << Money::fromDouble(v.toDouble()).toText();
        return out.join(QLatin1Char('/'));
    }

    TempDatabase db;
    QHash<int, CaseRow> rows;
};

} // namespace

TEST_F(OldMesTest, Year2013ArticlesByStandardNormsAndTheEndingMovement)
{
    // 1200001 (profile 20), Std 10. The ending movement is paid in full for
    // articles 10 and 14; articles 1 and 2 count the norms for min(days, Std)
    // days, article 9 grows with the days.
    patient(1, {QDate(2013, 5, 20)});
    movement(1, 11, "1200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 5);
    movement(1, 12, "1200001", QDate(2013, 5, 1), QDate(2013, 5, 15), 14, "30");  // another profile, 14 days
    const OldMesCostResult r = price2013(1);
    EXPECT_EQ(articles(11), t("500.00/250.00/150.00/200.00/100.00/50.00/1250.00"));
    EXPECT_EQ(articles(12), t("1000.00/500.00/420.00/200.00/100.00/100.00/2320.00"));
    EXPECT_EQ(r.total, money("3570.00"));
    EXPECT_EQ(caseSumma(db, 1), money("3570.00"));

    // Another profile ending on the same day is not the ending movement.
    patient(2, {QDate(2013, 5, 20), "1200001", "30"});
    movement(2, 21, "1200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 5);
    price2013(2);
    EXPECT_EQ(articles(21), t("500.00/250.00/150.00/100.00/50.00/50.00/1100.00"));

    // out_prof "99": nothing.
    patient(3, {QDate(2013, 5, 20), "1200001", "99"});
    movement(3, 31, "1200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 5);
    EXPECT_EQ(price2013(3).total, Money());
    EXPECT_EQ(articles(31), t("0.00/0.00/0.00/0.00/0.00/0.00/0.00"));
}

TEST_F(OldMesTest, Year2013FederalCodesShortenedByEffect2)
{
    const struct {
        int effect;
        const char* expected;
    } cases[] = {
        {2, "500.00/250.00/150.00/100.00/50.00/50.00/1100.00"},
        {1, "1000.00/500.00/300.00/200.00/100.00/50.00/2150.00"},
    };
    int indef = 10;
    for (const auto& c : cases) {
        ++indef;
        CaseRow row{QDate(2013, 5, 20), "6200001"};
        row.effect = c.effect;
        patient(indef, row);
        movement(indef, indef * 10, "6200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 5);
        price2013(indef);
        EXPECT_EQ(articles(indef * 10), t(c.expected)) << c.effect;
    }
}

TEST_F(OldMesTest, Year2013Supplements)
{
    supplement(1, 0, 33, 44);   // refusal
    supplement(2, 7, 20, 30);   // maternity
    supplement(3, 0, 1000, 0);  // exception type 3
    supplement(5, 0, 5000, 0);  // exception type 5
    db.exec("insert into mes_except (mes, except_type) values ('1200001', 3)");
    db.exec("insert into mes_except (mes, except_type) values ('1210001', 5)");
    mes("1210001", 10, {1000, 500, 300, 200, 100});

    // Exception type 3: with service command 5 whatever INSUR_C; with 3 only for INSUR_C 1.
    const struct {
        int command, insurC;
        const char* st10;
    } exceptions[] = {{5, 0, "1200.00"}, {3, 0, "200.00"}, {3, 1, "1200.00"}};
    int indef = 20;
    for (const auto& e : exceptions) {
        ++indef;
        CaseRow row{QDate(2013, 5, 20)};
        row.insurC = e.insurC;
        patient(indef, row);
        movement(indef, indef * 10, "1200001", QDate(2013, 5, 10), QDate(2013, 5, 20), 10);
        price2013(indef, e.command);
        EXPECT_EQ(articles(indef * 10, "st10"), t(e.st10)) << e.command << " " << e.insurC;
    }
    // Type 5 of a listed working organisation, never under command 1003.
    for (const int command : {0, 1003}) {
        ++indef;
        CaseRow row{QDate(2013, 5, 20), "1210001"};
        row.poraktantA = 1;
        patient(indef, row);
        movement(indef, indef * 10, "1210001", QDate(2013, 5, 10), QDate(2013, 5, 20), 10);
        price2013(indef, command);
        EXPECT_EQ(articles(indef * 10, "st10"), t(command == 0 ? "5200.00" : "200.00")) << command;
    }

    // Maternity: article 9 of every movement grows by 7 a day, 10 and 14
    // only on the movement that ends the case.
    CaseRow maternity{QDate(2013, 5, 20)};
    maternity.prM = 1;
    patient(40, maternity);
    movement(40, 401, "1200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 10);
    movement(40, 402, "1200001", QDate(2013, 5, 10), QDate(2013, 5, 15), 5, "30");
    price2013(40);
    EXPECT_EQ(articles(401, "st9, st10, st14"), t("370.00/220.00/130.00"));
    EXPECT_EQ(articles(402, "st9, st10, st14"), t("185.00/100.00/50.00"));

    // Refusal: a federal code keeps its standard; another loses article 9
    // and takes articles 10 and 14 from the refusal row.
    for (const char* code : {"5200001", "1200001"}) {
        const int key = code[0] == '5' ? 51 : 52;
        CaseRow row{QDate(2013, 5, 20), code};
        row.otkaz = 1;
        patient(key, row);
        movement(key, key * 10, code, QDate(2013, 5, 10), QDate(2013, 5, 20), 10);
        price2013(key);
    }
    EXPECT_EQ(articles(510, "st9, st10, st14"), t("300.00/200.00/100.00"));
    EXPECT_EQ(articles(520, "st9, st10, st14"), t("0.00/33.00/44.00"));
}

// The service command the exception supplement reads is the one of the run
// that prices the case, handed to its engines, not a value a dialog left
// behind for the whole program; the account recalculation, which is no run
// of the dialog, prices by the one the dialog last opened with. Of two
// coded stays with the same dates the exception is looked for in the stay
// stored first.
TEST_F(OldMesTest, TheRunsServiceCommandReachesTheEngine)
{
    supplement(3, 0, 1000, 0);
    db.exec("insert into mes_except (mes, except_type) values ('1200001', 3)");
    db.exec("insert into mes_except (mes, except_type) values ('1210001', 3)");
    mes("1210001", 10, {1000, 500, 300, 200, 100});
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), t("001"));
    dm.sets.LPUWork.open();
    const AccountKey account{12, QDate(2014, 1, 15)};
    struct Stay {
        const char* mes;
        const char* st10;
    };
    const struct {
        const char* what;
        int command;  // of the run, or the one the batch dialog last opened with
        bool accountRecalculation;
        std::vector<Stay> stays;  // same dates, in the order of their keys
    } runs[] = {
        {"a run of 5", 5, false, {{"1200001", "1200.00"}}},
        {"a run of 4", 4, false, {{"1200001", "1200.00"}}},
        {"a run of 7", 7, false, {{"1200001", "200.00"}}},
        {"outside a run", 0, false, {{"1200001", "200.00"}}},
        {"account recalculation after the dialog opened with 5", 5, true, {{"1200001", "1200.00"}}},
        {"account recalculation after the dialog opened with 7", 7, true, {{"1200001", "200.00"}}},
        {"the 2013 tie: the lower key's stay is the exception", 5, false,
         {{"1200001", "1200.00"}, {"1210001", "200.00"}}},
    };
    int indef = 60;
    for (const auto& r : runs) {
        ++indef;
        patient(indef, CaseRow{QDate(2013, 5, 20)});
        int pk = indef * 10;
        for (const Stay& stay : r.stays)
            movement(indef, pk++, stay.mes, QDate(2013, 5, 10), QDate(2013, 5, 20), 10);
        if (r.accountRecalculation) {
            db.exec("update pacient set account = ?, ac_date = ? where indef = ?",
                    {account.number, account.date, indef});
            state().CurrentAccount = account;
            state().LastServiceCommand = r.command;  // as the dialog's opening leaves it
            EXPECT_TRUE(recalculateAccountCost(dm, dialogs)) << r.what << ": " << dialogs.lastText().toStdString();
            db.exec("update pacient set account = null, ac_date = null where indef = ?", {indef});
        } else {
            DatabaseCaseCostEngines engines(db.connection(), dialogs, t("001"), CostSiteRules{}, nullptr, r.command);
            engines.price(CaseCostRoute::Mes2013, header(indef));
        }
        pk = indef * 10;
        for (const Stay& stay : r.stays)
            EXPECT_EQ(articles(pk++, "st10"), t(stay.st10)) << r.what << ", stay " << stay.mes;
    }
}

TEST_F(OldMesTest, Before2013ArticlesGroupsAndArticle12)
{
    // The organisation 002 has no group of its own; the working one has:
    // the profile norm of group 3 prices article 16.
    db.exec("insert into lpu_gr (mo, date_b, date_e, st, gr) values (1, ?, ?, 1, 7)",
            {QDate(2005, 1, 1), QDate(2013, 12, 31)});
    db.exec("insert into prof_gr (prof, gr, st, date_b, date_e, money) values (20, 3, 16, ?, ?, 40)",
            {QDate(2005, 1, 1), QDate(2013, 12, 31)});
    CaseRow row{QDate(2011, 6, 20)};
    row.lpu = "002";
    patient(1, row);
    movement(1, 11, "1200001", QDate(2011, 6, 8), QDate(2011, 6, 20), 12, "20", "002");
    priceBefore2013(1);
    // Days above Std: articles 1, 2, 10 and 14 in full, 9 by the days, 16 by Std days.
    EXPECT_EQ(articles(11), t("1000.00/500.00/360.00/200.00/100.00/400.00/2560.00"));
    EXPECT_EQ(articles(11, "st12, summa_12"), t("1500.00/2560.00"));
    EXPECT_EQ(db.scalar("select summa_12 from pacient where indef = 1").toDouble(), 2560.0);
}

TEST_F(OldMesTest, Before2013FederalCodes)
{
    mes("5200001", 10, {1000, 500, 300, 200, 100}, {70, 60, 50, 40, 30}, QDate(2011, 1, 1), QDate(2012, 12, 31));
    const struct {
        int indef;
        QDate out;
        const char* territorial;
    } cases[] = {
        {1, {2011, 12, 31}, "0.00/0.00/0.00/0.00/0.00/0.00"},
        {2, {2012, 1, 10}, "1000.00/500.00/300.00/200.00/100.00/0.00"},
    };
    for (const auto& c : cases) {
        patient(c.indef, {c.out, "5200001"});
        movement(c.indef, c.indef * 10, "5200001", c.out.addDays(-5), c.out, 5);
        const OldMesCostResult r = priceBefore2013(c.indef);
        EXPECT_EQ(articles(c.indef * 10, "st1, st2, st9, st10, st14, st16"), t(c.territorial)) << c.indef;
        EXPECT_EQ(articles(c.indef * 10, "stf1, stf2, stf9, stf10, stf14"), t("70.00/60.00/50.00/40.00/30.00"));
        EXPECT_EQ(r.federal, money("250.00"));
        EXPECT_EQ(db.scalar("select summaf from pacient where indef = ?", {c.indef}).toDouble(), 250.0);
    }
    // Another movement of a case whose federal code begins with "6", in 2012: no territorial article.
    CaseRow fed{QDate(2012, 3, 10)};
    fed.mesFed = "6200001";
    patient(3, fed);
    movement(3, 30, "1200001", QDate(2012, 3, 1), QDate(2012, 3, 10), 9);
    EXPECT_EQ(priceBefore2013(3).total, Money());

    // A movement of January 2010 in a case of February 2010: the standard at the case's date only.
    mes("1300001", 10, {1000, 500, 300, 200, 100}, {}, QDate(2009, 1, 1), QDate(2010, 1, 31));
    patient(4, {QDate(2010, 2, 5), "1300001"});
    movement(4, 40, "1300001", QDate(2010, 1, 20), QDate(2010, 1, 25), 5);
    EXPECT_EQ(priceBefore2013(4).total, Money());
}

// One engine prices a run of both periods: its reference rows are read once,
// on first use, so a change to the tables during the run does not reach its
// later cases.
TEST_F(OldMesTest, TheReferenceRowsAreReadOncePerRun)
{
    patient(1, {QDate(2013, 5, 20)});
    movement(1, 11, "1200001", QDate(2013, 5, 15), QDate(2013, 5, 20), 5);
    patient(2, {QDate(2011, 6, 20)});
    movement(2, 21, "1200001", QDate(2011, 6, 8), QDate(2011, 6, 20), 12);
    OldMesCostEngine engine(db.db());
    const OldMesContext context{t("001"), 0, {}};
    EXPECT_EQ(engine.price(mesRules2013(), header(1), context).total, money("1250.00"));
    EXPECT_EQ(engine.price(mesRulesBefore2013(), header(2), context).total, money("2160.00"));

    db.exec("delete from mes_all_new");
    db.exec("delete from spr_lpu_koef");
    db.exec("delete from prof_gr");
    db.exec("delete from lpu_norm16_new");
    EXPECT_EQ(engine.price(mesRules2013(), header(1), context).total, money("1250.00"));
    EXPECT_EQ(engine.price(mesRulesBefore2013(), header(2), context).total, money("2160.00"));
    EXPECT_EQ(price2013(1).total, Money()) << "a new run reads the tables again";
}
