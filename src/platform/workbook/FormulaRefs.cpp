/*
 * Scans formula text one character at a time and rewrites each plain A1 reference it finds,
 * copying everything else unchanged. String literals, "[book]" brackets and quoted sheet names are
 * skipped or taken whole, so nothing inside them is read as a reference. parsePart reads one side
 * of a reference, and parseRefAt joins one or two sides into a cell, range, row span or column
 * span. rewriteFormulaRefs passes each reference to the callback and writes back refText, or
 * "#REF!" when the callback refuses it or refValid finds it off the sheet. translateFormula is
 * rewriteFormulaRefs with a callback that shifts the relative parts.
 */
#include "platform/workbook/FormulaRefs.h"

#include "platform/workbook/CellAddress.h"

#include <optional>

namespace taven {

namespace {

bool isWordChar(QChar c)
{
    // A token runs over letters, digits, "_", ".", "$" and "\". It counts as a reference only when
    // the whole token parses, so names such as "X_1" or "A1.B" pass through as text.
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\';
}

// One side of a reference: which of row and column are present, and which carry "$". A side that
// is absent keeps the value 0.
struct Part {
    int row = 0, col = 0;
    bool absRow = false, absCol = false;
    bool hasRow = false, hasCol = false;
};

// "$A$1", "A1", "A", "$3" as one part of a reference.
std::optional<Part> parsePart(QStringView w)
{
    Part p;
    qsizetype i = 0;
    const qsizetype n = w.size();
    bool dollar = false;
    // A leading "$" marks the column when letters follow, otherwise the row: "$3" is an absolute
    // row.
    if (i < n && w[i] == u'$') {
        dollar = true;
        ++i;
    }
    const qsizetype ls = i;
    // Only ASCII letters count, so a word in another script never reads as a column.
    while (i < n && w[i].unicode() < 128 && w[i].isLetter())
        ++i;
    if (i > ls) {
        p.col = columnNumber(w.mid(ls, i - ls));
        // A column number of 0 means the letters were rejected, and the whole part fails.
        if (p.col == 0)
            return std::nullopt;
        p.hasCol = true;
        p.absCol = dollar;
        // A "$" after the letters belongs to the row, as in "A$1"; for "$B7" the column is
        // absolute and the row relative.
        dollar = false;
        if (i < n && w[i] == u'$') {
            dollar = true;
            ++i;
        }
    }
    const qsizetype ds = i;
    while (i < n && w[i].unicode() < 128 && w[i].isDigit())
        ++i;
    if (i > ds) {
        bool ok = false;
        p.row = w.mid(ds, i - ds).toInt(&ok);
        // A row that does not parse, is 0 or is above kMaxRows fails the part, so "A0" is a name,
        // not a reference.
        if (!ok || p.row < 1 || p.row > kMaxRows)
            return std::nullopt;
        p.hasRow = true;
        p.absRow = dollar;
    } else if (dollar) {
        return std::nullopt;
    }
    // The whole token must be used up and must hold at least a row or a column, so "A1B" fails.
    if (i != n || (!p.hasRow && !p.hasCol))
        return std::nullopt;
    return p;
}

// Builds text such as "$B$7". withRow and withCol drop one side, for row and column spans.
QString partText(int row, int col, bool absRow, bool absCol, bool withRow, bool withCol)
{
    QString s;
    if (withCol) {
        if (absCol)
            s += u'$';
        s += columnName(col);
    }
    if (withRow) {
        if (absRow)
            s += u'$';
        s += QString::number(row);
    }
    return s;
}

// Row spans print only row numbers ("3:5") and column spans only letters ("A:C"). The fields those
// spans do not print are ignored.
QString refText(const FormulaRef& r)
{
    switch (r.kind) {
    case FormulaRef::Kind::Cell:
        return partText(r.row1, r.col1, r.absRow1, r.absCol1, true, true);
    case FormulaRef::Kind::Range:
        return partText(r.row1, r.col1, r.absRow1, r.absCol1, true, true) + u':'
            + partText(r.row2, r.col2, r.absRow2, r.absCol2, true, true);
    case FormulaRef::Kind::Rows:
        return partText(r.row1, 0, r.absRow1, false, true, false) + u':'
            + partText(r.row2, 0, r.absRow2, false, true, false);
    case FormulaRef::Kind::Columns:
        return partText(0, r.col1, false, r.absCol1, false, true) + u':'
            + partText(0, r.col2, false, r.absCol2, false, true);
    }
    return {};
}

// Checks only the fields that each kind prints. A reference shifted outside 1..kMaxRows or
// 1..kMaxColumns fails here and is written as "#REF!".
bool refValid(const FormulaRef& r)
{
    auto rowOk = [](int v) { return v >= 1 && v <= kMaxRows; };
    auto colOk = [](int v) { return v >= 1 && v <= kMaxColumns; };
    switch (r.kind) {
    case FormulaRef::Kind::Cell:
        return rowOk(r.row1) && colOk(r.col1);
    case FormulaRef::Kind::Range:
        return rowOk(r.row1) && colOk(r.col1) && rowOk(r.row2) && colOk(r.col2);
    case FormulaRef::Kind::Rows:
        return rowOk(r.row1) && rowOk(r.row2);
    case FormulaRef::Kind::Columns:
        return colOk(r.col1) && colOk(r.col2);
    }
    return false;
}

// Returns the index just past the run of word characters that starts at i, or i itself when there
// is none.
qsizetype wordEnd(const QString& s, qsizetype i)
{
    while (i < s.size() && isWordChar(s[i]))
        ++i;
    return i;
}

// Parses a reference that starts at i; on success sets end and the ref.
bool parseRefAt(const QString& s, qsizetype i, qsizetype* end, FormulaRef* ref)
{
    const qsizetype e1 = wordEnd(s, i);
    if (e1 == i)
        return false;
    const auto p1 = parsePart(QStringView(s).mid(i, e1 - i));
    if (!p1)
        return false;
    // A colon joins a second part, and both sides must have the same shape. "A1:B2" becomes a
    // range, "3:5" rows and "A:C" columns. "A1:3" falls back to the single cell A1, with ":3" left
    // to be copied as text.
    if (e1 < s.size() && s[e1] == u':') {
        const qsizetype e2 = wordEnd(s, e1 + 1);
        const auto p2 = e2 > e1 + 1 ? parsePart(QStringView(s).mid(e1 + 1, e2 - e1 - 1)) : std::nullopt;
        if (p2 && p1->hasRow == p2->hasRow && p1->hasCol == p2->hasCol) {
            ref->row1 = p1->row;
            ref->col1 = p1->col;
            ref->absRow1 = p1->absRow;
            ref->absCol1 = p1->absCol;
            ref->row2 = p2->row;
            ref->col2 = p2->col;
            ref->absRow2 = p2->absRow;
            ref->absCol2 = p2->absCol;
            ref->kind = p1->hasRow && p1->hasCol ? FormulaRef::Kind::Range
                : p1->hasRow                     ? FormulaRef::Kind::Rows
                                                 : FormulaRef::Kind::Columns;
            *end = e2;
            return true;
        }
    }
    // A lone part must hold both a row and a column, so a bare "A" or "12" is not a reference.
    if (!(p1->hasRow && p1->hasCol))
        return false;
    if (e1 < s.size() && s[e1] == u'(')
        return false; // a function such as LOG10(
    ref->kind = FormulaRef::Kind::Cell;
    ref->row1 = ref->row2 = p1->row;
    ref->col1 = ref->col2 = p1->col;
    ref->absRow1 = ref->absRow2 = p1->absRow;
    ref->absCol1 = ref->absCol2 = p1->absCol;
    *end = e1;
    return true;
}

} // namespace

QString formulaSheetName(const QString& sheet)
{
    // A name stays bare only when it is non-empty, does not start with a digit, holds only
    // letters, digits and "_", and does not read as a reference. Otherwise it is quoted with inner
    // quotes doubled, so "It's" becomes "'It''s'".
    bool plain = !sheet.isEmpty() && !sheet[0].isDigit();
    for (QChar c : sheet)
        if (!(c.isLetterOrNumber() || c == u'_'))
            plain = false;
    if (plain && parsePart(sheet))
        plain = false; // "AB12" would read as a cell
    if (plain)
        return sheet;
    QString q = sheet;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

QString rewriteFormulaRefs(const QString& f, const std::function<bool(FormulaRef&)>& fn)
{
    QString out;
    out.reserve(f.size() + 8);
    qsizetype i = 0;
    // Set by a "[book]" bracket and cleared after the next token. The reference that follows is
    // marked external, and an unqualified token right after the bracket is not parsed as a
    // reference.
    bool external = false;
    // Writes one reference and moves i past it. A sheet that fn leaves unchanged keeps its
    // original spelling, quotes included, while a renamed sheet is quoted again as needed. Setting
    // the sheet to empty drops the qualifier, and an unqualified reference never gains one.
    auto emitRef = [&](FormulaRef ref, const QString& originalSheet, qsizetype end, bool qualified) {
        const QString before = ref.sheet;
        const bool keep = fn(ref);
        if (qualified && !ref.sheet.isEmpty())
            out += ref.sheet == before ? originalSheet : formulaSheetName(ref.sheet) + u'!';
        out += keep && refValid(ref) ? refText(ref) : QStringLiteral("#REF!");
        i = end;
    };
    while (i < f.size()) {
        const QChar c = f[i];
        // A string literal is copied whole, with "" read as an escaped quote. An unclosed literal
        // runs to the end of the text.
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < f.size()) {
                if (f[j] == u'"') {
                    if (j + 1 < f.size() && f[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += f.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A workbook bracket is copied as it stands; without a "]", the rest of the formula is
        // copied.
        if (c == u'[') {
            const qsizetype j = f.indexOf(u']', i);
            if (j < 0) {
                out += f.mid(i);
                break;
            }
            out += f.mid(i, j + 1 - i);
            i = j + 1;
            external = true;
            continue;
        }
        // Reads a quoted sheet name and undoes its doubled quotes. The name is a qualifier only
        // when "!" and a valid reference follow; otherwise the quoted text is copied and the "!"
        // is handled as an ordinary character.
        if (c == u'\'') {
            qsizetype j = i + 1;
            QString name;
            while (j < f.size()) {
                if (f[j] == u'\'') {
                    if (j + 1 < f.size() && f[j + 1] == u'\'') {
                        name += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += f[j];
                ++j;
            }
            if (j + 1 < f.size() && f[j + 1] == u'!') {
                FormulaRef ref;
                qsizetype end = 0;
                if (parseRefAt(f, j + 2, &end, &ref)) {
                    ref.sheet = name;
                    ref.external = external;
                    emitRef(ref, f.mid(i, j + 2 - i), end, true);
                    external = false;
                    continue;
                }
            }
            out += f.mid(i, std::min<qsizetype>(j + 1, f.size()) - i);
            i = j + 1;
            continue;
        }
        // Tokens start at any word character except ".", and a lone "." is copied as one
        // character. In "=SUM(A1:B2)", "SUM" fails parseRefAt and is copied, while "A1:B2" is
        // emitted as a range.
        if (isWordChar(c) && c != u'.') {
            const qsizetype e = wordEnd(f, i);
            // An unquoted qualifier such as "Sheet1!": when no reference follows, the name and "!"
            // are copied and scanning resumes after them.
            if (e < f.size() && f[e] == u'!') {
                FormulaRef ref;
                qsizetype end = 0;
                if (parseRefAt(f, e + 1, &end, &ref)) {
                    ref.sheet = f.mid(i, e - i);
                    ref.external = external;
                    emitRef(ref, f.mid(i, e + 1 - i), end, true);
                    external = false;
                    continue;
                }
                out += f.mid(i, e + 1 - i);
                i = e + 1;
                continue;
            }
            FormulaRef ref;
            qsizetype end = 0;
            // A token that is not a reference, such as a function name ("LOG10" before "("), is
            // copied whole. The external flag is dropped either way.
            if (!external && parseRefAt(f, i, &end, &ref)) {
                emitRef(ref, {}, end, false);
                continue;
            }
            external = false;
            out += f.mid(i, e - i);
            i = e;
            continue;
        }
        // Any other character, operators and spaces included, is copied one by one.
        out += c;
        ++i;
    }
    return out;
}

QString translateFormula(const QString& formula, int dr, int dc)
{
    // Zero offsets return the text untouched, without parsing it.
    if (dr == 0 && dc == 0)
        return formula;
    // Relative parts move by the offsets and absolute parts stay. For example, "B$2" moved by 3
    // rows and -1 column becomes "A$2", and moved by -2 columns it becomes "#REF!". The side of a
    // span that is not printed is set to 1.
    return rewriteFormulaRefs(formula, [&](FormulaRef& r) {
        if (!r.absRow1)
            r.row1 += dr;
        if (!r.absCol1)
            r.col1 += dc;
        if (!r.absRow2)
            r.row2 += dr;
        if (!r.absCol2)
            r.col2 += dc;
        if (r.kind == FormulaRef::Kind::Rows)
            r.col1 = r.col2 = 1;
        if (r.kind == FormulaRef::Kind::Columns)
            r.row1 = r.row2 = 1;
        return true;
    });
}

} // namespace taven
