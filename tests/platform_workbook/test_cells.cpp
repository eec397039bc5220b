// Cell addresses, typed texts, date serials and formula references.

#include "platform/workbook/CellAddress.h"
#include "platform/workbook/CellValue.h"
#include "platform/workbook/FormulaRefs.h"

#include <gtest/gtest.h>

using namespace taven;

TEST(CellAddress, ColumnNamesBothWays)
{
    const struct {
        int number;
        const char* name;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(columnName(c.number), QString::fromLatin1(c.name));
        EXPECT_EQ(columnNumber(QString::fromLatin1(c.name)), c.number);
    }
    // Lower case is accepted. A column past XFD or text with digits gives number 0, and number 0
    // gives an empty name.
    EXPECT_EQ(columnNumber(u"xfd"), 16384);
    EXPECT_EQ(columnNumber(u"XFE"), 0);
    EXPECT_EQ(columnNumber(u"A1"), 0);
    EXPECT_EQ(columnName(0), QString());
}

TEST(CellAddress, RangesInEitherCase)
{
    const struct {
        const char* text;
        CellRange range;
    } good[] = {{"A11", {11, 1, 11, 1}},   {"a1:h1", {1, 1, 1, 8}},  {"$B$2:$C$9", {2, 2, 9, 3}},
                {"H5:A1", {1, 1, 5, 8}},   {" r29 ", {29, 18, 29, 18}}};
    for (const auto& g : good) {
        const auto r = CellRange::parse(QString::fromLatin1(g.text));
        ASSERT_TRUE(r) << g.text;
        EXPECT_EQ(*r, g.range) << g.text;
    }
    // Rejected: a missing row or column, row 0 or a row past 1048576, four-letter columns, an open
    // end, and a non-Latin letter.
    for (const char* bad : {"", "A", "1", "A0", "A1:", "AAAA1", "A1048577", "A1:B", "Б1"})
        EXPECT_FALSE(CellRange::parse(QString::fromUtf8(bad))) << bad;
    // of and single take the row before the column, so single(4, 2) is B4.
    EXPECT_EQ(CellRange::of(1, 1, 1, 8).toString(), QStringLiteral("A1:H1"));
    EXPECT_EQ(CellRange::single(4, 2).toString(), QStringLiteral("B4"));
}

TEST(CellValue, DateSerialsOfThe1900System)
{
    const struct {
        QDate date;
        double serial;
    } cases[] = {{QDate(1900, 1, 1), 1},      {QDate(1900, 2, 28), 59},   {QDate(1900, 3, 1), 61},
                 {QDate(2009, 6, 1), 39965},  {QDate(2024, 12, 31), 45657}, {QDate(2024, 2, 29), 45351}};
    for (const auto& c : cases) {
        EXPECT_EQ(excelSerial(c.date), c.serial) << c.date.toString().toStdString();
        EXPECT_EQ(dateFromSerial(c.serial), c.date) << c.serial;
    }
}

TEST(CellValue, TypedTextsBecomeWhatATypistWouldGet)
{
    // Comma or point serves as the decimal separator. Leading zeros, a 16-digit run, a space
    // inside the digits or a second comma keep the text as typed. Valid day.month.year dates
    // become serials, with a dd.mm.yyyy or dd.mm.yy format matching the year's length. An
    // impossible date stays text, a leading = never makes a formula, and empty text is Empty.
    const struct {
        const char* text;
        CellValue::Kind kind;
        double number;
        const char* format;
    } cases[] = {
        {"1234,50", CellValue::Kind::Number, 1234.5, ""},
        {"1234.50", CellValue::Kind::Number, 1234.5, ""},
        {"-0,85", CellValue::Kind::Number, -0.85, ""},
        {"0", CellValue::Kind::Number, 0, ""},
        {"97", CellValue::Kind::Number, 97, ""},
        {"007", CellValue::Kind::Text, 0, ""},                 // codes keep their zeros
        {"1234567890123456", CellValue::Kind::Text, 0, ""},    // policy numbers keep all digits
        {"12,5,1", CellValue::Kind::Text, 0, ""},
        {"1 234", CellValue::Kind::Text, 0, ""},
        {"01.02.2024", CellValue::Kind::Date, 45323, "dd.mm.yyyy"},
        {"1.2.2024", CellValue::Kind::Date, 45323, "dd.mm.yyyy"},
        {"05.03.24", CellValue::Kind::Date, 45356, "dd.mm.yy"},
        {"31.02.2024", CellValue::Kind::Text, 0, ""},
        {"=SUM(A1:A2)", CellValue::Kind::Text, 0, ""},         // never a formula
        {"Итого", CellValue::Kind::Text, 0, ""},
        {"", CellValue::Kind::Empty, 0, ""},
    };
    for (const auto& c : cases) {
        QString format;
        // format is set only for dates; for every other kind it stays empty.
        const CellValue v = resolveTypedText(QString::fromUtf8(c.text), &format);
        EXPECT_EQ(v.kind(), c.kind) << c.text;
        if (c.kind == CellValue::Kind::Number || c.kind == CellValue::Kind::Date) {
            EXPECT_DOUBLE_EQ(v.number(), c.number) << c.text;
        }
        if (c.kind == CellValue::Kind::Text) {
            EXPECT_EQ(v.text(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(format, QString::fromLatin1(c.format)) << c.text;
    }
}

TEST(CellValue, NumbersAsPlainText)
{
    // Numbers are written with no trailing zeros, so 12 prints as 12.
    EXPECT_EQ(numberText(1234.5), QStringLiteral("1234.5"));
    EXPECT_EQ(numberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(numberText(12), QStringLiteral("12"));
    EXPECT_EQ(numberText(-3.25), QStringLiteral("-3.25"));
}

TEST(FormulaRefs, CopiedFormulasMoveTheirRelativeParts)
{
    // Relative rows and columns move by dr and dc, while $-fixed parts stay. References after a
    // sheet name, quoted or not, move too. Text in double quotes and the digits of a function name
    // such as LOG10 are left alone. Whole rows and columns shift as well, and a move above row 1
    // turns the whole result into #REF!.
    const struct {
        const char* formula;
        int dr, dc;
        const char* expected;
    } cases[] = {
        {"SUM(A1:A10)", 5, 0, "SUM(A6:A15)"},
        {"$A$1+B$2+$C3", 2, 1, "$A$1+C$2+$C5"},
        {"Реестр!N10*2", 3, 0, "Реестр!N13*2"},
        {"'Справка к реестру'!E8", 1, 1, "'Справка к реестру'!F9"},
        {"LOG10(A1)&\"A1\"", 1, 0, "LOG10(A2)&\"A1\""},
        {"SUM(3:5)+SUM(B:C)", 1, 1, "SUM(4:6)+SUM(C:D)"},
        {"A1", -1, 0, "#REF!"},
        {"1.5*A2", 0, 0, "1.5*A2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(translateFormula(QString::fromUtf8(c.formula), c.dr, c.dc), QString::fromUtf8(c.expected))
            << c.formula;
}

TEST(FormulaRefs, SheetNamesQuotedWhenNeeded)
{
    // A name is quoted when it has spaces or punctuation or looks like a cell address such as
    // AB12; an apostrophe inside is doubled.
    EXPECT_EQ(formulaSheetName(QStringLiteral("Лист1")), QStringLiteral("Лист1"));
    EXPECT_EQ(formulaSheetName(QStringLiteral("Справка к реестру")), QStringLiteral("'Справка к реестру'"));
    EXPECT_EQ(formulaSheetName(QStringLiteral("№ 12 от 01.01.2024")), QStringLiteral("'№ 12 от 01.01.2024'"));
    EXPECT_EQ(formulaSheetName(QStringLiteral("AB12")), QStringLiteral("'AB12'"));
    EXPECT_EQ(formulaSheetName(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
}
