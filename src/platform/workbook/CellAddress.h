#pragma once
// Cell addresses of a worksheet: rows and columns count from 1; "B4" is row 4,
// column 2. Letters are accepted in either case, "$" signs are ignored.

#include <QString>
#include <QStringView>

#include <optional>

namespace taven {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// "A" -> 1, "AB" -> 28; 0 when the text is not a column name in range.
int columnNumber(QStringView letters);
// 1 -> "A", 28 -> "AB"; empty for a number out of range.
QString columnName(int column);

struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef&) const = default;
};

std::optional<CellRef> parseCellRef(QStringView a1);
QString cellName(int row, int column);

// A rectangle of cells, corners included.
struct CellRange {
    int top = 1;
    int left = 1;
    int bottom = 1;
    int right = 1;

    static CellRange single(int row, int column) { return {row, column, row, column}; }
    static CellRange of(int top, int left, int bottom, int right);
    // "A1", "a1:h1", "$B$2:$C$9"; nullopt when malformed.
    static std::optional<CellRange> parse(QStringView text);

    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
    bool contains(int row, int column) const
    {
        return row >= top && row <= bottom && column >= left && column <= right;
    }
    bool intersects(const CellRange& o) const
    {
        return !(o.right < left || o.left > right || o.bottom < top || o.top > bottom);
    }
    bool isSingleCell() const { return top == bottom && left == right; }
    QString toString() const; // "A1" or "A1:H1"
    bool operator==(const CellRange&) const = default;
};

} // namespace taven
