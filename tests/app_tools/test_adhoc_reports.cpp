// The ad-hoc reports on a small database, cell by cell: four cases of 001
// and one of 002 that shares a case key with one of 001.

#include "app/AdHocReports.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportWorkbook.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Decodes UTF-8 literals, so the Cyrillic names and headings compare as text.
QString s(const char* text) { return QString::fromUtf8(text); }

// Each test gets a fresh database with two profile names and five cases. Four cases belong to 001
// and one to 002, which shares INDEF 1 with 001/1. Only 001/1 has an account (7), and every report
// runs over January 2024.
class AdHocReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(s("insert into PROF_ALL (PROF, PROFNAME) values ('110', 'неонатологии')"));
        db.exec(s("insert into PROF_ALL (PROF, PROFNAME) values ('40', 'терапии')"));
        // 001/1, profile 110, sum 1000.5, has two January movements: department 1 with 3 bed days
        // and department 2 with 5.
        addCase("001", 1, "Иванов", "11", "110", 1000.5, QDate(2023, 12, 10), s("12"), 7);
        addMovement("001", 1, 1, QDate(2024, 1, 2), QDate(2024, 1, 5), s("1"), 3);
        addMovement("001", 1, 2, QDate(2024, 1, 5), QDate(2024, 1, 10), s("2"), 5);
        addCase("001", 2, "Петров", "12", "40", 500, QDate(2023, 11, 2), s("15"));
        addMovement("001", 2, 1, QDate(2024, 1, 1), QDate(2024, 1, 31), s("1"), 30);
        addCase("001", 3, "Сидоров", "13", "110", 200, QDate(2023, 1, 1), s("12"));
        // 001/3's movement starts in December, ends on January 3 and has no department.
        addMovement("001", 3, 1, QDate(2023, 12, 25), QDate(2024, 1, 3), QVariant(), 9);
        addCase("002", 1, "Кузнецов", "21", "40", 300, QDate(2024, 1, 1), s("st01.001"));
        addMovement("002", 1, 1, QDate(2024, 1, 10), QDate(2024, 1, 12), s("3"), 2);
        // 001/4's only movement is in February, outside the January period, so it is absent from
        // every row.
        addCase("001", 4, "Февральский", "14", "40", 100, QDate(2000, 1, 1), s("12"));
        addMovement("001", 4, 1, QDate(2024, 2, 1), QDate(2024, 2, 5), s("1"), 4);
        // The rows are committed so the reports' own queries can see them.
        db.connection().commitRestart();
    }
    void addCase(const char* lpu, int indef, const char* surname, const char* nib, const char* prof, double summa,
                 const QDate& born, const QString& ksg, QVariant account = {})
    {
        db.exec(s("insert into PACIENT (LPU, INDEF, SUR_NAME, NIB, OUT_PROF, SUMMA, BDATE, KSG, ACCOUNT)"
                  " values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {s(lpu), indef, s(surname), s(nib), s(prof), summa, born, ksg, account});
    }
    void addMovement(const char* lpu, int indef, int pk, const QDate& in, const QDate& out, QVariant department,
                     int bedDays)
    {
        // Every movement has profile 40; the case's OUT_PROF carries the discharge profile that
        // the reports group on.
        db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, OTDELENIE, KDFACT)"
                  " values (?, ?, ?, '40', ?, ?, ?, ?)"),
                {s(lpu), indef, pk, in, out, department, bedDays});
    }
    // Row and column numbers start at 1, so column 1 is column A.
    QString cell(int row, int column) { return book.cellValue(row, column).toString(); }
    // Rows from `first`, each a list of cells from column A.
    void expectRows(int first, const QList<QStringList>& rows)
    {
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                EXPECT_EQ(cell(first + r, c + 1), rows[r][c]) << "row " << first + r << " column " << c + 1;
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    QTemporaryDir folder;
    ReportWorkbook book{folder.path() + QLatin1Char('/'), dialogs};
    const ReportPeriod january{QDate(2024, 1, 1), QDate(2024, 1, 31)};
};

TEST_F(AdHocReports, ByDepartments)
{
    reportByDepartments(dm, book, january);
    // Each case counts once, with its bed days summed, under one department: 001/1 gives 3+5=8
    // under 2, 001/2 gives 30 under 1 and 002/1 gives 2 under 3. 001/3, which has no department,
    // is absent, and the row after the last one is empty.
    expectRows(4, {{s("отделение"), s("количество"), s("койко-дни")},
                   {s("2"), s("1"), s("8")},
                   {s("1"), s("1"), s("30")},
                   {s("3"), s("1"), s("2")},
                   {QString(), QString(), QString()}});
}

TEST_F(AdHocReports, Profile110)
{
    reportProfile110(dm, book, january);
    // Only cases discharged with profile 110 appear: 001/1 with 8 bed days and 001/3 with 9, even
    // though 001/3 has no department.
    expectRows(4, {{s("110-профиль"), s("количество"), s("койко-дни")},
                   {QString(), s("1"), s("8")},
                   {QString(), s("1"), s("9")},
                   {QString(), QString(), QString()}});
}

TEST_F(AdHocReports, AgeStatistics)
{
    reportAgeStatistics(dm, book, january);
    // A case in the <=28 columns is not counted in the <=90 columns, yet the <=180 columns include
    // it. For example, department 2's case appears under <=28 and <=180 but not under <=90.
    expectRows(4, {{s("отделение"), s("кол-во <=28 дней"), s("кол-во койко-дни"), s("кол-во <=90 дней"),
                    s("кол-во койко-дни"), s("кол-во <=180 дней"), s("кол-во койко-дни")},
                   {s("1"), s("0"), s("0"), s("1"), s("30"), s("1"), s("30")},
                   {s("2"), s("1"), s("8"), s("0"), s("0"), s("1"), s("8")},
                   {s("3"), s("1"), s("2"), s("0"), s("0"), s("1"), s("2")},
                   {s("4"), s("0"), s("0"), s("0"), s("0"), s("0"), s("0")}});
    EXPECT_EQ(cell(10, 1), s("6"));
    EXPECT_EQ(cell(10, 7), s("0"));
}

TEST_F(AdHocReports, TreatedAnalysis)
{
    reportTreatedAnalysis(dm, book, january);
    // There is one row per movement's department and the case's profile. Bed days are per
    // movement, while the sum is the case's whole SUMMA repeated, so the total is
    // 1000.5×2+500+300=2801 with 3+30+5+2=40 days.
    expectRows(5, {{s("Отделение"), s("Код профиля"), s("Наименование профиля"), s("Кол-во посещений отдел"),
                    s("Проведено к/дней по профилю"), s("Заработано средств по профилю")},
                   {s("1"), s("110"), s("неонатологии"), s("1"), s("3"), s("1000.5")},
                   {s("1"), s("40"), s("терапии"), s("1"), s("30"), s("500")},
                   {s("2"), s("110"), s("неонатологии"), s("1"), s("5"), s("1000.5")},
                   {s("3"), s("40"), s("терапии"), s("1"), s("2"), s("300")},
                   {s("ИТОГО"), QString(), QString(), s("4"), s("40"), s("2801")}});
}

TEST_F(AdHocReports, WorkAnalysis)
{
    reportWorkAnalysis(dm, book, january);
    // The averages divide the sum by cases and by bed days: 1000.5/8=125.0625 and 500/30=16.6667.
    // Department 4 has no cases, so both of its averages are left blank.
    expectRows(1, {{s("Отделения"), s("Сумма"), s("Кол-во случаев"), s("койко дни"),
                    s("Ср/стоим лечения 1-го боль в отдел"), s("Ср/стоим 1 к-дня по отдел")},
                   {s("отделение 1"), s("500"), s("1"), s("30"), s("500"), s("16.6667")},
                   {s("отделение 2"), s("1000.5"), s("1"), s("8"), s("1000.5"), s("125.0625")},
                   {s("отделение 3"), s("300"), s("1"), s("2"), s("300"), s("150")},
                   {s("отделение 4"), s("0"), s("0"), s("0"), QString(), QString()}});
    expectRows(10, {{s("отделения"), s("профиля"), s("кол-во")}, {s("отделение 1"), s("110"), s("0")}});
    expectRows(17, {{s("отделение 1"), s("40"), s("1")},
                    {s("отделение 2"), s("110"), s("1")},
                    {s("отделение 2"), s("122"), s("0")}});
    expectRows(23, {{s("отделение 2 "), s("149"), s("0")}, {s("отделение 2 "), s("40"), s("0")},
                    {s("отделение 3"), s("110"), s("0")}});
    expectRows(52, {{s("отделение 6"), s("40"), s("0")}});
    expectRows(55, {{s("Отделение"), s("профиль выписки"), s("фамилия"), s("№№ истории"), s("Кол-во койко дней"),
                     s("кол-во случаев"), s("№ счета"), s("сумма")},
                    {s("2"), s("110"), s("Иванов"), s("11"), s("8"), s("1"), s("7"), s("1000.5")},
                    {s("1"), s("40"), s("Петров"), s("12"), s("30"), s("1"), QString(), s("500")},
                    {QString(), s("110"), s("Сидоров"), s("13"), s("9"), s("1"), QString(), s("200")},
                    {s("3"), s("40"), s("Кузнецов"), s("21"), s("2"), s("1"), QString(), s("300")}});
}

TEST_F(AdHocReports, EmptyPeriodLeavesTheHeadings)
{
    // The start date is after the end date, so no case falls in the period.
    const ReportPeriod backwards{QDate(2024, 1, 31), QDate(2024, 1, 1)};
    reportTreatedAnalysis(dm, book, backwards);
    // Only the headings and a zero total remain, with the total at row 6.
    expectRows(6, {{s("ИТОГО"), QString(), QString(), s("0"), s("0"), s("0")}});
    reportWorkAnalysis(dm, book, backwards);
    // On this period the work analysis leaves the book empty, even though the previous report had
    // written rows.
    EXPECT_EQ(book.lastUsedRow(), 0);
}

TEST_F(AdHocReports, CasesWithMovementsKeepOneHeader)
{
    reportCasesWithMovements(dm, book, january);
    EXPECT_EQ(cell(1, 1), s("LPU"));
    // The header fills exactly WideReportColumns cells.
    EXPECT_FALSE(cell(1, WideReportColumns).isEmpty());
    EXPECT_TRUE(cell(1, WideReportColumns + 1).isEmpty());
    // 001/1 with two movements, 001/2, 002/1; the case rows of 002 are its own
    expectRows(2, {{s("001"), s("1")}, {s("001"), s("1")}, {s("001"), s("2")}, {s("002"), s("1")}});
    // There is one row per movement under a single header row, so the sheet ends at row 5.
    EXPECT_EQ(book.lastUsedRow(), 5);
    // Finds the column whose header is SUR_NAME and gives 0 when there is none.
    const int surname = [&] {
        for (int c = 1; c <= WideReportColumns; ++c)
            if (cell(1, c) == QLatin1String("SUR_NAME"))
                return c;
        return 0;
    }();
    ASSERT_GT(surname, 0);
    // Row 5 holds 002/1 and shows its own surname, not 001/1's, despite the shared INDEF.
    EXPECT_EQ(cell(5, surname), s("Кузнецов"));
}

TEST_F(AdHocReports, KsgConditionsOnNumericCodes)
{
    KsgConditions c;
    c.ksg1 = {KsgOperator::GreaterEqual, 12};
    c.ksg1b = {KsgOperator::Less, 15};
    c.ksg2 = {KsgOperator::Equal, std::nullopt};  // a sign without its number: no condition
    reportKsgRange(dm, book, january, c);
    // 001/1 matched with both its movements; 002/1's code is no number
    expectRows(1, {{s("LPU"), s("INDEF")}, {s("001"), s("1")}, {s("001"), s("1")}});
    EXPECT_EQ(book.lastUsedRow(), 3);

    // With empty conditions, the header plus the four rows of the wide report are written, ending
    // at row 5.
    reportKsgRange(dm, book, january, {});
    EXPECT_EQ(book.lastUsedRow(), 5);
    EXPECT_EQ(ksgOperatorOf(s("<=")), KsgOperator::LessEqual);
    // Text that is not a known sign gives nullopt instead of an operator.
    EXPECT_EQ(ksgOperatorOf(s("1 or 1=1")), std::nullopt);
}

} // namespace
