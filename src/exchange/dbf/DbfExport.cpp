/*
 * Writes the chosen cases into a fresh DBF exchange set in the export folder, and reports the
 * outcome through dialogs and a result. The database overload fixes one snapshot and passes a
 * source to the other overload. That overload reads ahead, gathers every case of each id in the
 * request's order, and writes them with running numbers. It then writes the demand row and closes
 * the writer. Field errors a case survives are appended to kv.log in Windows-1251, and any
 * exception clears the folder so no partial set remains.
 */
#include "exchange/dbf/DbfExport.h"

#include "data/KeySlices.h"
#include "data/OutputSnapshot.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QDir>
#include <QFile>

namespace taven::exchange {
namespace {

// Each line is made encodable in Windows-1251, encoded and closed by CRLF, so two lines give two
// CRLF-ended byte runs.
QByteArray logBytes(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += encodeText(encodableText(line, CodePage::Windows1251), CodePage::Windows1251) + "\r\n";
    return out;
}

// Why the lines did not reach the log; empty when they did.
QString appendToLog(const QString& path, const QStringList& lines)
{
    QFile f(path);
    // Append mode keeps the lines of earlier cases and earlier runs.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return f.errorString();
    const QByteArray bytes = logBytes(lines);
    // A short write or a failed flush counts as a failure, so the caller never takes partly
    // written lines as logged.
    if (f.write(bytes) != bytes.size() || !f.flush())
        return f.errorString();
    return {};
}

// The case's lines, closed by the day's date. The first failure of the run
// is kept for its end message.
void logCase(const DbfExportRequest& r, QStringList lines, DbfExportResult& result)
{
    lines << r.now.date().toString(QStringLiteral("dd.MM.yyyy"));
    const QString failure = appendToLog(r.logPath, lines);
    // Only the first failure is kept, though later cases still try to append.
    if (!failure.isEmpty() && result.logFailure.isEmpty())
        result.logFailure = failure;
}

// The end message's word on kv.log: where its lines are, or that they are not.
QString logNote(const DbfExportRequest& r, const DbfExportResult& result)
{
    // When kv.log failed, the native path and the reason stand in place of the marker.
    if (!result.logFailure.isEmpty())
        return QString::fromUtf8(kDbfLogFailedMessage).arg(QDir::toNativeSeparators(r.logPath), result.logFailure);
    return QString::fromUtf8(kDbfFieldErrorsMarker).trimmed() + QStringLiteral(": ")
           + QDir::toNativeSeparators(r.logPath);
}

} // namespace

QString dbfFieldErrorsMarker(const DbfExportResult& result)
{
    // Without a log failure the marker keeps its leading blank; with one, the message names kv.log
    // rather than the full path.
    if (result.logFailure.isEmpty())
        return QString::fromUtf8(kDbfFieldErrorsMarker);
    return QStringLiteral(" ") + QString::fromUtf8(kDbfLogFailedMessage).arg(QStringLiteral("kv.log"), result.logFailure);
}

QString dbfExportFolder(const QString& programDir, const QString& lpu, bool packageMode)
{
    // For example, programDir "C:/prog" and lpu "123" in package mode give C:/prog/123pac.
    return QDir(programDir).filePath(lpu + (packageMode ? QStringLiteral("pac") : QStringLiteral("send")));
}

QString dbfDemandVersion(const QString& programVersion, const QTime& time)
{
    return programVersion + u' ' + time.toString(QStringLiteral("hh:mm")) + QStringLiteral(":00");
}

DbfExportResult exportDbfSet(const QSqlDatabase& db, const DbfExportRequest& request, UserDialogs& dialogs,
                             const DbfExportProgress& progress)
{
    // The cases and their rows as they stood at one moment.
    const OutputSnapshot oneState(db);
    const std::unique_ptr<DbfExportSource> source = makeDatabaseDbfExportSource(db);
    // oneState stays alive across this call, so every read of the export sees the same moment.
    return exportDbfSet(*source, request, dialogs, progress);
}

DbfExportResult exportDbfSet(DbfExportSource& source, const DbfExportRequest& request, UserDialogs& dialogs,
                             const DbfExportProgress& progress)
{
    DbfExportResult result;
    std::vector<DbfCase> cases;
    // The source gets the keys sorted while the loop keeps the request's order; one id may yield
    // several cases or none.
    source.readAhead(sql::sortedKeys(request.caseIds));
    for (qint64 id : request.caseIds)
        for (DbfCase& c : source.cases(id))
            cases.push_back(std::move(c));
    result.caseCount = static_cast<int>(cases.size());
    // The extra step stands for the demand row and the close, so progress reaches total only once
    // the set is finished.
    const int total = result.caseCount + 1;
    if (progress)
        progress(0, total);

    // An empty selection leaves no set behind either: the package step
    // must not pack an earlier account's files.
    if (cases.empty()) {
        if (QDir(request.folder).exists())
            DeleteFolderFiles(request.folder);
        // The package's report names the account that had none.
        if (!request.packageMode)
            dialogs.message(QString::fromUtf8(kDbfNoCasesMessage));
        result.status = DbfExportResult::Status::NothingToExport;
        return result;
    }
    if (request.packageMode)
        result.packageInsurerId = cases.front().company.value_or(0);

    // A failure here returns with the status still Failed and nothing deleted.
    if (!QDir().mkpath(request.folder)) {
        dialogs.message(QString::fromUtf8(kDbfCancelledMessage) + QStringLiteral(": папка %1 не создаётся").arg(request.folder),
                        MessageKind::Error);
        return result;
    }
    // Files of an earlier set are removed so that the new set stands alone.
    DeleteFolderFiles(request.folder);

    std::unique_ptr<DbfSetWriter> writer;
    // Non-null only while a case is being written; the handlers use it to tell a case failure from
    // one in construction, demand or close.
    const DbfCase* current = nullptr;
    try {
        writer = std::make_unique<DbfSetWriter>(request.folder, source, request.settings, request.now.date());
        // Running number from 1: after case k is written npp is k+1, so progress reports k.
        int npp = 1;
        for (const DbfCase& c : cases) {
            current = &c;
            writer->writeCase(c, npp++);
            // caseLog holds the field errors of the case just written; fieldErrors is set even
            // when kv.log cannot take them.
            if (!writer->caseLog().isEmpty()) {
                result.fieldErrors = true;
                logCase(request, writer->caseLog(), result);
            }
            if (progress)
                progress(npp - 1, total);
        }
        current = nullptr;

        DbfDemand demand;
        demand.lpu = request.settings.workingLpu;
        demand.dateSend = request.now.date();
        demand.recordCount = result.caseCount;
        demand.accountSum = writer->moneyTotal();
        if (request.packageMode) {
            const auto period = source.accountPeriod(request.account.number, request.account.date, request.settings.workingLpu);
            // When the source finds no period for the account, both period dates take this fixed
            // date.
            const QDate zero(1899, 12, 30);
            demand.begPeriod = period ? period->first : zero;
            demand.endPeriod = period ? period->second : zero;
            demand.accountDate = request.account.date;
            demand.accountNumber = request.account.number;
            // Only a package's demand carries the checksum and the version.
            demand.withChecksum = true;
            demand.version = dbfDemandVersion(request.programVersion, request.now.time());
        } else {
            demand.begPeriod = request.periodBegin;
            demand.endPeriod = request.periodEnd;
            demand.accountDate = request.now.date();
        }
        writer->writeDemand(demand);
        writer->close();
    } catch (const dbf::DbfWriteError& e) {
        // The files, not the case: a full disk is no fault of the case being written.
        writer.reset();
        DeleteFolderFiles(request.folder);
        dialogs.message(QString::fromUtf8(kDbfCancelledMessage) + QStringLiteral(": ")
                            + (e.noRoom() ? QStringLiteral("на диске нет места, набор в папке %1 не записан")
                                                .arg(QDir::toNativeSeparators(request.folder))
                                          : e.text()),
                        MessageKind::Error);
        return result;
    } catch (const std::exception& e) {
        // Nothing of a failed run may be taken for a set.
        QStringList lines = writer && current ? writer->caseLog() : QStringList();
        // The case's lines are taken from the writer before it is dropped.
        writer.reset();
        DeleteFolderFiles(request.folder);
        const QString reason = QString::fromStdString(e.what());
        if (current) {
            result.failedNib = current->nib;
            // kv.log gets the case's field lines, then the failing nib and the exception text.
            lines << QStringLiteral("Ошибка в случае - ") + result.failedNib << reason;
            logCase(request, lines, result);
            dialogs.message(QString::fromUtf8(kDbfCaseFailedMessage) + result.failedNib, MessageKind::Error);
        }
        QString cancelled = QString::fromUtf8(kDbfCancelledMessage);
        // Without a current case there is no kv.log entry, so the reason goes into the message
        // itself.
        if (!current)
            cancelled += QStringLiteral(": ") + reason;
        if (!result.logFailure.isEmpty()) {
            cancelled += QStringLiteral("\n") + logNote(request, result);
            // The reason of a failed case is told by kv.log; when it is not, here.
            if (current)
                cancelled += QStringLiteral("\n") + reason;
        }
        dialogs.message(cancelled, MessageKind::Error);
        return result;
    }
    if (progress)
        progress(total, total);
    // Package mode shows no end dialog; its caller reads the result instead.
    if (!request.packageMode)
        dialogs.message(QString::fromUtf8(kDbfDoneMessage) + request.folder
                        + (result.fieldErrors ? QStringLiteral("\n") + logNote(request, result) : QString()));
    // Written is set only here, so each earlier return leaves Failed or NothingToExport.
    result.status = DbfExportResult::Status::Written;
    return result;
}

} // namespace taven::exchange
