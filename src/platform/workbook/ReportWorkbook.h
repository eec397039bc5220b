#pragma once
// The workbook of one report: opened from a template of the `reports`
// folder (or made new), filled, saved under `temp`, and, where the report
// leaves the spreadsheet with the user, opened with the desktop's viewer.
//
// Cells are addressed on the active sheet by row and column from 1 or by an
// address such as "A11" or "a1:h1". Texts put into cells are read as a user
// typing them would be: "12,5" becomes a number and "01.02.2024" a date,
// unless the cell is formatted as text ("@").

#include "platform/UserDialogs.h"
#include "platform/workbook/Workbook.h"

#include <QDate>
#include <QString>

#include <optional>

namespace taven {

class ReportWorkbook {
public:
    ReportWorkbook(const QString& programDir, UserDialogs& dialogs);

    // The template file of `reports` by its file name; throws WorkbookError
    // when it is missing or unreadable.
    void openTemplate(const QString& fileName);
    // A new workbook of one empty sheet, which is active.
    void openNew();
    bool isOpen() const { return m_book.has_value(); }
    Workbook& workbook();
    Worksheet& activeSheet();
    void activateFirstSheet();

    void putCell(int row, int column, const CellValue& value);
    void putCell(int row, int column, const QString& text);
    void putRange(const QString& address, const CellValue& value);
    void putRange(const QString& address, const QString& text);
    void textFormat(int row, int column);
    void merge(const QString& address);
    void bold(int row, int column);
    void bold(const QString& address);
    void centre(const QString& address);
    int lastUsedRow() const;
    CellValue cellValue(int row, int column) const;
    void deleteRow(int row);

    // Deletes, from the last used row up to row 2, every row whose first
    // cell holds the header marker, so one header line stays on top.
    void removeRepeatedHeaderRows(const QString& marker = QStringLiteral("LPU"));

    // Saves into `temp` as prefix + the date as ddmmyyyy + ".xlsx",
    // replacing a file of that name; returns the path.
    QString saveToTemp(const QString& prefix, const QDate& date = QDate::currentDate());
    // Saves under a full path, replacing a file of that name.
    QString saveAs(const QString& path);
    // Hands the workbook to the user: saves it (into `temp` under a name of
    // its own unless it was saved already) and opens it. False when the
    // viewer could not open it; the user is then told where the file is.
    bool show();

    QString savedPath() const { return m_savedPath; }
    QString tempFolder() const;
    QString reportsFolder() const;

private:
    const Workbook& book() const;

    QString m_programDir;
    UserDialogs& m_dialogs;
    std::optional<Workbook> m_book;
    QString m_baseName;
    QString m_savedPath;
};

// A date as day, month and four-digit year without separators, for file names.
QString workbookDateText(const QDate& date);

} // namespace taven
