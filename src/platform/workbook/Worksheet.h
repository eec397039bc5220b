#pragma once
// One worksheet of a workbook, held in memory: rows of cells with values,
// formulas and formats, column widths and formats, merged ranges. The rest of
// the sheet's XML (page set-up, views, drawings) is kept as the file had it.

#include "platform/workbook/CellAddress.h"
#include "platform/workbook/CellValue.h"
#include "platform/workbook/FormulaRefs.h"
#include "platform/workbook/StyleSheet.h"
#include "platform/workbook/XmlTools.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

struct WorkbookData;

// A two-dimensional block of values, rows and columns counted from 1, that
// is written to a sheet in one go.
class ValueBlock {
public:
    ValueBlock(int rows, int columns);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    CellValue& at(int row, int column);
    const CellValue& at(int row, int column) const;
    void set(int row, int column, const CellValue& value) { at(row, column) = value; }
    // Stores values into columns 1, 2, ... of a row.
    void putRow(int row, std::initializer_list<CellValue> values);
    void clear();

private:
    int m_rows;
    int m_columns;
    std::vector<CellValue> m_values;
};

class Worksheet {
public:
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;
    ~Worksheet();

    QString name() const;
    // Position in the workbook, from 1.
    int index() const;

    // Values. Empty values clear a cell's value and keep its format.
    CellValue value(int row, int column) const;
    CellValue value(const QString& a1) const;
    void setValue(int row, int column, const CellValue& value);
    // Every cell of an address such as "A11" or "A1:H1".
    void setValue(const QString& address, const CellValue& value);
    // Writes the block with its first cell at (top, left); rowCount limits
    // the rows written (the rest of a block that was not filled).
    void setRange(int top, int left, const ValueBlock& block, int rowCount = -1);
    // Formula text without the leading "=".
    QString formula(int row, int column) const;
    void setFormula(int row, int column, const QString& formula);

    // Formats.
    QString numberFormat(int row, int column) const;
    void setNumberFormat(const CellRange& range, const QString& code);
    // Format of whole columns: the columns and every cell in them.
    void setColumnNumberFormat(int firstColumn, int lastColumn, const QString& code);
    bool isBold(int row, int column) const;
    void setBold(const CellRange& range, bool bold = true);
    Alignment alignment(int row, int column) const;
    void setAlignment(const CellRange& range, std::optional<HAlign> horizontal,
                      std::optional<VAlign> vertical = std::nullopt, std::optional<bool> wrap = std::nullopt);
    BorderLine border(int row, int column, BorderEdge edge) const;
    // Lines on every edge of every cell of the range (inside lines too), or
    // only around it.
    void setBorders(const CellRange& range, BorderLine line, bool inside = true);
    // Width in characters; 0 when the column has no width of its own.
    double columnWidth(int column) const;
    void setColumnWidth(int column, double width);
    // Height in points; 0 when the row has no height of its own.
    double rowHeight(int row) const;
    void setRowHeight(int row, double height);

    // Merged ranges. Merging drops merges that overlap the range.
    void merge(const CellRange& range);
    void unmerge(const CellRange& range);
    const std::vector<CellRange>& merges() const { return m_merges; }
    std::optional<CellRange> mergeAt(int row, int column) const;

    // Rows and columns. References of formulas and defined names anywhere in
    // the workbook follow the cells they point at; merges move or shrink.
    // Inserted rows take the formats of the row above unless told not to.
    void insertRows(int row, int count, bool formatFromAbove = true);
    void deleteRows(int row, int count = 1);
    void deleteColumns(int column, int count = 1);
    // Copies values, formulas (moved as a copy moves them), formats and the
    // merges inside the source, replacing what the target area held.
    void copyRange(const CellRange& source, int targetRow, int targetColumn);
    void copyRange(const CellRange& source, Worksheet& target, int targetRow, int targetColumn);
    // Whole rows, with their heights and row formats.
    void copyRows(int firstRow, int lastRow, int targetRow);
    // Inserts copies of the rows before targetRow, moving the rows below.
    void insertCopiedRows(int firstRow, int lastRow, int targetRow);

    // Last row and column holding a cell (value or format); 0 when none.
    int lastUsedRow() const;
    int lastUsedColumn() const;

private:
    friend class Workbook;
    friend struct WorkbookData;

    struct Extra {
        QString formula;
        QString arrayRef; // array formulas
        QString error;
    };
    struct Cell {
        enum Kind : unsigned char { None, Number, String, Bool, Error };
        int column = 0;
        Kind kind = None;
        int style = 0;
        double number = 0;
        int sst = -1;
        std::shared_ptr<const Extra> extra;
    };
    struct Row {
        std::vector<Cell> cells;
        int style = -1;
        bool customFormat = false;
        double height = 0;
        bool customHeight = false;
        bool hidden = false;
        QByteArray extraAttrs;
        bool hasAttributes() const { return customFormat || height > 0 || hidden || !extraAttrs.isEmpty(); }
    };
    struct Column {
        bool defined = false;
        double width = 0;
        int style = -1;
        bool customWidth = false;
        bool hidden = false;
        QByteArray extraAttrs;
        bool operator==(const Column&) const = default;
    };

    explicit Worksheet(WorkbookData* book);
    void load(const QByteArray& xml, const QString& partName);
    QByteArray save(bool selected) const;
    std::unique_ptr<Worksheet> clone(WorkbookData* book) const;

    void checkCell(int row, int column) const;
    const Cell* findCell(int row, int column) const;
    Cell& cellFor(int row, int column);
    int defaultStyle(int row, int column) const;
    void assign(Cell& cell, const CellValue& value);
    template <typename F> void forEachCell(const CellRange& range, F&& change);
    void adjustRefs(const std::function<bool(FormulaRef&)>& fn);
    void shiftMergesForRows(int row, int count, bool insert);
    void shiftMergesForColumns(int column, int count);
    void pasteCells(const std::vector<std::pair<int, Row>>& source, const CellRange& area, int rowOffset,
                    int columnOffset, bool wholeRows);

    WorkbookData* m_book;
    std::map<int, Row> m_rows;
    std::vector<Column> m_columns; // index 0 unused
    std::vector<CellRange> m_merges;
    xml::Doc m_doc; // the sheet's XML without its cells, columns and merges
};

} // namespace taven
