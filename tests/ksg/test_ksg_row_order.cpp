// Results that must not depend on the order in which the database returns
// rows: the drug scheme that wins the scheme step stays the movement's
// scheme for the final overrides, and the exception pairs of a KSG are read
// in a fixed order. Each case is run with its rows inserted in both orders.

#include "support/TestDatabase.h"

#include "ksg/KSGClass202401.h"
#include "ksg/KsgPeriods.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <ostream>

namespace taven {
inline void PrintTo(const TKsg& ksg, std::ostream* os)
{
    *os << "(" << ksg.Code.toStdString() << ", " << ksg.Kf << ")";
}
} // namespace taven

using namespace taven;
using namespace taven::test;

namespace {

class KsgRowOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new TempDatabase();
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete db;
        db = nullptr;
    }
    void TearDown() override { db->connection().rollbackRestart(); }

    static void rule(const char* ksg, const char* mkb, const char* nomk, const char* sh)
    {
        db->exec("insert into spr_ksg_grouping_mkb2_202401 (ksg, mkb, mkb2, mkb3, nomk_id, sh, age, sex, "
                 "duration_of_treatment, frakcii) values (?, ?, '', '', ?, ?, 0, 0, 0, '')",
                 {ksg, mkb, nomk, sh});
    }
    static void kf(const char* ksg, double value)
    {
        db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values (?, ?, 1, ?, ?)",
                 {ksg, value, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    }
    static void exception(const char* ksg, const char* partner)
    {
        db->exec("insert into spr_ksg_exception (ksg_mkb, ksg_nomk, date_begin, date_end) values (?, ?, ?, ?)",
                 {ksg, partner, QDate(2024, 1, 1), QDate(2024, 12, 31)});
    }
    // Case 1 with one movement of 2024.
    static void movement(const char* mkb, QVariant sh, QVariant operList, QVariant onk)
    {
        db->exec("insert into pacient (lpu, indef, bdate, sex) values ('001', 1, ?, 1)", {QDate(1975, 4, 2)});
        db->exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mkb, kdfact, sh, oper_list_id, "
                 "onk_sl_list) values ('001', 1, 1, '60', ?, ?, ?, 10, ?, ?, ?)",
                 {QDate(2024, 4, 1), QDate(2024, 4, 11), mkb, sh, operList, onk});
    }

    static TKsg group()
    {
        QSqlQuery q(db->db());
        q.prepare("select * from pacmov where pk = 1");
        EXPECT_TRUE(q.exec() && q.next());
        KSGClass202401 grouper(KsgEnvironment(db->db()), {"001", 1}, QDate(2024, 4, 11), 1);
        grouper.setMovement(KsgMovement::fromRecord(q.record()));
        grouper.Execute();
        return grouper.Result();
    }

    static TempDatabase* db;
};

TempDatabase* KsgRowOrder::db = nullptr;

} // namespace

TEST_F(KsgRowOrder, TheWinningDrugSchemeDecidesTheFinalOverride)
{
    // The scheme "scha" gives st19.100, "schb" a rehabilitation KSG of lower
    // coefficient, which the final override by scheme would put in place of
    // the result if "schb", tried last, stayed the movement's scheme.
    for (const bool aFirst : {true, false}) {
        movement("C50.1", "sh0000", QVariant(), 900);
        const char* const schemes[] = {aFirst ? "scha" : "schb", aFirst ? "schb" : "scha"};
        for (const char* scheme : schemes)
            db->exec("insert into zno_lek_pr (id_poly, code_sh) values (900, ?)", {scheme});
        rule("st19.100", "", "", "scha");
        rule("st37.005", "", "", "schb");
        kf("st19.100", 3.0);
        kf("st37.005", 1.0);
        EXPECT_EQ(group(), TKsg("st19.100", 3.0)) << (aFirst ? "scha inserted first" : "schb inserted first");
        db->connection().rollbackRestart();
    }
}

TEST_F(KsgRowOrder, ExceptionPairsAreWalkedInAFixedOrder)
{
    // The diagnosis KSG st04.002 comes first, the operation KSG st04.001
    // second. st04.002 has two pairs: one naming itself (position 0, which
    // counts as no partner and moves the choice on) and one naming a KSG
    // that is no candidate (which ends the walk at st04.002). Read by
    // partner, st04.002's own row comes first and st04.002 is the choice,
    // however the rows lie.
    for (const bool ownFirst : {true, false}) {
        movement("K80.1", QVariant(), 101, QVariant());
        db->exec("insert into operlist (id, nomk_id) values (101, 'A16.14.009')");
        rule("st04.002", "K80.1", "", "");
        rule("st04.001", "", "A16.14.009", "");
        kf("st04.002", 2.0);
        kf("st04.001", 1.0);
        if (ownFirst) {
            exception("st04.002", "st04.002");
            exception("st04.002", "st99.001");
        } else {
            exception("st04.002", "st99.001");
            exception("st04.002", "st04.002");
        }
        EXPECT_EQ(group(), TKsg("st04.002", 2.0)) << (ownFirst ? "own pair inserted first" : "own pair inserted last");
        db->connection().rollbackRestart();
    }
}
