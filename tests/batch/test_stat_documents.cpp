// The three statistics documents: their tables cell by cell over a few
// cases, the sheets of the saved workbooks, and the cases that used to
// divide by zero or land on a row of another profile.

#include "batch/StatDocuments.h"
#include "data/DataError.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/StatisticsFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace taven;

namespace {

// Every case built by kase is discharged on this date; c1's third movement also leaves on it.
const QDate Discharge(2024, 3, 10);

// The amounts go through Money::fromDouble. The MES defaults to M0 and the leaving date to
// 2024-03-01, which is not the discharge date.
StatMovement mov(const char* prof, int kd, double summa, double st1, double st2, double st9, double st10, double st14,
                 double ukmp, const char* mes = "M0", QDate out = QDate(2024, 3, 1))
{
    StatMovement m;
    m.prof = QLatin1String(prof);
    m.mesl = QLatin1String(mes);
    m.dateOut = out;
    m.kdfact = kd;
    m.summa = Money::fromDouble(summa);
    m.st1 = Money::fromDouble(st1);
    m.st2 = Money::fromDouble(st2);
    m.st9 = Money::fromDouble(st9);
    m.st10 = Money::fromDouble(st10);
    m.st14 = Money::fromDouble(st14);
    m.ukmp = ukmp;
    return m;
}

StatCase kase(const char* nib, const char* outProf, const char* outMes, std::vector<StatMovement> movements)
{
    return {QLatin1String(nib), QLatin1String(outProf), QLatin1String(outMes), Discharge, std::move(movements)};
}

// curationGroup throws DataError for M9 so a failing read can be tested, ignores the date, and
// returns nullopt for a MES absent from m_groups.
class MemorySource : public StatCaseSource {
public:
    QList<ProfileRow> profiles() override { return m_profiles; }
    std::vector<StatCase> cases() override { return m_cases; }
    std::optional<int> curationGroup(const QString& mes, const QDate&) override
    {
        if (mes == QLatin1String("M9"))
            throw DataError(QStringLiteral("read failed"));
        const auto it = m_groups.find(mes);
        return it == m_groups.end() ? std::nullopt : std::optional<int>(it->second);
    }

    // Profile 99 has no movements and no case; c2's movement of profile 77 and c4's discharge
    // profile 88 have no row here.
    QList<ProfileRow> m_profiles{{"03", "Терапия"}, {"05", "Хирургия"}, {"31", "Проф 31"}, {"110", "Проф 110"},
                                 {"111", "Проф 111"}, {"99", "Без случаев"}};
    std::vector<StatCase> m_cases{
        kase("c1", "05", "M1",
             {mov("31", 3, 100, 10, 5, 1, 2, 3, 1.0), mov("31", 4, 50, 5, 2, 1, 1, 1, 0.5),
              mov("05", 0, 20, 0, 0, 0, 0, 0, 2.0, "M1", Discharge)}),
        kase("c2", "05", "M1",
             {mov("31", 2, 10, 1, 1, 1, 1, 1, 1.5), mov("110", 5, 30, 3, 1, 0, 0, 0, 0.3),
              mov("77", 9, 999, 0, 0, 0, 0, 0, 1.2)}),
        kase("c3", "05", "M2", {}),  // no movements
        kase("c4", "88", "M7", {mov("03", 6, 60, 6, 3, 1, 1, 1, 1.0)}),
    };
    // M1 falls in group 2 and M7 in group 7, outside 1..5; c3's M2 has no group at all.
    std::map<QString, int> m_groups{{QStringLiteral("M1"), 2}, {QStringLiteral("M7"), 7}};
};

// Columns are 1-based. Numbers print with four decimals, so a whole row compares as exact strings.
QStringList row(const ValueBlock& table, int r)
{
    QStringList out;
    for (int c = 1; c <= table.columns(); ++c) {
        const CellValue& v = table.at(r, c);
        out << (v.kind() == CellValue::Kind::Number ? QString::number(v.number(), 'f', 4) : v.text());
    }
    return out;
}

QStringList expect(std::initializer_list<const char*> cells)
{
    QStringList out;
    for (const char* c : cells)
        out << QString::fromUtf8(c);
    return out;
}

TEST(StatDocuments, SumsByBedProfile)
{
    MemorySource s;
    const ValueBlock t = profileTable(s.profiles(), s.cases());
    ASSERT_EQ(t.rows(), 6);
    ASSERT_EQ(t.columns(), 17);
    EXPECT_EQ(row(t, 1), expect({"03", "Терапия", "1.0000", "1.0000", "6.0000", "60.0000", "6.0000", "3.0000",
                                 "1.0000", "1.0000", "1.0000", "1.0000", "6.0000", "60.0000", "60.0000", "10.0000",
                                 "0.5000"}));
    // kdfact 0 in an ordinary profile: a case, no history
    EXPECT_EQ(row(t, 2), expect({"05", "Хирургия", "1.0000", "0.0000", "0.0000", "20.0000", "0.0000", "0.0000",
                                 "0.0000", "0.0000", "0.0000", "2.0000", "0.0000", "20.0000", "0.0000", "0.0000",
                                 "0.0000"}));
    // two movements of c1 count one history; c2 one more
    EXPECT_EQ(row(t, 3), expect({"31", "Проф 31", "3.0000", "2.0000", "9.0000", "160.0000", "16.0000", "8.0000",
                                 "3.0000", "4.0000", "5.0000", "1.0000", "4.5000", "53.3333", "80.0000", "17.7778",
                                 "1.3333"}));
    // c2 was counted in 31 already: no history here, and no division by it
    EXPECT_EQ(row(t, 4), expect({"110", "Проф 110", "1.0000", "0.0000", "5.0000", "30.0000", "3.0000", "1.0000",
                                 "0.0000", "0.0000", "0.0000", "0.3000", "0.0000", "30.0000", "0.0000", "6.0000",
                                 "0.0000"}));
    // Rows 5 and 6 are profiles 111 and 99, which no movement reaches.
    for (int r : {5, 6})
        for (int c = 3; c <= 17; ++c)
            EXPECT_EQ(t.at(r, c).number(), 0.0) << r << "," << c;
}

// Grouped by the case's discharge profile, c1, c2 and c3 fall in 05. Days 7+16 = 23, and the sum
// 1209 includes c2's 999 of profile 77. Column 11's 0.7222 matches the mean of the per-case ukmp
// means, 1.1667, 1.0 and c3's 0, over 3 cases. Per case this gives 23/3 = 7.6667 days and 1209/3 =
// 403.
TEST(StatDocuments, SumsByDischargeProfileCountACaseWithoutMovementsWithZeros)
{
    MemorySource s;
    const ValueBlock t = dischargeProfileTable(s.profiles(), s.cases());
    ASSERT_EQ(t.rows(), 6);
    ASSERT_EQ(t.columns(), 14);
    // c1, c2 and c3 (no movements); c4's profile 88 has no row
    EXPECT_EQ(row(t, 2), expect({"05", "Хирургия", "3.0000", "23.0000", "1209.0000", "19.0000", "9.0000", "3.0000",
                                 "4.0000", "5.0000", "0.7222", "0.6667", "7.6667", "403.0000"}));
    for (int r : {1, 3, 4, 5, 6})
        for (int c = 3; c <= 14; ++c)
            EXPECT_EQ(t.at(r, c).number(), 0.0) << r << "," << c;
}

TEST(StatDocuments, CurationGroups)
{
    MemorySource s;
    // M9 makes curationGroup throw; the test expects this case's nib in failed.
    s.m_cases.push_back(kase("bad", "05", "M9", {mov("05", 4, 1, 0, 0, 0, 0, 0, 1)}));
    QStringList failed;
    const ValueBlock t = curationTable(s, s.cases(), &failed);
    // Table row 1 is the caption row, and rows 2 to 6 hold groups 1 to 5. Group 2 counts c1 and c2
    // (M1) with 7+16 = 23 days.
    EXPECT_EQ(row(t, 1), expect({"Гр. курации", "Кол-во случаев", "К/д"}));
    EXPECT_EQ(row(t, 2), expect({"1.0000", "0.0000", "0.0000"}));
    EXPECT_EQ(row(t, 3), expect({"2.0000", "2.0000", "23.0000"}));
    EXPECT_EQ(row(t, 6), expect({"5.0000", "0.0000", "0.0000"}));
    // no MES row (c3) and a group outside 1..5 (c4)
    EXPECT_EQ(row(t, 7), expect({"Нет", "2.0000", "6.0000"}));
    // The total of 4 cases and 29 days leaves out the failed case.
    EXPECT_EQ(row(t, 8), expect({"Всего", "4.0000", "29.0000"}));
    EXPECT_EQ(failed, QStringList{QStringLiteral("bad")});
}

TEST(StatDocuments, WorkbooksKeepOnlyTheirSheetAndReplaceTheDaysFile)
{
    QTemporaryDir dir;
    // The documents are expected in a folder laid out by prepareReportFolders.
    prepareReportFolders(dir.path() + QLatin1Char('/'));
    ScriptedUserDialogs dialogs;
    MemorySource s;
    const QString first = sumsByProfileDocument(s, dir.path() + QLatin1Char('/'), dialogs);
    // The name is t_ plus today's date as ddMMyyyy, so both profile documents of one day share one
    // path.
    const QString tName = QStringLiteral("t_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                          + QStringLiteral(".xlsx");
    EXPECT_EQ(QFileInfo(first).fileName(), tName);
    // The message has two spaces before the path.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Файл с результатами  ") + first + QStringLiteral(" сформирован"));
    {
        const Workbook wb = Workbook::open(first);
        EXPECT_EQ(wb.sheetNames(), QStringList{QStringLiteral("По профилям")});
        EXPECT_EQ(wb.sheet(1).value(1, 3).text(), QStringLiteral("Кол-во случаев"));  // the template's captions
        // Sheet row 4 holds table row 3, profile 31, so the data sits one row below the table
        // under the template's caption row: 2 histories and 160.
        EXPECT_EQ(wb.sheet(1).value(4, 1).text(), QStringLiteral("31"));
        EXPECT_EQ(wb.sheet(1).value(4, 4).number(), 2.0);
        EXPECT_EQ(wb.sheet(1).value(4, 6).number(), 160.0);
    }
    const QString second = sumsByDischargeProfileDocument(s, dir.path() + QLatin1Char('/'), dialogs);
    // The discharge document is written to the same path, and its workbook keeps only its own
    // sheet.
    EXPECT_EQ(second, first);  // the later document of the day replaces the earlier
    {
        const Workbook wb = Workbook::open(second);
        EXPECT_EQ(wb.sheetNames(), QStringList{QStringLiteral("По выписным")});
        // Sheet row 3 is table row 2, profile 05, with its 3 cases.
        EXPECT_EQ(wb.sheet(1).value(3, 3).number(), 3.0);
    }
    const QString k = curationDocument(s, dir.path() + QLatin1Char('/'), dialogs);
    EXPECT_TRUE(QFileInfo(k).fileName().startsWith(QStringLiteral("k_")));
    const Workbook wb = Workbook::open(k);
    EXPECT_EQ(wb.sheet(1).value(2, 1).text(), QStringLiteral("Гр. курации"));
    // The curation table starts at sheet row 2, so its total row 8 lands on sheet row 9 with 4
    // cases.
    EXPECT_EQ(wb.sheet(1).value(9, 1).text(), QStringLiteral("Всего"));
    EXPECT_EQ(wb.sheet(1).value(9, 2).number(), 4.0);
    // Each of the three documents opened one file through the dialogs.
    EXPECT_EQ(dialogs.opened.size(), 3);
}

TEST(StatDocuments, TheDatabaseSourceReadsTheShownCases)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    test::seedStatisticsCases(db);
    // Two profiles are inserted into prof_all, 05 before 03; profiles() still returns 03 first.
    db.exec(QStringLiteral("insert into prof_all (prof, profname) values ('05', 'Хирургия')"));
    db.exec(QStringLiteral("insert into prof_all (prof, profname) values ('03', 'Терапия')"));
    SelectionRequest r;
    r.sortField = QStringLiteral("NIB");
    // The source reads the cases of organisation 001's selection, sorted by NIB.
    DbStatCaseSource source(db.connection(), buildSelectionSql(r, QStringLiteral("001")).cases);
    const std::vector<StatCase> cases = source.cases();
    ASSERT_EQ(cases.size(), 4u);
    // The third case by NIB, '3;24', has two movements: the first of profile 03, the second for
    // 180 whole.
    EXPECT_EQ(cases[2].nib, QStringLiteral("3;24"));
    ASSERT_EQ(cases[2].movements.size(), 2u);
    EXPECT_EQ(cases[2].movements[0].prof, QStringLiteral("03"));
    EXPECT_EQ(cases[2].movements[1].summa, Money::whole(180));
    EXPECT_EQ(source.profiles().size(), 2);
    EXPECT_EQ(source.profiles()[0].code, QStringLiteral("03"));
    // M1 on 2024-05-20 falls in group 2; M3 on 2023-12-31 has no group.
    EXPECT_EQ(source.curationGroup(QStringLiteral("M1"), QDate(2024, 5, 20)), std::optional<int>(2));
    EXPECT_EQ(source.curationGroup(QStringLiteral("M3"), QDate(2023, 12, 31)), std::nullopt);
}

} // namespace
