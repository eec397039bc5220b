#pragma once
// What the import of one registry pair reports back to the package form:
// its counters, the row's outcome and the cases that failed.

#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

class XmlLogMemo;

// The outcome counters of one pair.
struct TInfo {
    int Added = 0;       // records inserted as new cases
    int Updated = 0;     // existing cases overwritten
    int InAccounts = 0;  // records whose case is already in an account
    int Errors = 0;      // records whose import failed

    void Clear() { *this = TInfo{}; }
    // " Добавлено 3; Обновлено 0; В счетах 1; Ошибок 0"
    QString ToText() const;
};

// The import page's combo items, in mode order (the second keeps its
// trailing blank).
QStringList xmlImportModeTexts();

// The row pictures of the import page's file list.
enum class XmlRowPicture { None = 0, Importing = 1, Imported = 2, NotReadOrFailed = 3, PartlyRead = 4 };

struct XmlPairImportResult {
    TInfo Info;
    QString dataFileName;      // as the persons file names it, with ".xml"; empty when not read
    QString infoText;          // the row's outcome cell
    XmlRowPicture picture = XmlRowPicture::NotReadOrFailed;
};

// Called before each record with its position (from 1), the record count
// and its N_ZAP; the form shows "i / n = N_ZAP" and lets the window repaint.
using XmlImportProgress = std::function<void(int position, int count, const QString& nZap)>;

// The import of one pair: the persons file (full path), the data file (empty:
// the one the persons file names), the mode of the combo, from 1, the
// progress and the log the readers' and the import's lines go to (may be
// null).
using XmlPairImportAction = std::function<XmlPairImportResult(
    const QString& personsFile, const QString& dataFile, int mode, const XmlImportProgress& progress,
    XmlLogMemo* log)>;

} // namespace taven
