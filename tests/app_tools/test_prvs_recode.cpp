// The specialty recode: which cases and rows lose the offset of 1000, and
// the counts the messages give (rows updated).

#include "app/PrvsRecode.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Tests recodePrvs, which removes the offset of 1000 from specialty codes in cases chosen by
// period, validity and whether cases already in an account are included. Each test seeds PACIENT
// with DIRECT and ACCOUNT, and PACMOV with PRVS, then commits and runs the recode for January
// 2024. The checks cover the codes left afterwards, the counts in RecodeResult and the messages
// shown, one for movements and one more when out-of-region PACINO rows were changed.
QString s(const char* text) { return QString::fromUtf8(text); }

class PrvsRecode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }
    // A case with ACCOUNT 3 counts as being in an account, and a NULL ACCOUNT means it is not.
    // DIRECT 0 marks the valid case in these tests, and 26 a faulty one.
    void addCase(int indef, int direct, bool inAccount, const char* lpu = "001")
    {
        db.exec(s("insert into PACIENT (LPU, INDEF, DIRECT, ACCOUNT) values (?, ?, ?, ?)"),
                {s(lpu), indef, direct, inAccount ? QVariant(3) : QVariant()});
    }
    void addMovement(int indef, int pk, const QDate& in, const QDate& out, int prvs, const char* lpu = "001")
    {
        db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, PRVS) values (?, ?, ?, '40', ?, ?, ?)"),
                {s(lpu), indef, pk, in, out, prvs});
    }
    // Reads the PRVS of one movement, with 0 when the value converts to no number.
    int prvs(int indef, int pk, const char* lpu = "001")
    {
        return db.scalar(s("select PRVS from PACMOV where LPU = ? and INDEF = ? and PK = ?"), {s(lpu), indef, pk}).toInt();
    }
    // The period covers 1 to 31 January 2024. Validity None and no accounts are what the first
    // test runs with.
    RecodeChoice january(RecodeChoice::Validity v = RecodeChoice::Validity::None, bool accounts = false)
    {
        RecodeChoice c;
        c.first = QDate(2024, 1, 1);
        c.last = QDate(2024, 1, 31);
        c.validity = v;
        c.inAccountsToo = accounts;
        return c;
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
};

TEST_F(PrvsRecode, OffsetCodesOfTheSelectedCasesLoseOneThousand)
{
    addCase(1, 0, false);
    addMovement(1, 1, QDate(2024, 1, 2), QDate(2024, 1, 5), 1076);
    addMovement(1, 2, QDate(2024, 1, 5), QDate(2024, 1, 9), 2076);
    addMovement(1, 3, QDate(2024, 1, 9), QDate(2024, 1, 12), 976);
    // Only its admission in February lies outside the period, yet its case was chosen, so 1027
    // becomes 27.
    addMovement(1, 4, QDate(2024, 2, 1), QDate(2024, 2, 3), 1027);  // outside, recoded with its case
    addCase(2, 0, true);                                             // in an account
    addMovement(2, 1, QDate(2024, 1, 2), QDate(2024, 1, 5), 1076);
    // The same INDEF under organisation 002, with movements only in March, must stay as it is.
    addCase(1, 0, false, "002");                                     // same key elsewhere, outside the period
    addMovement(1, 1, QDate(2024, 3, 2), QDate(2024, 3, 5), 1076, "002");
    db.connection().commitRestart();

    const RecodeResult r = recodePrvs(dm, dialogs, january());
    // One case and two rows changed: PK 1 and PK 4 of case 1. 2076 and 976 are left as they are.
    EXPECT_EQ(r.movementCases, 1);
    EXPECT_EQ(r.movementRows, 2);
    EXPECT_EQ(prvs(1, 1), 76);
    EXPECT_EQ(prvs(1, 2), 2076);
    EXPECT_EQ(prvs(1, 3), 976);
    EXPECT_EQ(prvs(1, 4), 27);
    // Case 2 is in an account and inAccountsToo is false, so its movement keeps 1076.
    EXPECT_EQ(prvs(2, 1), 1076);
    EXPECT_EQ(prvs(1, 1, "002"), 1076);
    // the rows changed, not the cases chosen; no out-of-region row: one message
    ASSERT_EQ(dialogs.shown.size(), 1);
    // The count in the message is the 2 rows changed.
    EXPECT_EQ(dialogs.shown[0].text, s("Выполнено в движении  2   Записей"));
    db.connection().rollbackRestart();
    // The value read after the rollback shows that the recode was committed.
    EXPECT_EQ(prvs(1, 1), 76);  // committed
}

TEST_F(PrvsRecode, ChoiceAndTickSelectTheCases)
{
    // The expected count per choice. With None, cases 1 and 2 are recoded; Correct and Faulty each
    // take one; All with accounts takes all three; Faulty with accounts takes cases 2 and 3.
    struct Row {
        RecodeChoice::Validity validity;
        bool accounts;
        int recoded;  // of the three cases: valid, faulty, faulty in an account
    };
    const Row rows[] = {
        {RecodeChoice::Validity::None, false, 2},    {RecodeChoice::Validity::Correct, false, 1},
        {RecodeChoice::Validity::Faulty, false, 1},  {RecodeChoice::Validity::All, true, 3},
        {RecodeChoice::Validity::Faulty, true, 2},
    };
    for (const Row& row : rows) {
        // Each choice starts from the same three fresh cases.
        db.exec(s("delete from PACMOV"));
        db.exec(s("delete from PACIENT"));
        addCase(1, 0, false);
        addCase(2, 26, false);
        addCase(3, 26, true);
        for (int i = 1; i <= 3; ++i)
            addMovement(i, 1, QDate(2024, 1, 2), QDate(2024, 1, 5), 1010);
        db.connection().commitRestart();
        // The printed validity and flag show which row of the table failed.
        const RecodeResult r = recodePrvs(dm, dialogs, january(row.validity, row.accounts));
        EXPECT_EQ(r.movementRows, row.recoded) << int(row.validity) << row.accounts;
    }
}

TEST_F(PrvsRecode, OutOfRegionRowsFollowWithTheirOwnMessage)
{
    addCase(1, 0, false);
    // A movement code without the offset, so the movement message reports 0 rows.
    addMovement(1, 1, QDate(2024, 1, 2), QDate(2024, 1, 5), 76);
    // The out-of-region PACINO row of case 1 has 1027 and must become 27.
    db.exec(s("insert into PACINO (LPU, INDEF, PRVS) values ('001', 1, 1027)"));
    db.connection().commitRestart();

    const RecodeResult r = recodePrvs(dm, dialogs, january());
    EXPECT_EQ(r.outOfRegionRows, 1);
    ASSERT_EQ(dialogs.shown.size(), 2);
    // The movement message comes first, then the out-of-region message with its own count.
    EXPECT_EQ(dialogs.shown[0].text, s("Выполнено в движении  0   Записей"));
    EXPECT_EQ(dialogs.shown[1].text, s("Выполнено в Карточке  1   Записей"));
    EXPECT_EQ(db.scalar(s("select PRVS from PACINO")).toInt(), 27);
}

} // namespace
