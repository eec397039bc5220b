/*
 * Converts between A1 addresses and row and column numbers. Column names are bijective base 26,
 * where "A" is 1 and "Z" is 26 and there is no zero digit. parseCellRef splits a reference into
 * letters and digits and checks both against the sheet limits. CellRange builds on parseCellRef
 * and cellName for ranges with a colon.
 */
#include "platform/workbook/CellAddress.h"

#include <algorithm>

namespace taven {

int columnNumber(QStringView letters)
{
    // More than three letters cannot name a column within kMaxColumns.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.toUpper().unicode();
        if (c < u'A' || c > u'Z')
            return 0;
        // For example, "AB" gives 0*26+1 = 1, then 1*26+2 = 28.
        n = n * 26 + (c - u'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

QString columnName(int column)
{
    if (column < 1 || column > kMaxColumns)
        return {};
    QString s;
    while (column > 0) {
        // For example, 28 gives rem 1, which is 'B', and column 1, then rem 0, which is 'A', so
        // the name is "AB".
        const int rem = (column - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return s;
}

std::optional<CellRef> parseCellRef(QStringView a1)
{
    qsizetype i = 0;
    const qsizetype n = a1.size();
    if (i < n && a1[i] == u'$')
        ++i;
    const qsizetype letters = i;
    // Only ASCII letters count; any other character ends the letter run.
    while (i < n && a1[i].isLetter() && a1[i].unicode() < 128)
        ++i;
    const int column = columnNumber(a1.mid(letters, i - letters));
    if (column == 0)
        return std::nullopt;
    if (i < n && a1[i] == u'$')
        ++i;
    const qsizetype digits = i;
    while (i < n && a1[i].isDigit() && a1[i].unicode() < 128)
        ++i;
    // The digits must end the text, there must be at least one, and there may be at most seven, as
    // kMaxRows has.
    if (i != n || digits == n || i - digits > 7)
        return std::nullopt;
    bool ok = false;
    const int row = a1.mid(digits).toInt(&ok);
    if (!ok || row < 1 || row > kMaxRows)
        return std::nullopt;
    return CellRef{row, column};
}

QString cellName(int row, int column)
{
    return columnName(column) + QString::number(row);
}

CellRange CellRange::of(int top, int left, int bottom, int right)
{
    // Corners may come in any order. For example, of(9,3,2,2) gives top 2, left 2, bottom 9, right
    // 3.
    return {std::min(top, bottom), std::min(left, right), std::max(top, bottom), std::max(left, right)};
}

std::optional<CellRange> CellRange::parse(QStringView text)
{
    text = text.trimmed();
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        const auto c = parseCellRef(text);
        if (!c)
            return std::nullopt;
        return single(c->row, c->column);
    }
    // Spaces around the colon are allowed, as in "A1 : B2".
    const auto a = parseCellRef(text.left(colon).trimmed());
    const auto b = parseCellRef(text.mid(colon + 1).trimmed());
    if (!a || !b)
        return std::nullopt;
    return of(a->row, a->column, b->row, b->column);
}

QString CellRange::toString() const
{
    if (isSingleCell())
        return cellName(top, left);
    return cellName(top, left) + u':' + cellName(bottom, right);
}

} // namespace taven
