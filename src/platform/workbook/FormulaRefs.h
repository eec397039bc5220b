#pragma once
// Cell references inside formula texts (and defined names), so that copying,
// inserting and deleting rows or columns, and renaming or deleting sheets keep
// formulas pointing where they pointed. Handles the plain A1 forms: cells,
// ranges, whole rows ("3:5") and whole columns ("A:C"), with or without a
// sheet qualifier; anything else is left as it is.

#include <QString>

#include <functional>

namespace taven {

struct FormulaRef {
    enum class Kind { Cell, Range, Rows, Columns };
    Kind kind = Kind::Cell;
    QString sheet;          // empty: the formula's own sheet
    bool external = false;  // qualified by another workbook
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool absRow1 = false, absCol1 = false, absRow2 = false, absCol2 = false;
};

// Calls fn for every reference; fn may change it and returns false to turn
// it into "#REF!". Returns the rewritten text.
QString rewriteFormulaRefs(const QString& formula, const std::function<bool(FormulaRef&)>& fn);

// Moves the relative parts of every reference by the given offsets, as a
// copied formula does; a reference moved off the sheet becomes "#REF!".
QString translateFormula(const QString& formula, int rowOffset, int columnOffset);

// Sheet name as it stands in a formula: quoted when it needs to be.
QString formulaSheetName(const QString& sheet);

} // namespace taven
