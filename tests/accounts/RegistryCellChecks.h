/*
 * Assertions shared by the registry workbook tests: each reads one cell by its A1 address, checks
 * its kind and value, and adds the address to every failure message.
 */
#pragma once
// Cell checks of the registry workbooks' tests.

#include "platform/workbook/Worksheet.h"

#include <gtest/gtest.h>

namespace taven::test {

inline void expectText(const Worksheet& s, const char* a1, const QString& text)
{
    const CellValue v = s.value(QString::fromLatin1(a1));
    // An empty expected text means the cell holds no value at all, not an empty string.
    EXPECT_EQ(v.kind(), text.isEmpty() ? CellValue::Kind::Empty : CellValue::Kind::Text) << a1;
    EXPECT_EQ(v.text(), text) << a1;
}

inline void expectNumber(const Worksheet& s, const char* a1, double n)
{
    const CellValue v = s.value(QString::fromLatin1(a1));
    EXPECT_EQ(v.kind(), CellValue::Kind::Number) << a1;
    EXPECT_DOUBLE_EQ(v.number(), n) << a1;
}

inline void expectMoney(const Worksheet& s, const char* a1, double n)
{
    expectNumber(s, a1, n);
    const auto cell = CellRange::parse(QString::fromLatin1(a1));
    // Money cells must also carry the "0.00" number format; the address is parsed again to get its
    // row and column.
    EXPECT_EQ(s.numberFormat(cell->top, cell->left), QStringLiteral("0.00")) << a1;
}

} // namespace taven::test
