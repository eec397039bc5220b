// The MES tariff and bed-day cost tables of ticked profiles.

#include "accounts/TariffTables.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Tariff date shared by every test; the MES 0760004 begins exactly on it, so the two date rules in
// the tests can be told apart by that row.
const QDate kDay(2024, 3, 1);

// Each test gets a fresh temporary database seeded by SetUp, plus scripted dialogs that record the
// messages shown to the user.
class TariffTablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Organisation 001 has LPU_RANG 2 and K_ST10 1.2; in the first test, rows of levels 2, 5
        // and 6 reach the table while the level-1 row does not.
        db.exec(u("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME, K_ST10) values ('001', 2, 'Больница', 1.2)"));
        db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('076', 'Терапия')"));
        db.exec(u("insert into PROF_ALL (PROF, PROFNAME) values ('003', 'Хирургия')"));
        // daily rates of the groups 5 (no group of the organisation) and 2
        db.exec(u("insert into PROF_GR (PROF, GR, ST, DATE_B, DATE_E, MONEY) values (76, 5, 1, '2024-01-01',"
                  " '2024-12-31', 100.005)"));
        db.exec(u("insert into PROF_GR (PROF, GR, ST, DATE_B, DATE_E, MONEY) values (76, 5, 2, '2024-01-01',"
                  " '2024-12-31', 30)"));
        db.exec(u("insert into PROF_GR (PROF, GR, ST, DATE_B, DATE_E, MONEY) values (76, 2, 1, '2024-01-01',"
                  " '2024-12-31', 7)"));
        // Arguments run profile, level, code, STD, KUR, begin date, then MESST1, MESST2, MESST9,
        // MESST10 and MESST14.
        mes("076", 2, "6760001", 10, 1, "2024-01-01", 1000, 300, 90, 50, 10);
        mes("076", 5, "0760002", 8, 3, "2024-01-01", 999, 999, 80, 40, 8);
        mes("076", 1, "0760003", 8, 3, "2024-01-01", 1, 1, 1, 1, 1);  // another level
        mes("076", 6, "0760004", 8, 3, "2024-03-01", 1, 1, 1, 1, 1);  // begins on the day
        mes("003", 2, "0030001", 5, 2, "2024-01-01", 500, 150, 25, 60, 5);
    }

    void mes(const char* prof, int level, const char* code, int std, int kur, const char* begin, double st1,
             double st2, double st9, double st10, double st14)
    {
        // Every row ends on 2024-12-31 and carries an MKB list with a CRLF break, which the tables
        // must turn into a plain newline.
        db.exec(u("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, MESNAME, MKB, STD, KUR, MESST1, MESST2, MESST9,"
                  " MESST10, MESST14, DATE_BEGIN, DATE_END) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                  " '2024-12-31')"),
                {u(prof), level, u(code), u("Нозология ") + u(code), u("I20.0,\r\nI21.0"), std, kur, st1, st2,
                 st9, st10, st14, QDate::fromString(u(begin), Qt::ISODate)});
    }

    // Re-read from the database on each call, so rows added inside a test are seen.
    TariffOrganisation org() { return readTariffOrganisation(db.db(), u("001")); }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
};

TEST_F(TariffTablesTest, MesTableOfAProfileWithoutOrganisationGroups)
{
    Workbook book = Workbook::createNew(1);
    Worksheet& s = book.sheet(1);
    // ValidOn keeps the MES rows in force on kDay, so 0760004 starting that day is included.
    const TariffReader reader(db.db(), org(), kDay, TariffDateRule::ValidOn);
    // Counts the tables written so far and is passed by reference to every call.
    int tables = 0;
    const int next = putMesTariffTable(s, 1, tables, u("Терапия"), reader);
    // Three MES rows fill rows 7 to 9, so the returned row is the first free one.
    EXPECT_EQ(next, 10);
    EXPECT_EQ(s.value(3, 1).text(), u("Для лечебных учреждений 2 уровня "));
    EXPECT_EQ(s.value(4, 1).text(), u("профиль койки : Терапия"));
    // a MES of the 6 series: its own wage costs
    EXPECT_EQ(s.value(7, 1).text(), u("0760002"));
    EXPECT_EQ(s.value(7, 3).text(), u("I20.0,\nI21.0"));
    // 100.005 is rounded to 100.01 before multiplying by STD 8, giving 800.08.
    EXPECT_DOUBLE_EQ(s.value(7, 6).number(), 8 * 100.01); // the daily rate to the cent
    // Article 2 rate 30 × STD 8 = 240.
    EXPECT_DOUBLE_EQ(s.value(7, 7).number(), 240);
    EXPECT_DOUBLE_EQ(s.value(7, 11).number(), 0);          // no maintenance group
    // Total 800.08 + 240 + 80 + 40 + 8 = 1168.08.
    EXPECT_DOUBLE_EQ(s.value(7, 12).number(), 800.08 + 240 + 80 + 40 + 8);
    // Rows come out in code order, putting 0760004 before 6760001.
    EXPECT_EQ(s.value(8, 1).text(), u("0760004"));
    EXPECT_EQ(s.value(9, 1).text(), u("6760001"));
    // 6760001 shows its own MESST1 and MESST2 instead of a daily rate × STD.
    EXPECT_DOUBLE_EQ(s.value(9, 6).number(), 1000);
    EXPECT_DOUBLE_EQ(s.value(9, 7).number(), 300);
    EXPECT_EQ(s.numberFormat(9, 12), u("0.00"));

    // A second table follows at once under a copy of the heading.
    s.setBold(CellRange::single(2, 1));
    // Starts right at the returned row; the bold set on row 2 should reappear one row below the
    // new start.
    const int after = putMesTariffTable(s, next, tables, u("Хирургия"), reader);
    EXPECT_EQ(tables, 2);
    // Heading rows plus the single MES 0030001 span seven rows.
    EXPECT_EQ(after, next + 7);
    EXPECT_TRUE(s.isBold(next + 1, 1));
    EXPECT_EQ(s.value(next + 3, 1).text(), u("профиль койки : Хирургия"));
    // unknown profile or none of its MES: nothing, no gap
    EXPECT_EQ(putMesTariffTable(s, after, tables, u("Нет такого"), reader), after);
}

TEST_F(TariffTablesTest, OrganisationGroupsAndMaintenance)
{
    // Groups for articles 1 and 16 only, so article 2 is left without a group.
    db.exec(u("insert into LPU_GR (MO, DATE_B, DATE_E, ST, GR) values (1, '2024-01-01', '2024-12-31', 1, 2)"));
    db.exec(u("insert into LPU_GR (MO, DATE_B, DATE_E, ST, GR) values (1, '2024-01-01', '2024-12-31', 16, 3)"));
    // Maintenance norm of group 3, the group given to article 16.
    db.exec(u("insert into LPU_NORM16_NEW (GR, DATE_BEGIN, DATE_END, NORM) values (3, '2024-01-01', '2024-12-31',"
              " 12.345)"));
    // BeginningOn keeps only MES rows whose begin date equals kDay.
    const TariffReader reader(db.db(), org(), kDay, TariffDateRule::BeginningOn);
    const TariffGroups g = reader.groups();
    EXPECT_EQ(g.st1, 2);
    EXPECT_EQ(g.st2, 0);
    EXPECT_EQ(g.st16, 3);
    Workbook book = Workbook::createNew(1);
    int tables = 0;
    // One MES row at row 7, so the next free row is 8.
    EXPECT_EQ(putMesTariffTable(book.sheet(1), 1, tables, u("Терапия"), reader), 8);
    const Worksheet& s = book.sheet(1);
    EXPECT_EQ(s.value(7, 1).text(), u("0760004")); // only the MES beginning on the day
    // Group 2's article 1 rate is 7, and 7 × 8 = 56.
    EXPECT_DOUBLE_EQ(s.value(7, 6).number(), 56);    // group 2's rate × 8 days
    EXPECT_DOUBLE_EQ(s.value(7, 7).number(), 0);     // no group for article 2: no rate
    // 12.345 × 8 = 98.76.
    EXPECT_DOUBLE_EQ(s.value(7, 11).number(), 98.76); // 12.345 × 8 to the cent
}

TEST_F(TariffTablesTest, BedDayCostByCurationGroupAndFileNames)
{
    // The template is looked up under the reports folder, so it is written there first.
    QDir().mkpath(db.folder() + u("/reports"));
    const QString templatePath = db.folder() + u("/reports/") + QString::fromLatin1(kTariffTemplate);
    writeBuiltinTemplate(u("rcdata_2"), templatePath);
    TariffRequest request;
    request.table = TariffTable::BedDayCost;
    request.date = kDay;
    // The unknown profile is skipped, so only Терапия gets rows.
    request.profiles = {u("Нет такого"), u("Терапия")};
    request.templatePath = templatePath;
    request.folder = db.folder() + u("/temp");
    // The file name is built from this date, not from the tariff date.
    request.today = QDate(2024, 3, 5);
    const QString path = buildTariffWorkbook(db.db(), dialogs, org(), request);
    // On failure the recorded dialog texts are printed to show why no file was made.
    ASSERT_EQ(QFileInfo(path).fileName(), u("p_05032024.xlsx")) << dialogs.texts().join(u("|")).toStdString();
    EXPECT_EQ(dialogs.texts().value(0),
              u("Файл с со стоимостью койко-дней ") + QDir::toNativeSeparators(path) + u(" сформирован"));
    Workbook book = Workbook::open(path);
    EXPECT_EQ(book.sheetNames(), QStringList({u("Профили")}));
    const Worksheet& s = book.sheet(1);
    EXPECT_EQ(s.value(1, 1).text(), u("Стоимость койко-дня по профилю"));
    EXPECT_EQ(s.value(2, 1).text(), u("для ЛПУ 001 (Больница)"));
    EXPECT_EQ(s.value(3, 1).text(), u("на 01.03.2024"));
    // MES 6760001 of the organisation's level: std 10, curation group 1
    EXPECT_EQ(s.value(7, 1).text(), u("Терапия"));
    EXPECT_DOUBLE_EQ(s.value(7, 2).number(), 1);
    EXPECT_DOUBLE_EQ(s.value(7, 3).number(), 100);
    // 1.2 × 50 / 10 = 6.
    EXPECT_DOUBLE_EQ(s.value(7, 6).number(), 6);  // k_st10 × MESST10 / std in its own group
    // Sum 100 + 30 + 9 + 6 + 1 = 146.
    EXPECT_DOUBLE_EQ(s.value(7, 8).number(), 100 + 30 + 9 + 6 + 1);
    EXPECT_DOUBLE_EQ(s.value(11, 2).number(), 5);
    EXPECT_DOUBLE_EQ(s.value(11, 6).number(), 8.4); // 1.2 × 1.4 × 50 / (10 × 1.0)
    // An empty row 12 shows that the table ends after row 11.
    EXPECT_TRUE(s.value(12, 1).isEmpty());

    // Same request with the other table type; only the file prefix changes, p for bed-day cost and
    // t for MES tariffs.
    request.table = TariffTable::MesTariffs;
    EXPECT_EQ(QFileInfo(buildTariffWorkbook(db.db(), dialogs, org(), request)).fileName(), u("t_05032024.xlsx"));
}

} // namespace
