/*
 * Implements the in-memory worksheet: a map of rows, each holding cells sorted by column, plus
 * per-column settings and a list of merged ranges, all held against the owning workbook's shared
 * string and style tables. load parses the sheet XML and pulls out the dimension, cols, mergeCells
 * and sheetData elements into these structures, keeping the rest of the document untouched.
 * Editing methods (values, formulas, formats, structural inserts, deletes and copies) work only on
 * the structures. Row and column edits also push reference changes to the workbook through
 * adjustRefs. save rebuilds the four pulled-out elements as text and splices them back into the
 * kept document at their schema positions. ValueBlock is a 1-based, row-major grid of values used
 * for bulk writes through setRange.
 */
#include "platform/workbook/Worksheet.h"

#include "platform/workbook/WorkbookData.h"
#include "platform/workbook/WorkbookError.h"

#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace taven {

// ---------------------------------------------------------------- ValueBlock

ValueBlock::ValueBlock(int rows, int columns)
    : m_rows(std::max(rows, 0)), m_columns(std::max(columns, 0)), m_values(size_t(m_rows) * size_t(m_columns))
{
}

// Rows and columns are 1-based; the flat index is row-major, so in a block with 3 columns, (2, 1)
// maps to slot 3. Any index outside the block throws WorkbookError rather than touching memory.
CellValue& ValueBlock::at(int row, int column)
{
    if (row < 1 || row > m_rows || column < 1 || column > m_columns)
        throw WorkbookError(QStringLiteral("Выход за границы массива значений: строка %1, столбец %2").arg(row).arg(column));
    return m_values[size_t(row - 1) * size_t(m_columns) + size_t(column - 1)];
}

// Reuses the bounds-checked non-const lookup, so the const version throws on the same inputs.
const CellValue& ValueBlock::at(int row, int column) const
{
    return const_cast<ValueBlock*>(this)->at(row, column);
}

// Fills the row from column 1 in list order; a list longer than the block's width throws at the
// first excess value, after the earlier ones are written.
void ValueBlock::putRow(int row, std::initializer_list<CellValue> values)
{
    int column = 1;
    for (const CellValue& v : values)
        at(row, column++) = v;
}

// Keeps the dimensions and resets every slot to a default-constructed CellValue.
void ValueBlock::clear()
{
    std::fill(m_values.begin(), m_values.end(), CellValue());
}

// ------------------------------------------------------------------- helpers

namespace {

// Order of the parts of a worksheet's XML.
const char* const kSheetOrder[] = {
    "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
    "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
    "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
    "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties",
    "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "drawingHF",
    "picture", "oleObjects", "controls", "webPublishItems", "tableParts", "extLst"};

// Gives a sheet element's schema position by its index in kSheetOrder. Any name not in the list
// gets the list's length, so unknown elements rank after all known ones.
int sheetRank(const xmlChar* name)
{
    for (int i = 0; i < int(std::size(kSheetOrder)); ++i)
        if (xmlStrcmp(name, BAD_CAST kSheetOrder[i]) == 0)
            return i;
    return int(std::size(kSheetOrder));
}

// Builds Latin-1 column names for every column once, on first use; slot 0 stays empty.
// Out-of-range columns are clamped, so 0 yields the name of column 1.
const QByteArray& columnLetters(int column)
{
    static std::vector<QByteArray> cache;
    if (cache.empty()) {
        cache.resize(kMaxColumns + 1);
        for (int c = 1; c <= kMaxColumns; ++c)
            cache[size_t(c)] = columnName(c).toLatin1();
    }
    // Clamping keeps the lookup inside the cache for any int argument.
    return cache[size_t(std::clamp(column, 1, kMaxColumns))];
}

// std::to_chars with no format gives the shortest text that reads back to the same double. If it
// fails, a plain 0 is written so the XML stays well-formed.
void appendNumber(QByteArray& out, double v)
{
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    if (res.ec != std::errc())
        out += '0';
    else
        out.append(buf, int(res.ptr - buf));
}

// 24 bytes holds any long long in decimal with its sign, so the result is not checked.
void appendInt(QByteArray& out, long long v)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, int(res.ptr - buf));
}

// Joins the text of direct t children with the t of each rich-text run, in document order, then
// passes the whole string through xml::decodeXString.
QString stringItemText(const xmlNode* si)
{
    QString s;
    for (xmlNode* c = si->children; c; c = c->next) {
        if (xml::isElement(c, "t"))
            s += xml::text(c);
        else if (xml::isElement(c, "r"))
            if (xmlNode* t = xml::firstChild(const_cast<xmlNode*>(c), "t"))
                s += xml::text(t);
    }
    return xml::decodeXString(s);
}

// Only the exact values "1" and "true" count as set. A missing attribute or "0" gives false.
bool boolAttr(const xmlNode* n, const char* name)
{
    const QByteArray v = xml::attr(n, name);
    return v == "1" || v == "true";
}

// Serializes every attribute not in the known list as ' name="value"', with the namespace prefix
// when it has one. The text is stored and written back verbatim on save. A namespaced attribute is
// never treated as known, even if its local name matches an entry. Values are read with entity
// substitution and escaped again, so each string starts with a space and can be appended directly
// after other attributes.
QByteArray otherAttributes(const xmlNode* n, std::initializer_list<const char*> known)
{
    QByteArray out;
    for (xmlAttr* a = n->properties; a; a = a->next) {
        bool isKnown = false;
        if (!a->ns)
            for (const char* k : known)
                if (xmlStrcmp(a->name, BAD_CAST k) == 0)
                    isKnown = true;
        if (isKnown)
            continue;
        out += ' ';
        if (a->ns && a->ns->prefix) {
            out += reinterpret_cast<const char*>(a->ns->prefix);
            out += ':';
        }
        out += reinterpret_cast<const char*>(a->name);
        out += "=\"";
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        xml::appendEscaped(out, QByteArray(v ? reinterpret_cast<const char*>(v) : ""), true);
        xmlFree(v);
        out += '"';
    }
    return out;
}

// Moves one axis of a merged range for an insert or delete of count rows or columns starting at
// first. It returns nothing when the merge should disappear. Deleting rows 3 to 5 from a merge
// spanning rows 2 to 7 gives rows 2 to 4.
std::optional<CellRange> shiftSpan(CellRange m, int first, int count, bool insert, bool rows)
{
    int& a = rows ? m.top : m.left;
    int& b = rows ? m.bottom : m.right;
    // On insert, edges at or after first move by count. A merge pushed wholly past the sheet limit
    // is dropped, and one pushed partly past is cut at the limit.
    if (insert) {
        if (a >= first)
            a += count;
        if (b >= first)
            b += count;
        const int limit = rows ? kMaxRows : kMaxColumns;
        if (a > limit)
            return std::nullopt;
        b = std::min(b, limit);
    } else {
        // A merge lying wholly inside the deleted band vanishes. An edge inside the band snaps to
        // its boundary: the start moves to first and the end to first - 1.
        const int last = first + count - 1;
        if (a >= first && b <= last)
            return std::nullopt;
        a = a > last ? a - count : (a >= first ? first : a);
        b = b > last ? b - count : (b >= first ? first - 1 : b);
        if (b < a)
            return std::nullopt;
    }
    // A merge reduced to one cell no longer merges anything, so it is discarded.
    if (m.isSingleCell())
        return std::nullopt;
    return m;
}

// Moves one row or column coordinate of a reference for an insert or delete;
// false when the coordinate itself was deleted.
bool shiftCoordinate(int& v, int first, int count, bool insert)
{
    if (insert) {
        if (v >= first)
            v += count;
        return true;
    }
    const int last = first + count - 1;
    if (v > last) {
        v -= count;
        return true;
    }
    return v < first;
}

// Same edge rule as shiftSpan but on a reference's bounds, without sheet limits or the single-cell
// rule. Returns false only when a delete removes the whole span or leaves the end before the
// start.
bool shiftRefSpan(int& a, int& b, int first, int count, bool insert)
{
    if (insert) {
        shiftCoordinate(a, first, count, true);
        shiftCoordinate(b, first, count, true);
        return true;
    }
    const int last = first + count - 1;
    if (a >= first && b <= last)
        return false;
    a = a > last ? a - count : (a >= first ? first : a);
    b = b > last ? b - count : (b >= first ? first - 1 : b);
    return b >= a;
}

// Builds the callback handed to the workbook to rewrite formula references after a structural
// change. Whole-column references ignore row changes and whole-row references ignore column
// changes. A single cell moves one coordinate and copies it into the second bound only if it
// survived. Ranges go through shiftRefSpan.
std::function<bool(FormulaRef&)> structuralShift(int first, int count, bool insert, bool rows)
{
    return [=](FormulaRef& r) {
        using K = FormulaRef::Kind;
        if (rows) {
            if (r.kind == K::Columns)
                return true;
            if (r.kind == K::Cell)
                return shiftCoordinate(r.row1, first, count, insert) && (r.row2 = r.row1, true);
            return shiftRefSpan(r.row1, r.row2, first, count, insert);
        }
        if (r.kind == K::Rows)
            return true;
        if (r.kind == K::Cell)
            return shiftCoordinate(r.col1, first, count, insert) && (r.col2 = r.col1, true);
        return shiftRefSpan(r.col1, r.col2, first, count, insert);
    };
}

} // namespace

// ------------------------------------------------------------- Worksheet

Worksheet::Worksheet(WorkbookData* book) : m_book(book), m_columns(1) {}
Worksheet::~Worksheet() = default;

QString Worksheet::name() const
{
    // The sheet's name and position come from its entry in the workbook's sheet list, not from the
    // sheet itself.
    return m_book->sheets[size_t(m_book->indexOf(this))].name;
}

int Worksheet::index() const
{
    // indexOf is 0-based; callers get a 1-based position.
    return m_book->indexOf(this) + 1;
}

void Worksheet::checkCell(int row, int column) const
{
    // Every public entry point that takes coordinates relies on this check. It throws
    // WorkbookError outside 1..kMaxRows by 1..kMaxColumns.
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw WorkbookError(QStringLiteral("Нет такой ячейки: строка %1, столбец %2").arg(row).arg(column));
}

// Returns null when the row or column has no cell and never creates entries. The binary search
// needs each row's cells to stay sorted by column, an order that every insertion path here
// preserves.
const Worksheet::Cell* Worksheet::findCell(int row, int column) const
{
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return nullptr;
    const auto& cells = it->second.cells;
    const auto c = std::lower_bound(cells.begin(), cells.end(), column,
                                    [](const Cell& cell, int col) { return cell.column < col; });
    return c != cells.end() && c->column == column ? &*c : nullptr;
}

// A row's style wins only when the row carries customFormat and a real style. Otherwise a defined
// column's style is used, and otherwise style 0. m_columns is indexed by column number with slot 0
// unused, hence the size comparison.
int Worksheet::defaultStyle(int row, int column) const
{
    if (const auto it = m_rows.find(row); it != m_rows.end() && it->second.customFormat && it->second.style >= 0)
        return it->second.style;
    if (column < int(m_columns.size()) && m_columns[size_t(column)].defined && m_columns[size_t(column)].style >= 0)
        return m_columns[size_t(column)].style;
    return 0;
}

// Returns the cell at the position, creating both row and cell if needed. A new cell takes the row
// or column default style. Appending past the last cell is the fast path for left-to-right
// filling; other columns go in at the sorted position.
Worksheet::Cell& Worksheet::cellFor(int row, int column)
{
    checkCell(row, column);
    Row& r = m_rows[row];
    auto& cells = r.cells;
    if (cells.empty() || cells.back().column < column) {
        Cell c;
        c.column = column;
        c.style = defaultStyle(row, column);
        cells.push_back(std::move(c));
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& cell, int col) { return cell.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    Cell c;
    c.column = column;
    c.style = defaultStyle(row, column);
    return *cells.insert(it, std::move(c));
}

// Replaces the cell's content with the value, dropping any formula, array or error data and the
// old string index. The style may change here: implied number formats come from typed text, and
// date values get a date format.
void Worksheet::assign(Cell& cell, const CellValue& value)
{
    cell.extra.reset();
    cell.sst = -1;
    cell.number = 0;
    CellValue v = value;
    // Typed text is kept as plain text in a text-formatted cell. Otherwise resolveTypedText
    // converts it. An implied number format is applied only when the cell still has the General
    // format, so an explicit format set earlier is not overwritten.
    if (v.kind() == CellValue::Kind::Typed) {
        if (m_book->styles->isTextFormat(cell.style)) {
            v = CellValue(value.text());
        } else {
            QString implied;
            v = resolveTypedText(value.text(), &implied);
            if (!implied.isEmpty() && m_book->styles->numberFormat(cell.style) == u"General")
                cell.style = m_book->styles->withNumberFormat(cell.style, implied);
        }
    }
    switch (v.kind()) {
    case CellValue::Kind::Empty:
    case CellValue::Kind::Typed:
        cell.kind = Cell::None;
        break;
    case CellValue::Kind::Text:
        // Empty text is stored as an empty cell, so no empty string is interned.
        if (v.text().isEmpty()) {
            cell.kind = Cell::None;
        } else {
            cell.kind = Cell::String;
            cell.sst = m_book->strings.intern(v.text());
        }
        break;
    case CellValue::Kind::Number:
        cell.kind = Cell::Number;
        cell.number = v.number();
        break;
    // Dates are stored as serial numbers; only the style marks them as dates. A cell without a
    // date format gets dd.mm.yyyy so value() later reads it back as a date.
    case CellValue::Kind::Date:
        cell.kind = Cell::Number;
        cell.number = v.number();
        if (!m_book->styles->isDateFormat(cell.style))
            cell.style = m_book->styles->withNumberFormat(cell.style, QStringLiteral("dd.mm.yyyy"));
        break;
    case CellValue::Kind::Boolean:
        cell.kind = Cell::Bool;
        cell.number = v.boolean() ? 1 : 0;
        break;
    case CellValue::Kind::Error: {
        cell.kind = Cell::Error;
        auto e = std::make_shared<Extra>();
        e->error = v.text();
        cell.extra = std::move(e);
        break;
    }
    }
}

// Missing cells and empty cells both read as an empty value. A number reads as a date exactly when
// the cell's style has a date format, mirroring how assign stores dates.
CellValue Worksheet::value(int row, int column) const
{
    const Cell* c = findCell(row, column);
    if (!c)
        return {};
    switch (c->kind) {
    case Cell::None:
        return {};
    case Cell::String:
        return CellValue(m_book->strings.text(c->sst));
    case Cell::Number:
        if (m_book->styles->isDateFormat(c->style))
            return CellValue::dateSerial(c->number);
        return CellValue(c->number);
    case Cell::Bool:
        return CellValue::boolean(c->number != 0);
    case Cell::Error:
        return CellValue::error(c->extra ? c->extra->error : QString());
    }
    return {};
}

// Accepts a single-cell A1 address and throws WorkbookError when it does not parse.
CellValue Worksheet::value(const QString& a1) const
{
    const auto ref = parseCellRef(a1);
    if (!ref)
        throw WorkbookError(QStringLiteral("Неверный адрес ячейки: %1").arg(a1));
    return value(ref->row, ref->column);
}

// Clearing a cell that does not exist returns early, so writing empty values never creates cells
// or rows.
void Worksheet::setValue(int row, int column, const CellValue& value)
{
    checkCell(row, column);
    if (value.isEmpty() && !findCell(row, column))
        return;
    assign(cellFor(row, column), value);
}

// Accepts a range address and writes the same value to every cell in it, row by row.
void Worksheet::setValue(const QString& address, const CellValue& value)
{
    const auto range = CellRange::parse(address);
    if (!range)
        throw WorkbookError(QStringLiteral("Неверный адрес ячеек: %1").arg(address));
    for (int r = range->top; r <= range->bottom; ++r)
        for (int c = range->left; c <= range->right; ++c)
            setValue(r, c, value);
}

// A negative rowCount writes all block rows, and a larger one is cut to the block's height. Both
// corners are checked before any write, so an out-of-sheet block throws without a partial write.
void Worksheet::setRange(int top, int left, const ValueBlock& block, int rowCount)
{
    const int rows = rowCount < 0 ? block.rows() : std::min(rowCount, block.rows());
    if (rows == 0 || block.columns() == 0)
        return;
    checkCell(top, left);
    checkCell(top + rows - 1, left + block.columns() - 1);
    for (int i = 1; i <= rows; ++i)
        for (int j = 1; j <= block.columns(); ++j)
            setValue(top + i - 1, left + j - 1, block.at(i, j));
}

QString Worksheet::formula(int row, int column) const
{
    const Cell* c = findCell(row, column);
    return c && c->extra ? c->extra->formula : QString();
}

// Drops the cached value and stores the formula without a leading '='. The new Extra replaces any
// previous error or array reference on the cell.
void Worksheet::setFormula(int row, int column, const QString& formula)
{
    Cell& c = cellFor(row, column);
    c.kind = Cell::None;
    c.sst = -1;
    auto e = std::make_shared<Extra>();
    e->formula = formula.startsWith(u'=') ? formula.mid(1) : formula;
    c.extra = std::move(e);
}

// Applies a style transform to every cell of the range. Empty positions get cells too, so the
// style is kept at each one. The functor receives the current style and the coordinates and
// returns the new style index.
template <typename F>
void Worksheet::forEachCell(const CellRange& range, F&& change)
{
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c) {
            Cell& cell = cellFor(r, c);
            cell.style = change(cell.style, r, c);
        }
}

// A missing cell reports the format it would get on creation, taken from the row or column
// default.
QString Worksheet::numberFormat(int row, int column) const
{
    const Cell* c = findCell(row, column);
    return m_book->styles->numberFormat(c ? c->style : defaultStyle(row, column));
}

void Worksheet::setNumberFormat(const CellRange& range, const QString& code)
{
    forEachCell(range, [&](int s, int, int) { return m_book->styles->withNumberFormat(s, code); });
}

// Updates both the column defaults, used for cells created later through defaultStyle, and the
// cells that already exist in those columns. An undefined column's -1 style is taken as 0 before
// the format is applied.
void Worksheet::setColumnNumberFormat(int first, int last, const QString& code)
{
    checkCell(1, first);
    checkCell(1, last);
    if (int(m_columns.size()) <= last)
        m_columns.resize(size_t(last) + 1);
    for (int c = first; c <= last; ++c) {
        Column& col = m_columns[size_t(c)];
        col.defined = true;
        col.style = m_book->styles->withNumberFormat(std::max(col.style, 0), code);
    }
    for (auto& [r, row] : m_rows)
        for (Cell& cell : row.cells)
            if (cell.column >= first && cell.column <= last)
                cell.style = m_book->styles->withNumberFormat(cell.style, code);
}

bool Worksheet::isBold(int row, int column) const
{
    const Cell* c = findCell(row, column);
    return m_book->styles->isBold(c ? c->style : defaultStyle(row, column));
}

void Worksheet::setBold(const CellRange& range, bool bold)
{
    forEachCell(range, [&](int s, int, int) { return m_book->styles->withBold(s, bold); });
}

Alignment Worksheet::alignment(int row, int column) const
{
    const Cell* c = findCell(row, column);
    return m_book->styles->alignment(c ? c->style : defaultStyle(row, column));
}

void Worksheet::setAlignment(const CellRange& range, std::optional<HAlign> h, std::optional<VAlign> v,
                             std::optional<bool> wrap)
{
    forEachCell(range, [&](int s, int, int) { return m_book->styles->withAlignment(s, h, v, wrap); });
}

BorderLine Worksheet::border(int row, int column, BorderEdge edge) const
{
    const Cell* c = findCell(row, column);
    return m_book->styles->border(c ? c->style : defaultStyle(row, column), edge);
}

// With inside set, every cell gets all four edges. Otherwise only the outer edges are set: in a
// 3×3 range a corner gets two edges, an edge-middle cell one, and the centre cell is skipped
// without a cell being created.
void Worksheet::setBorders(const CellRange& range, BorderLine line, bool inside)
{
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    for (int r = range.top; r <= range.bottom; ++r)
        for (int c = range.left; c <= range.right; ++c) {
            unsigned edges = EdgeAll;
            if (!inside) {
                edges = 0;
                if (c == range.left)
                    edges |= EdgeLeft;
                if (c == range.right)
                    edges |= EdgeRight;
                if (r == range.top)
                    edges |= EdgeTop;
                if (r == range.bottom)
                    edges |= EdgeBottom;
                if (!edges)
                    continue;
            }
            Cell& cell = cellFor(r, c);
            cell.style = m_book->styles->withBorders(cell.style, edges, line);
        }
}

// An undefined column reports width 0 instead of any default.
double Worksheet::columnWidth(int column) const
{
    if (column < 1 || column >= int(m_columns.size()) || !m_columns[size_t(column)].defined)
        return 0;
    return m_columns[size_t(column)].width;
}

void Worksheet::setColumnWidth(int column, double width)
{
    checkCell(1, column);
    if (int(m_columns.size()) <= column)
        m_columns.resize(size_t(column) + 1);
    Column& c = m_columns[size_t(column)];
    c.defined = true;
    c.width = width;
    c.customWidth = true;
}

double Worksheet::rowHeight(int row) const
{
    const auto it = m_rows.find(row);
    return it == m_rows.end() ? 0 : it->second.height;
}

// Creates the row entry if needed. A height of zero or less clears customHeight, and save then
// writes no ht attribute.
void Worksheet::setRowHeight(int row, double height)
{
    checkCell(row, 1);
    Row& r = m_rows[row];
    r.height = height;
    r.customHeight = height > 0;
}

// Linear scan returning the first merge that contains the cell. merge keeps merges from
// overlapping, so at most one exists for loaded or merged ranges.
std::optional<CellRange> Worksheet::mergeAt(int row, int column) const
{
    for (const CellRange& m : m_merges)
        if (m.contains(row, column))
            return m;
    return std::nullopt;
}

// Existing merges that touch the range are removed first, so merges never overlap. A single-cell
// range therefore only unmerges.
void Worksheet::merge(const CellRange& range)
{
    checkCell(range.top, range.left);
    checkCell(range.bottom, range.right);
    unmerge(range);
    if (range.isSingleCell())
        return;
    // As the spreadsheet does: only the top-left value survives a merge.
    for (auto it = m_rows.lower_bound(range.top); it != m_rows.end() && it->first <= range.bottom; ++it)
        for (Cell& c : it->second.cells)
            if (c.column >= range.left && c.column <= range.right
                && !(it->first == range.top && c.column == range.left)) {
                // Values and formulas of covered cells are cleared, but the cells and their styles
                // stay.
                c.kind = Cell::None;
                c.sst = -1;
                c.extra.reset();
            }
    m_merges.push_back(range);
}

// Removes every merge that intersects the range at all, not only merges lying inside it.
void Worksheet::unmerge(const CellRange& range)
{
    m_merges.erase(std::remove_if(m_merges.begin(), m_merges.end(),
                                 [&](const CellRange& m) { return m.intersects(range); }),
                  m_merges.end());
}

// The workbook applies the callback for this sheet. The callback returns false for a reference
// whose cells were removed.
void Worksheet::adjustRefs(const std::function<bool(FormulaRef&)>& fn)
{
    m_book->rewriteRefsTo(this, fn);
}

void Worksheet::shiftMergesForRows(int row, int count, bool insert)
{
    std::vector<CellRange> out;
    for (const CellRange& m : m_merges)
        if (auto s = shiftSpan(m, row, count, insert, true))
            out.push_back(*s);
    m_merges = std::move(out);
}

// Only deletions reach this path, as deleteColumns is the only column operation here.
void Worksheet::shiftMergesForColumns(int column, int count)
{
    std::vector<CellRange> out;
    for (const CellRange& m : m_merges)
        if (auto s = shiftSpan(m, column, count, false, false))
            out.push_back(*s);
    m_merges = std::move(out);
}

// Inserts count empty rows before row, moving later rows down. With formatFromAbove, each new row
// copies the row above's style, height and cell styles. The copied values, formulas, hidden flag
// and extra attributes are cleared.
void Worksheet::insertRows(int row, int count, bool formatFromAbove)
{
    checkCell(row, 1);
    if (count <= 0)
        return;
    std::optional<Row> pattern;
    if (formatFromAbove && row > 1) {
        if (const auto it = m_rows.find(row - 1); it != m_rows.end()) {
            Row p = it->second;
            p.extraAttrs.clear();
            p.hidden = false;
            for (Cell& c : p.cells) {
                c.kind = Cell::None;
                c.sst = -1;
                c.extra.reset();
            }
            pattern = std::move(p);
        }
    }
    std::vector<int> keys;
    for (auto it = m_rows.lower_bound(row); it != m_rows.end(); ++it)
        keys.push_back(it->first);
    // Keys move from the highest first, so each moved row lands on a key that is already free.
    // Rows pushed past kMaxRows are dropped.
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
        auto node = m_rows.extract(*k);
        if (*k + count > kMaxRows)
            continue;
        node.key() = *k + count;
        m_rows.insert(std::move(node));
    }
    // Without a pattern, no rows are created for the inserted band; it simply stays absent from
    // the map.
    if (pattern)
        for (int i = 0; i < count; ++i)
            m_rows[row + i] = *pattern;
    shiftMergesForRows(row, count, true);
    adjustRefs(structuralShift(row, count, true, true));
}

// A count running past the sheet end is cut, so deleting 5 rows from kMaxRows - 1 removes just 2.
// After erasing the band, later rows move up in ascending order, which never collides with a live
// key.
void Worksheet::deleteRows(int row, int count)
{
    checkCell(row, 1);
    if (count <= 0)
        return;
    const int last = std::min(row + count - 1, kMaxRows);
    count = last - row + 1;
    m_rows.erase(m_rows.lower_bound(row), m_rows.upper_bound(last));
    std::vector<int> keys;
    for (auto it = m_rows.upper_bound(last); it != m_rows.end(); ++it)
        keys.push_back(it->first);
    for (int k : keys) {
        auto node = m_rows.extract(k);
        node.key() = k - count;
        m_rows.insert(std::move(node));
    }
    shiftMergesForRows(row, count, false);
    adjustRefs(structuralShift(row, count, false, true));
}

// Removes cells in the band from every row and shifts later cells left. The column settings vector
// is erased over the same band because it is indexed by column number. Deleting columns 2 to 3
// turns old column 5 into column 3.
void Worksheet::deleteColumns(int column, int count)
{
    checkCell(1, column);
    if (count <= 0)
        return;
    const int last = std::min(column + count - 1, kMaxColumns);
    count = last - column + 1;
    for (auto& [r, row] : m_rows) {
        auto& cells = row.cells;
        cells.erase(std::remove_if(cells.begin(), cells.end(),
                                   [&](const Cell& c) { return c.column >= column && c.column <= last; }),
                    cells.end());
        for (Cell& c : cells)
            if (c.column > last)
                c.column -= count;
    }
    if (int(m_columns.size()) > column) {
        const auto end = m_columns.begin() + std::min<ptrdiff_t>(last + 1, ptrdiff_t(m_columns.size()));
        m_columns.erase(m_columns.begin() + column, end);
    }
    shiftMergesForColumns(column, count);
    adjustRefs(structuralShift(column, count, false, false));
}

// Writes a snapshot into area, shifted by dr rows and dc columns. Target cells inside area are
// removed first. With wholeRows the target rows are erased entirely and take the source row's
// attributes. Otherwise rows left empty and attribute-free are dropped. Formulas are rebased by
// the same offset, and array ranges move with them. Cells that would fall outside the sheet are
// skipped.
void Worksheet::pasteCells(const std::vector<std::pair<int, Row>>& source, const CellRange& area, int dr, int dc,
                           bool wholeRows)
{
    // Clear the target area.
    for (auto it = m_rows.lower_bound(area.top); it != m_rows.end() && it->first <= area.bottom;) {
        auto& cells = it->second.cells;
        cells.erase(std::remove_if(cells.begin(), cells.end(),
                                   [&](const Cell& c) { return c.column >= area.left && c.column <= area.right; }),
                    cells.end());
        if (wholeRows || (cells.empty() && !it->second.hasAttributes()))
            it = m_rows.erase(it);
        else
            ++it;
    }
    // The snapshot is taken before the target is cleared, so overlapping source and target copy
    // the original content.
    for (const auto& [r, srcRow] : source) {
        const int target = r + dr;
        Row& row = m_rows[target];
        if (wholeRows) {
            row.style = srcRow.style;
            row.customFormat = srcRow.customFormat;
            row.height = srcRow.height;
            row.customHeight = srcRow.customHeight;
            row.hidden = srcRow.hidden;
            row.extraAttrs = srcRow.extraAttrs;
        }
        for (const Cell& c : srcRow.cells) {
            Cell copy = c;
            copy.column = c.column + dc;
            if (copy.column < 1 || copy.column > kMaxColumns)
                continue;
            if (c.extra && !c.extra->formula.isEmpty()) {
                auto e = std::make_shared<Extra>(*c.extra);
                e->formula = translateFormula(c.extra->formula, dr, dc);
                if (!e->arrayRef.isEmpty())
                    if (auto a = CellRange::parse(e->arrayRef))
                        e->arrayRef = CellRange::of(a->top + dr, a->left + dc, a->bottom + dr, a->right + dc).toString();
                copy.extra = std::move(e);
            }
            auto& cells = row.cells;
            auto pos = std::lower_bound(cells.begin(), cells.end(), copy.column,
                                        [](const Cell& x, int col) { return x.column < col; });
            cells.insert(pos, std::move(copy));
        }
    }
}

void Worksheet::copyRange(const CellRange& source, int targetRow, int targetColumn)
{
    copyRange(source, *this, targetRow, targetColumn);
}

// All four corners are checked before anything changes. Cells keep workbook string and style
// indices, so copying is only allowed between sheets of the same workbook.
void Worksheet::copyRange(const CellRange& source, Worksheet& target, int targetRow, int targetColumn)
{
    checkCell(source.top, source.left);
    checkCell(source.bottom, source.right);
    checkCell(targetRow, targetColumn);
    checkCell(targetRow + source.rows() - 1, targetColumn + source.columns() - 1);
    if (target.m_book != m_book)
        throw WorkbookError(QStringLiteral("Копирование ячеек возможно только в пределах одной книги"));
    // Only cells are copied. The fresh Row objects carry no height, style or hidden attributes, so
    // target rows keep their own.
    std::vector<std::pair<int, Row>> snapshot;
    for (auto it = m_rows.lower_bound(source.top); it != m_rows.end() && it->first <= source.bottom; ++it) {
        Row part;
        for (const Cell& c : it->second.cells)
            if (c.column >= source.left && c.column <= source.right)
                part.cells.push_back(c);
        snapshot.emplace_back(it->first, std::move(part));
    }
    const int dr = targetRow - source.top;
    const int dc = targetColumn - source.left;
    std::vector<CellRange> copiedMerges;
    // Only merges lying wholly inside the source move with the copy. The target area is then
    // unmerged, and the moved merges are appended.
    for (const CellRange& m : m_merges)
        if (m.top >= source.top && m.bottom <= source.bottom && m.left >= source.left && m.right <= source.right)
            copiedMerges.push_back(CellRange::of(m.top + dr, m.left + dc, m.bottom + dr, m.right + dc));
    const CellRange area = CellRange::of(targetRow, targetColumn, targetRow + source.rows() - 1,
                                         targetColumn + source.columns() - 1);
    target.pasteCells(snapshot, area, dr, dc, false);
    target.unmerge(area);
    target.m_merges.insert(target.m_merges.end(), copiedMerges.begin(), copiedMerges.end());
}

// Copies whole rows, including row attributes, onto the rows starting at targetRow, replacing
// everything across all columns there. Reversed bounds are swapped after both are checked.
void Worksheet::copyRows(int firstRow, int lastRow, int targetRow)
{
    checkCell(firstRow, 1);
    checkCell(lastRow, 1);
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    const int n = lastRow - firstRow + 1;
    checkCell(targetRow + n - 1, 1);
    std::vector<std::pair<int, Row>> snapshot;
    for (auto it = m_rows.lower_bound(firstRow); it != m_rows.end() && it->first <= lastRow; ++it)
        snapshot.emplace_back(it->first, it->second);
    const int dr = targetRow - firstRow;
    std::vector<CellRange> copiedMerges;
    for (const CellRange& m : m_merges)
        if (m.top >= firstRow && m.bottom <= lastRow)
            copiedMerges.push_back(CellRange::of(m.top + dr, m.left, m.bottom + dr, m.right));
    const CellRange area = CellRange::of(targetRow, 1, targetRow + n - 1, kMaxColumns);
    pasteCells(snapshot, area, dr, 0, true);
    unmerge(area);
    m_merges.insert(m_merges.end(), copiedMerges.begin(), copiedMerges.end());
}

void Worksheet::insertCopiedRows(int firstRow, int lastRow, int targetRow)
{
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    // A target equal to firstRow is allowed. A target inside the rest of the band would split the
    // source, so it is rejected.
    if (targetRow > firstRow && targetRow <= lastRow)
        throw WorkbookError(QStringLiteral("Нельзя вставить строки внутрь копируемых строк"));
    const int n = lastRow - firstRow + 1;
    insertRows(targetRow, n, false);
    // Inserting at or above the source pushes it down by n. Copying rows 5 to 7 to row 5 inserts 3
    // rows, then copies from 8 to 10 into 5 to 7.
    if (firstRow >= targetRow) {
        firstRow += n;
        lastRow += n;
    }
    copyRows(firstRow, lastRow, targetRow);
}

// Rows holding only attributes such as height do not count; 0 means no row has cells.
int Worksheet::lastUsedRow() const
{
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
        if (!it->second.cells.empty())
            return it->first;
    return 0;
}

// Each row's cells are sorted, so its last cell holds its highest column.
int Worksheet::lastUsedColumn() const
{
    int last = 0;
    for (const auto& [r, row] : m_rows)
        if (!row.cells.empty())
            last = std::max(last, row.cells.back().column);
    return last;
}

// ------------------------------------------------------------ load / save

void Worksheet::load(const QByteArray& data, const QString& partName)
{
    // The parsed document is kept for save. The four elements the sheet rebuilds itself are
    // collected in drop and removed after parsing, while everything else stays untouched.
    m_doc = xml::parse(data, partName);
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    struct Master {
        QString formula;
        int row, column;
    };
    // Shared formulas: the cell with the text is the master under its si key. Cells with empty
    // text are resolved after the whole sheet is read, because a master may come after its
    // dependents.
    QHash<QByteArray, Master> masters;
    struct Dependent {
        int row, column;
        QByteArray si;
    };
    std::vector<Dependent> dependents;
    std::vector<xmlNode*> drop;
    for (xmlNode* part = root->children; part; part = part->next) {
        if (part->type != XML_ELEMENT_NODE)
            continue;
        if (xml::isElement(part, "dimension")) {
            drop.push_back(part);
        } else if (xml::isElement(part, "cols")) {
            drop.push_back(part);
            for (xmlNode* n = part->children; n; n = n->next) {
                if (!xml::isElement(n, "col"))
                    continue;
                // min is clamped to the sheet and max to at least min. A col element with min 3
                // and max 1 therefore covers only column 3.
                const int min = std::clamp(xml::attr(n, "min").toInt(), 1, kMaxColumns);
                const int max = std::clamp(xml::attr(n, "max").toInt(), min, kMaxColumns);
                Column col;
                col.defined = true;
                col.width = xml::attr(n, "width").toDouble();
                col.style = xml::hasAttr(n, "style") ? xml::attr(n, "style").toInt() : -1;
                col.customWidth = boolAttr(n, "customWidth");
                col.hidden = boolAttr(n, "hidden");
                col.extraAttrs = otherAttributes(n, {"min", "max", "width", "style", "customWidth", "hidden"});
                if (int(m_columns.size()) <= max)
                    m_columns.resize(size_t(max) + 1);
                for (int c = min; c <= max; ++c)
                    m_columns[size_t(c)] = col;
            }
        } else if (xml::isElement(part, "mergeCells")) {
            drop.push_back(part);
            for (xmlNode* n = part->children; n; n = n->next)
                if (xml::isElement(n, "mergeCell"))
                    if (auto r = CellRange::parse(xml::attrText(n, "ref")); r && !r->isSingleCell())
                        m_merges.push_back(*r);
        } else if (xml::isElement(part, "sheetData")) {
            drop.push_back(part);
            int nextRow = 1;
            for (xmlNode* rn = part->children; rn; rn = rn->next) {
                if (!xml::isElement(rn, "row"))
                    continue;
                // A row without r follows the previous row, and rows outside the sheet are
                // skipped. A repeated r writes its attributes over the existing entry and merges
                // its cells into the row.
                int r = xml::hasAttr(rn, "r") ? xml::attr(rn, "r").toInt() : nextRow;
                if (r < 1 || r > kMaxRows)
                    continue;
                nextRow = r + 1;
                Row& row = m_rows[r];
                row.style = xml::hasAttr(rn, "s") ? xml::attr(rn, "s").toInt() : -1;
                row.customFormat = boolAttr(rn, "customFormat");
                row.height = xml::attr(rn, "ht").toDouble();
                row.customHeight = boolAttr(rn, "customHeight");
                row.hidden = boolAttr(rn, "hidden");
                row.extraAttrs = otherAttributes(rn, {"r", "spans", "s", "customFormat", "ht", "customHeight", "hidden"});
                int nextCol = 1;
                for (xmlNode* cn = rn->children; cn; cn = cn->next) {
                    if (!xml::isElement(cn, "c"))
                        continue;
                    // A cell without r takes the next column after the previous cell; one with an
                    // unparseable r is skipped.
                    int column = nextCol;
                    if (xml::hasAttr(cn, "r")) {
                        const auto ref = parseCellRef(xml::attrText(cn, "r"));
                        if (!ref)
                            continue;
                        column = ref->column;
                    }
                    nextCol = column + 1;
                    Cell cell;
                    cell.column = column;
                    // A missing s attribute converts to 0.
                    cell.style = xml::attr(cn, "s").toInt();
                    const QByteArray t = xml::attr(cn, "t");
                    xmlNode* f = xml::firstChild(cn, "f");
                    xmlNode* v = xml::firstChild(cn, "v");
                    // A formula cell keeps only its formula and array range; its cached v value is
                    // not read.
                    if (f) {
                        auto e = std::make_shared<Extra>();
                        e->formula = xml::text(f);
                        const QByteArray ft = xml::attr(f, "t");
                        if (ft == "shared") {
                            const QByteArray si = xml::attr(f, "si");
                            if (!e->formula.isEmpty())
                                masters.insert(si, Master{e->formula, r, column});
                            else
                                dependents.push_back({r, column, si});
                        } else if (ft == "array") {
                            e->arrayRef = xml::attrText(f, "ref");
                        }
                        cell.extra = std::move(e);
                    } else if (t == "s") {
                        if (v) {
                            cell.kind = Cell::String;
                            cell.sst = xml::text(v).toInt();
                        }
                    } else if (t == "inlineStr") {
                        if (xmlNode* is = xml::firstChild(cn, "is")) {
                            const QString s = stringItemText(is);
                            if (!s.isEmpty()) {
                                cell.kind = Cell::String;
                                cell.sst = m_book->strings.intern(s);
                            }
                        }
                    } else if (t == "str") {
                        if (v) {
                            cell.kind = Cell::String;
                            cell.sst = m_book->strings.intern(xml::decodeXString(xml::text(v)));
                        }
                    } else if (t == "b") {
                        if (v) {
                            cell.kind = Cell::Bool;
                            cell.number = xml::text(v).trimmed() == u"1" ? 1 : 0;
                        }
                    } else if (t == "e") {
                        if (v) {
                            cell.kind = Cell::Error;
                            auto e = std::make_shared<Extra>();
                            e->error = xml::text(v);
                            cell.extra = std::move(e);
                        }
                    } else if (v) {
                        bool ok = false;
                        cell.number = xml::text(v).trimmed().toDouble(&ok);
                        cell.kind = ok ? Cell::Number : Cell::None;
                    }
                    // Cells out of column order are inserted in sorted position. A duplicate
                    // column replaces the earlier cell, keeping one cell per column.
                    auto& cells = row.cells;
                    if (cells.empty() || cells.back().column < column) {
                        cells.push_back(std::move(cell));
                    } else {
                        auto pos = std::lower_bound(cells.begin(), cells.end(), column,
                                                    [](const Cell& x, int col) { return x.column < col; });
                        if (pos != cells.end() && pos->column == column)
                            *pos = std::move(cell);
                        else
                            cells.insert(pos, std::move(cell));
                    }
                }
            }
        }
    }
    // Each dependent gets the master's formula shifted by its row and column distance from the
    // master. A dependent whose si has no master loses its formula.
    for (const Dependent& d : dependents) {
        const auto m = masters.constFind(d.si);
        Cell* c = const_cast<Cell*>(findCell(d.row, d.column));
        if (!c)
            continue;
        auto e = std::make_shared<Extra>();
        if (m != masters.constEnd())
            e->formula = translateFormula(m->formula, d.row - m->row, d.column - m->column);
        if (e->formula.isEmpty())
            c->extra.reset();
        else
            c->extra = std::move(e);
    }
    for (xmlNode* n : drop) {
        xmlUnlinkNode(n);
        xmlFreeNode(n);
    }
}

// Serializes the sheet. It updates each view's selection flag, builds the dimension, cols,
// sheetData and mergeCells elements as text, and splices them into a dump of the kept document.
QByteArray Worksheet::save(bool selected) const
{
    xmlNode* root = xmlDocGetRootElement(m_doc.get());
    // Generated elements reuse the root element's namespace prefix so they match the rest of the
    // document.
    const QByteArray prefix = root->ns && root->ns->prefix
        ? QByteArray(reinterpret_cast<const char*>(root->ns->prefix)) + ':'
        : QByteArray();

    // Selection mark of the sheet's view.
    if (xmlNode* views = xml::firstChild(root, "sheetViews"))
        for (xmlNode* v = views->children; v; v = v->next)
            if (xml::isElement(v, "sheetView")) {
                if (selected)
                    xml::setAttr(v, "tabSelected", "1");
                else
                    xml::removeAttr(v, "tabSelected");
            }

    // Dimension.
    int minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    // minRow is the first row with cells, and maxRow is the last seen in ascending key order.
    // Columns span the smallest first cell and the largest last cell over those rows. A sheet
    // without cells reports A1.
    for (const auto& [r, row] : m_rows) {
        if (row.cells.empty())
            continue;
        if (!minRow)
            minRow = r;
        maxRow = r;
        minCol = minCol ? std::min(minCol, row.cells.front().column) : row.cells.front().column;
        maxCol = std::max(maxCol, row.cells.back().column);
    }
    QByteArray dimension = '<' + prefix + "dimension ref=\"";
    if (minRow)
        dimension += CellRange::of(minRow, minCol, maxRow, maxCol).toString().toLatin1();
    else
        dimension += "A1";
    dimension += "\"/>";

    // Columns, runs of equal columns as one entry.
    QByteArray cols;
    // Consecutive columns that compare equal share one col element. Equal columns 2 to 4 are
    // written once with min 2 and max 4.
    for (int c = 1; c < int(m_columns.size());) {
        const Column& col = m_columns[size_t(c)];
        if (!col.defined) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < int(m_columns.size()) && m_columns[size_t(end + 1)] == col)
            ++end;
        cols += '<' + prefix + "col min=\"" + QByteArray::number(c) + "\" max=\"" + QByteArray::number(end)
            + "\" width=\"";
        // The width attribute is always written; a fixed fallback is used when no positive width
        // is stored.
        appendNumber(cols, col.width > 0 ? col.width : 9.140625);
        cols += '"';
        if (col.style >= 0)
            cols += " style=\"" + QByteArray::number(col.style) + '"';
        if (col.customWidth)
            cols += " customWidth=\"1\"";
        if (col.hidden)
            cols += " hidden=\"1\"";
        cols += col.extraAttrs;
        cols += "/>";
        c = end + 1;
    }
    if (!cols.isEmpty())
        cols = '<' + prefix + "cols>" + cols + "</" + prefix + "cols>";

    // Cells.
    QByteArray data;
    data.reserve(int(m_rows.size()) * 64);
    data += '<' + prefix + "sheetData>";
    for (const auto& [r, row] : m_rows) {
        // Rows with neither cells nor attributes are not written. Attribute-only rows become empty
        // row elements.
        if (row.cells.empty() && !row.hasAttributes())
            continue;
        data += '<' + prefix + "row r=\"";
        appendInt(data, r);
        data += '"';
        // A row style is written only with customFormat, matching the rule defaultStyle uses to
        // apply it.
        if (row.customFormat && row.style >= 0) {
            data += " s=\"";
            appendInt(data, row.style);
            data += "\" customFormat=\"1\"";
        }
        if (row.height > 0) {
            data += " ht=\"";
            appendNumber(data, row.height);
            data += '"';
            if (row.customHeight)
                data += " customHeight=\"1\"";
        }
        if (row.hidden)
            data += " hidden=\"1\"";
        data += row.extraAttrs;
        if (row.cells.empty()) {
            data += "/>";
            continue;
        }
        data += '>';
        for (const Cell& c : row.cells) {
            const bool hasFormula = c.extra && !c.extra->formula.isEmpty();
            // Cells with no value, no formula and style 0 carry nothing and are left out.
            if (c.kind == Cell::None && !hasFormula && c.style == 0)
                continue;
            data += '<' + prefix + "c r=\"";
            data += columnLetters(c.column);
            appendInt(data, r);
            data += '"';
            if (c.style != 0) {
                data += " s=\"";
                appendInt(data, c.style);
                data += '"';
            }
            // Formula cells are written without a cached value; array formulas keep their range.
            if (hasFormula) {
                data += '>';
                data += '<' + prefix + 'f';
                if (!c.extra->arrayRef.isEmpty())
                    data += " t=\"array\" ref=\"" + c.extra->arrayRef.toLatin1() + '"';
                data += '>';
                xml::appendEscaped(data, c.extra->formula);
                data += "</" + prefix + "f></" + prefix + "c>";
                continue;
            }
            switch (c.kind) {
            case Cell::None:
                data += "/>";
                continue;
            case Cell::String:
                data += " t=\"s\"><" + prefix + "v>";
                appendInt(data, c.sst);
                break;
            case Cell::Number:
                data += "><" + prefix + "v>";
                appendNumber(data, c.number);
                break;
            case Cell::Bool:
                data += " t=\"b\"><" + prefix + "v>";
                data += c.number != 0 ? '1' : '0';
                break;
            case Cell::Error:
                data += " t=\"e\"><" + prefix + "v>";
                xml::appendEscaped(data, c.extra ? c.extra->error : QString());
                break;
            }
            data += "</" + prefix + "v></" + prefix + "c>";
        }
        data += "</" + prefix + "row>";
    }
    data += "</" + prefix + "sheetData>";

    QByteArray merges;
    if (!m_merges.empty()) {
        merges = '<' + prefix + "mergeCells count=\"" + QByteArray::number(qsizetype(m_merges.size())) + "\">";
        for (const CellRange& m : m_merges)
            merges += '<' + prefix + "mergeCell ref=\"" + m.toString().toLatin1() + "\"/>";
        merges += "</" + prefix + "mergeCells>";
    }

    // Place markers where the generated parts belong, write the rest of the
    // sheet as it is, and put the parts in.
    struct Generated {
        const char* name;
        QByteArray text;
        xmlNode* marker = nullptr;
    };
    // dimension and sheetData always have text; cols and mergeCells are left out when empty.
    Generated gen[] = {{"dimension", dimension}, {"cols", cols}, {"sheetData", data}, {"mergeCells", merges}};
    for (Generated& g : gen) {
        if (g.text.isEmpty())
            continue;
        // Each non-empty part gets a processing-instruction marker. It is placed before the first
        // element that ranks after it in kSheetOrder, or at the end of the root. Because load
        // removed these elements, they do not appear twice.
        const QByteArray target = QByteArray("taven-") + g.name;
        g.marker = xmlNewDocPI(m_doc.get(), BAD_CAST target.constData(), nullptr);
        const int rank = sheetRank(BAD_CAST g.name);
        xmlNode* before = nullptr;
        for (xmlNode* c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE && sheetRank(c->name) > rank) {
                before = c;
                break;
            }
        if (before)
            xmlAddPrevSibling(before, g.marker);
        else
            xmlAddChild(root, g.marker);
    }
    // After the dump, the markers are removed from the kept document so it stays unchanged for
    // later saves. Each marker's serialized form is then replaced by the generated text.
    QByteArray out = xml::dump(m_doc.get());
    for (Generated& g : gen) {
        if (!g.marker)
            continue;
        xmlUnlinkNode(g.marker);
        xmlFreeNode(g.marker);
        const QByteArray marker = QByteArray("<?taven-") + g.name + "?>";
        const qsizetype at = out.indexOf(marker);
        if (at >= 0)
            out.replace(at, marker.size(), g.text);
    }
    return out;
}

// The copy belongs to the given workbook and gets its own copies of the rows, columns, merges and
// a recursive copy of the XML document.
std::unique_ptr<Worksheet> Worksheet::clone(WorkbookData* book) const
{
    std::unique_ptr<Worksheet> copy(new Worksheet(book));
    copy->m_rows = m_rows;
    copy->m_columns = m_columns;
    copy->m_merges = m_merges;
    copy->m_doc.reset(xmlCopyDoc(m_doc.get(), 1));
    return copy;
}

} // namespace taven
