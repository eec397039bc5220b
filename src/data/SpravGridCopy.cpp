/*
 * Writes a list into a workbook and runs the copy command that guards it. copyGridToWorkbook turns
 * a Dataset and its visible columns into GridCopyRows, a row count plus a callback that reads a
 * value by row and grid column. copyRowsToWorkbook then opens the template, makes the data sheet
 * active, writes the titles into row 1 and the values below them in blocks under a progress bar,
 * saves the book into the temp folder and shows it. gridCopyCommand refuses when the grid lacks
 * focus, asks for confirmation, and sets the template path in the program state before it calls
 * the copy it is given.
 */
#include "data/SpravGridCopy.h"

#include "data/Dataset.h"
#include "platform/ProgramState.h"
#include "platform/UserDialogs.h"
#include "platform/workbook/ReportWorkbook.h"

#include <QDateTime>
#include <QDir>

namespace taven {

QString gridCopyText(const QVariant& value)
{
    // Invalid and null values give empty text, and the block loop skips empty texts, so their
    // cells stay unwritten.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // the copy runs with a decimal comma, as the spreadsheet of the site reads numbers
        return numberText(value.toDouble()).replace(QLatin1Char('.'), QLatin1Char(','));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        // A date-time at exactly midnight is written as a bare date, so 2020-03-01 00:00 gives
        // "01.03.2020". Any other time keeps its seconds: "01.03.2020 14:05:00".
        return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("dd.MM.yyyy"))
                                       : t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    default:
        return value.toString();
    }
}

QString copyGridToWorkbook(const Dataset& data, const QList<GridCopyColumn>& columns, const QString& programDir,
                           UserDialogs& dialogs, int blockRows)
{
    QStringList titles;
    for (const GridCopyColumn& c : columns)
        titles << c.title;
    const GridCopyRows rows{data.recordCount(),
                            [&](int row, int column) { return data.valueAt(row, columns[column].field); }};
    return copyRowsToWorkbook(titles, rows, programDir, dialogs, blockRows);
}

QString copyRowsToWorkbook(const QStringList& titles, const GridCopyRows& data, const QString& programDir,
                           UserDialogs& dialogs, int blockRows)
{
    ReportWorkbook book(programDir, dialogs);
    book.openTemplate(QString::fromLatin1(kGridCopyTemplate));
    Workbook& wb = book.workbook();
    const QString sheetName = QString::fromUtf8(kGridCopySheet);
    // Sheets are numbered from 1 and names are compared ignoring case. When several sheets match,
    // the last one stays active. When none matches, the template's own active sheet is used.
    for (int i = 1; i <= wb.sheetCount(); ++i)
        if (wb.sheet(i).name().compare(sheetName, Qt::CaseInsensitive) == 0)
            wb.setActiveSheet(i);
    Worksheet& sheet = wb.activeSheet();

    const int width = int(titles.size());
    // With no titles, neither the header nor any rows are written, but the book is still saved and
    // shown.
    if (width > 0) {
        ValueBlock header(1, width);
        for (int c = 0; c < width; ++c)
            header.set(1, c + 1, CellValue::text(titles[c]));
        sheet.setRange(1, 1, header);
    }

    const int rows = data.count;
    // A block size of zero or less falls back to 200 rows per block.
    const int block = blockRows > 0 ? blockRows : 200;
    if (width > 0 && rows > 0) {
        // The guard calls progressFinish when the scope ends, including when a write throws after
        // progressStart.
        struct Progress {
            UserDialogs& dialogs;
            ~Progress() { dialogs.progressFinish(); }
        } shown{dialogs};
        dialogs.progressStart(rows);
        ValueBlock values(block, width);
        // With 450 rows and blocks of 200, the blocks start at 0, 200 and 400 and hold 200, 200
        // and 50 rows. They land on sheet rows 2, 202 and 402, because row 1 holds the titles.
        for (int first = 0; first < rows; first += block) {
            const int count = std::min(block, rows - first);
            // The block is reused. Clearing it keeps a cell that is empty now from carrying the
            // previous block's value.
            values.clear();
            for (int r = 0; r < count; ++r)
                for (int c = 0; c < width; ++c) {
                    const QString text = gridCopyText(data.value(first + r, c));
                    if (!text.isEmpty())
                        values.set(r + 1, c + 1, CellValue::typed(text));
                }
            // `count` limits the last, shorter block to its own rows.
            sheet.setRange(first + 2, 1, values, count);
            dialogs.progressStep(count);
        }
    }

    // The temp folder is created when it is missing, before saveAs writes into it.
    QDir().mkpath(book.tempFolder());
    const QString path = book.saveAs(QDir(book.tempFolder()).filePath(QString::fromLatin1(kGridCopyResult)));
    book.show();
    return path;
}

QString gridCopyCommand(UserDialogs& dialogs, bool gridFocused, const QString& programDir,
                        const std::function<QString()>& copy)
{
    if (!gridFocused) {
        dialogs.message(QStringLiteral("Не выбрана таблица для переброски в Excel"), MessageKind::Error);
        return {};
    }
    if (dialogs.question(QStringLiteral("Данная операция создает копию текущей таблици в Microsoft Excel. "
                                        "Продолжить?"),
                         DialogButton::Yes | DialogButton::No, MessageKind::Confirmation,
                         QStringLiteral("Подтверждение")) != DialogButton::Yes)
        return {};
    // The template path is set in the shared program state before `copy` runs, and it stays set
    // afterwards.
    state().RegistryTemplatePath =
        QDir(programDir).filePath(QStringLiteral("reports/") + QString::fromLatin1(kGridCopyTemplate));
    return copy();
}

}  // namespace taven
