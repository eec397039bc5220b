#pragma once
// Copy of a grid's list into a workbook: the report template "reportsi.xlsx"
// of `reports`, a first row with the titles of the grid's columns, then every
// row of the list, each value as text the way a user would type it (numbers
// with a decimal comma, dates dd.mm.yyyy), written in blocks with a progress
// bar; saved as temp/result.xlsx and handed to the desktop's viewer.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace taven {

class Dataset;
class UserDialogs;

struct GridCopyColumn {
    int field = -1;  // index into the dataset's fields
    QString title;
};

// File names of the copy.
inline constexpr const char* kGridCopyTemplate = "reportsi.xlsx";
inline constexpr const char* kGridCopyResult = "result.xlsx";
inline constexpr const char* kGridCopySheet = "Данные";

// A field value as the copy writes it.
QString gridCopyText(const QVariant& value);

// Copies the rows (the dataset's cursor does not move) and returns the saved
// file. blockRows: rows per block (kv.ini constans/maxsize). Throws
// WorkbookError when the template cannot be read or the file written.
// The viewer is asked to open the file afterwards.
QString copyGridToWorkbook(const Dataset& data, const QList<GridCopyColumn>& columns, const QString& programDir,
                           UserDialogs& dialogs, int blockRows);

// Rows of any grid: how many, and a value by row and column (columns in the
// order of the titles).
struct GridCopyRows {
    int count = 0;
    std::function<QVariant(int row, int column)> value;
};
QString copyRowsToWorkbook(const QStringList& titles, const GridCopyRows& rows, const QString& programDir,
                           UserDialogs& dialogs, int blockRows);

// The copy command of a grid: says so and does nothing when no grid has the
// focus, asks, then runs `copy` with the template path set. The saved file, empty when nothing was copied;
// a failure of the copy goes on to the caller.
QString gridCopyCommand(UserDialogs& dialogs, bool gridFocused, const QString& programDir,
                        const std::function<QString()>& copy);

}  // namespace taven
