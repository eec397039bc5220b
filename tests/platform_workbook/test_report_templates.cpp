// Built-in templates written into the reports folder at start.

#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares the same as an
// empty one. A missing template therefore fails the byte comparisons below instead of stopping the
// test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT_TRUE only returns from this helper, because gtest fatal assertions end just the
// current function. The calling test keeps running, with the failure recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Lists only files, not subfolders, sorted by name, so the result can be compared against a fixed
// alphabetical list. A missing reports folder gives an empty list.
QStringList reportFiles(const QTemporaryDir& dir)
{
    return QDir(dir.filePath(QStringLiteral("reports"))).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Writes each built-in resource to its file name and reopens it as a Workbook. This shows the
// bytes form a readable workbook whose sheet tabs come in the listed order.
TEST(ReportTemplates, EachTemplateHoldsItsSheetsInOrder)
{
    QTemporaryDir dir;
    // One row per built-in template: the resource key, the file name it is written under, and the
    // sheet names in tab order.
    const struct {
        const char* resource;
        const char* file;
        QStringList sheets;
    } expected[] = {
        {"rcdata_1", "reportsi.xlsx",
         {"Реестр", "Счет", "Справка к реестру", "Приложение", "Тарифы", "Данные"}},
        {"rcdata_2", "tarifs.xlsx", {"Тарифы", "Профили", "По профилям", "По выписным"}},
        {"rcdata_3", "reportsi_2.xlsx", {"Реестр"}},
        {"rcdata_4", "reportsi_o.xlsx", {"Реестр", "Счет", "Справка к реестру", "Приложение"}},
        {"rcdata_6", "reg_death.xlsx", {"Лист1"}},
        {"rcdata_7", "reports_ino.xlsx", {"Реестр", "Счет", "Приложение"}},
        {"RCDATA_8", "sprav_ch.xlsx", {"Лист1"}},
        {"rcdata_9", "sprav_kol_prol.xlsx", {"Лист1", "Лист2"}},
        {"report_sod", "report_sod.xlsx", {"Реестр", "Счет", "Справка к реестру"}},
        {"report_sod_631", "report_sod_631.xlsx", {"Реестр", "Счет", "Справка к реестру"}},
        {"report_hmp", "report_hmp.xlsx", {"Реестр", "Счет", "Справка к реестру"}},
        {"report_ino_sod", "report_ino_sod.xlsx", {"Реестр", "Счет", "Приложение", "Приложение (до 2009)"}},
        {"sprav_cost", "sprav_cost.xlsx", {"Справка"}},
    };
    // The count check makes the table cover every built-in template, 13 entries. A template added
    // without a row here fails at once.
    ASSERT_EQ(builtinTemplates().size(), std::size(expected));
    for (const auto& e : expected) {
        const QString path = dir.filePath(QString::fromLatin1(e.file));
        // The table spells one key "RCDATA_8", while CaptionsThatReportsRelyOn uses "rcdata_8", so
        // both spellings must resolve to the same template.
        writeBuiltinTemplate(QString::fromLatin1(e.resource), path);
        const Workbook book = Workbook::open(path);
        EXPECT_EQ(book.sheetNames(), e.sheets) << e.file;
    }
    // "rcdata_5" is not among the templates: its data comes back empty, and writing it throws
    // WorkbookError.
    EXPECT_TRUE(builtinTemplateData(QStringLiteral("rcdata_5")).isEmpty());
    EXPECT_THROW(writeBuiltinTemplate(QStringLiteral("rcdata_5"), dir.filePath(QStringLiteral("x.xlsx"))),
                 WorkbookError);
}

// Report code finds these captions by fixed row and column, 1-based, so a template that moves them
// fails here. Sheet 3 of tarifs.xlsx is "По профилям" and sheet 4 is "По выписным". Trailing
// spaces are part of the expected text.
TEST(ReportTemplates, CaptionsThatReportsRelyOn)
{
    QTemporaryDir dir;
    const QString tariffs = dir.filePath(QStringLiteral("t.xlsx"));
    writeBuiltinTemplate(QStringLiteral("rcdata_2"), tariffs);
    Workbook t = Workbook::open(tariffs);
    // value(1, 4) is D1 and value(1, 17) is Q1.
    EXPECT_EQ(t.sheet(3).value(1, 4), CellValue(QStringLiteral("Кол-во историй болезни ")));
    EXPECT_EQ(t.sheet(3).value(1, 17), CellValue(QStringLiteral("Средняя стоимость 1 к/д без 211,213")));
    EXPECT_EQ(t.sheet(4).value(1, 11), CellValue(QStringLiteral("Среднее УКЛ (по всему )")));
    // Column 14 is N, so the "По выписным" sheet must use no column past N.
    EXPECT_EQ(t.sheet(4).lastUsedColumn(), 14);

    const QString children = dir.filePath(QStringLiteral("ch.xlsx"));
    writeBuiltinTemplate(QStringLiteral("rcdata_8"), children);
    Workbook ch = Workbook::open(children);
    EXPECT_EQ(ch.sheet(1).value(1, 1),
              CellValue(QStringLiteral("Справка о медицинских услугах, оказанных детям в возрасте 0-17 лет")));
    // The ASSERT guards the dereference on the next line. I1 (row 1, column 9) lies inside the
    // title merge A1:I1, so the lookup returns the whole range.
    ASSERT_TRUE(ch.sheet(1).mergeAt(1, 9));
    EXPECT_EQ(*ch.sheet(1).mergeAt(1, 9), *CellRange::parse(u"A1:I1"));
    EXPECT_EQ(ch.sheet(1).value(2, 7),
              CellValue(QStringLiteral("Медикаменты, перевязочные средства и мед. инструментарий ")));
    EXPECT_EQ(ch.sheet(1).value(2, 9), CellValue(QStringLiteral("Сумма всего, руб.")));
}

// On a fresh folder, one call makes "temp" and "reports" and writes all 13 templates.
TEST(ReportTemplates, FirstStartWritesEveryTemplate)
{
    QTemporaryDir dir;
    prepareReportFolders(dir.path());
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("temp"))).exists());
    EXPECT_EQ(reportFiles(dir),
              (QStringList{QStringLiteral("reg_death.xlsx"), QStringLiteral("report_hmp.xlsx"),
                           QStringLiteral("report_ino_sod.xlsx"), QStringLiteral("report_sod.xlsx"),
                           QStringLiteral("report_sod_631.xlsx"), QStringLiteral("reports_ino.xlsx"),
                           QStringLiteral("reportsi.xlsx"), QStringLiteral("reportsi_2.xlsx"),
                           QStringLiteral("reportsi_o.xlsx"), QStringLiteral("sprav_ch.xlsx"),
                           QStringLiteral("sprav_cost.xlsx"), QStringLiteral("sprav_kol_prol.xlsx"),
                           QStringLiteral("tarifs.xlsx")}));
    // The files are compared byte for byte, so the templates are written unchanged from their
    // built-in data.
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/tarifs.xlsx"))),
              builtinTemplateData(QStringLiteral("rcdata_2")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/report_sod.xlsx"))),
              builtinTemplateData(QStringLiteral("report_sod")));
}

// The cost sheet's labels stand beside the cells the program fills.
TEST(ReportTemplates, CaseCostStarterLabelsItsCells)
{
    // Each label must sit one step left of the cell the program fills. A10 pairs with A11 (the row
    // below), C12 follows A12, F12 follows E12, E13 follows A13, R9 follows Q9, S22 follows R22,
    // B24 follows A24, B29 follows A29, and R29 follows Q29.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.xlsx"));
    writeBuiltinTemplate(QStringLiteral("sprav_cost"), path);
    const Workbook book = Workbook::open(path);
    const Worksheet& s = book.sheet(1);
    const struct {
        const char* label;
        const char* text;
    } labels[] = {{"Q9", "Дата рождения:"}, {"A10", "№ истории болезни"}, {"A12", "Лечение: с"}, {"E12", "по"},
                  {"A13", "Медицинская организация (код):"}, {"R22", "Дата справки:"}, {"A24", "Пациент:"},
                  {"A29", "Вид помощи:"}, {"Q29", "Стоимость, руб.:"}};
    for (const auto& l : labels)
        EXPECT_EQ(s.value(QString::fromLatin1(l.label)), CellValue(QString::fromUtf8(l.text))) << l.label;
    // Those filled cells must be empty in the template, so no left-over text shows when the
    // program leaves one blank.
    for (const char* filled : {"A11", "C12", "F12", "E13", "R9", "B24", "S22", "B29", "R29"})
        EXPECT_TRUE(s.value(QString::fromLatin1(filled)).isEmpty()) << filled;
}

// The error names the file twice, then gives the reports folder path with native separators, so
// the user can see where to put it.
TEST(ReportTemplates, MissingTemplateNamesTheFileAndTheFolder)
{
    QTemporaryDir dir;
    prepareReportFolders(dir.path());
    const QString path = dir.filePath(QStringLiteral("reports/report_sod.xlsx"));
    // report_sod.xlsx has the three sheets listed in the first test.
    EXPECT_EQ(openReportTemplate(path).sheetCount(), 3);
    QFile::remove(path);
    try {
        openReportTemplate(path);
        FAIL() << "a missing template opened";
    } catch (const WorkbookError& e) {
        // what() carries the message as UTF-8, so it is converted with fromUtf8 before the
        // comparison.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Не найден шаблон report_sod.xlsx. Поместите файл report_sod.xlsx в папку reports "
                                 "программы: ") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("reports"))));
    }
}

// An existing but empty reports folder still gets every template. A second run only writes files
// that are absent: a deleted one returns, and one with other contents is kept.
TEST(ReportTemplates, MissingTemplatesOfAnExistingFolderAreWrittenChangedOnesStay)
{
    // The set-up of a program folder makes an empty reports folder.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("reports")));
    prepareReportFolders(dir.path());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/tarifs.xlsx"))),
              builtinTemplateData(QStringLiteral("rcdata_2")));
    EXPECT_EQ(reportFiles(dir).size(), 13);

    // A template removed by hand comes back; one changed by hand survives.
    QFile::remove(dir.filePath(QStringLiteral("reports/tarifs.xlsx")));
    // "site template" is not a workbook. The test only compares its bytes and never opens it.
    writeFile(dir.filePath(QStringLiteral("reports/reportsi.xlsx")), "site template");
    prepareReportFolders(dir.path());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/tarifs.xlsx"))),
              builtinTemplateData(QStringLiteral("rcdata_2")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/reportsi.xlsx"))), QByteArray("site template"));
}

TEST(ReportTemplates, OneTimeFlagsRewriteTheirTemplates)
{
    QTemporaryDir dir;
    prepareReportFolders(dir.path());
    writeFile(dir.filePath(QStringLiteral("reports/reportsi.xlsx")), "site template");
    writeFile(dir.filePath(QStringLiteral("reports/reportsi_2.xlsx")), "site template");

    EXPECT_EQ(templateFlags(), (QStringList{QStringLiteral("up16"), QStringLiteral("up22"), QStringLiteral("up27"),
                                            QStringLiteral("up29"), QStringLiteral("up42"), QStringLiteral("up49")}));
    EXPECT_EQ(templatesOfFlag(QStringLiteral("up27")),
              (QStringList{QStringLiteral("rcdata_4"), QStringLiteral("rcdata_1")}));
    // An unknown flag gives an empty list rather than an error.
    EXPECT_TRUE(templatesOfFlag(QStringLiteral("up17")).isEmpty());

    rewriteTemplatesOfFlag(QStringLiteral("up27"), dir.path());
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/reportsi.xlsx"))),
              builtinTemplateData(QStringLiteral("rcdata_1")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/reportsi_o.xlsx"))),
              builtinTemplateData(QStringLiteral("rcdata_4")));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/reportsi_2.xlsx"))), QByteArray("site template"));

    // None of these flags touch rcdata_3. Rewriting adds no files beyond the 13 templates.
    for (const QString& flag : {QStringLiteral("up29"), QStringLiteral("up42"), QStringLiteral("up49")})
        rewriteTemplatesOfFlag(flag, dir.path());
    EXPECT_EQ(reportFiles(dir).size(), 13);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("reports/reportsi_2.xlsx"))), QByteArray("site template"));
}

// A plain file named "reports" stops the folder from being made. Both the first-start call and a
// flag rewrite report this as WorkbookError.
TEST(ReportTemplates, UnwritableTemplateIsAnError)
{
    QTemporaryDir dir;
    // "reports" exists as a file: the folder cannot be made.
    writeFile(dir.filePath(QStringLiteral("reports")), "x");
    EXPECT_THROW(prepareReportFolders(dir.path()), WorkbookError);
    EXPECT_THROW(rewriteTemplatesOfFlag(QStringLiteral("up16"), dir.path()), WorkbookError);
}
