// The workbook layer: what is written is what a saved file gives back.

#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

using namespace taven;

namespace {

// path() places a file in the test folder. reopen() saves and opens again, so each check reads
// what the file gives back. builtin() writes a template and returns its path.
class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    Workbook reopen(const Workbook& book, const QString& name = QStringLiteral("out.xlsx"))
    {
        book.save(path(name));
        return Workbook::open(path(name));
    }

    QString builtin(const char* resource, const char* file)
    {
        const QString p = path(QString::fromLatin1(file));
        writeBuiltinTemplate(QString::fromLatin1(resource), p);
        return p;
    }
};

// Reads one entry of a zip archive with libzip, 4096 bytes at a time, until zip_fread returns 0 or
// -1. A missing file or entry gives an empty array, so isEmpty() tests for absence. zip_discard
// closes without writing anything.
QByteArray zipPart(const QString& file, const char* part)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t* f = zip_fopen(z, part, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, qsizetype(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

// ZIP_TRUNCATE replaces any existing file. With freep 0, zip_source_buffer does not copy or free
// the data, and libzip reads it at zip_close. The QByteArrays in parts must therefore stay alive
// until then, which they do for the whole call.
void writeZip(const QString& file, const std::vector<std::pair<const char*, QByteArray>>& parts)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    for (const auto& [name, data] : parts) {
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// A template as a spreadsheet program saves it: shared formulas, rich and
// inline strings, a calculation chain, a print area, the template type.
void writeForeignTemplate(const QString& file)
{
    // ns is the default SpreadsheetML namespace plus the r prefix, spliced into each XML part.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Points the reader must handle: activeTab="1" is 0-based and names the second sheet. The
    // sheet2 target is an absolute path while sheet1 is relative. Shared string 0 is two runs, a
    // bold "Жир" and "ный " with a kept space. Row 3 and its cells have no r attributes, so their
    // positions follow from order. B1 defines shared formula 0 over B1:B3.
    writeZip(file,
             {{"[Content_Types].xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
               "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
               "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
               "</Types>"},
              {"_rels/.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
              {"xl/workbook.xml",
               "<?xml version=\"1.0\"?><workbook " + ns + "><bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>"
               "<sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Лист2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
               "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">Лист1!$A$1:$C$5</definedName>"
               "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Лист2!$A$1:$B$2</definedName></definedNames>"
               "<calcPr calcId=\"191029\"/></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
               "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"" + rel + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
               "<Relationship Id=\"rId4\" Type=\"" + rel + "calcChain\" Target=\"calcChain.xml\"/></Relationships>"},
              {"xl/sharedStrings.xml",
               "<?xml version=\"1.0\"?><sst " + ns + " count=\"2\" uniqueCount=\"2\">"
               "<si><r><rPr><b/></rPr><t>Жир</t></r><r><t xml:space=\"preserve\">ный </t></r></si>"
               "<si><t>Итого</t></si></sst>"},
              {"xl/calcChain.xml", "<?xml version=\"1.0\"?><calcChain " + ns + "><c r=\"B1\" i=\"1\"/></calcChain>"},
              {"xl/worksheets/sheet1.xml",
               "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
               "<sheetData>"
               "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B3\" si=\"0\">A1*2</f><v>2</v></c>"
               "<c r=\"C1\" t=\"s\"><v>0</v></c></row>"
               "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>4</v></c>"
               "<c r=\"C2\" t=\"inlineStr\"><is><t>строка</t></is></c></row>"
               "<row><c><v>3</v></c><c><f t=\"shared\" si=\"0\"/><v>6</v></c><c t=\"s\"><v>1</v></c></row>"
               "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
               "</worksheet>"},
              {"xl/worksheets/sheet2.xml",
               "<?xml version=\"1.0\"?><worksheet " + ns + "><sheetData/></worksheet>"}});
}

} // namespace

// Reading maps activeTab 1 to index 2 and expands the shared formula per row, so B3 becomes A3*2.
// It joins the rich runs into "Жирный " and places the row without r attributes at row 3.
TEST_F(WorkbookTest, TemplatesOfOtherProgramsAreRead)
{
    const QString file = path(QStringLiteral("foreign.xltx"));
    writeForeignTemplate(file);
    Workbook book = Workbook::open(file);
    EXPECT_EQ(book.activeSheetIndex(), 2);
    Worksheet& s = book.sheet(1);
    EXPECT_EQ(s.formula(1, 2), QStringLiteral("A1*2"));
    EXPECT_EQ(s.formula(3, 2), QStringLiteral("A3*2"));
    EXPECT_EQ(s.value(1, 3), CellValue(QStringLiteral("Жирный ")));
    EXPECT_EQ(s.value(2, 3), CellValue(QStringLiteral("строка")));
    EXPECT_EQ(s.value(3, 1), CellValue(3));
    EXPECT_EQ(s.value(3, 3), CellValue(QStringLiteral("Итого")));

    // One row is inserted at the top and sheet 2 is deleted. This checks that the save shifts the
    // print area from A1:C5 to A2:C6 and drops Лист2's entries. It also turns the template type
    // into a plain workbook, drops the calc chain and keeps the bold run.
    s.insertRows(1, 1);
    book.deleteSheet(2);
    book.save(path(QStringLiteral("filled.xlsx")));
    const QByteArray types = zipPart(path(QStringLiteral("filled.xlsx")), "[Content_Types].xml");
    EXPECT_TRUE(types.contains("spreadsheetml.sheet.main+xml"));
    EXPECT_FALSE(types.contains("template.main"));
    EXPECT_FALSE(types.contains("calcChain"));
    EXPECT_FALSE(types.contains("sheet2.xml"));
    EXPECT_TRUE(zipPart(path(QStringLiteral("filled.xlsx")), "xl/calcChain.xml").isEmpty());
    const QByteArray wb = zipPart(path(QStringLiteral("filled.xlsx")), "xl/workbook.xml");
    EXPECT_TRUE(wb.contains("Лист1!$A$2:$C$6"));
    EXPECT_FALSE(wb.contains("Лист2"));
    EXPECT_TRUE(zipPart(path(QStringLiteral("filled.xlsx")), "xl/sharedStrings.xml").contains("<b/>"));

    Workbook back = Workbook::open(path(QStringLiteral("filled.xlsx")));
    EXPECT_EQ(back.sheetNames(), QStringList{QStringLiteral("Лист1")});
    // With the second sheet gone, the active index comes back as 1. The formula from row 3 now
    // sits in row 4 as A4*2.
    EXPECT_EQ(back.activeSheetIndex(), 1);
    EXPECT_EQ(back.sheet(1).formula(4, 2), QStringLiteral("A4*2"));
    EXPECT_EQ(back.sheet(1).value(2, 3), CellValue(QStringLiteral("Жирный ")));
}

TEST_F(WorkbookTest, ValuesOfEveryKindSurviveSaving)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    // Leading and trailing spaces, CR LF, a tab, the literal text "_x0041_" (written in the XML
    // escape form, so it must itself be escaped) and XML special characters must all come back
    // exactly.
    const QString tricky = QStringLiteral("  Иванов Иван\r\nИванович\t_x0041_ & <ООО> \"Ромашка\"  ");
    s.setValue(1, 1, tricky);
    s.setValue(1, 2, 1234.5);
    s.setValue(1, 3, QDate(2024, 5, 31));
    s.setValue(1, 4, CellValue::boolean(true));
    // typed() reads text as a user entry: "1234,50" with a decimal comma becomes 1234.5,
    // "01.06.2009" becomes a date, and "0012" stays text because of its leading zeros.
    s.setValue(QStringLiteral("E1"), CellValue::typed(QStringLiteral("1234,50")));
    s.setValue(1, 6, CellValue::typed(QStringLiteral("01.06.2009")));
    s.setValue(1, 7, CellValue::typed(QStringLiteral("0012")));
    // The leading "=" is dropped; formula() returns B1*2.
    s.setFormula(1, 8, QStringLiteral("=B1*2"));
    s.setValue(2, 1, QStringLiteral("x"));
    // A cell set and then cleared is not saved, so lastUsedColumn below is 8, from the formula in
    // H1.
    s.setValue(2, 1, CellValue()); // cleared again

    Workbook back = reopen(book);
    const Worksheet& r = back.sheet(1);
    EXPECT_EQ(back.sheetNames(), QStringList{QStringLiteral("Лист1")});
    EXPECT_EQ(r.value(1, 1), CellValue(tricky));
    EXPECT_EQ(r.value(1, 2), CellValue(1234.5));
    EXPECT_EQ(r.value(1, 3).kind(), CellValue::Kind::Date);
    EXPECT_EQ(r.value(1, 3).date(), QDate(2024, 5, 31));
    EXPECT_EQ(r.numberFormat(1, 3), QStringLiteral("dd.mm.yyyy"));
    EXPECT_EQ(r.value(1, 4), CellValue::boolean(true));
    EXPECT_EQ(r.value(1, 5), CellValue(1234.5));
    EXPECT_EQ(r.value(1, 6).date(), QDate(2009, 6, 1));
    EXPECT_EQ(r.value(1, 7), CellValue(QStringLiteral("0012")));
    EXPECT_EQ(r.formula(1, 8), QStringLiteral("B1*2"));
    EXPECT_TRUE(r.value(2, 1).isEmpty());
    EXPECT_EQ(r.lastUsedColumn(), 8);
}

TEST_F(WorkbookTest, TextFormattedCellsKeepTypedNumbersAsText)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    // Columns 2 to 2 (all of B) and the single cell C1 get the "@" text format. With it, typed
    // numbers and dates stay text: B1, B5 and C1 come back as strings, while D1, without the
    // format, becomes the number 4512. The column format still covers B9.
    s.setColumnNumberFormat(2, 2, QStringLiteral("@"));
    s.setNumberFormat(CellRange::single(1, 3), QStringLiteral("@"));
    s.setValue(1, 2, CellValue::typed(QStringLiteral("4512")));   // policy series column
    s.setValue(5, 2, CellValue::typed(QStringLiteral("1.5")));    // a cell the column format reaches
    s.setValue(1, 3, CellValue::typed(QStringLiteral("01.02.2024")));
    s.setValue(1, 4, CellValue::typed(QStringLiteral("4512")));
    Workbook back = reopen(book);
    const Worksheet& r = back.sheet(1);
    EXPECT_EQ(r.value(1, 2), CellValue(QStringLiteral("4512")));
    EXPECT_EQ(r.value(5, 2), CellValue(QStringLiteral("1.5")));
    EXPECT_EQ(r.value(1, 3), CellValue(QStringLiteral("01.02.2024")));
    EXPECT_EQ(r.value(1, 4), CellValue(4512));
    EXPECT_EQ(r.numberFormat(9, 2), QStringLiteral("@"));
}

TEST_F(WorkbookTest, FormatsMergesAndWidthsSurviveSaving)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    s.setValue(1, 1, QStringLiteral("Итого по страховой компании:"));
    s.merge(*CellRange::parse(u"A1:C1"));
    s.setBold(*CellRange::parse(u"A1:C1"));
    // The arguments are horizontal, vertical and wrap.
    s.setAlignment(*CellRange::parse(u"A1:C1"), HAlign::Center, VAlign::Center, true);
    // By default every inside line of A3:N5 is drawn, so G4 has all four edges. With false, only
    // the outline of B8:D10 is drawn: B9 gets a left edge but no right, C9 no top, C8 a top and
    // D10 a bottom.
    s.setBorders(*CellRange::parse(u"A3:N5"), BorderLine::Thin);
    s.setBorders(*CellRange::parse(u"B8:D10"), BorderLine::Thin, false);
    s.setNumberFormat(*CellRange::parse(u"N3:N5"), QStringLiteral("#0.00"));
    s.setColumnWidth(6, 32.5);
    s.setRowHeight(2, 30);

    Workbook back = reopen(book);
    const Worksheet& r = back.sheet(1);
    ASSERT_EQ(r.merges().size(), 1u);
    EXPECT_EQ(r.merges()[0], *CellRange::parse(u"A1:C1"));
    EXPECT_TRUE(r.isBold(1, 1));
    EXPECT_FALSE(r.isBold(3, 1));
    EXPECT_EQ(r.alignment(1, 2).horizontal, HAlign::Center);
    EXPECT_EQ(r.alignment(1, 2).vertical, VAlign::Center);
    EXPECT_TRUE(r.alignment(1, 2).wrap);
    for (BorderEdge e : {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom}) {
        EXPECT_EQ(r.border(3, 1, e), BorderLine::Thin);
        EXPECT_EQ(r.border(4, 7, e), BorderLine::Thin); // inside lines too
    }
    // The top edge of A3 does not show as the bottom edge of A2.
    EXPECT_EQ(r.border(2, 1, EdgeBottom), BorderLine::None);
    // Only around B8:D10.
    EXPECT_EQ(r.border(9, 2, EdgeLeft), BorderLine::Thin);
    EXPECT_EQ(r.border(9, 2, EdgeRight), BorderLine::None);
    EXPECT_EQ(r.border(9, 3, EdgeTop), BorderLine::None);
    EXPECT_EQ(r.border(8, 3, EdgeTop), BorderLine::Thin);
    EXPECT_EQ(r.border(10, 4, EdgeBottom), BorderLine::Thin);
    EXPECT_EQ(r.numberFormat(4, 14), QStringLiteral("#0.00"));
    EXPECT_DOUBLE_EQ(r.columnWidth(6), 32.5);
    EXPECT_DOUBLE_EQ(r.rowHeight(2), 30);
}

// The first merge keeps "Руководитель" in A1 and clears "lost" from B1. The overlapping B1:D2
// merge then replaces A1:C1, not adds to it. B1 stays empty although it is now the top-left cell.
TEST_F(WorkbookTest, MergingKeepsOnlyTheTopLeftValue)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    s.setValue(1, 1, QStringLiteral("Руководитель"));
    s.setValue(1, 2, QStringLiteral("lost"));
    s.merge(*CellRange::parse(u"A1:C1"));
    s.merge(*CellRange::parse(u"B1:D2")); // overlaps: replaces the first merge
    EXPECT_EQ(s.value(1, 1), CellValue(QStringLiteral("Руководитель")));
    EXPECT_TRUE(s.value(1, 2).isEmpty());
    ASSERT_EQ(s.merges().size(), 1u);
    EXPECT_EQ(s.merges()[0], *CellRange::parse(u"B1:D2"));
}

TEST_F(WorkbookTest, BlocksOfValuesLandWhereTheyAreWritten)
{
    // An open-ended list written in blocks of 200 rows, the last block
    // partly filled, as the registry lists do.
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    const int total = 4321, blockSize = 200;
    // ValueBlock(200, 16) is a 200-row by 16-column buffer. putRow takes a 1-based row within it
    // and is reused after clear().
    ValueBlock block(blockSize, 16);
    int sheetRow = 1, used = 0;
    for (int i = 1; i <= total; ++i) {
        if (used == blockSize) {
            // A full block is written every 200 rows: 4321 = 21 × 200 + 121.
            s.setRange(sheetRow, 1, block);
            sheetRow += blockSize;
            block.clear();
            used = 0;
        }
        ++used;
        block.putRow(used, {i, QStringLiteral("Пациент %1").arg(i), CellValue::typed(QStringLiteral("%1,25").arg(i)),
                            QDate(2024, 1, 1).addDays(i % 366)});
    }
    // The last block starts at row 4201 and has 121 rows in use. Passing used writes only those
    // rows, so row 4322 stays empty even though the block is larger. Rows 200 and 201 check both
    // sides of a block edge.
    s.setRange(sheetRow, 1, block, used);
    Workbook back = reopen(book);
    const Worksheet& r = back.sheet(1);
    EXPECT_EQ(r.lastUsedRow(), total);
    for (int i : {1, 200, 201, 4000, 4321}) {
        EXPECT_EQ(r.value(i, 1), CellValue(i));
        EXPECT_EQ(r.value(i, 2), CellValue(QStringLiteral("Пациент %1").arg(i)));
        // "%1,25" typed with a decimal comma reads back as i + 0.25.
        EXPECT_EQ(r.value(i, 3), CellValue(i + 0.25));
        EXPECT_EQ(r.value(i, 4).date(), QDate(2024, 1, 1).addDays(i % 366));
    }
    EXPECT_TRUE(r.value(4322, 1).isEmpty());
}

TEST_F(WorkbookTest, InsertedRowsMoveMergesAndFormulas)
{
    // createNew(2) makes two sheets, so a formula on sheet 2 can point into sheet 1.
    Workbook book = Workbook::createNew(2);
    Worksheet& s = book.sheet(1);
    s.setValue(1, 1, QStringLiteral("Приложение"));
    s.setValue(5, 1, 10);
    s.setValue(6, 1, 20);
    s.setBold(CellRange::single(5, 2));
    s.setFormula(7, 1, QStringLiteral("SUM(A5:A6)+$A$1"));
    s.merge(*CellRange::parse(u"A3:C3"));
    s.merge(*CellRange::parse(u"D4:D6")); // spans the insertion point
    book.sheet(2).setFormula(1, 1, QStringLiteral("Лист1!A6*2"));

    // Two rows go in before row 6, and they take the format of row 5, so B6 is bold. 20 moves from
    // A6 to A8. SUM(A5:A6) grows to A5:A8 because its end moved, $A$1 above the insertion stays,
    // and the Лист1!A6 reference on sheet 2 follows to A8.
    s.insertRows(6, 2); // formats from row 5
    EXPECT_EQ(s.value(8, 1), CellValue(20));
    EXPECT_TRUE(s.value(6, 1).isEmpty());
    EXPECT_TRUE(s.isBold(6, 2));
    EXPECT_EQ(s.formula(9, 1), QStringLiteral("SUM(A5:A8)+$A$1"));
    EXPECT_EQ(book.sheet(2).formula(1, 1), QStringLiteral("Лист1!A8*2"));

    // This second insertion is above everything, so every reference moves down 2, including the
    // absolute $A$1, which becomes $A$3. Merge A3:C3 becomes A5:C5. D4:D6 had grown to D4:D8 and
    // now becomes D6:D10.
    s.insertRows(1, 2, false); // as the first annex layout does above row 1
    Workbook back = reopen(book);
    const Worksheet& r = back.sheet(1);
    EXPECT_EQ(r.value(3, 1), CellValue(QStringLiteral("Приложение")));
    EXPECT_TRUE(r.value(1, 1).isEmpty());
    EXPECT_EQ(r.formula(11, 1), QStringLiteral("SUM(A7:A10)+$A$3"));
    ASSERT_EQ(r.merges().size(), 2u);
    EXPECT_EQ(r.merges()[0], *CellRange::parse(u"A5:C5"));
    EXPECT_EQ(r.merges()[1], *CellRange::parse(u"D6:D10"));
}

TEST_F(WorkbookTest, DeletedRowsAndColumnsCloseTheGap)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    for (int c = 1; c <= 16; ++c)
        s.setValue(1, c, columnName(c));
    s.setValue(2, 1, QStringLiteral("LPU"));
    s.setValue(3, 1, 5);
    s.setFormula(4, 1, QStringLiteral("A3+A2"));
    s.setFormula(4, 11, QStringLiteral("SUM(A1:P1)"));
    s.setColumnWidth(11, 20);
    s.merge(*CellRange::parse(u"I5:L5"));

    // The invoice's column J deleted seven times removes J to P.
    for (int i = 0; i < 7; ++i)
        s.deleteColumns(10);
    EXPECT_EQ(s.value(1, 9), CellValue(QStringLiteral("I")));
    EXPECT_TRUE(s.value(1, 10).isEmpty());
    EXPECT_EQ(s.lastUsedColumn(), 9);
    EXPECT_DOUBLE_EQ(s.columnWidth(11), 0);
    ASSERT_EQ(s.merges().size(), 0u); // I5:L5 shrank to one cell

    // Deleting row 2 moves 5 up to A2. The formula A3+A2 moves to row 3: A3 becomes A2, and the
    // deleted A2 becomes #REF!.
    s.deleteRows(2);
    EXPECT_EQ(s.value(2, 1), CellValue(5));
    EXPECT_EQ(s.formula(3, 1), QStringLiteral("A2+#REF!"));
    Workbook back = reopen(book);
    EXPECT_EQ(back.sheet(1).lastUsedRow(), 3);
    EXPECT_EQ(back.sheet(1).formula(3, 1), QStringLiteral("A2+#REF!"));
}

TEST_F(WorkbookTest, CopiedHeadingRepeatsValuesFormatsAndMerges)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    s.setValue(1, 1, QStringLiteral("Реестр счетов"));
    s.setBold(*CellRange::parse(u"A1:P1"));
    s.setValue(6, 2, QStringLiteral("полис(паспорт)"));
    s.merge(*CellRange::parse(u"B6:C6"));
    s.setFormula(7, 1, QStringLiteral("A1&\"!\""));
    s.setValue(22, 1, QStringLiteral("old"));
    s.merge(*CellRange::parse(u"A21:P21"));

    // A1:P7 is pasted with its top-left cell at row 20, column 1, covering rows 20 to 26. The
    // empty source A3 overwrites "old" in A22. A21:P21 is dropped because source row 2 has no
    // merge. A relative A1 becomes A20, and B6:C6 becomes B25:C25.
    s.copyRange(*CellRange::parse(u"A1:P7"), 20, 1);
    EXPECT_EQ(s.value(20, 1), CellValue(QStringLiteral("Реестр счетов")));
    EXPECT_TRUE(s.isBold(20, 16));
    EXPECT_TRUE(s.value(22, 1).isEmpty());
    EXPECT_EQ(s.formula(26, 1), QStringLiteral("A20&\"!\""));
    ASSERT_TRUE(s.mergeAt(25, 3));
    EXPECT_EQ(*s.mergeAt(25, 3), *CellRange::parse(u"B25:C25"));
    EXPECT_FALSE(s.mergeAt(21, 5));
}

TEST_F(WorkbookTest, CopiedRowsAreInsertedWithTheirHeights)
{
    Workbook book = Workbook::createNew();
    Worksheet& s = book.sheet(1);
    s.setValue(2, 1, QStringLiteral("шаблонная строка"));
    s.setBorders(*CellRange::parse(u"A2:D2"), BorderLine::Thin);
    s.setRowHeight(2, 25);
    s.setValue(4, 1, QStringLiteral("Итого"));
    s.setFormula(4, 2, QStringLiteral("SUM(B1:B3)"));

    // As the results trace, the arguments are the first and last source row and the row to insert
    // before. Each call puts a copy of row 2, with its border and height, above row 3. After two
    // calls, rows 2 to 4 hold the template row, the empty row is 5 and the total is 6. SUM(B1:B3)
    // grows to B1:B5.
    s.insertCopiedRows(2, 2, 3);
    s.insertCopiedRows(2, 2, 3);
    EXPECT_EQ(s.value(4, 1), CellValue(QStringLiteral("шаблонная строка")));
    EXPECT_EQ(s.border(4, 4, EdgeBottom), BorderLine::Thin);
    EXPECT_DOUBLE_EQ(s.rowHeight(3), 25);
    EXPECT_TRUE(s.value(5, 1).isEmpty());
    EXPECT_EQ(s.value(6, 1), CellValue(QStringLiteral("Итого")));
    EXPECT_EQ(s.formula(6, 2), QStringLiteral("SUM(B1:B5)"));
    // Inserting rows 2 to 4 before row 3 would land inside the source rows, so it throws.
    EXPECT_THROW(s.insertCopiedRows(2, 4, 3), WorkbookError);
}

TEST_F(WorkbookTest, TemplateSheetsAreDeletedRenamedAndCopied)
{
    Workbook book = Workbook::open(builtin("rcdata_1", "reportsi.xlsx"));
    ASSERT_EQ(book.sheetCount(), 6);
    // The grid copy keeps only the last sheet of six.
    Workbook grid = Workbook::open(path(QStringLiteral("reportsi.xlsx")));
    // Deleting sheet 1 five times leaves the sixth sheet, "Данные". Deleting the only sheet
    // throws, and so does an index past the end.
    for (int i = 0; i < 5; ++i)
        grid.deleteSheet(1);
    EXPECT_EQ(grid.sheetNames(), QStringList{QStringLiteral("Данные")});
    EXPECT_THROW(grid.deleteSheet(1), WorkbookError);
    EXPECT_THROW(grid.deleteSheet(2), WorkbookError);
    Workbook gridBack = reopen(grid, QStringLiteral("result.xlsx"));
    EXPECT_EQ(gridBack.sheetNames(), QStringList{QStringLiteral("Данные")});

    book.sheet(3).setValue(8, 1, 1);
    book.sheet(2).setFormula(30, 4, QStringLiteral("'Справка к реестру'!A8+1"));
    // Renaming updates formulas that point at the sheet and quotes the new name, since it has
    // spaces. A name already taken or one containing "/" throws.
    book.renameSheet(3, QStringLiteral("№ 12 от 01.01.2024"));
    EXPECT_EQ(book.sheet(2).formula(30, 4), QStringLiteral("'№ 12 от 01.01.2024'!A8+1"));
    EXPECT_THROW(book.renameSheet(1, QStringLiteral("Счет")), WorkbookError);
    EXPECT_THROW(book.renameSheet(1, QStringLiteral("a/b")), WorkbookError);
    // The copy goes to position 2, making seven sheets. Sheet 5 is then "Приложение", and after it
    // is deleted, "Тарифы" moves to 5, so both calls use 5. The copy is separate: writing F8 in it
    // leaves F8 of the original empty.
    Worksheet& copy = book.copySheet(1, QStringLiteral("Реестр (2)"), 2);
    copy.setValue(8, 6, QStringLiteral("копия"));
    book.deleteSheet(5); // "Приложение"
    book.deleteSheet(5); // "Тарифы"
    book.setActiveSheet(2);

    Workbook back = reopen(book);
    EXPECT_EQ(back.sheetNames(), (QStringList{QStringLiteral("Реестр"), QStringLiteral("Реестр (2)"),
                                              QStringLiteral("Счет"), QStringLiteral("№ 12 от 01.01.2024"),
                                              QStringLiteral("Данные")}));
    EXPECT_EQ(back.activeSheetIndex(), 2);
    EXPECT_EQ(back.sheet(2).value(6, 1), CellValue(QStringLiteral("№ п/п")));
    EXPECT_EQ(back.sheet(2).value(8, 6), CellValue(QStringLiteral("копия")));
    EXPECT_TRUE(back.sheet(1).value(8, 6).isEmpty());
    // After the insertion and deletions, the renamed sheet is at index 4 and the invoice "Счет" at
    // index 3.
    EXPECT_EQ(back.sheet(4).value(8, 1), CellValue(1));
    EXPECT_EQ(back.sheet(3).formula(30, 4), QStringLiteral("'№ 12 от 01.01.2024'!A8+1"));
    // A workbook saved twice writes the same sheets again.
    Workbook twice = reopen(book, QStringLiteral("twice.xlsx"));
    EXPECT_EQ(twice.sheetNames(), back.sheetNames());
    EXPECT_EQ(twice.sheet(2).value(8, 6), CellValue(QStringLiteral("копия")));
    // The template's column format reaches the cells written later.
    EXPECT_EQ(back.sheet(1).numberFormat(100, 2), QStringLiteral("@"));
}

// A reference to a deleted sheet becomes #REF!. References to other sheets in the same formula
// stay as they were.
TEST_F(WorkbookTest, ReferencesToADeletedSheetBecomeErrors)
{
    Workbook book = Workbook::createNew(3);
    book.sheet(1).setFormula(1, 1, QStringLiteral("Лист2!B2+Лист3!C3"));
    book.deleteSheet(2);
    EXPECT_EQ(book.sheet(1).formula(1, 1), QStringLiteral("#REF!+Лист3!C3"));
}

TEST_F(WorkbookTest, SavedFileIsAPlainWorkbookThatRecalculates)
{
    Workbook book = Workbook::createNew();
    book.sheet(1).setValue(1, 1, QStringLiteral("Реестр"));
    book.save(path(QStringLiteral("plain.xlsx")));
    const QByteArray types = zipPart(path(QStringLiteral("plain.xlsx")), "[Content_Types].xml");
    EXPECT_TRUE(types.contains("spreadsheetml.sheet.main+xml"));
    EXPECT_TRUE(types.contains("sharedStrings+xml"));
    const QByteArray wb = zipPart(path(QStringLiteral("plain.xlsx")), "xl/workbook.xml");
    // fullCalcOnLoad="1" makes a spreadsheet program recalculate every formula when it opens the
    // file, since the saved values may not be current.
    EXPECT_TRUE(wb.contains("fullCalcOnLoad=\"1\""));
    EXPECT_TRUE(zipPart(path(QStringLiteral("plain.xlsx")), "xl/sharedStrings.xml").contains("Реестр"));

    // Saving again replaces the file.
    book.sheet(1).setValue(1, 1, QStringLiteral("Счет"));
    book.save(path(QStringLiteral("plain.xlsx")));
    EXPECT_EQ(Workbook::open(path(QStringLiteral("plain.xlsx"))).sheet(1).value(1, 1), CellValue(QStringLiteral("Счет")));
    // Saving to the same path replaces the file and leaves no other files in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("plain.xlsx")});
}

TEST_F(WorkbookTest, MissingOrForeignFilesAreReported)
{
    // Each failure throws WorkbookError: a missing file, a file that is not a zip (its message
    // names the file), an unknown sheet name, A0 (rows start at 1) and a save into a folder that
    // does not exist.
    EXPECT_THROW(Workbook::open(path(QStringLiteral("нет.xlsx"))), WorkbookError);
    QFile f(path(QStringLiteral("text.xlsx")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    try {
        Workbook::open(f.fileName());
        FAIL() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("text.xlsx")));
    }
    Workbook book = Workbook::createNew();
    EXPECT_THROW(book.sheet(QStringLiteral("Нет")), WorkbookError);
    EXPECT_THROW(book.sheet(1).setValue(QStringLiteral("A0"), 1), WorkbookError);
    EXPECT_THROW(book.save(dir.filePath(QStringLiteral("no/such/folder/x.xlsx"))), WorkbookError);
}
