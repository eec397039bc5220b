#pragma once
// Copy of a grid's list into a workbook: the report template "reportsi.xlsx"
// of `reports`, a first row with the titles of the grid's columns, then every
// row of the list, each value as text the way a user would type it (numbers
// with a decimal comma, dates dd.mm.yyyy), written in blocks with a progress
// bar; saved as temp/result.xlsx and handed to the desktop's viewer.

#include <QList>
#include <QString>
#include <QVariant>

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

}  // namespace taven
