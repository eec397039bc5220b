/*
 * Holds at most one Workbook together with the program folder and the user's dialogs, so report
 * code can fill the active sheet and hand the result to the user. openTemplate or openNew must
 * come first, because every other call goes through workbook(), which throws while no book is
 * open. Texts go in through CellValue::typed, and string addresses through parseAddress, which
 * throws on a bad address. m_savedPath keeps the last save, which show() reuses instead of saving
 * again.
 */
#include "platform/workbook/ReportWorkbook.h"
#include "platform/workbook/ReportTemplates.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace taven {

namespace {

CellRange parseAddress(const QString& address)
{
    // A parse failure becomes a WorkbookError that quotes the address as given.
    const auto range = CellRange::parse(address);
    if (!range)
        throw WorkbookError(QStringLiteral("Неверный адрес ячеек: %1").arg(address));
    return *range;
}

} // namespace

QString workbookDateText(const QDate& date)
{
    // For example, 5 March 2024 gives "05032024".
    return date.toString(QStringLiteral("ddMMyyyy"));
}

ReportWorkbook::ReportWorkbook(const QString& programDir, UserDialogs& dialogs)
    : m_programDir(programDir), m_dialogs(dialogs)
{
}

QString ReportWorkbook::tempFolder() const
{
    return QDir(m_programDir).filePath(QStringLiteral("temp"));
}

QString ReportWorkbook::reportsFolder() const
{
    return QDir(m_programDir).filePath(QStringLiteral("reports"));
}

void ReportWorkbook::openTemplate(const QString& fileName)
{
    m_book = openReportTemplate(QDir(reportsFolder()).filePath(fileName));
    // The base name is the file name without its last suffix ("reportsi" for "reportsi.xlsx"), and
    // show() builds its file name from it. The saved path is cleared so show() saves this book
    // anew.
    m_baseName = QFileInfo(fileName).completeBaseName();
    m_savedPath.clear();
}

void ReportWorkbook::openNew()
{
    m_book = Workbook::createNew(1);
    m_baseName = QStringLiteral("book");
    m_savedPath.clear();
}

Workbook& ReportWorkbook::workbook()
{
    if (!m_book)
        throw WorkbookError(QStringLiteral("Книга Excel не открыта"));
    return *m_book;
}

const Workbook& ReportWorkbook::book() const
{
    // Shares workbook()'s check, so a const read also throws while no book is open.
    return const_cast<ReportWorkbook*>(this)->workbook();
}

Worksheet& ReportWorkbook::activeSheet()
{
    return workbook().activeSheet();
}

void ReportWorkbook::activateFirstSheet()
{
    workbook().setActiveSheet(1);
}

void ReportWorkbook::putCell(int row, int column, const CellValue& value)
{
    activeSheet().setValue(row, column, value);
}

void ReportWorkbook::putCell(int row, int column, const QString& text)
{
    // The text is stored as typed, so whether it ends up a number, a date or text depends on the
    // cell's format.
    putCell(row, column, CellValue::typed(text));
}

void ReportWorkbook::putRange(const QString& address, const CellValue& value)
{
    // The address is parsed and printed back, so the sheet receives it in CellRange's own text
    // form.
    activeSheet().setValue(parseAddress(address).toString(), value);
}

void ReportWorkbook::putRange(const QString& address, const QString& text)
{
    putRange(address, CellValue::typed(text));
}

void ReportWorkbook::textFormat(int row, int column)
{
    // The "@" format keeps later typed texts in this cell as text, so call this before putCell.
    activeSheet().setNumberFormat(CellRange::single(row, column), QStringLiteral("@"));
}

void ReportWorkbook::merge(const QString& address)
{
    activeSheet().merge(parseAddress(address));
}

void ReportWorkbook::bold(int row, int column)
{
    activeSheet().setBold(CellRange::single(row, column));
}

void ReportWorkbook::bold(const QString& address)
{
    activeSheet().setBold(parseAddress(address));
}

void ReportWorkbook::centre(const QString& address)
{
    activeSheet().setAlignment(parseAddress(address), HAlign::Center, VAlign::Center);
}

int ReportWorkbook::lastUsedRow() const
{
    const Workbook& b = book();
    // Reads the sheet at the active index through the const book, so no sheet is activated.
    return b.sheet(b.activeSheetIndex()).lastUsedRow();
}

CellValue ReportWorkbook::cellValue(int row, int column) const
{
    const Workbook& b = book();
    return b.sheet(b.activeSheetIndex()).value(row, column);
}

void ReportWorkbook::deleteRow(int row)
{
    activeSheet().deleteRows(row, 1);
}

void ReportWorkbook::removeRepeatedHeaderRows(const QString& marker)
{
    Worksheet& sheet = activeSheet();
    // Walks upward, so a deletion never shifts a row that is still to be checked. Row 1 is never
    // examined, so the first header stays.
    for (int row = sheet.lastUsedRow(); row >= 2; --row)
        if (sheet.value(row, 1).toString() == marker)
            sheet.deleteRows(row, 1);
}

QString ReportWorkbook::saveToTemp(const QString& prefix, const QDate& date)
{
    QDir().mkpath(tempFolder());
    // For example, prefix "reg_" on 5 March 2024 gives "temp/reg_05032024.xlsx".
    return saveAs(QDir(tempFolder()).filePath(prefix + workbookDateText(date) + QStringLiteral(".xlsx")));
}

QString ReportWorkbook::saveAs(const QString& path)
{
    workbook().save(path);
    // Updated only after save returns, so a save that throws keeps the previous path.
    m_savedPath = path;
    return path;
}

bool ReportWorkbook::show()
{
    // An unsaved book gets a name built from its base name and the current time, such as
    // "reportsi_05032024_143000.xlsx". If that file exists, "_2", "_3" and so on are appended
    // until a free name is found.
    if (m_savedPath.isEmpty()) {
        QDir().mkpath(tempFolder());
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyy_hhmmss"));
        QString path = QDir(tempFolder()).filePath(QStringLiteral("%1_%2.xlsx").arg(m_baseName, stamp));
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = QDir(tempFolder()).filePath(QStringLiteral("%1_%2_%3.xlsx").arg(m_baseName, stamp).arg(n));
        saveAs(path);
    }
    // True only when the desktop opened the file; otherwise the user is told the saved path.
    if (m_dialogs.openDocument(m_savedPath))
        return true;
    // nothing on this desk opens workbooks: the file is there all the same
    m_dialogs.message(QStringLiteral("Книгу не удалось открыть. Она сохранена в файле ")
                         + QDir::toNativeSeparators(m_savedPath),
                     MessageKind::Information);
    return false;
}

} // namespace taven
