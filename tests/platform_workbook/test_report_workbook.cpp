// The workbook of one report: template, cells, save under temp, show.

#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Each test gets a fresh folder with reports and temp prepared and the templates written.
// ScriptedUserDialogs records in its opened list every path that a report asks to show.
class ReportWorkbookTest : public ::testing::Test {
protected:
    void SetUp() override { prepareReportFolders(dir.path()); }
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
};

} // namespace

// rez1.xlsx is not built in, so it is never written, and opening it throws the "not found"
// message. After the failure the report stays closed, and writing a cell throws too.
TEST_F(ReportWorkbookTest, MissingTemplateIsAnErrorNamingIt)
{
    ReportWorkbook report(dir.path(), dialogs);
    try {
        report.openTemplate(QStringLiteral("rez1.xlsx"));  // a site's own, not built in
        FAIL() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Не найден шаблон rez1.xlsx. Поместите файл rez1.xlsx в папку "
                                                       "reports"))) << e.text().toStdString();
    }
    EXPECT_FALSE(report.isOpen());
    EXPECT_THROW(report.putCell(1, 1, QStringLiteral("x")), WorkbookError);
}

TEST_F(ReportWorkbookTest, CellsByNumberAndAddressOnTheActiveSheet)
{
    ReportWorkbook report(dir.path(), dialogs);
    report.openTemplate(QString::fromLatin1(kRegistryTemplate));
    // activateFirstSheet overrides the earlier setActiveSheet(2). Every write below lands on sheet
    // 1, which is why sheet 2 stays empty at the end.
    report.workbook().setActiveSheet(2);
    report.activateFirstSheet();
    // Without a text format, the text "12345" is stored as the number 12345. Row 12 is made text
    // first, so "00123" keeps its zeros.
    report.putCell(11, 1, QStringLiteral("12345"));        // text, read as a number
    report.textFormat(12, 1);
    report.putCell(12, 1, QStringLiteral("00123"));
    // Addresses are case-insensitive: "s22" is S22, row 22 and column 19. The date text is stored
    // as a date.
    report.putRange(QStringLiteral("s22"), QStringLiteral("31.05.2024"));
    report.putCell(29, 18, CellValue(1520.75));
    // The value goes to the whole A1:H1 range. The merge then keeps only A1, which leaves H1
    // empty.
    report.putRange(QStringLiteral("A1:h1"), QStringLiteral("Итог"));
    report.merge(QStringLiteral("A1:H1"));
    report.bold(11, 1);
    report.centre(QStringLiteral("A1:H1"));

    const Worksheet& s = report.workbook().sheet(1);
    EXPECT_EQ(report.cellValue(11, 1), CellValue(12345));
    EXPECT_EQ(report.cellValue(12, 1), CellValue(QStringLiteral("00123")));
    EXPECT_EQ(s.value(22, 19).date(), QDate(2024, 5, 31));
    EXPECT_EQ(s.value(29, 18), CellValue(1520.75));
    EXPECT_EQ(s.value(1, 1), CellValue(QStringLiteral("Итог")));
    EXPECT_TRUE(s.value(1, 8).isEmpty()); // merged away
    EXPECT_TRUE(s.isBold(11, 1));
    EXPECT_EQ(s.alignment(1, 4).horizontal, HAlign::Center);
    // The last used row is 29, from the value in R29.
    EXPECT_EQ(report.lastUsedRow(), 29);
    EXPECT_TRUE(report.workbook().sheet(2).value(11, 1).isEmpty());
}

// Row 1 is always kept, and any later row whose column A reads "LPU" is removed. For "Код, LPU,
// 5", only row 2 goes, giving "Код, 5". Three "LPU" rows leave one.
TEST_F(ReportWorkbookTest, RepeatedHeaderRowsAreRemoved)
{
    const struct {
        QStringList firstCells; // column A, rows 1...
        QStringList expected;
    } cases[] = {
        {{"LPU"}, {"LPU"}},
        {{"LPU", "1", "LPU", "2", "3", "LPU", "4"}, {"LPU", "1", "2", "3", "4"}},
        {{"LPU", "LPU", "LPU"}, {"LPU"}},
        {{"Код", "LPU", "5"}, {"Код", "5"}},
    };
    for (const auto& c : cases) {
        ReportWorkbook report(dir.path(), dialogs);
        report.openNew();
        for (int i = 0; i < c.firstCells.size(); ++i) {
            // A text format keeps "1", "2" and the rest as text, so toString returns them
            // unchanged for the comparison.
            report.textFormat(i + 1, 1);
            report.putCell(i + 1, 1, c.firstCells[i]);
            report.putCell(i + 1, 2, QStringLiteral("B%1").arg(i + 1));
        }
        report.removeRepeatedHeaderRows();
        QStringList got;
        for (int r = 1; r <= report.lastUsedRow(); ++r)
            got << report.cellValue(r, 1).toString();
        EXPECT_EQ(got, c.expected) << c.firstCells.join(u',').toStdString();
    }
}

TEST_F(ReportWorkbookTest, SavedUnderTempWithPrefixAndDate)
{
    ReportWorkbook report(dir.path(), dialogs);
    report.openTemplate(QString::fromLatin1(kRegistryTemplate));
    report.putCell(8, 6, QStringLiteral("Первый"));
    // The file goes to temp as the prefix plus the date in ddMMyyyy form: "rz_" and 1 May 2024
    // give rz_01052024.xlsx.
    const QString first = report.saveToTemp(QStringLiteral("rz_"), QDate(2024, 5, 1));
    EXPECT_EQ(first, QDir(dir.filePath(QStringLiteral("temp"))).filePath(QStringLiteral("rz_01052024.xlsx")));

    ReportWorkbook second(dir.path(), dialogs);
    second.openTemplate(QString::fromLatin1(kRegistryTemplate));
    second.putCell(8, 6, QStringLiteral("Второй"));
    // The same prefix and date give the same name, so the second report overwrites the first, and
    // temp still holds one file containing "Второй".
    second.saveToTemp(QStringLiteral("rz_"), QDate(2024, 5, 1));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("temp"))).entryList(QDir::Files),
              QStringList{QStringLiteral("rz_01052024.xlsx")});
    EXPECT_EQ(Workbook::open(first).sheet(1).value(8, 6), CellValue(QStringLiteral("Второй")));

    // show() opens the saved file through the dialogs. Saving never writes to the template in
    // reports.
    EXPECT_TRUE(second.show());
    EXPECT_EQ(dialogs.opened, QStringList{first});
    // The template itself is unchanged.
    EXPECT_TRUE(Workbook::open(QDir(second.reportsFolder()).filePath(QString::fromLatin1(kRegistryTemplate)))
                    .sheet(1)
                    .value(8, 6)
                    .isEmpty());
}

// show() on a report that was never saved saves it first. Two new reports with one cell each must
// get two different files, each keeping its own text.
TEST_F(ReportWorkbookTest, ShowingAnUnsavedWorkbookSavesItFirst)
{
    ReportWorkbook a(dir.path(), dialogs);
    a.openNew();
    a.putCell(1, 1, QStringLiteral("Отделения"));
    ReportWorkbook b(dir.path(), dialogs);
    b.openNew();
    b.putCell(1, 1, QStringLiteral("отделение"));
    EXPECT_TRUE(a.show());
    EXPECT_TRUE(b.show());
    ASSERT_EQ(dialogs.opened.size(), 2);
    EXPECT_NE(dialogs.opened[0], dialogs.opened[1]); // two reports, two files
    EXPECT_EQ(Workbook::open(dialogs.opened[0]).sheet(1).value(1, 1), CellValue(QStringLiteral("Отделения")));
    EXPECT_EQ(Workbook::open(dialogs.opened[1]).sheet(1).value(1, 1), CellValue(QStringLiteral("отделение")));
}
