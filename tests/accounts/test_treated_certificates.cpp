// Certificates of treated patients and case breakdowns over two ticked
// accounts: what each counts and sums, where each value lands in the
// workbook, read back cell by cell.

#include "accounts/CaseBreakdowns.h"
#include "accounts/TreatedCertificates.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

struct Person {
    const char* sur;
    const char* first;
    const char* last; // null: no patronymic
    QDate birth;
    int sex;
};

// Fixture shared by every test: seven cases across accounts 12 and 15, plus case 8 on an account
// 12 with another date, with their movements and reference rows. Tests read them through `ticked`
// and `set`.
class TreatedCertificatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        ASSERT_TRUE(dir.isValid());
        const Person ivanov{"Иванов", "Иван", "Иванович", QDate(1960, 3, 10), 1};
        // account 12 of 01.02.2024
        caseRow("001", 1, ivanov, QDate(2024, 1, 20), a12, 100, 10, "01", "17");        // 63
        // Born 20.01.1968 and discharged 20.01.2024, so Петрова turns exactly 56 on the day of
        // discharge.
        caseRow("001", 3, {"Петрова", "Анна", "Сергеевна", QDate(1968, 1, 20), 2}, QDate(2024, 1, 20), a12, 300, 30,
                "02", "76");                                                               // 56 on discharge
        // Born 21.01.1963 and discharged 20.01.2024, so Сидоров is 60, one day short of 61. The
        // patronymic and department are null, both sums are 0, and no movement is ever added for
        // case 4.
        caseRow("001", 4, {"Сидоров", "Петр", nullptr, QDate(1963, 1, 21), 1}, QDate(2024, 1, 20), a12, 0, 0,
                nullptr, "17");                                                            // 60, no department
        // Organisation 005 is in `set`, so case 5 counts wherever the set is used, but not where a
        // report is read for 001 alone.
        caseRow("005", 5, {"Кузнецов", "Олег", "Петрович", QDate(1990, 5, 5), 1}, QDate(2024, 1, 25), a12, 500, 0,
                "03", "17");                                                               // included organisation
        // account 15 of 01.03.2024
        caseRow("001", 2, ivanov, QDate(2024, 2, 20), a15, 200, 20, "01", "17");          // the same person again
        // Sex 3 is neither of the two sexes the pension bounds use, and profile 55 has no PROF_ALL
        // row.
        caseRow("001", 7, {"Орлова", "Мария", "Ивановна", QDate(1950, 1, 1), 3}, QDate(2024, 2, 20), a15, 50, 0, "02",
                "55");                                                                     // profile not in the table
        // Organisation 007 is outside `set`, so case 6 must never appear in any result.
        caseRow("007", 6, {"Чужой", "Иван", "Иванович", QDate(1950, 1, 1), 1}, QDate(2024, 2, 20), a15, 600, 0, "01",
                "17");                                                                     // outside the set
        // account 12 of another date: never ticked
        caseRow("001", 8, ivanov, QDate(2024, 2, 10), {12, QDate(2024, 2, 15)}, 1000, 0, "01", "17");

        // Case 1's first movement runs 10.01 plus 5 days, has scheme sh001, and points at
        // diagnosis list 1 and operation list 11. It is the only movement with lists.
        move("001", 1, 1, QDate(2024, 1, 10), 5, 60, "sh001", 1, 11);
        move("001", 1, 2, QDate(2024, 1, 15), 4, 40, "sh002");
        // An empty scheme string, not a null one: the scheme listing must skip it anyway.
        move("001", 3, 1, QDate(2024, 1, 17), 3, 300, "");
        move("005", 5, 1, QDate(2024, 1, 23), 2, 500, "sh001");
        move("001", 2, 1, QDate(2024, 2, 13), 7, 200, "sh001");
        // No scheme argument, so SH is stored as null.
        move("001", 7, 1, QDate(2024, 2, 19), 1, 50);
        move("007", 6, 1, QDate(2024, 2, 19), 1, 600, "sh001");
        move("001", 8, 1, QDate(2024, 2, 9), 1, 1000, "sh009");
        // Both rows share ID 1, so list 1 holds two secondary diagnoses. The movement listing
        // expands these into two rows.
        db.exec(u("insert into MKB_LIST (ID, MKB) values (1, 'E11.9')"));
        db.exec(u("insert into MKB_LIST (ID, MKB) values (1, 'E78.0')"));
        db.exec(u("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (11, 'A16.12.001', '2024-01-12')"));
        // Only profiles 17 and 76 have names. A case whose profile has no row here drops out of
        // the department listing.
        db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('17', 'Терапия')"));
        db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('76', 'Педиатрия')"));
    }
    // Inserts one PACIENT row with NIB set to the indef as text. A null patronymic or department
    // becomes a typed null string, so the column holds NULL rather than an empty string.
    void caseRow(const char* lpu, int indef, const Person& p, QDate out, const AccountKey& a, double sum,
                 double sumf, const char* department, const char* profile)
    {
        db.exec(u("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, BDATE, SEX, OUT_DATE,"
                  " ACCOUNT, AC_DATE, SUMMA, SUMMAF, OUT_OTDEL, OUT_PROF) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                  " ?, ?, ?)"),
                {u(lpu), indef, QString::number(indef), u(p.sur), u(p.first),
                 p.last ? QVariant(u(p.last)) : QVariant(QMetaType(QMetaType::QString)), p.birth, p.sex, out,
                 a.number, a.date, sum, sumf,
                 department ? QVariant(u(department)) : QVariant(QMetaType(QMetaType::QString)), u(profile)});
    }
    // Inserts one PACMOV row with DATE_OUT = DATE_IN + days and KDFACT = days.
    void move(const char* lpu, int indef, int pk, QDate in, int days, double sum, const char* scheme = nullptr,
              int mkbList = 0, int operList = 0)
    {
        const QVariant none(QMetaType(QMetaType::Int));
        // PROF, MKB and the article columns are fixed per movement. ST16 = 6 on each movement is
        // why article-16 sums are six times the movement count. List ids of 0 become typed null
        // ints.
        db.exec(u("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, KDFACT, SUMMA, ST1, ST2, ST9, ST10,"
                  " ST14, ST16, SH, MKB, MKB_LIST_ID, OPER_LIST_ID) values (?, ?, ?, '17', ?, ?, ?, ?, 1, 2, 3, 4, 5,"
                  " 6, ?, 'I10', ?, ?)"),
                {u(lpu), indef, pk, in, in.addDays(days), days, sum,
                 scheme ? QVariant(u(scheme)) : QVariant(QMetaType(QMetaType::QString)),
                 mkbList ? QVariant(mkbList) : none, operList ? QVariant(operList) : none});
    }
    // The workbook that `write` fills, saved and read back.
    template <typename Write> Workbook reopened(Write write)
    {
        // The book works over the temporary directory with scripted dialogs. It is saved to a temp
        // file prefixed "t_" and reopened, so assertions check what the file holds, not the
        // in-memory book.
        ReportWorkbook book(dir.path(), dialogs);
        write(book);
        return Workbook::open(book.saveToTemp(u("t_")));
    }
    // Writes one certificate form of the given mode from an already computed table.
    Workbook written(RegistryFormMode mode, const ValueBlock& table)
    {
        return reopened([&](ReportWorkbook& book) { writeTreatedCertificate(book, mode, table); });
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    QTemporaryDir dir;
    // Accounts are keyed by number and date. Case 8's account 12 of 15.02 differs only by date and
    // is not in `ticked`.
    const AccountKey a12{12, QDate(2024, 2, 1)};
    const AccountKey a15{15, QDate(2024, 3, 1)};
    const std::vector<AccountKey> ticked{a12, a15};
    const QStringList set{u("001"), u("005")};
};

TEST_F(TreatedCertificatesTest, DistinctPersonsOverAllTickedAccounts)
{
    prepareReportFolders(dir.path());
    // Иванов twice, Петрова, Кузнецов, Орлова; Сидоров has no patronymic.
    Workbook w = written(RegistryFormMode::TreatedCount, treatedCountTable(db.db(), set, ticked));
    // The count form comes out as a single sheet.
    ASSERT_EQ(w.sheetNames(), QStringList{u("Лист1")});
    const Worksheet& s = w.sheet(1);
    EXPECT_EQ(s.value(1, 1).toString(), u("Наименование"));
    EXPECT_EQ(s.value(1, 2).toString(), u("Кол-во"));
    EXPECT_EQ(s.value(2, 1).toString(), u("Количество уникальных пролеченных"));
    // 4 distinct persons: Иванов once across both accounts, Петрова, Кузнецов and Орлова. Case 6
    // is outside the set, and case 8 is on an account that is not ticked.
    EXPECT_DOUBLE_EQ(s.value(2, 2).number(), 4);
    EXPECT_EQ(s.border(2, 2, EdgeBottom), BorderLine::Thin);
    // One account alone: Иванов, Петрова, Кузнецов.
    EXPECT_DOUBLE_EQ(treatedCountTable(db.db(), set, {a12}).at(2, 2).number(), 3);
}

TEST_F(TreatedCertificatesTest, ElderlyPatientsPerAccountByBoundPensionAges)
{
    prepareReportFolders(dir.path());
    // Empty PensionAges, so the default bounds apply.
    Workbook w = written(RegistryFormMode::ElderlyCount, elderlyTable(db.db(), set, ticked, {}));
    const Worksheet& s = w.sheet(1);
    const char* header[] = {"№ счёта", "Дата счёта", "Число законченных случаев", "Стоимость ОМС", "Стоимость модерн",
                            "К/Д"};
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(s.value(1, c).toString(), u(header[c - 1])) << c;
    // account 12: the man of 63 and the woman on her 56th birthday; not the
    // man the day before his 61st.
    EXPECT_EQ(s.value(2, 1).toString(), u("12"));
    EXPECT_EQ(s.value(2, 2).toString(), u("01.02.2024"));
    // 2 cases: Иванов at 63 and Петрова at 56. Сидоров at 60 stays below the default men's bound.
    EXPECT_DOUBLE_EQ(s.value(2, 3).number(), 2);
    // 400 = 100 + 300, the SUMMA of cases 1 and 3. Column 5 is 10 + 30 from SUMMAF.
    EXPECT_DOUBLE_EQ(s.value(2, 4).number(), 400);
    EXPECT_DOUBLE_EQ(s.value(2, 5).number(), 40);
    // 12 bed days = 5 + 4 from case 1's two movements plus 3 from case 3.
    EXPECT_DOUBLE_EQ(s.value(2, 6).number(), 12);
    // account 15: the man again; sex 3 and the organisation outside never count
    EXPECT_DOUBLE_EQ(s.value(3, 3).number(), 1);
    EXPECT_DOUBLE_EQ(s.value(3, 4).number(), 200);
    EXPECT_DOUBLE_EQ(s.value(3, 6).number(), 7);
    EXPECT_EQ(s.border(3, 6, EdgeRight), BorderLine::Thin);

    // Each bound is inclusive. {60,56}: Сидоров joins, giving 3; account 15 has only Иванов,
    // giving 1. {63,57}: only Иванов, giving 1 and 1. {64,55}: only Петрова, giving 1, and Иванов
    // at 63 misses, giving 0. {100,100}: nobody.
    struct Case {
        PensionAges ages;
        int account12, account15;
    } cases[] = {{{60, 56}, 3, 1}, {{63, 57}, 1, 1}, {{64, 55}, 1, 0}, {{100, 100}, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ages.men);
        const ValueBlock t = elderlyTable(db.db(), set, ticked, c.ages);
        EXPECT_DOUBLE_EQ(t.at(2, 3).number(), c.account12);
        EXPECT_DOUBLE_EQ(t.at(3, 3).number(), c.account15);
    }
}

// The account sums form puts one block per account and organisation on the second template sheet.
TEST_F(TreatedCertificatesTest, AccountSumsByOrganisationOnTheSecondSheet)
{
    prepareReportFolders(dir.path());
    Workbook w = written(RegistryFormMode::AccountCertificate, accountSumsTable(db.db(), set, ticked));
    // Only the second sheet, Лист2, survives in the saved book.
    ASSERT_EQ(w.sheetNames(), QStringList{u("Лист2")});
    const Worksheet& s = w.sheet(1);
    const QStringList first{u("ЛПУ:"), u("001"), u("№ счёта"), u("12"), u("Дата счёта"), u("01.02.2024")};
    for (int c = 1; c <= 6; ++c)
        EXPECT_EQ(s.value(1, c).toString(), first[c - 1]) << c;
    EXPECT_EQ(s.value(2, 1).toString(), u("Сумма"));
    EXPECT_EQ(s.value(2, 7).toString(), u("Статья 16"));
    EXPECT_EQ(s.value(2, 9).toString(), u("Кол-во пролеченных"));
    // a block per account and organisation, four rows apart
    struct Block {
        int row;
        const char* lpu;
        const char* account;
        // `rows` counts movements, plus one row for a case with none. `persons` counts distinct
        // patients with a patronymic.
        double sum, st16, rows, persons;
    } blocks[] = {
        {1, "001", "12", 400, 18, 4, 2}, // three movements and a case without any; Сидоров is no person
        {5, "005", "12", 500, 6, 1, 1},
        {9, "001", "15", 250, 12, 2, 2},
    };
    // Summing the blocks' sums cross-checks that no case is lost or counted twice between blocks.
    double total = 0;
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.row);
        EXPECT_EQ(s.value(b.row, 2).toString(), u(b.lpu));
        EXPECT_EQ(s.value(b.row, 4).toString(), u(b.account));
        // Values sit two rows below a block's header row.
        EXPECT_DOUBLE_EQ(s.value(b.row + 2, 1).number(), b.sum);
        EXPECT_DOUBLE_EQ(s.value(b.row + 2, 7).number(), b.st16);
        EXPECT_DOUBLE_EQ(s.value(b.row + 2, 8).number(), b.rows);
        EXPECT_DOUBLE_EQ(s.value(b.row + 2, 9).number(), b.persons);
        total += s.value(b.row + 2, 1).number();
    }
    // the set's cases of both accounts: 100 + 300 + 0 + 500 + 200 + 50
    EXPECT_DOUBLE_EQ(total, 1150);
    // No fourth block at row 13, because organisation 005 has no cases on account 15.
    EXPECT_TRUE(s.value(13, 1).isEmpty());
    // The label row gets no bottom border.
    EXPECT_EQ(s.border(3, 1, EdgeBottom), BorderLine::None);
}

TEST_F(TreatedCertificatesTest, CasesAndPersonsByOrganisationThreeRowsApart)
{
    prepareReportFolders(dir.path());
    const ValueBlock table = treatedPatientsTable(db.db(), set, ticked);
    // The table is built before writing, so its size is checked independently of the workbook.
    EXPECT_EQ(table.rows(), 16);
    Workbook w = written(RegistryFormMode::TreatedPatients, table);
    const Worksheet& s = w.sheet(1);
    const QStringList row1{u("ЛПУ:"), u("001"), u("№ счёта"), u("12"), u("Дата счёта"), u("01.02.2024"), u("Сумма"),
                           u("400.00"), u("Кол-во пролеченных"), u("3"), u("Кол-во уникальных случаев"), u("2")};
    for (int c = 1; c <= 12; ++c)
        EXPECT_EQ(s.value(1, c).toString(), row1[c - 1]) << c;
    // The sum is written as text with two decimals, not as a number.
    EXPECT_EQ(s.value(1, 8).kind(), CellValue::Kind::Text);
    EXPECT_EQ(s.value(4, 2).toString(), u("005"));
    EXPECT_EQ(s.value(4, 8).toString(), u("500.00"));
    EXPECT_EQ(s.value(7, 4).toString(), u("15"));
    EXPECT_EQ(s.value(7, 8).toString(), u("250.00"));
    EXPECT_DOUBLE_EQ(s.value(7, 10).number(), 2);
    // Blocks stand at rows 1, 4 and 7, and row 10 is empty.
    EXPECT_TRUE(s.value(10, 1).isEmpty());
}

TEST_F(TreatedCertificatesTest, AnAccountWithoutCasesInTheSetKeepsItsEmptyBlock)
{
    // Only the included organisation: account 15 has none of its cases.
    const QStringList only{u("005")};
    // The ticked order decides block order: account 15 comes first here. With no 005 cases, its
    // block stays empty, and account 12's block starts at row 5.
    const ValueBlock sums = accountSumsTable(db.db(), only, {a15, a12});
    EXPECT_TRUE(sums.at(1, 1).isEmpty());
    EXPECT_EQ(sums.at(5, 2).toString(), u("005"));
    EXPECT_DOUBLE_EQ(sums.at(7, 1).number(), 500);
    // This table has three-row blocks, so account 12 follows the empty block at row 4.
    const ValueBlock persons = treatedPatientsTable(db.db(), only, {a15, a12});
    EXPECT_TRUE(persons.at(1, 1).isEmpty());
    EXPECT_EQ(persons.at(4, 4).toString(), u("12"));
}

TEST_F(TreatedCertificatesTest, ATemplateOfOneSheetIsRefused)
{
    prepareReportFolders(dir.path());
    // Writes the built-in template over the report template path. That template has one sheet.
    writeBuiltinTemplate(u("rcdata_8"), dir.path() + u("/reports/") + QString::fromLatin1(kTreatedCertificateTemplate));
    ReportWorkbook book(dir.path(), dialogs);
    // The writer rejects the template before the table's content matters, so a 1×1 block is
    // enough.
    EXPECT_THROW(writeTreatedCertificate(book, RegistryFormMode::TreatedCount, ValueBlock(1, 1)), WorkbookError);
}

TEST_F(TreatedCertificatesTest, DepartmentAndProfileListingOfTheTickedPairsOnly)
{
    const auto groups = readDepartmentProfiles(db.db(), u("001"), ticked);
    Workbook w = reopened([&](ReportWorkbook& b) { writeDepartmentProfiles(b, groups, accountListText(ticked)); });
    const Worksheet& s = w.sheet(1);
    // The sheet is named by accountListText: ticked numbers joined by commas and followed by 0. An
    // empty list gives "0" alone, as checked below.
    EXPECT_EQ(s.name(), u("12,15,0"));
    const QStringList header{u("отделение"), u("код профиля"), u("название профиля"), u("кол-во случаев"),
                             u("койко дни"), u("Сумма")};
    for (int c = 2; c <= 7; ++c)
        EXPECT_EQ(s.value(1, c).toString(), header[c - 2]) << c;
    // cases 1 and 2; case 3; not the case without department, the profile
    // outside the table, the included organisation, nor account 12 of 15.02
    const QStringList second{u("01"), u("17"), u("Терапия"), u("2"), u("16")};
    // Row 2 gathers cases 1 and 2. Bed days 16 = 5 + 4 + 7, and the sum 300 = 100 + 200 of the
    // cases' SUMMA.
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(s.value(2, c).toString(), second[c - 2]) << c;
    // Bed days come back as text, not a number.
    EXPECT_EQ(s.value(2, 5).kind(), CellValue::Kind::Text);
    EXPECT_DOUBLE_EQ(s.value(2, 7).number(), 300);
    // Row 3 holds case 3 alone, under department 02 and profile 76, with its sum of 300.
    EXPECT_EQ(s.value(3, 4).toString(), u("Педиатрия"));
    EXPECT_DOUBLE_EQ(s.value(3, 7).number(), 300);
    // No third group: case 4 lacks a department, and case 7's profile is unnamed.
    EXPECT_TRUE(s.value(4, 2).isEmpty());
    // Column 1 is left unused; the listing starts at column 2.
    EXPECT_TRUE(s.value(2, 1).isEmpty());

    EXPECT_EQ(accountListText({}), u("0"));
    // No ticked accounts means no groups at all.
    EXPECT_TRUE(readDepartmentProfiles(db.db(), u("001"), {}).empty());
}

TEST_F(TreatedCertificatesTest, SchemesCountedPerAccount)
{
    // Reads schemes for organisation 001 on one account only, so case 5's sh001 under 005 is not
    // seen.
    const auto schemes = readSchemes(db.db(), u("001"), a12);
    Workbook w = reopened([&](ReportWorkbook& b) { writeSchemes(b, u("001"), a12, schemes); });
    const Worksheet& s = w.sheet(1);
    const QStringList header{u("ЛПУ"), u("№ Счета"), u("Дата счета"), u("кол-во случаев"), u("Схемы")};
    for (int c = 2; c <= 6; ++c)
        EXPECT_EQ(s.value(1, c).toString(), header[c - 2]) << c;
    EXPECT_EQ(s.value(2, 2).toString(), u("001"));
    EXPECT_DOUBLE_EQ(s.value(2, 3).number(), 12);
    EXPECT_EQ(s.value(2, 4).toString(), u("01.02.2024"));
    // the empty scheme and the included organisation's movement are left out
    EXPECT_DOUBLE_EQ(s.value(2, 5).number(), 1);
    EXPECT_EQ(s.value(2, 6).toString(), u("sh001"));
    EXPECT_EQ(s.value(3, 6).toString(), u("sh002"));
    // sh002 is the last row; case 3's empty scheme adds none.
    EXPECT_TRUE(s.value(4, 6).isEmpty());
    // An account with no cases gives an empty result.
    EXPECT_TRUE(readSchemes(db.db(), u("001"), {16, QDate(2024, 3, 1)}).empty());
}

TEST_F(TreatedCertificatesTest, MovementsWithEachSecondaryDiagnosisAndOperation)
{
    // Case 1's first movement expands to one row per secondary diagnosis, each repeating its
    // single operation and date.
    const auto rows = readMovementDiagnoses(db.db(), u("001"), a12);
    Workbook w = reopened([&](ReportWorkbook& b) { writeMovementDiagnoses(b, u("001"), a12, rows); });
    const Worksheet& s = w.sheet(1);
    EXPECT_EQ(s.value(1, 5).toString(), u("№ Истории"));
    EXPECT_EQ(s.value(1, 10).toString(), u("Дата операции"));
    // two secondary diagnoses by one operation, the second movement, case 3
    const char* expected[][6] = {
        {"1", "17", "I10", "E11.9", "A16.12.001", "12.01.2024"},
        {"1", "17", "I10", "E78.0", "A16.12.001", "12.01.2024"},
        {"1", "17", "I10", "", "", ""},
        {"3", "17", "I10", "", "", ""},
    };
    // Expected rows start at sheet row 2 and columns 5 through 10.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(s.value(r + 2, c + 5).toString(), u(expected[r][c])) << r << ' ' << c;
    // Case 4 has no movement, so no fifth row is written.
    EXPECT_TRUE(s.value(6, 5).isEmpty());
    // The organisation code goes in column 2 of each data row.
    EXPECT_EQ(s.value(2, 2).toString(), u("001"));
}

} // namespace
