// Copy of a reference list into a workbook: the command's questions and the
// rows the workbook holds.

#include "SpravFixture.h"

#include "data/SpravGridCopy.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFileInfo>

using namespace taven;
using taven::test::SpravTest;

namespace {

// Adds two things to the base fixture. The report folders hold the template that the copy command
// reads. Three KOEF rows differ in ST1, in ST2 (the first is null) and in start month, so each
// copied cell can be checked against its own row.
class SpravCopy : public SpravTest {
protected:
    void SetUp() override
    {
        SpravTest::SetUp();
        // The template put here is what copyToWorkbook opens; MissingTemplateIsReported deletes it
        // to reach the error path.
        prepareReportFolders(db.folder());
        exec("insert into KOEF (LPU, ST1, ST2, DATE_BG, DATE_END) values ('001', 1.25, null, '2025-01-01', '2025-12-31')");
        exec("insert into KOEF (LPU, ST1, ST2, DATE_BG, DATE_END) values ('002', 2, 0.5, '2025-02-01', '2025-12-31')");
        exec("insert into KOEF (LPU, ST1, ST2, DATE_BG, DATE_END) values ('003', 3, 0.75, '2025-03-01', '2025-12-31')");
    }
    // Every copy in these tests is expected at this one path. The tests compare it by canonical
    // path so that separators or links in the folder name do not matter.
    QString resultPath() const { return db.folder() + QStringLiteral("/temp/result.xlsx"); }
};

TEST(SpravCopyText, ValuesAsAUserWouldTypeThem)
{
    // The text follows the user's typing conventions: a comma for the decimal separator,
    // day.month.year for dates, text unchanged, and an empty string for a null value.
    EXPECT_EQ(gridCopyText(QVariant(12.5)), QStringLiteral("12,5"));
    EXPECT_EQ(gridCopyText(QVariant(7)), QStringLiteral("7"));
    EXPECT_EQ(gridCopyText(QVariant(QDate(2024, 3, 5))), QStringLiteral("05.03.2024"));
    EXPECT_EQ(gridCopyText(QVariant(QStringLiteral("001"))), QStringLiteral("001"));
    EXPECT_EQ(gridCopyText(QVariant()), QString());
}

TEST_F(SpravCopy, WorkbookHoldsTheTitlesAndEveryRowOfTheGrid)
{
    auto book = open(434);
    ASSERT_EQ(book->dataset()->recordCount(), 3);
    // The cursor is moved to the last row first, so the result cannot depend on where the list
    // stood.
    book->dataset()->last();  // the copy does not depend on the current row
    QList<GridCopyColumn> columns;
    for (const SpravColumn& c : book->columns())
        columns << GridCopyColumn{c.field, c.title};
    // Afterwards recNo reads 2, the value of the last argument passed here.
    const QString path = copyGridToWorkbook(*book->dataset(), columns, db.folder(), dialogs, 2);
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(resultPath()).canonicalFilePath());
    EXPECT_EQ(dialogs.opened, QStringList{path});
    // The progress maximum and the final position both equal the row count, one step per copied
    // row.
    EXPECT_EQ(dialogs.progressMaximum, 3);
    EXPECT_EQ(dialogs.progressPosition, 3);
    EXPECT_EQ(book->dataset()->recNo(), 2);

    Workbook wb = Workbook::open(path);
    Worksheet& sheet = wb.activeSheet();
    EXPECT_EQ(sheet.name(), QStringLiteral("Данные"));
    // Row 1 holds the grid's column titles in grid order and data starts on row 2, so grid row r
    // lands on sheet row r + 2.
    EXPECT_EQ(sheet.value(1, 1), CellValue(QStringLiteral("Код МО")));
    EXPECT_EQ(sheet.value(1, 2), CellValue(QStringLiteral("Коеф. ст.1")));
    EXPECT_EQ(sheet.value(1, 9), CellValue(QStringLiteral("Дата окончания действия коэф.")));
    const char* lpu[] = {"001", "002", "003"};
    const double st1[] = {1.25, 2, 3};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The code '001' keeps its leading zeros because it is written as text, not as a number.
        EXPECT_EQ(sheet.value(r + 2, 1), CellValue(QString::fromLatin1(lpu[r]))) << "code stays text";
        EXPECT_EQ(sheet.value(r + 2, 2).kind(), CellValue::Kind::Number);
        EXPECT_DOUBLE_EQ(sheet.value(r + 2, 2).number(), st1[r]);
        EXPECT_EQ(sheet.value(r + 2, 8).date(), QDate(2025, 1 + r, 1));
    }
    // The first row's null ST2 leaves its cell empty, and sheet row 5 is empty because there are
    // only three data rows.
    EXPECT_TRUE(sheet.value(2, 3).isEmpty()) << "null stays empty";
    EXPECT_DOUBLE_EQ(sheet.value(3, 3).number(), 0.5);
    EXPECT_TRUE(sheet.value(5, 1).isEmpty());
}

TEST_F(SpravCopy, CommandAsksFirstAndKeepsTheFormInItsMode)
{
    exec("insert into DOCTORS (LPU, CODE, SNAME) values ('001', '77', 'Петров')");
    auto book = open(45);
    // With false the command asks nothing and shows only the error that no table is chosen.
    book->copyToWorkbook(false);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не выбрана таблица для переброски в Excel")});
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);

    dialogs.clear();
    // Answering No writes no file and returns an empty path.
    dialogs.answers.enqueue(DialogButton::No);
    EXPECT_EQ(book->copyToWorkbook(true), QString());
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Данная операция создает копию текущей таблици в Microsoft Excel. Продолжить?")});
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Подтверждение"));
    EXPECT_FALSE(QFileInfo::exists(resultPath()));

    dialogs.clear();
    dialogs.answers.enqueue(DialogButton::Yes);
    const QString path = book->copyToWorkbook(true);
    EXPECT_TRUE(QFileInfo::exists(path));
    // After a copy the form stays in doctors mode, and RegistryTemplatePath points at
    // reports/reportsi.xlsx in the database folder.
    EXPECT_EQ(book->mode(), SpravMode::Doctors);
    EXPECT_EQ(state().RegistryTemplatePath, QDir(db.folder()).filePath(QStringLiteral("reports/reportsi.xlsx")));
    Workbook wb = Workbook::open(path);
    EXPECT_EQ(wb.activeSheet().value(1, 1), CellValue(QStringLiteral("Код")));
    // The typed code '77' is all digits, so it comes back from the sheet as the number 77.
    EXPECT_EQ(wb.activeSheet().value(2, 1), CellValue(77)) << "a typed code of digits reads as a number";
    EXPECT_EQ(dialogs.opened, QStringList{path});
    EXPECT_EQ(dialogs.shown.size(), 1) << "opened: nothing more to say";

    // nothing opens workbooks here: the user learns where the copy is
    dialogs.clear();
    // With documentsOpen false the workbook cannot be opened, so the command reports the native
    // path of the saved file instead.
    dialogs.documentsOpen = false;
    dialogs.answers.enqueue(DialogButton::Yes);
    const QString again = book->copyToWorkbook(true);
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Книгу не удалось открыть. Она сохранена в файле ") + QDir::toNativeSeparators(again));

    // The form can still pick after several copies, which shows the copies left its mode alone.
    EXPECT_EQ(pickedCode(*book), QStringLiteral("77"));
}

TEST_F(SpravCopy, MissingTemplateIsReported)
{
    // Without the template, answering Yes yields an empty path and a second message, an error,
    // after the confirmation.
    QFile::remove(db.folder() + QStringLiteral("/reports/reportsi.xlsx"));
    auto book = open(434);
    dialogs.answers.enqueue(DialogButton::Yes);
    EXPECT_EQ(book->copyToWorkbook(true), QString());
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
}

}  // namespace
