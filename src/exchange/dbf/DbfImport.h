#pragma once
// The DBF import: a DBF exchange set from another installation or from the
// fund, checked and turned case by case into cases of this database (case
// row, movements with their operation and extra-diagnosis lists, oncology
// rows, out-of-region row). The files of the set are only read.
//
// Every case goes in inside a savepoint of its own: a case that fails leaves
// nothing behind, is listed in the run's error list ("errinp" + ddmmyy) and
// counted. A set that does not hold together is not taken in silently:
// rows no case has, two records or case rows of one case, a case without a
// movement or without its hospcard row and the cases whose rows a cut table
// may have lost are listed,
// and those cases are not written; a cut table whose rows do not lie case
// by case leaves no case to trust, and nothing of the set is written; nor is
// anything of a set whose table holds more records than its header counts.
// The imported cases carry DIRECT 500 until the passes
// after the import (validation, bed-day recount), which the caller hands in,
// give them their code; those passes see the cases of this run and the
// cases an interrupted run left at 500 for the organisations of this one.

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace taven {
class TDM;
class UserDialogs;
}

namespace taven::exchange {

inline constexpr const char* kDbfImportMissingFiles = "Не найден один из необходимых файлов :";
inline constexpr const char* kDbfImportBadPatinfo = "Неверный формат таблицы Patinfo.dbf";
inline constexpr const char* kDbfImportBadHospcard = "Неверный формат таблицы HospCard.dbf";
inline constexpr const char* kDbfImportBadHospdep = "Неверный формат таблицы HospDep.dbf";
inline constexpr const char* kDbfImportDone = "Перенос данных завершен ";
// A cut file whose rows do not lie case by case (%1: the file).
inline constexpr const char* kDbfImportSetRefused =
    "Файл %1 обрезан, а строки случаев в нём лежат не подряд или не в порядке случаев patinfo.dbf: потерянные "
    "строки нельзя отнести ни к одному случаю. Набор не загружен, ни один случай не записан.";
// A file that holds more records than its header counts (%1: the file, %2
// and %3: the header's count and the file's).
inline constexpr const char* kDbfImportCountRefused =
    "Файл %1 повреждён: в заголовке записей %2, а в файле %3. Набор не загружен, ни один случай не записан.";
// Followed by the day as ddmmyy.
inline constexpr const char* kDbfImportErrorListMessage = "Список ошибочных ID_record в файле: errinp";
inline constexpr const char* kDbfImportErrorListPrefix = "errinp";
// A validation failure that the list could not take, followed by the count of the run.
inline constexpr const char* kDbfImportLineNotWritten = "Ошибка в записи №";

// Lines of the error list.
inline constexpr const char* kDbfImportStarted = "ЗАГРУЗКА НАЧАЛАСЬ В : ";
inline constexpr const char* kDbfImportProcessed = "Обработано записей: ";
inline constexpr const char* kDbfImportFinished = "ЗАГРУЗКА ЗАКОНЧИЛАСЬ В : ";
inline constexpr const char* kDbfImportFailed = "Ошибка вкачки  ID= ";
inline constexpr const char* kDbfImportValidationFailed = "Ошибка проверки ID= ";
inline constexpr const char* kDbfImportRecountFailed = "Ошибка пересчета к/д  № истории болезни = ";

// "Режим приема записей".
enum class DbfImportMode {
    OverwriteSame = 0, // "Одинаковые перезаписать, новые добавить"
    OnlyNew = 1,       // "Добавить только новые"
    AllAsNew = 2,      // "Добавить как новые"
};

struct DbfImportRequest {
    QString folder;
    DbfImportMode mode = DbfImportMode::OverwriteSame;
    int duplicateCheckMode = 1; // 0 by admission year, 1 by discharge year, 2 no check
    QString regionCode;         // [Site] RegionCode
    // The working organisation's set: its cases still at 500 (an earlier run
    // ended before its passes) are taken up by this run's passes, as are
    // those of the organisations the set's records name.
    QStringList organisations;
    QString errorListFolder;    // empty: the working folder
    QDateTime now = QDateTime::currentDateTime();
};

// A case this run wrote.
struct DbfImportedCase {
    QString lpu;
    qint64 indef = 0;
    QString nib;
};

// What the passes after the import report, each into the run's error list.
class DbfImportPassLog {
public:
    virtual ~DbfImportPassLog() = default;
    virtual void validated(const DbfImportedCase& c) = 0;
    virtual void validationFailed(const DbfImportedCase& c) = 0;
    virtual void recountFailed(const DbfImportedCase& c) = 0;
    // The dialog's bar: a position out of a maximum.
    virtual void progress(int position, int maximum) = 0;
};

// The validation and bed-day passes over the cases of the run.
using DbfImportPasses = std::function<void(const std::vector<DbfImportedCase>&, DbfImportPassLog&)>;
using DbfImportProgress = std::function<void(int position, int maximum)>;

struct DbfImportResult {
    enum class Status {
        MissingFiles, // nothing read; the dialog stays for another folder
        BadStructure, // a required table is not of the set's layout; likewise
        Refused,      // a cut table leaves no case to be trusted, or a table holds more than its
                      // header counts; likewise
        Completed,
        Stopped,      // the error list could not be written, or the database failed outside a case
    };
    Status status = Status::MissingFiles;
    int importCount = 0;  // records handed to the case import, then cases validated
    int errorCount = 0;
    int cutCases = 0;     // cases not written because a table of the set is cut
    int lostRecords = 0;  // patinfo records beyond its cut, never read
    int leftUnchecked = 0; // cases an earlier run left at 500, taken up by this one
    QString errorList;    // its path while it is kept (something failed)
    std::vector<DbfImportedCase> cases;
    bool closesDialog() const { return status == Status::Completed; }
};

DbfImportResult importDbfSet(TDM& dm, UserDialogs& dialogs, const DbfImportRequest& request,
                             const DbfImportPasses& passes = {}, const DbfImportProgress& progress = {});

} // namespace taven::exchange
