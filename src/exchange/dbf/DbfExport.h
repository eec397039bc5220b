#pragma once
// The DBF export run: the chosen cases into a fresh exchange set in the
// export folder, closed by its demand row; field errors the cases survive go
// to kv.log. The batch dialog calls exportDbfSet with the ids of the cases on
// its batch page (transfer) or of the account being packaged (package mode)
// and learns whether the set was written; on failure the folder holds no set.

#include "platform/AccountKey.h"
#include "exchange/dbf/DbfSetWriter.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <vector>

namespace taven {
class UserDialogs;
}

namespace taven::exchange {

inline constexpr const char* kDbfNoCasesMessage = "Данные по выбранным критериям отсутствуют";
inline constexpr const char* kDbfCaseFailedMessage = "Мед карта где ошибка ";
inline constexpr const char* kDbfCancelledMessage = "Отмена выгрузки";
inline constexpr const char* kDbfDoneMessage = "Перенос данных завершен. Данные перенесены в папку: ";
// What the package page's status gets (in red) when kv.log got lines; the
// transfer's end message names kv.log after it.
inline constexpr const char* kDbfFieldErrorsMarker = " Ошибки-kv.log";
// In the end message in place of the marker when kv.log could not take the
// lines (%1 its path, %2 why).
inline constexpr const char* kDbfLogFailedMessage = "Ошибки полей не записаны: файл %1 не записывается (%2)";

struct DbfExportRequest {
    std::vector<qint64> caseIds; // PACIENT.INDEF, in the order to write
    QString folder;              // see dbfExportFolder
    bool packageMode = false;
    DbfSetSettings settings;
    QString logPath;             // kv.log in the program folder
    // Transfer: the batch page's period. Package: the account (none in a transfer).
    QDate periodBegin, periodEnd;
    AccountKey account;
    QString programVersion;      // four numbers joined by "."
    QDateTime now = QDateTime::currentDateTime();
};

struct DbfExportResult {
    enum class Status { Written, NothingToExport, Failed };
    Status status = Status::Failed;
    qint64 packageInsurerId = 0; // company of the first case
    int caseCount = 0;
    bool fieldErrors = false;    // the run had field errors for kv.log (the marker is due)
    QString logFailure;          // why kv.log did not take them; empty when it did
    QString failedNib;
    bool ok() const { return status == Status::Written; }
};

// The package page's status marker after a run with field errors: kv.log,
// or, when kv.log did not take them, that they are not written and why.
QString dbfFieldErrorsMarker(const DbfExportResult& result);

// The program folder + the organisation's code + "send" or "pac".
QString dbfExportFolder(const QString& programDir, const QString& lpu, bool packageMode);

// The demand row's version: the program version, a blank, hh:mm:00.
QString dbfDemandVersion(const QString& programVersion, const QTime& time);

using DbfExportProgress = std::function<void(int done, int total)>;

DbfExportResult exportDbfSet(const QSqlDatabase& db, const DbfExportRequest& request, UserDialogs& dialogs,
                             const DbfExportProgress& progress = {});
DbfExportResult exportDbfSet(DbfExportSource& source, const DbfExportRequest& request, UserDialogs& dialogs,
                             const DbfExportProgress& progress = {});

} // namespace taven::exchange
