#pragma once
// An .xlsx workbook opened from a file (a report template) or made new,
// edited in memory through its worksheets and saved as an .xlsx file. The
// template file itself is never written.

#include "platform/workbook/Worksheet.h"
#include "platform/workbook/WorkbookError.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace taven {

class Workbook {
public:
    // Throws WorkbookError when the file is missing or is no .xlsx/.xltx.
    static Workbook open(const QString& path);
    // A new workbook with the given number of empty sheets "Лист1", ...
    static Workbook createNew(int sheets = 1);

    Workbook(Workbook&&) noexcept;
    Workbook& operator=(Workbook&&) noexcept;
    ~Workbook();

    int sheetCount() const;
    QStringList sheetNames() const;
    // Sheets by position from 1, or by name (any letter case); throw
    // WorkbookError when there is no such sheet.
    Worksheet& sheet(int index);
    Worksheet& sheet(const QString& name);
    const Worksheet& sheet(int index) const;

    // The sheet shown when the file is opened.
    int activeSheetIndex() const;
    void setActiveSheet(int index);
    Worksheet& activeSheet() { return sheet(activeSheetIndex()); }

    // Deleting the only sheet is refused. References to a deleted sheet
    // become "#REF!".
    void deleteSheet(int index);
    void renameSheet(int index, const QString& name);
    Worksheet& addSheet(const QString& name);
    // A copy of a sheet placed before position `before` (past the end: last).
    Worksheet& copySheet(int index, const QString& newName, int before = 0);

    // Writes the workbook as .xlsx, replacing a file of that name.
    void save(const QString& path) const;

    // A name Excel accepts for a sheet: 1 to 31 characters, none of []:*?/\.
    static bool isValidSheetName(const QString& name);

private:
    Workbook();
    std::unique_ptr<WorkbookData> m_d;
};

} // namespace taven
