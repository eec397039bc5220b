// The structure of treated cases by curation group over a small set of
// movements.

#include "accounts/CurationStructure.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Builds a QString from a UTF-8 literal, as the total row's label and the expected cells are
// compared as QStrings.
QString u(const char* s) { return QString::fromUtf8(s); }

TEST(CurationStructure, GroupsByTheMesValidAtDischarge)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    // 0760001 is group 2 until June, group 3 after; 0760002 is group 2.
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, KUR, DATE_BEGIN, DATE_END) values"
              " ('076', 2, '0760001', 2, '2024-01-01', '2024-05-31')"));
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, KUR, DATE_BEGIN, DATE_END) values"
              " ('076', 2, '0760001', 3, '2024-06-01', '2024-12-31')"));
    db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, KUR, DATE_BEGIN, DATE_END) values"
              " ('076', 2, '0760002', 2, '2024-01-01', '2024-12-31')"));
    // DATE_IN is the discharge date minus days, and KDFACT equals days. ST1, ST2, ST9, ST10 and
    // ST14 are fixed at 1, 2, 3, 4.125 and 5 on every movement.
    auto move = [&](const char* lpu, int indef, int pk, const char* mes, QDate out, int days, double sum) {
        db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, KDFACT, SUMMA, ST1, ST2, ST9,"
                  " ST10, ST14) values (?, ?, ?, '076', ?, ?, ?, ?, ?, 1, 2, 3, 4.125, 5)"),
                {u(lpu), indef, pk, out.addDays(-days), out, u(mes), days, sum});
    };
    move("001", 1, 1, "0760001", QDate(2024, 3, 10), 5, 100.5); // group 2
    move("001", 1, 2, "0760002", QDate(2024, 3, 20), 4, 50);    // group 2, the same patient
    move("001", 2, 1, "0760001", QDate(2024, 6, 10), 7, 10);    // group 3
    move("001", 2, 2, "0760002", QDate(2024, 6, 12), 1, 1);     // group 2: one patient in two groups
    move("001", 3, 1, "0760009", QDate(2024, 3, 10), 9, 9);     // MES unknown: in no group
    move("002", 4, 1, "0760001", QDate(2024, 3, 10), 9, 9);     // another organisation
    move("001", 5, 1, "0760001", QDate(2024, 7, 1), 9, 9);      // after the period
    // The period runs from 01.03.2024 to 30.06.2024. groups[n] holds curation group n + 1, so
    // group 1 has no movement and its row is all zeros.
    const auto groups = readCurationStructure(db.db(), u("001"), QDate(2024, 3, 1), QDate(2024, 6, 30));
    EXPECT_EQ(curationStructureRow(u("1"), groups[0]),
              QStringList({u("1"), u("0 / 0"), u("0"), u("0.00"), u("0.00"), u("0.00"), u("0.00"), u("0.00"),
                           u("0.00")}));
    // Group 2 holds patients 1 and 2 with three movements. The days are 5 + 4 + 1 = 10 and the sum
    // is 100.5 + 50 + 1 = 151.50. The fixed columns are three times 1, 2, 3, 4.125 and 5, and
    // 12.375 rounds to 12.38.
    EXPECT_EQ(curationStructureRow(u("2"), groups[1]),
              QStringList({u("2"), u("2 / 3"), u("10"), u("151.50"), u("3.00"), u("6.00"), u("9.00"), u("12.38"),
                           u("15.00")}));
    EXPECT_EQ(curationStructureRow(u("3"), groups[2]).mid(1, 3), QStringList({u("1 / 1"), u("7"), u("10.00")}));
    CurationGroupFigures total;
    for (const auto& g : groups)
        total += g;
    // The total is summed from the groups, so patient 2 counts once in group 2 and once in group
    // 3. The patient count comes to 3 of 4 movements, with 10 + 7 = 17 days and 151.50 + 10 =
    // 161.50.
    EXPECT_EQ(curationStructureRow(u("Всего"), total).mid(0, 4),
              QStringList({u("Всего"), u("3 / 4"), u("17"), u("161.50")}));
}

} // namespace
