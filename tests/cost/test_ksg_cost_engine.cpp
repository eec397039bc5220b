// The KSG cost engine on an embedded database: what it stores for a priced
// case, what it leaves for one it cannot price, and that it never commits.

#include "cost/CaseCostDispatcher.h"
#include "cost/KsgCostEngine.h"
#include "cost/KsgCostWriter.h"
#include "data/DM.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

class KsgCostEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        kf("st04.002", 1.5);
        kf("st12.016", 1.0);
        kf("st09.001", 1.12345678901);  // its text does not fit a coefficient column
        level("001", "2.3", "");
        level("002", "3.1", "");
        level("004", "2,5", "");
        db.connection().commitRestart();
        engine = std::make_unique<KsgCostEngine>(db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()),
                                                 std::make_shared<SqlCostCaseSource>(db.db()), CostSiteRules{});
    }

    void kf(const char* ksg, double value)
    {
        db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values (?, ?, ?, ?)",
                {ksg, value, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    }
    void level(const char* lpu, const char* lvl, const char* covid)
    {
        db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl, lvl_covid) values (?, ?, ?, ?, ?)",
                {lpu, QDate(2024, 1, 1), QDate(2024, 12, 31), lvl, covid});
    }
    void patient(int indef, const char* lpu, const char* ksg, const char* ksg2 = "0")
    {
        db.exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex, summa) values (?, ?, ?, ?, ?, 1, 150)",
                {lpu, indef, QString::number(indef), ksg, ksg2});
    }
    void movement(int indef, const char* lpu, int pk, const char* prof, QDate in, QDate out)
    {
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, kdfact, st1, st2, summa, summa_12) "
                "values (?, ?, ?, ?, ?, ?, ?, 300, 200, 1000, 500)",
                {lpu, indef, pk, prof, in, out, int(in.daysTo(out))});
    }
    // The stored money of an earlier pricing: 100 + 50 + 0.
    void oldMoney(int indef, int lpu)
    {
        const std::pair<int, double> rows[] = {{41, 100.0}, {42, 50.0}, {43, 0.0}};
        for (const auto& [st, m] : rows)
            db.exec("insert into ksg_money (indef, lpu, st, money) values (?, ?, ?, ?)", {indef, lpu, st, m});
    }

    // "41/57520.53 42/0 43/0"
    QString moneyRows(int indef) { return rowsOf(db, "select st, money from ksg_money where indef = ? order by st", indef); }
    double summa(int indef) { return db.scalar("select summa from pacient where indef = ?", {indef}).toDouble(); }
    // "11/1/st04.002": movement, KSG number, KSG
    QString links(int indef)
    {
        return rowsOf(db, "select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov, n_ksg",
                      indef);
    }

    KsgCostOutcome price(int indef, const char* lpu, const char* ksg)
    {
        return engine->CalcKsgCost(storedKsgCase(db, {t(lpu), indef}, t(ksg), 101));
    }

    TempDatabase db;
    std::unique_ptr<KsgCostEngine> engine;
};

} // namespace

TEST_F(KsgCostEngineTest, APricedCaseHasExactlyThreeMoneyRowsAndTheirSum)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
    oldMoney(1, 1);

    for (int pricing = 0; pricing < 2; ++pricing) {
        const KsgCostOutcome o = price(1, "001", "st04.002");
        ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(moneyRows(1), t("41/57520.53 42/0 43/0"));
        EXPECT_DOUBLE_EQ(summa(1), 57520.53);
        EXPECT_EQ(o.pricing().parts.total(), money("57520.53"));
        EXPECT_EQ(o.pricing().trails[0].toText(),
                  t("kf=1.5; level=1.2; rate=31955.85; tariff=57520.53; days=9; specific=1; shortStay=1; "
                    "interrupted=1; kslp=0; base=28031.45; percentage=100; chemo=0; part=57520.53"));
    }

    patient(2, "001", "st04.002");
    movement(2, "001", 21, "20", QDate(2024, 2, 20), QDate(2024, 3, 1));
    ASSERT_TRUE(price(2, "001", "st04.002").isPriced());
    EXPECT_EQ(moneyRows(2), t("41/58195.69 42/0 43/0"));
    EXPECT_DOUBLE_EQ(summa(2), 58195.69);
}

// A failure half-way through the writes (here the coefficient record, written
// last) leaves the money of the earlier pricing whole and reaches the caller.
TEST_F(KsgCostEngineTest, AFailureKeepsTheOldMoneyAndIsReported)
{
    patient(1, "001", "st09.001");
    movement(1, "001", 11, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
    oldMoney(1, 1);
    db.connection().commitRestart();

    const KsgCostOutcome o = price(1, "001", "st09.001");
    EXPECT_FALSE(o.isPriced());
    EXPECT_FALSE(o.reason().isEmpty());
    EXPECT_EQ(moneyRows(1), t("41/100 42/50 43/0"));
    EXPECT_DOUBLE_EQ(summa(1), 150);
    EXPECT_EQ(links(1), QString());
    EXPECT_EQ(db.scalar("select summa from pacmov where pk = 11").toDouble(), 1000);

    // The run goes on: the next case is priced in the same transaction.
    patient(2, "001", "st04.002");
    movement(2, "001", 21, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
    EXPECT_TRUE(price(2, "001", "st04.002").isPriced());
}

TEST_F(KsgCostEngineTest, MovementLinksAreRebuiltAtEveryPricing)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg) values (1, 11, 2)");  // stale, without its KSG
    ASSERT_TRUE(price(1, "001", "st04.002").isPriced());
    EXPECT_EQ(links(1), t("11/1/st04.002"));

    // The movement is replaced by another: the links follow.
    db.exec("delete from pacmov where pk = 11");
    movement(1, "001", 12, "20", QDate(2024, 2, 1), QDate(2024, 2, 12));
    ASSERT_TRUE(price(1, "001", "st04.002").isPriced());
    EXPECT_EQ(links(1), t("12/1/st04.002"));
}

TEST_F(KsgCostEngineTest, NothingIsCommittedInsidePricing)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    db.connection().commitRestart();
    db.exec("update pacient set nib = 'changed' where indef = 1");  // the caller's own pending write

    ASSERT_TRUE(price(1, "001", "st04.002").isPriced());
    db.connection().rollbackRestart();
    EXPECT_EQ(moneyRows(1), QString());
    EXPECT_EQ(links(1), QString());
    EXPECT_EQ(db.scalar("select count(*) from koef_ksg").toInt(), 0);
    EXPECT_EQ(db.scalar("select nib from pacient where indef = 1").toString(), t("1"));
}

TEST_F(KsgCostEngineTest, TheCoefficientRecordIsWrittenWithTheLinks)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    for (int pricing = 0; pricing < 2; ++pricing)
        ASSERT_TRUE(price(1, "001", "st04.002").isPriced());
    QSqlQuery q(db.db());
    ASSERT_TRUE(q.exec(t("select id, id_indef, n_ksg, ksg, k_f_103, ves_ksg_104, koef_ksglpulevel_109, koef_age_110, "
                         "koef_reanimat_111, koef_numberofkd_113114, k_3d_115116, koef_28_122 from koef_ksg")));
    ASSERT_TRUE(q.next());
    // From 2022 the age coefficient is a share of the KSLP (0 here); the
    // pipeline writes its short-stay and interrupted-case coefficients.
    const QStringList expected{t("1"), t("1"), t("1"), t("st04.002"), t("1.2"), t("1.5"),
                               t("1"), t("0"), t("0"), t("1"), t("1"), t("1")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q.value(i).toString().trimmed(), expected[i]) << i;
    EXPECT_FALSE(q.next());  // one row per KSG number, also when priced again
}

TEST_F(KsgCostEngineTest, TheCasesOwnOrganisationGivesTheLevel)
{
    patient(1, "002", "st04.002");
    movement(1, "002", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    ASSERT_TRUE(price(1, "002", "st04.002").isPriced());
    EXPECT_EQ(moneyRows(1), t("41/52727.15 42/0 43/0"));  // 1.5 × 1.1 × 31955.85
    EXPECT_EQ(db.scalar("select distinct lpu from ksg_money where indef = 1").toInt(), 2);
}

TEST_F(KsgCostEngineTest, TheMovementsMoneyIsClearedForTheCaseOnly)
{
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    movement(1, "002", 12, "20", QDate(2024, 1, 20), QDate(2024, 2, 1));  // another organisation's row of the key
    ASSERT_TRUE(price(1, "001", "st04.002").isPriced());
    QSqlQuery q(db.db());
    ASSERT_TRUE(q.exec(t("select pk, st1, st2, summa, summa_12 from pacmov order by pk")));
    ASSERT_TRUE(q.next());
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(q.value(i).toDouble(), 0) << i;
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(3).toDouble(), 1000);
}

TEST_F(KsgCostEngineTest, ACaseThatIsNotPricedKeepsItsMoney)
{
    const struct { int indef; const char* lpu; const char* ksg; QDate out; } cases[] = {
        {1, "004", "st04.002", QDate(2024, 2, 10)},  // "2,5" is no level of the table
        {2, "001", "st12.016", QDate(2024, 2, 10)},  // an empty infectious-disease level
        {3, "009", "st04.002", QDate(2024, 2, 10)},  // no level row
        {4, "001", "st04.002", QDate(2020, 5, 10)},  // before 2021: no pipeline yet
    };
    for (const auto& c : cases) {
        patient(c.indef, c.lpu, c.ksg);
        movement(c.indef, c.lpu, c.indef * 10 + 1, "20", c.out.addDays(-9), c.out);
        oldMoney(c.indef, QString::fromLatin1(c.lpu).toInt());
        const KsgCostOutcome o = price(c.indef, c.lpu, c.ksg);
        EXPECT_FALSE(o.isPriced()) << c.indef;
        EXPECT_FALSE(o.reason().isEmpty()) << c.indef;
        EXPECT_EQ(moneyRows(c.indef), t("41/100 42/50 43/0")) << c.indef;
        EXPECT_DOUBLE_EQ(summa(c.indef), 150) << c.indef;
        EXPECT_EQ(db.scalar("select summa from pacmov where indef = ?", {c.indef}).toDouble(), 1000) << c.indef;
    }
}

TEST_F(KsgCostEngineTest, TheSecondKsgIsPricedAtItsOwnLevel)
{
    level("003", "2.3", "3");
    patient(1, "003", "st04.002", "st12.016");
    movement(1, "003", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    const KsgCostOutcome o = price(1, "003", "st04.002");
    ASSERT_TRUE(o.isPriced()) << o.reason().toStdString();
    // 1.0 × 1.25 × 31955.85 = 39944.8125, × 0.8 specific × 0.8 interrupted
    EXPECT_EQ(moneyRows(1), t("41/57520.53 42/25564.68 43/0"));
    EXPECT_DOUBLE_EQ(summa(1), 83085.21);
    // The regrouping books the one movement to KSG 1; KSG 2, which no
    // movement carries, is priced for that stay's 9 days: no short stay, and
    // a second KSG of more than 3 days is interrupted.
    EXPECT_EQ(o.pricing().trails[1].toText(),
              t("kf=1; level=1.25; rate=31955.85; tariff=39944.8125; days=9; specific=0.8; shortStay=1; "
                "interrupted=0.8; kslp=0; base=28031.45; percentage=100; part=25564.68"));
    EXPECT_EQ(links(1), t("11/1/st04.002"));
    EXPECT_EQ(rowsOf(db, "select n_ksg, ksg, k_f_103, ves_ksg_104 from koef_ksg where id_indef = ? order by n_ksg", 1),
              t("1/st04.002/1.2/1.5 2/st12.016/1.25/1"));
}

// Through the data module: the working organisation is another one than the
// case's, and nothing is shown to the user.
TEST_F(KsgCostEngineTest, DataModuleRoutinePricesAtTheCasesLevelAndShowsNothing)
{
    db.exec("insert into lpu_all (lpu, lpu_rang, shortname) values ('001', 1, 'ЛПУ 001')");
    patient(1, "002", "st04.002");
    movement(1, "002", 11, "20", QDate(2024, 2, 1), QDate(2024, 2, 10));
    oldMoney(1, 2);
    ScriptedUserDialogs dialogs;
    TDM dm(db.connection(), dialogs);
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), t("001"));
    dm.sets.LPUWork.open();
    ASSERT_FALSE(dm.sets.LPUWork.isEmpty());

    // As the case cost sheet prices its case: the program's engines on the data module.
    DatabaseCaseCostEngines engines(dm, dialogs);
    const CaseCostOutcome o = engines.price(CaseCostRoute::Ksg, storedKsgCase(db, {t("002"), 1}, t("st04.002"), 101));
    ASSERT_TRUE(o.priced) << o.reason.toStdString();
    EXPECT_EQ(moneyRows(1), t("41/52727.15 42/0 43/0"));  // 3.1 of the case's organisation, not 2.3 of 001
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // A case it cannot price: the reason, no message.
    patient(2, "002", "st04.002");
    movement(2, "002", 21, "20", QDate(2020, 2, 1), QDate(2020, 2, 10));
    EXPECT_EQ(engines.price(CaseCostRoute::Ksg, storedKsgCase(db, {t("002"), 2}, t("st04.002"), 101)).reason,
              t("У случая 2 нет даты выписки"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(KsgCostWriter, EveryLinkCarriesTheKsgOfItsNumber)
{
    TempDatabase db;
    ASSERT_TRUE(db.isValid());
    KsgCostWriter writer(db.db());
    KsgCostCase c;
    c.key = {t("001"), 7};
    c.ksg1 = t("st02.003");
    c.row.ksg2 = t("st02.001");
    KsgCostPricing pricing;
    pricing.links = {{70, 1}, {71, 2}, {70, 2}, {71, 2}};
    KoefKsgRecord r;
    r.nKsg = 2;
    r.ksg = t("st02.001");
    r.levelKoef = t(" 1,05 ");
    r.kf = t("0,8");
    r.kskp = Decimal();
    pricing.koef = {r};
    writer.write(c, pricing);
    EXPECT_EQ(rowsOf(db, "select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov, n_ksg", 7),
              t("70/1/st02.003 70/2/st02.001 71/2/st02.001"));
    EXPECT_EQ(db.scalar("select k_f_103 from koef_ksg where id_indef = 7").toString(), t("1.05"));
    EXPECT_EQ(db.scalar("select ves_ksg_104 from koef_ksg where id_indef = 7").toString(), t("0.8"));
    EXPECT_EQ(db.scalar("select kskp_117 from koef_ksg where id_indef = 7").toString(), t("0"));
}

// A run over cases priced by the KSG engine: the cases' rows are read by set,
// each case is stored in one statement, whole, or, failing half-way, not at
// all and listed with why; the run goes on.
TEST_F(KsgCostEngineTest, ARunStoresEachCaseWholeOrNotAtAll)
{
    const struct {
        int indef;
        const char* ksg;
    } cases[] = {{1, "st04.002"}, {2, "st09.001"}, {3, "st04.002"}};
    for (const auto& c : cases) {
        patient(c.indef, "001", c.ksg);
        movement(c.indef, "001", 10 * c.indef, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
        oldMoney(c.indef, 1);
    }
    db.exec("update pacient set out_date = ?", {QDate(2024, 2, 29)});
    db.connection().commitRestart();

    ScriptedUserDialogs dialogs;
    QTemporaryDir folder;
    DatabaseCaseCostEngines engines(db.connection(), dialogs, t("001"), CostSiteRules{}, std::move(engine));
    RecalcCostRequest request;
    request.folder = folder.path();
    const std::vector<CaseKey> keys{{t("001"), 3}, {t("001"), 2}, {t("001"), 1}};
    const RecalcCostResult r = RecalcCost(db.connection(), engines, dialogs, keys, request);

    EXPECT_EQ(r.failedNibs, QStringList{t("2")});
    ASSERT_EQ(r.reasons.size(), 1);
    EXPECT_FALSE(r.reasons[0].isEmpty());
    for (int indef : {1, 3}) {
        EXPECT_EQ(moneyRows(indef), t("41/57520.53 42/0 43/0")) << indef;
        EXPECT_EQ(links(indef), QStringLiteral("%1/1/st04.002").arg(10 * indef));
    }
    EXPECT_EQ(moneyRows(2), t("41/100 42/50 43/0"));
    EXPECT_DOUBLE_EQ(summa(2), 150);
    EXPECT_EQ(links(2), QString());
    EXPECT_EQ(db.scalar("select summa from pacmov where pk = 20").toDouble(), 1000);
    EXPECT_EQ(db.scalar("select count(*) from koef_ksg where id_indef = 2").toInt(), 0);
}

// The dispatcher hands the case it read to the KSG engine, which reads its
// row no second time, and gets back what the engine learnt of it: its total.
TEST_F(KsgCostEngineTest, TheDispatcherHandsTheCaseItReadAndGetsBackTheTotal)
{
    // The case source has no case row to read: only its movements, once.
    struct CountedCases : SqlCostCaseSource {
        using SqlCostCaseSource::SqlCostCaseSource;
        std::vector<CostMovement> movements(int indef) override
        {
            ++reads;
            return SqlCostCaseSource::movements(indef);
        }
        int reads = 0;
    };
    patient(1, "001", "st04.002");
    movement(1, "001", 11, "20", QDate(2024, 2, 20), QDate(2024, 2, 29));
    const auto cases = std::make_shared<CountedCases>(db.db());
    ScriptedUserDialogs dialogs;
    DatabaseCaseCostEngines engines(db.connection(), dialogs, t("001"), CostSiteRules{},
                                    std::make_unique<KsgCostEngine>(
                                        db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()), cases,
                                        CostSiteRules{}));
    const std::optional<CostCaseHeader> c = readCostCaseHeader(db.db(), {t("001"), 1});
    ASSERT_TRUE(c);

    const CaseCostOutcome o = engines.price(CaseCostRoute::Ksg, *c);
    ASSERT_TRUE(o.priced) << o.reason.toStdString();
    EXPECT_EQ(o.ksgTotal, money("57520.53"));
    EXPECT_EQ(moneyRows(1), t("41/57520.53 42/0 43/0"));
    EXPECT_EQ(cases->reads, 1);
}
