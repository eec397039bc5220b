// The oncology extract: the form's layout from recorded rows, and the rows
// read for one case of one organisation.

#include "app/OncoExtract.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportWorkbook.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Tests the oncology extract in two parts. writeOncoExtract lays the form out in a ReportWorkbook
// inside a temporary folder, and the tests read it back cell by cell. Sections below the fixed
// header move with the data, so tests find them by their label text with rowOf and check cells at
// fixed offsets from there. readOncoExtract is tested on a temporary database holding three cases,
// to show that it returns only the rows of the one LPU and INDEF asked for.
QString s(const char* text) { return QString::fromUtf8(text); }

class OncoExtract : public ::testing::Test {
protected:
    // The column letter becomes a 1-based index, so 'A' is 1 and 'G' is 7.
    QString cell(int row, char column) { return book.cellValue(row, column - 'A' + 1).toString(); }
    // The first row whose cell in the column holds the text; 0 when none.
    int rowOf(char column, const char* text)
    {
        // The match is exact, spaces and tabs included, so tick marks and padding are part of the
        // text searched for.
        for (int r = 1; r <= book.lastUsedRow(); ++r)
            if (cell(r, column) == s(text))
                return r;
        return 0;
    }

    ScriptedUserDialogs dialogs;
    QTemporaryDir folder;
    // Built after dialogs and folder, which it uses; the folder path is given with a trailing
    // slash.
    ReportWorkbook book{folder.path() + QLatin1Char('/'), dialogs};
};

TEST_F(OncoExtract, FormLayoutOfTheRecordedAnswers)
{
    OncoExtractData d;
    d.surname = s("Иванова");
    d.firstName = s("Анна");
    d.patronymic = s("Петровна");
    // One suspected diagnosis, which fills the diagnosis row 8 and the direction lines.
    d.suspicions = {{s("C50.1"), 2}};
    // Code 13 has no date, so the section date comes from the last entry (code 14).
    d.histology = {{1, s("01.02.2024")}, {2, s("03.02.2024")}, {13, {}}, {14, s("05.02.2024")}};
    // Two consilia: code 0 gives an unticked block, and code 2 ticks a line in the second.
    d.consilia = {{0, s("10.02.2024")}, {2, s("11.02.2024")}};
    OncoExtractData::Treatment drugs;
    drugs.id = s("77");
    drugs.kind = 2;
    drugs.drugLine = 3;
    // A cycle of 0 leaves the cycle row out and prints an empty row in its place.
    drugs.drugCycle = 0;
    drugs.drugs = {{s("Трастузумаб"), s("лиофилизат")}};
    d.treatments = {drugs};
    // Code 7 appears twice, and only its first date (12 February) is printed.
    d.protocols = {{7, s("12.02.2024")}, {7, s("13.02.2024")}, {2, s("14.02.2024")}};
    writeOncoExtract(book, d);

    EXPECT_EQ(cell(1, 'A'), s("ВЫПИСКА ОБ ОКАЗАНИИ МЕДИЦИНСКОЙ ПОМОЩИ ПАЦИЕНТАМ "));
    // The three name parts are joined with two and three spaces.
    EXPECT_EQ(cell(4, 'C'), s("Иванова  Анна   Петровна"));
    EXPECT_EQ(cell(8, 'A'), s("Диагноз (по МКБ -10):"));
    EXPECT_EQ(cell(8, 'D'), s("C50.1"));
    EXPECT_EQ(cell(10, 'A'), s("Направление с целью уточнения диагноза:"));
    // The four direction lines fill rows 11 to 14 in this order.
    const char* direction[] = {"онкологу", "v биопсию", "на дообследование",
                               "для определения тактики обследования и/или лечения"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cell(11 + i, 'A'), s(direction[i]));
    EXPECT_EQ(cell(17, 'A'), s("2. СВЕДЕНИЯ О СЛУЧАЕ ЛЕЧЕНИЯ ЗЛОКАЧЕСТВЕННОГО НОВООБРАЗОВАНИЯ "));

    // histology: 1 then 2 leaves "no"; 13 and 14 both ticked; the last row's date
    const int tumour = rowOf('A', "v\tГистологический тип опухоли");
    // The label starts with a tick, so this finds the section only when histology is recorded.
    ASSERT_GT(tumour, 0);
    // 05.02.2024 is the date of code 14, the last histology entry.
    EXPECT_EQ(cell(tumour, 'G'), s("05.02.2024"));
    // After codes 1 then 2, the first choice is left unticked and the second is ticked.
    EXPECT_EQ(cell(tumour + 1, 'B'), s("Эпителиальный  "));
    EXPECT_EQ(cell(tumour + 1, 'D'), s("v\tНеЭпителиальный"));
    // Codes 13 and 14 tick the rows at offsets 5 and 6; the row at offset 7 stays unticked.
    EXPECT_EQ(cell(tumour + 5, 'B'), s("v\tПапиллярный"));
    EXPECT_EQ(cell(tumour + 6, 'B'), s("v\tФолликулярный"));
    EXPECT_EQ(cell(tumour + 7, 'B'), s("Гюртклеточный"));

    // consilium 0 and 2: an unticked block, then one with its second line ticked
    const int consilium = rowOf('A', "Проведение консилнума:");
    ASSERT_GT(consilium, 0);
    // The date of the first consilium goes in column H of the label row.
    EXPECT_EQ(cell(consilium, 'H'), s("10.02.2024"));
    // Code 0 prints its block with no tick on any line.
    EXPECT_EQ(cell(consilium + 2, 'B'), s("  \tопределение тактики лечения"));
    EXPECT_EQ(cell(consilium + 5, 'B'), s("  \tопределение тактики обследования"));
    // Code 2 ticks the second line of the second block.
    EXPECT_EQ(cell(consilium + 6, 'B'), s("v  \tопределение тактики лечения"));

    // drug therapy without a cycle: an empty row after the eight lines
    const int therapy = rowOf('A', "v   Лекарственная противоопухолевая терапия");
    ASSERT_GT(therapy, 0);
    // drugLine 3 ticks the third line, three rows below the label.
    EXPECT_EQ(cell(therapy + 3, 'B'), s("v  Третья линия"));
    // With no cycle, the row after the eight lines is empty in both columns.
    EXPECT_EQ(cell(therapy + 9, 'A'), QString());
    EXPECT_EQ(cell(therapy + 9, 'B'), QString());
    EXPECT_EQ(cell(therapy + 11, 'A'), s("Назначенные лекарственные препараты"));
    // The treatment id goes in column D, one row below the heading of the drug list.
    EXPECT_EQ(cell(therapy + 12, 'D'), s("77"));
    EXPECT_EQ(cell(therapy + 14, 'B'), s("Трастузумаб"));
    // The cycle label is missing from the whole sheet, not merely moved.
    EXPECT_EQ(rowOf('A', "Цикл лекарственной терапии"), 0);

    // contraindication 2 and code 7 ticked like the others, each with its first date
    const int chemo = rowOf('B', "v   Противопоказания к проведению химиотерапевтического лечения");
    ASSERT_GT(chemo, 0);
    // Contraindication 2 shows its single date.
    EXPECT_EQ(cell(chemo, 'E'), s("14.02.2024"));
    const int histologyNotShown = rowOf('B', "v   Гистологическое подтверждение диагноза не показано");
    ASSERT_GT(histologyNotShown, 0);
    // 12.02.2024 is the first of the two dates recorded for code 7.
    EXPECT_EQ(cell(histologyNotShown, 'E'), s("12.02.2024"));
    // Labels that are not ticked are still printed.
    EXPECT_GT(rowOf('B', "Отказ от проведения лучевой терапии"), 0);
}

TEST_F(OncoExtract, NothingRecordedStillPrintsTheWholeForm)
{
    // With nothing recorded, row 8 holds no diagnosis and section 2 moves up from row 17 to row 9.
    writeOncoExtract(book, {});
    EXPECT_EQ(cell(8, 'A'), QString());
    EXPECT_EQ(cell(9, 'A'), s("2. СВЕДЕНИЯ О СЛУЧАЕ ЛЕЧЕНИЯ ЗЛОКАЧЕСТВЕННОГО НОВООБРАЗОВАНИЯ "));
    EXPECT_GT(rowOf('A', "Гистологический тип опухоли"), 0);
    // The whole form, down to its last section, is printed even without data.
    EXPECT_GT(rowOf('B', "Гистологическое подтверждение диагноза не показано"), 0);
    EXPECT_GT(rowOf('A', "Наличие мутаций в гене BRAF:  да    нет"), 0);
}

// Cases of two organisations may share a history number: the extract reads
// the case under the cursor only.
TEST_F(OncoExtract, ReadsTheRowsOfTheOneCase)
{
    // This test needs a database, which the fixture does not have; TDM uses the fixture's dialogs.
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    TDM dm{db.connection(), dialogs};
    // The same history number 555 and INDEF 1 in two organisations. SUR_NAME holds the diagnosis,
    // so the surname read shows which case was picked.
    const std::tuple<const char*, int, const char*, int> cases[] = {
        {"001", 1, "C50.1", 500}, {"002", 1, "C18.0", 600}, {"001", 2, "C61", 700}};
    // Each case links to its own list number (500, 600 or 700), which ties its suspicion, ONK_SL
    // and protocol rows to it.
    for (const auto& [lpu, indef, mkb, list] : cases) {
        db.exec(s("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME) values (?, ?, '555', ?)"),
                {s(lpu), indef, s(mkb)});
        db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, MKB, ONK_SL_LIST) values (?, ?, 1, '40', '2024-01-01', ?, ?)"),
                {s(lpu), indef, s(mkb), list});
        db.exec(s("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_V) values (?, ?, 1)"), {list, list});
        db.exec(s("insert into ONK_SL (ID, DS1_T, STAD, SOD) values (?, 0, 2, 40.5)"), {list});
        // PROT_MOV refers to the list by a text ID_POLY, so the number is converted to text.
        db.exec(s("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('3', '01.03.2024', ?)"), {QString::number(list)});
    }
    db.connection().commitRestart();

    // Key 001/1 selects list 500.
    const OncoExtractData d = readOncoExtract(dm, {s("001"), 1});
    EXPECT_EQ(d.surname, s("C50.1"));
    ASSERT_EQ(d.suspicions.size(), 1u);
    EXPECT_EQ(d.suspicions[0].mkb, s("C50.1"));
    // A single item in each list shows that no rows of lists 600 or 700 were mixed in.
    ASSERT_EQ(d.cases.size(), 1u);
    // Stage and dose come back as text.
    EXPECT_EQ(d.cases[0].stage, s("2"));
    EXPECT_EQ(d.dose, s("40.5"));
    ASSERT_EQ(d.protocols.size(), 1u);
    EXPECT_EQ(d.protocols[0].code, 3);
    EXPECT_EQ(d.protocols[0].date, s("01.03.2024"));
}

} // namespace
