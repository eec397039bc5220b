// Certificates over ticked accounts: which cases count, what each row sums,
// and the workbooks read back cell by cell.

#include "accounts/AccountCertificates.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class AccountCertificatesTest : public ::testing::Test {
protected:
    // Cases 2 and 3 turn 18 the day after and on the day of discharge; case 4 belongs to the
    // second organisation and case 5 is adult.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // account 12 of 01.02.2024 and account 15 of 01.03.2024
        caseRow("001", 1, 12, QDate(2024, 2, 1), QDate(2010, 5, 5), QDate(2024, 1, 20), 100);
        caseRow("001", 2, 12, QDate(2024, 2, 1), QDate(2006, 1, 21), QDate(2024, 1, 20), 50);  // day before 18
        caseRow("001", 3, 12, QDate(2024, 2, 1), QDate(2006, 1, 20), QDate(2024, 1, 20), 70);  // on the birthday
        caseRow("005", 4, 15, QDate(2024, 3, 1), QDate(2020, 2, 29), QDate(2024, 2, 20), 30);  // included organisation
        caseRow("001", 5, 15, QDate(2024, 3, 1), QDate(1950, 1, 1), QDate(2024, 2, 20), 1000); // adult
        move("001", 1, 1, "76", QDate(2024, 1, 1), 5, 60.5);
        move("001", 1, 2, "34", QDate(2024, 1, 10), 4, 39.5); // last movement: profile outside the list
        move("001", 2, 1, "76", QDate(2024, 1, 5), 3, 50);
        move("001", 3, 1, "76", QDate(2024, 1, 5), 3, 70);
        move("005", 4, 1, "17", QDate(2024, 2, 1), 7, 30);
        move("001", 5, 1, "17", QDate(2024, 2, 1), 9, 1000);
        ASSERT_TRUE(dir.isValid());
    }
    void caseRow(const char* lpu, int indef, int account, QDate acDate, QDate birth, QDate out, double sum)
    {
        // NIB is the text of INDEF; ACCOUNT and AC_DATE link the case to one of the ticked
        // accounts.
        db.exec(u("insert into PACIENT (LPU, INDEF, NIB, BDATE, OUT_DATE, ACCOUNT, AC_DATE, SUMMA)"
                  " values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {u(lpu), indef, QString::number(indef), birth, out, account, acDate, sum});
    }
    void move(const char* lpu, int indef, int pk, const char* prof, QDate in, int days, double sum)
    {
        // Every movement gets the same ST1, ST2, ST9, ST10 and ST14, so those columns sum a
        // constant per movement; DATE_OUT is DATE_IN plus the day count.
        db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, KDFACT, SUMMA, ST1, ST2, ST9,"
                  " ST10, ST14) values (?, ?, ?, ?, ?, ?, ?, ?, 1, 2, 3, 4.125, 5)"),
                {u(lpu), indef, pk, u(prof), in, in.addDays(days), days, sum});
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    QTemporaryDir dir;
    // An account is identified by its number and date together, matching ACCOUNT and AC_DATE.
    const std::vector<AccountKey> ticked{{12, QDate(2024, 2, 1)}, {15, QDate(2024, 3, 1)}};
};

TEST_F(AccountCertificatesTest, ChildrenCertificateCountsDischargesBeforeTheEighteenthBirthday)
{
    const auto rows = readChildrenCertificate(db.db(), {u("001"), u("005")}, ticked);
    ASSERT_EQ(rows.size(), 3u);
    // account 12: cases 1 (two movements) and 2; case 3 left on its birthday
    EXPECT_EQ(rows[0].label, u("№12 от 01.02.2024"));
    EXPECT_EQ(rows[0].cases, 2);
    // Bed days add movement day counts: 5 + 4 for case 1 and 3 for case 2, the same three
    // movements that give ST1 3 and ST10 3 × 4.125.
    EXPECT_EQ(rows[0].bedDays, 12);
    EXPECT_EQ(rows[0].st1, Money::whole(3));
    EXPECT_EQ(rows[0].st10, Money::fromUnits(123750));
    EXPECT_EQ(rows[0].summa, Money::whole(150));
    // account 15: the included organisation's child only
    EXPECT_EQ(rows[1].cases, 1);
    EXPECT_EQ(rows[1].summa, Money::whole(30));
    // The last row totals both accounts: 2 + 1 cases, 12 + 7 bed days and 150 + 30.
    EXPECT_EQ(rows[2].label, u("Итого"));
    EXPECT_EQ(rows[2].cases, 3);
    EXPECT_EQ(rows[2].bedDays, 19);
    EXPECT_EQ(rows[2].summa, Money::whole(180));

    prepareReportFolders(dir.path());
    ReportWorkbook book(dir.path(), dialogs);
    // Returns the saved file's path; the file is opened again so the checks read what was written,
    // not the rows in memory.
    const QString path = writeChildrenCertificate(book, rows);
    EXPECT_TRUE(path.endsWith(u("ch_") + workbookDateText(QDate::currentDate()) + u(".xlsx")));
    Workbook back = Workbook::open(path);
    Worksheet& s = back.sheet(1);
    // Account rows start at row 3 and the total lands in row 5; column 2 holds the case count and
    // column 9 the amount.
    EXPECT_EQ(s.value(3, 1).toString(), u("№12 от 01.02.2024"));
    EXPECT_EQ(s.value(5, 1).toString(), u("Итого"));
    EXPECT_DOUBLE_EQ(s.value(5, 2).number(), 3);
    EXPECT_DOUBLE_EQ(s.value(5, 9).number(), 180);
    EXPECT_EQ(s.border(5, 9, EdgeBottom), BorderLine::Thin);
}

TEST_F(AccountCertificatesTest, ProfileCertificateSumsTheWorkingOrganisationByLastMovement)
{
    // A second movement with the same admission date and profile must not count case 5 twice, so
    // profile "17" still sums 1000.
    move("001", 5, 2, "17", QDate(2024, 2, 1), 1, 0); // same latest admission, same profile
    // a case of profile "20" whose amount is 0.00 keeps that profile's row
    caseRow("001", 6, 15, QDate(2024, 3, 1), QDate(1960, 1, 1), QDate(2024, 2, 21), 0);
    move("001", 6, 1, "20", QDate(2024, 2, 11), 10, 0);
    const auto totals = readProfileCertificate(db.db(), u("001"), ticked);
    const QStringList& codes = certificateProfileCodes();
    ASSERT_EQ(codes.size(), 138);
    EXPECT_EQ(codes.indexOf(u("170")), 137);
    EXPECT_EQ(totals[std::size_t(codes.indexOf(u("76")))], Money::whole(120)); // cases 2 and 3
    EXPECT_EQ(totals[std::size_t(codes.indexOf(u("17")))], Money::whole(1000)); // not the included 30
    // A profile whose cases total zero holds Money(), while one with no case holds nullopt; the
    // sheet shows 0 for the first and an empty cell for the second.
    EXPECT_EQ(totals[std::size_t(codes.indexOf(u("20")))], Money());
    EXPECT_EQ(totals[std::size_t(codes.indexOf(u("16")))], std::nullopt);

    ReportWorkbook book(dir.path(), dialogs);
    writeProfileCertificate(book, totals, ticked);
    const QString path = book.saveToTemp(u("prof_"));
    Workbook back = Workbook::open(path);
    Worksheet& s = back.sheet(1);
    // The first sheet takes the name of account 15, the second ticked account.
    EXPECT_EQ(s.name(), u("№ 15 от 01.03.2024"));
    EXPECT_EQ(s.value(1, 1).toString(), u("Профиль"));
    // Each code's row is its index in the list plus 2, below the heading in row 1, with the code
    // in column 1 as a number.
    EXPECT_DOUBLE_EQ(s.value(18, 1).number(), 17); // "17" owns row 18
    EXPECT_DOUBLE_EQ(s.value(18, 2).number(), 1000);
    EXPECT_EQ(s.value(17, 1).toString(), QString()); // "16": no case
    const int row20 = int(codes.indexOf(u("20"))) + 2;
    EXPECT_DOUBLE_EQ(s.value(row20, 1).number(), 20);
    EXPECT_DOUBLE_EQ(s.value(row20, 2).number(), 0);
    // A zero amount is written as the number 0, not left blank.
    EXPECT_FALSE(s.value(row20, 2).isEmpty());
}

} // namespace
