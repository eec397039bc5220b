// Pricing with the real groupers of each period on an embedded database:
// cases discharged from 2016 to 2024 whose movements have no drug scheme, no
// operation list, or both, priced by the engine; what the case keeps is
// checked to the cent (KSG_MONEY, SUMMA) with its movement links
// (PACMOV_KSG) and coefficient records (KOEF_KSG). Every amount is worked by
// hand from the tariff, the level coefficient and the rate of its period.
// Before 2021 the records carry the KSG coefficient's text of KSG 2 only and
// the level's text from 2019, as the tariff routines of those years write.
// Every case starts with the link of an earlier pricing to a movement since
// deleted: the links are rebuilt at every pricing (none before March 2020).

#include "cost/KsgCostEngine.h"
#include "ksg/KsgTables.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace taven;
using namespace taven::test;

namespace {

struct Move {
    int pk;
    const char* prof;
    const char* mkb;
    QDate in, out;
    const char* sh = nullptr;  // null: NULL
    int operList = 0;          // 0: NULL
    const char* mesl = nullptr;
};

struct PricedCase {
    const char* what;
    QDate discharge;  // also the case row's OUT_DATE
    const char* ksg;
    const char* ksg2;
    std::vector<Move> moves;
    const char* money;  // KSG_MONEY "st/money ..."
    double summa;
    const char* links;  // PACMOV_KSG "movement/n_ksg/ksg ..."
    const char* koef;   // KOEF_KSG "n_ksg/ksg/k_f_103/ves_ksg_104/koef_numberofkd_113114/k_3d_115116 ..."
    int prM = 0;
};

// The operations of the lists the cases name.
const struct {
    int list;
    const char* code;
} Operations[] = {
    {700, "A16.14.009"},
    {701, "A16.14.009"},
};

const PricedCase Cases[] = {
    // 2016 is not regrouped. Level 2.1 of table D: 0.75; 1.0 × 0.75 × 18392.
    {"2016, priced from the stored KSG",
     QDate(2016, 7, 20), "100", "0",
     {{11, "20", "I21.0", QDate(2016, 7, 10), QDate(2016, 7, 20)}},
     "41/13794 42/0 43/0", 13794.00, "", ""},

    // April 2018: the main movement has no scheme and no operations, the
    // other one an operation list and no scheme: KSG 2 gets its 6 days.
    // Level 2.1 of table B (B2 for KSG 2): 0.9; rate 24405.28.
    // 1.0 × 0.9 × 24405.28 = 21964.752; 2.0 × 0.9 × 24405.28 = 43929.504.
    {"2018, the movements split the days between both KSGs",
     QDate(2018, 6, 20), "90", "300",
     {{21, "30", "K80.0", QDate(2018, 6, 4), QDate(2018, 6, 10), nullptr, 700},
      {22, "20", "I21.0", QDate(2018, 6, 10), QDate(2018, 6, 20)}},
     "41/21964.75 42/43929.5 43/0", 65894.25, "", "1/90///1/1 2/300//2/1/"},

    // Mend: a money part is held to four decimals before the cent.
    // Level 2.1 of table E: 0.9; rate 25710; kf 0.102849034: the tariff
    // 2379.8238; pr_m 1.05: 2498.81499 → 2498.8150 → 2498.82.
    {"2019, the part to four decimals before the cent",
     QDate(2019, 5, 20), "st04.002", "0",
     {{31, "20", "K80.1", QDate(2019, 5, 10), QDate(2019, 5, 20)}},
     "41/2498.82 42/0 43/0", 2498.82, "", "1/st04.002/0.9//1/1", 1},

    // Mend: two deliveries move the 25 pregnancy days once, so KSG 2 has no
    // long stay (50 days would give 1 + 20 / 120). 0.5 × 0.9 × 25710 = 11569.5
    // for each KSG.
    {"2019, two deliveries move the pregnancy days once",
     QDate(2019, 5, 4), "st02.003", "st02.001",
     {{41, "102", "O26.8", QDate(2019, 4, 1), QDate(2019, 4, 26)},
      {42, "3", "O80.0", QDate(2019, 4, 26), QDate(2019, 4, 30)},
      {43, "3", "O80.1", QDate(2019, 4, 30), QDate(2019, 5, 4)}},
     "41/11569.5 42/11569.5 43/0", 23139.00, "", "1/st02.003/0.9//1/1 2/st02.001/0.9/0.5/1/"},

    // Mend: without KSG 2 every movement is linked to KSG 1. Level 2.1 of table
    // A: 0.9; rate 25790; 1.2 × 0.9 × 25790 = 27853.2 for 16 days.
    {"2020, no KSG 2: every movement on KSG 1",
     QDate(2020, 5, 20), "st13.005", "0",
     {{51, "30", "K80.0", QDate(2020, 5, 4), QDate(2020, 5, 10), nullptr, 701},
      {52, "20", "I21.0", QDate(2020, 5, 10), QDate(2020, 5, 20)}},
     "41/27853.2 42/0 43/0", 27853.20, "51/1/st13.005 52/1/st13.005", "1/st13.005/0.9//1/1"},

    // Mend: the walk of 2021 takes equal discharges and admissions by the
    // lower profile first (the later MES code would put profile 30 first).
    // Level 2: 1.05; rate 26740.1: 1.2 × 1.05 × 26740.1 = 33692.526,
    // 1.6 × 1.05 × 26740.1 = 44923.368 (surgical, not interrupted).
    {"2021, ties by the lower profile",
     QDate(2021, 6, 10), "st13.005", "st04.005",
     {{61, "30", "K80.0", QDate(2021, 6, 1), QDate(2021, 6, 10), nullptr, 700, "A"},
      {62, "20", "I21.0", QDate(2021, 6, 1), QDate(2021, 6, 10), nullptr, 0, "B"}},
     "41/33692.53 42/44923.37 43/0", 78615.90, "61/2/st04.005 62/1/st13.005",
     "1/st13.005/1.05/1.2/1/1 2/st04.005/1.05/1.6/1/"},

    // Mend: an empty KSG 2 of January to March 2022 has its coefficient record.
    // 1.2 × 1.05 × 27651.16 = 34840.4616.
    {"2022-01, an empty KSG 2 has its record",
     QDate(2022, 3, 20), "st13.005", "",
     {{71, "20", "I21.0", QDate(2022, 3, 10), QDate(2022, 3, 20)}},
     "41/34840.46 42/0 43/0", 34840.46, "71/1/st13.005", "1/st13.005/1.05/1.2/1/1 2//1.05//0.5/"},

    // Mend (the worked example): KSG 2 that no movement carries takes the 8
    // days of the stay, so no short-stay share: 0.93 × 1.05 × 30305.67 =
    // 29593.4868; 1.02 × 1.05 × 30305.67 × 1.2 (st16.005) = 38948.8471.
    {"2022-04, a KSG 2 no movement carries",
     QDate(2022, 10, 20), "st04.002", "st16.005",
     {{81, "20", "K80.1", QDate(2022, 10, 12), QDate(2022, 10, 20)}},
     "41/29593.49 42/38948.85 43/0", 68542.34, "81/1/st04.002",
     "1/st04.002/1.05/0.93/1/1 2/st16.005/1.05/1.02/1/"},

    // A movement with both a scheme and operations, the main one with
    // neither. Rate 29604.06 (before June 2023): 1.2 × 1.05 × 29604.06 =
    // 37301.1156; 1.6 × 1.05 × 29604.06 = 49734.8208.
    {"2023, a movement with a scheme and operations",
     QDate(2023, 3, 20), "st13.005", "st04.005",
     {{91, "30", "K80.0", QDate(2023, 3, 4), QDate(2023, 3, 10), "stt5", 700},
      {92, "20", "I21.0", QDate(2023, 3, 10), QDate(2023, 3, 20)}},
     "41/37301.12 42/49734.82 43/0", 87035.94, "91/2/st04.005 92/1/st13.005",
     "1/st13.005/1.05/1.2/1/1 2/st04.005/1.05/1.6/1/"},

    // Mend: a movement without an operation list or a scheme was grouped to
    // "0", so every day went to KSG 1 and KSG 2 took the 2 days of the first
    // movement (a short stay). KSG 1 has 6 + 2 days, KSG 2 (surgical) 5.
    // Rate 31955.85: 1.2 × 1.05 × 31955.85 = 40264.371;
    // 1.6 × 1.05 × 31955.85 = 53685.828.
    {"2024, movements without a scheme or operations",
     QDate(2024, 2, 20), "st13.005", "st04.005",
     {{101, "34", "I20.0", QDate(2024, 2, 7), QDate(2024, 2, 9)},
      {102, "30", "K85.0", QDate(2024, 2, 9), QDate(2024, 2, 14)},
      {103, "20", "I21.0", QDate(2024, 2, 14), QDate(2024, 2, 20)}},
     "41/40264.37 42/53685.83 43/0", 93950.20, "101/1/st13.005 102/2/st04.005 103/1/st13.005",
     "1/st13.005/1.05/1.2/1/1 2/st04.005/1.05/1.6/1/"},
};

class PricingWithGroupersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
        const QDate from(2015, 1, 1), to(2025, 12, 31);
        kf("100", 1, from, to);
        kf("90", 1, from, to);
        kf("300", 2, from, to);
        kf("st04.002", 0.102849034, QDate(2019, 1, 1), QDate(2019, 12, 31));
        kf("st04.002", 0.93, QDate(2022, 1, 1), QDate(2022, 12, 31));
        kf("st02.003", 0.5, from, to);
        kf("st02.001", 0.5, from, to);
        kf("st13.005", 1.2, from, to);
        kf("st04.005", 1.6, from, to);
        kf("st16.005", 1.02, from, to);
        m_db->exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2.1')",
                   {from, QDate(2020, 12, 31)});
        m_db->exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl) values ('001', ?, ?, '2')",
                   {QDate(2021, 1, 1), to});
        for (const char* table : {"ksg_hir2021", "ksg_hir2022", "ksg_hir2023", "ksg_hir2024"})
            m_db->exec(QStringLiteral("insert into %1 (ksg) values ('st04.005')").arg(QLatin1String(table)));
        m_db->exec("insert into ksg_hir2022 (ksg) values ('st16.005')");

        using namespace ksg_tables;
        rule(Grouping032018, "90", "I21.0");
        rule(Grouping032018, "300", "", "A16.14.009");
        for (const char* table : {Grouping012019, Grouping062019})
            rule(table, "st04.002", "K80.1");
        rule(Grouping012019, "st02.001", "O26.8");
        rule(Grouping012019, "st02.003", "O80.0");
        rule(Grouping012019, "st02.003", "O80.1");
        for (const char* table : {Grouping042020, Grouping012021, Grouping202201, Grouping202204, Grouping202301,
                                  Grouping202401}) {
            rule(table, "st13.005", "I21.0");
            rule(table, "st04.005", "", "A16.14.009");
        }
        rule(Grouping202204, "st04.002", "K80.1");
        rule(Grouping202301, "st04.005", "K80.0", "", "stt5");
        rule(Grouping202401, "st13.005", "I20.0");
        rule(Grouping202401, "st04.005", "K85.0");
        m_db->connection().commitRestart();
    }
    static void TearDownTestSuite() { m_db.reset(); }
    void TearDown() override { m_db->connection().rollbackRestart(); }

    static void kf(const char* ksg, double value, QDate from, QDate to)
    {
        m_db->exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values (?, ?, ?, ?)", {ksg, value, from, to});
    }
    static void rule(const char* table, const char* ksg, const char* mkb, const char* nomk = "", const char* sh = "")
    {
        m_db->exec(QStringLiteral("insert into %1 (ksg, mkb, nomk_id, sh) values (?, ?, ?, ?)")
                       .arg(QLatin1String(table)),
                   {ksg, mkb, nomk, sh});
    }

    static void store(int indef, const PricedCase& c)
    {
        m_db->exec("insert into pacient (lpu, indef, nib, ksg, ksg2, sex, bdate, out_date, pr_m) "
                   "values ('001', ?, ?, ?, ?, 1, ?, ?, ?)",
                   {indef, QString::number(indef), c.ksg, c.ksg2,
                    QDate(1960, 3, 1), c.discharge, c.prM});
        for (const Move& m : c.moves)
            m_db->exec("insert into pacmov (lpu, indef, pk, prof, mkb, date_in, date_out, kdfact, sh, oper_list_id, "
                       "mesl) values ('001', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {indef, m.pk, m.prof, m.mkb, m.in, m.out, int(m.in.daysTo(m.out)),
                        m.sh ? QVariant(m.sh) : QVariant(), m.operList ? QVariant(m.operList) : QVariant(),
                        m.mesl ? QVariant(m.mesl) : QVariant()});
        for (const auto& o : Operations)
            m_db->exec("insert into operlist (id, nomk_id) values (?, ?)", {o.list, o.code});
        // The link of an earlier pricing to a movement since deleted.
        m_db->exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (?, 9999, 2, 'old')", {indef});
    }

    static KsgCostEngine engine()
    {
        return KsgCostEngine(m_db->connection(), std::make_shared<SqlCostReferenceSource>(m_db->db()),
                             std::make_shared<SqlCostCaseSource>(m_db->db()), CostSiteRules{});
    }

    // The rows as text, so that a failure prints them.
    static std::string rows(const char* sql, int indef) { return rowsOf(*m_db, sql, indef).toStdString(); }

    static inline std::unique_ptr<TempDatabase> m_db;
};

} // namespace

TEST_F(PricingWithGroupersTest, EveryEraPricesWhatItsGroupersSplit)
{
    int indef = 0;
    for (const PricedCase& c : Cases) {
        SCOPED_TRACE(c.what);
        ++indef;
        store(indef, c);
        KsgCostEngine e = engine();
        const KsgCostOutcome o = e.CalcKsgCost(storedKsgCase(*m_db, {t("001"), indef}, t(c.ksg), 101));
        EXPECT_TRUE(o.isPriced()) << o.reason().toStdString();
        EXPECT_EQ(rows("select st, money from ksg_money where indef = ? order by st", indef), c.money);
        EXPECT_EQ(caseSumma(*m_db, indef), Money::fromDouble(c.summa));
        EXPECT_EQ(rows("select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov, n_ksg",
                       indef),
                  c.links);
        EXPECT_EQ(rows("select n_ksg, ksg, k_f_103, ves_ksg_104, koef_numberofkd_113114, k_3d_115116 from koef_ksg "
                       "where id_indef = ? order by n_ksg",
                       indef),
                  c.koef);
        m_db->connection().rollbackRestart();
    }
}
