// The case reports: register of deceased, cases outside accounts and
// duplicate stays.

#include "batch/CaseReports.h"
#include "card_routines/CaseFixture.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/Worksheet.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

using namespace taven;
using namespace taven::test;

namespace {

class CaseReports : public CaseRoutinesDb {
protected:
    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        ASSERT_TRUE(programDir.isValid());
    }

    // A case of a person with one stay.
    static qint64 person(const char* nib, const char* surname, const QDate& bdate, const QDate& in, const QDate& out,
                         QVariantMap more = {})
    {
        // The caller's map is taken by value and the fixed person columns are merged into it, so
        // extra columns such as ACCOUNT or LPU reach insertCase; a key the caller also gave among
        // the fixed ones is replaced by the fixed value.
        more.insert({{"NIB", QString::fromLatin1(nib)}, {"SUR_NAME", QString::fromUtf8(surname)},
                     {"FIRST_NAME", QStringLiteral("Иван")}, {"LAST_NAME", QStringLiteral("Иванович")},
                     {"BDATE", bdate}, {"SUMMA", 1500.5}});
        // The case is inserted before its movement, because the movement is tied to the case by
        // the key returned here.
        const int indef = insertCase(more);
        // The single movement carries the stay dates, so each person built here has exactly one
        // stay, with the same profile, MES and diagnosis.
        QVariantMap m{{"PROF", QStringLiteral("12")}, {"DATE_IN", in}, {"MESL", QStringLiteral("1201001")},
                      {"MKB", QStringLiteral("I21.0")}};
        // An invalid date (a default QDate) leaves DATE_OUT unset, which makes a stay that is not
        // discharged yet, as N-1 below.
        if (out.isValid())
            m.insert(QStringLiteral("DATE_OUT"), out);
        // The organisation given for the case is copied onto its movement, so K-2 is of 033 in
        // both tables.
        if (more.contains(QStringLiteral("LPU")))
            m.insert(QStringLiteral("LPU"), more.value(QStringLiteral("LPU")));
        insertMovement(indef, m);
        return indef;
    }

    // Keeps the order findDuplicateStays returns, so the tests compare that order as well as the
    // members.
    static QStringList nibs(const std::vector<DuplicateStay>& stays)
    {
        QStringList out;
        for (const DuplicateStay& s : stays)
            out << s.nib;
        return out;
    }

    // Acts as the program folder for the reports; QTemporaryDir removes it with the fixture.
    QTemporaryDir programDir;
};

// ---- duplicate stays -------------------------------------------------------------------------

TEST_F(CaseReports, DuplicateStaysOverlapOrTouchWithinOnePerson)
{
    // Most people share this birth date; P-3 differs from P-1 and P-2 only by birth date and is
    // not listed, so surname alone does not make one person.
    const QDate born = d(3, 4, 1950);
    // Only these keys are passed as the selection; the cases inserted after it exist in the
    // database but are never selected.
    std::vector<qint64> selected = {
        // stays that touch: the discharge of one is the admission of the other
        person("P-1", "Петров", born, d(1, 3, 2024), d(10, 3, 2024)),
        person("P-2", "Петров", born, d(10, 3, 2024), d(15, 3, 2024)),
        // another person of the same name: another birth date
        person("P-3", "Петров", d(4, 4, 1950), d(2, 3, 2024), d(9, 3, 2024)),
        // stays one after another
        person("S-1", "Сидоров", born, d(1, 3, 2024), d(5, 3, 2024)),
        person("S-2", "Сидоров", born, d(6, 3, 2024), d(9, 3, 2024)),
        // one long stay with two short ones within: each listed once
        person("B-1", "Белов", born, d(1, 3, 2024), d(20, 3, 2024)),
        person("B-2", "Белов", born, d(2, 3, 2024), d(4, 3, 2024)),
        person("B-3", "Белов", born, d(10, 3, 2024), d(12, 3, 2024)),
        // the other stay is in an account: never counts
        person("O-1", "Орлов", born, d(1, 3, 2024), d(10, 3, 2024)),
        // the other stay is of another organisation, outside the selection
        person("K-1", "Козлов", born, d(1, 2, 2024), d(10, 2, 2024)),
        // a stay not discharged yet runs from its admission
        person("N-1", "Носов", born, d(1, 3, 2024), QDate()),
    };
    // O-2 (5–8 March) lies inside O-1, but it is in account 5, so O-1 finds no partner and is not
    // listed.
    person("O-2", "Орлов", born, d(5, 3, 2024), d(8, 3, 2024), {{"ACCOUNT", 5}, {"AC_DATE", d(1, 4, 2024)}});
    // K-2 (5–20 February, organisation 033) overlaps K-1 (1–10 February): K-1 is listed, K-2 is
    // not, because it is outside the selection.
    person("K-2", "Козлов", born, d(5, 2, 2024), d(20, 2, 2024), {{"LPU", QStringLiteral("033")}});
    // N-2 is discharged on 1 March, the day N-1 is admitted; N-1 has no discharge yet and is
    // listed, N-2 is not selected.
    person("N-2", "Носов", born, QDate(2024, 2, 20), d(1, 3, 2024));

    const std::vector<DuplicateStay> found = findDuplicateStays(m_db->db(), selected);

    // S-1 and S-2 are absent: 1–5 and 6–9 March neither overlap nor touch. Each of B-1, B-2 and
    // B-3 appears once, although B-1 pairs with both short stays.
    EXPECT_EQ(nibs(found), (QStringList{"B-1", "B-2", "B-3", "K-1", "N-1", "P-1", "P-2"}));
    ASSERT_FALSE(found.empty());
    // The first entry is of the Белов group: its span runs from the earliest admission (B-1, 1
    // March) to the latest discharge (B-1, 20 March), which covers B-2 and B-3.
    EXPECT_EQ(found.front().firstAdmission, d(1, 3, 2024));
    EXPECT_EQ(found.front().lastDischarge, d(20, 3, 2024));
    EXPECT_EQ(found.front().surName, QStringLiteral("Белов"));
}

TEST_F(CaseReports, DuplicatesGoIntoTheSheetFromRowTwo)
{
    const QDate born = d(3, 4, 1950);
    const std::vector<qint64> selected = {person("P-1", "Петров", born, d(1, 3, 2024), d(10, 3, 2024)),
                                          person("P-2", "Петров", born, d(10, 3, 2024), d(15, 3, 2024))};
    // The workbook is written under programDir, and the file it opens is recorded in
    // dialogs.opened.
    const CaseReportResult r = duplicatesToWorkbook(m_db->db(), dialogs, selected, programDir.path());

    // rows counts the two data rows, not the header row.
    EXPECT_EQ(r.rows, 2);
    ASSERT_EQ(dialogs.opened.size(), 1);
    Workbook book = Workbook::open(dialogs.opened.front());
    const Worksheet& sheet = book.sheet(1);
    EXPECT_EQ(sheet.value(1, 2).toString(), QStringLiteral("№ истории"));
    // Row 2 holds, in order: running number, NIB, surname, first name, last name, birth date,
    // admission and discharge as dd.MM.yyyy, and SUMMA, here 1500.5 from person().
    const QStringList row2 = {"1", "P-1", "Петров", "Иван", "Иванович", "03.04.1950", "01.03.2024", "10.03.2024",
                              "1500.5"};
    for (int c = 1; c <= 9; ++c)
        EXPECT_EQ(sheet.value(2, c).toString(), row2[c - 1]) << c;
    EXPECT_EQ(sheet.value(3, 2).toString(), QStringLiteral("P-2"));
    // Row 4 is empty: the two stays take rows 2 and 3 only.
    EXPECT_TRUE(sheet.value(4, 1).isEmpty());
}

// ---- register of deceased -----------------------------------------------------------------------

TEST(DeathRegisterName, OrganisationInsurerYearDigitAndMonthCharacter)
{
    struct Row {
        const char* lpu;
        int insurer;
        QDate end;
        const char* name;
    };
    // Worked example: "us" + organisation 001 + insurer 7 + the year's last digit 4 + a character
    // for the month gives us00174A for October. September gives 9, October A, November B and
    // December C, and insurer 12 keeps both of its digits.
    for (const Row& r : {Row{"001", 7, QDate(2024, 10, 31), "us00174A.xlsx"},
                         Row{"001", 12, QDate(2019, 12, 31), "us001129C.xlsx"},
                         Row{"126", 3, QDate(2025, 9, 30), "us126359.xlsx"},
                         Row{"126", 3, QDate(2020, 11, 30), "us12630B.xlsx"}})
        EXPECT_EQ(deathRegisterFileName(QString::fromLatin1(r.lpu), r.insurer, r.end), QString::fromLatin1(r.name));
}

TEST_F(CaseReports, DeathRegisterListsTheDeceasedOfTheInsurerAndPeriod)
{
    // The report is expected in the temp folder under the program folder.
    prepareReportFolders(programDir.path());
    auto deceased = [](const char* nib, const char* surname, int result, int company, const QDate& out) {
        return insertCase({{"NIB", QString::fromLatin1(nib)}, {"SUR_NAME", QString::fromUtf8(surname)},
                           {"FIRST_NAME", QStringLiteral("Анна")}, {"LAST_NAME", QStringLiteral("Петровна")},
                           {"BDATE", d(1, 2, 1940)}, {"SERIA", QStringLiteral("АБ")},
                           {"NUMBER", QStringLiteral("0012345")}, {"RESULT", result}, {"COMPANY", company},
                           {"OUT_DATE", out}, {"OUT_MES", QStringLiteral("1201001")}, {"OUT_PROF", QStringLiteral("12")}});
    };
    // R-1 has result 5, insurer 1 and a discharge in October with a movement, so it is listed with
    // I21.0 from that movement.
    const int found = deceased("R-1", "Яковлева", 5, 1, d(15, 10, 2024));
    insertMovement(found, {{"PROF", QStringLiteral("12")}, {"DATE_IN", d(1, 10, 2024)}, {"DATE_OUT", d(15, 10, 2024)},
                           {"MESL", QStringLiteral("1201001")}, {"MKB", QStringLiteral("I21.0")}});
    // Result 11 is listed as well; with no movement, its diagnosis column stays empty.
    deceased("R-2", "Антонова", 11, 1, d(31, 10, 2024));  // no discharge movement
    deceased("R-3", "Борисова", 5, 2, d(15, 10, 2024));   // another insurer
    deceased("R-4", "Власова", 1, 1, d(15, 10, 2024));    // discharged alive
    deceased("R-5", "Гусева", 10, 1, d(30, 9, 2024));     // before the period

    DeathRegisterRequest request;
    request.begin = d(1, 10, 2024);
    request.end = d(31, 10, 2024);
    request.insurer = 1;
    request.lpu = QStringLiteral("001");
    request.shortName = QStringLiteral("ГБ №1");
    request.organisations = {QStringLiteral("001")};
    request.programDir = programDir.path();
    // The period, the insurer and the organisation list all narrow the cases; shortName and lpu
    // are used only in the heading.
    const CaseReportResult r = deathRegister(m_db->db(), dialogs, request);

    EXPECT_EQ(r.rows, 2);
    // Organisation 001, insurer 1 and the period ending October 2024 give us00114A by the naming
    // rule tested above.
    EXPECT_EQ(QFileInfo(r.path).fileName(), QStringLiteral("us00114A.xlsx"));
    EXPECT_EQ(QFileInfo(r.path).dir().dirName(), QStringLiteral("temp"));
    EXPECT_EQ(dialogs.opened, QStringList{r.path});
    Workbook book = Workbook::open(r.path);
    const Worksheet& sheet = book.sheet(1);
    // Rows 1 to 3 are the heading: the title, the period from request.begin and request.end, and
    // shortName with lpu in brackets.
    EXPECT_EQ(sheet.value(1, 1).toString(), QStringLiteral("Реестр лиц, на которых оформлено врачебное свидетельство о смерти"));
    EXPECT_EQ(sheet.value(2, 1).toString(), QStringLiteral("в период с 01.10.2024 по 31.10.2024"));
    EXPECT_EQ(sheet.value(3, 1).toString(), QStringLiteral("предоставленный ГБ №1 (001)"));
    // Data starts at row 6 and is numbered from 1, with Антонова before Яковлева. Column 9 is the
    // diagnosis.
    const QList<QStringList> expected = {
        {"1", "Антонова", "Анна", "Петровна", "01.02.1940", "АБ", "0012345", "31.10.2024", ""},
        {"2", "Яковлева", "Анна", "Петровна", "01.02.1940", "АБ", "0012345", "15.10.2024", "I21.0"},
    };
    for (int row = 0; row < 2; ++row)
        for (int c = 1; c <= 9; ++c) {
            EXPECT_EQ(sheet.value(6 + row, c).toString(), expected[row][c - 1]) << row << "," << c;
            // Every data cell of the nine columns has a thin left border.
            EXPECT_EQ(sheet.border(6 + row, c, EdgeLeft), BorderLine::Thin);
        }
    // Row 8 is empty: only R-1 and R-2 match.
    EXPECT_TRUE(sheet.value(8, 2).isEmpty());
}

TEST_F(CaseReports, DeathRegisterWithoutInsurerOrCasesSaysSo)
{
    prepareReportFolders(programDir.path());
    // No insurer is set on this request.
    DeathRegisterRequest request;
    request.begin = d(1, 1, 2001);
    request.end = d(31, 1, 2001);
    request.lpu = QStringLiteral("001");
    request.organisations = {QStringLiteral("001")};
    request.programDir = programDir.path();
    // Without an insurer the report stops before any query and shows a message saying so.
    EXPECT_EQ(deathRegister(m_db->db(), dialogs, request).rows, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не выбрана страховая компания"));
    request.insurer = 1;
    // With an insurer but no cases in January 2001 it returns 0 rows and a "no data" message.
    EXPECT_EQ(deathRegister(m_db->db(), dialogs, request).rows, 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Нет данных"));
    // Neither refused run opens a file.
    EXPECT_TRUE(dialogs.opened.isEmpty());
}

} // namespace
