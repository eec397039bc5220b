/*
 * Runs the script files found in the delete, create, update and insert subfolders of the program's
 * sql folder against the data module's database, and records the outcome in the update log.
 * runFolder lists a folder's .sql files in case-insensitive name order and hands each one to
 * runScriptFile. runScriptFile decodes the file as windows-1251, splits it by the name rule of
 * statementsOf and executes it inside one dm.part. A file that ran is deleted; one that failed is
 * renamed through errorPathFor and collected as a ScriptFailure. RunSqlFolder and RunSqlFolders
 * commit after each file, while readSQL001 leaves the work in the open transaction and reports
 * failures at once.
 */
#include "data/SqlFolders.h"

#include "data/DM.h"
#include "data/DataError.h"
#include "platform/CodePage.h"
#include "platform/UserDialogs.h"
#include "platform/Utility.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace taven {
namespace {

QString folderOf(const QString& programDir, const QString& kind)
{
    // For example, the program folder C:/P and the kind update give C:/P/sql/update.
    return QDir(programDir).filePath(QStringLiteral("sql/") + kind);
}

// The statements of one script file, as the file's name says.
QStringList statementsOf(const QString& fileName, const QString& text)
{
    // Without a leading underscore the whole text is one statement, so a procedure body with inner
    // semicolons reaches the server intact. A blank file gives no statements, runs as an empty
    // success and is deleted.
    if (!fileName.startsWith(QLatin1Char('_')))
        return text.trimmed().isEmpty() ? QStringList() : QStringList{text};
    // The alternation accepts CRLF, CR and LF line ends, and it tries CRLF first so that the pair
    // counts as a single break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList statements;
    for (const QString& line : text.split(lineBreak))
        if (!line.trimmed().isEmpty())
            statements.append(line);
    return statements;
}

// A free name for the kept copy of a failed script.
QString errorPathFor(const QString& path)
{
    QString candidate = path + QStringLiteral(".err");
    // Tries name.sql.err, then name.sql.2.err, name.sql.3.err and so on, so an earlier kept copy
    // is not overwritten by a later failure.
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".%1.err").arg(n);
    return candidate;
}

// Runs one file in its own savepoint. True when every statement ran (and,
// with commit, the work was committed); the error text otherwise.
bool runScriptFile(TDM& dm, const QString& path, bool commit, QString* error)
{
    QFile file(path);
    // A file that cannot be opened counts as a failed script, so runFolder renames and logs it
    // like one.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("файл не читается: ") + file.errorString();
        return false;
    }
    // The whole file is decoded before the name rule looks for line breaks in it.
    const QString text = decodeText(file.readAll(), CodePage::Windows1251);
    file.close();
    const QStringList statements = statementsOf(QFileInfo(path).fileName(), text);

    // Statements as written (a procedure body keeps its ":names"), each
    // file a part of its own: a failure leaves no trace of the file.
    try {
        dm.part([&] {
            QSqlQuery query(dm.database());
            for (const QString& statement : statements) {
                // finish releases the previous statement's result before the same query object
                // runs the next one.
                query.finish();
                // The first failing statement throws out of the part, which undoes this file's
                // earlier statements; the statements after it are not tried.
                if (!query.exec(statement))
                    throw DataError(query.lastError().text());
            }
        });
    } catch (const DataError& e) {
        *error = e.text();
        return false;
    }
    // Scripts bring the grouping tables and the other reference rows.
    dm.referenceData.changed();
    // Without commit (the readSQL001 path), the file's statements stay pending in the run's
    // transaction.
    if (!commit)
        return true;
    try {
        dm.commitRestart();
    } catch (const DataError& e) {
        *error = e.text();  // the failed commit has rolled back already
        return false;
    }
    return true;
}

void runFolder(TDM& dm, const QString& programDir, const QString& kind, bool commit,
               QList<ScriptFailure>* failures)
{
    // Only the four known kinds pass, so kind cannot name any other folder under sql.
    if (!sqlFolderKinds().contains(kind))
        throw DataError(QStringLiteral("Неизвестная папка сценариев: ") + kind);
    const QString folder = folderOf(programDir, kind);
    QDir dir(folder);
    if (!dir.exists())
        return;
    // An unreadable folder is not left to fail at every start: with commit the open transaction is
    // rolled back, then its files are deleted, the folder is removed and the event is logged.
    if (!dir.isReadable()) {
        if (commit)
            dm.rollbackRestart();
        DeleteFolderFiles(folder);
        QDir().rmdir(folder);
        appendUpdateLog(programDir, QStringLiteral("Папка %1 не читается, её файлы удалены").arg(folder));
        // Only the non-committing readSQL001 path shows the error dialog; the committing path only
        // logs.
        if (!commit)
            dm.dialogs().message(QStringLiteral("Ошибка при обновлении"), MessageKind::Error);
        return;
    }

    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // Other extensions, including the .err copies of earlier failures, are skipped, as is a
        // file that has vanished since the listing.
        if (!entry.fileName().endsWith(QStringLiteral(".sql"), Qt::CaseInsensitive) || !entry.exists())
            continue;
        const QString path = entry.filePath();
        QString error;
        if (runScriptFile(dm, path, commit, &error)) {
            // A script that ran but cannot be deleted stays in place and runs again at the next
            // start; only the log tells of it.
            if (!QFile::remove(path))
                appendUpdateLog(programDir,
                                QStringLiteral("Сценарий %1 выполнен, но не удален: он будет выполнен снова").arg(path));
            continue;
        }
        const QString kept = errorPathFor(path);
        // If renaming fails, the file keeps its .sql name and is tried again at the next start;
        // the log line says which case happened.
        const bool renamed = QFile::rename(path, kept);
        appendUpdateLog(programDir, QStringLiteral("Сценарий %1 не выполнен: %2%3")
                                        .arg(path, error,
                                             renamed ? QStringLiteral(" (сохранен как %1)").arg(QFileInfo(kept).fileName())
                                                     : QStringLiteral(" (файл не переименован)")));
        if (failures)
            failures->append({path, error});
    }
    // Succeeds only when nothing is left in the folder.
    QDir().rmdir(folder);
}

} // namespace

const QStringList& sqlFolderKinds()
{
    static const QStringList kinds = {QStringLiteral("delete"), QStringLiteral("create"), QStringLiteral("update"),
                                      QStringLiteral("insert")};
    return kinds;
}

QString updateLogPath(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("refupdate.log"));
}

void appendUpdateLog(const QString& programDir, const QString& line)
{
    QFile log(updateLogPath(programDir));
    // Logging is best effort: if the log cannot be opened, the line is dropped without a word.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString stamped =
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char(' ') + line;
    QString safe;
    // Each character is checked on its own, so a character windows-1251 lacks, say in a path,
    // becomes '?' instead of spoiling the whole line.
    for (QChar c : stamped)
        safe.append(canEncode(QString(c), CodePage::Windows1251) ? c : QChar(u'?'));
    // Each line ends with CRLF.
    log.write(encodeText(safe, CodePage::Windows1251) + "\r\n");
}

void RunSqlFolder(TDM& dm, const QString& programDir, const QString& kind, QList<ScriptFailure>* failures)
{
    runFolder(dm, programDir, kind, true, failures);
}

QList<ScriptFailure> RunSqlFolders(TDM& dm, const QString& programDir)
{
    QList<ScriptFailure> failures;
    // The failures of all four folders gather in one list, for a single message at the end.
    for (const QString& kind : sqlFolderKinds())
        RunSqlFolder(dm, programDir, kind, &failures);
    return failures;
}

void readSQL001(TDM& dm, const QString& programDir, const QString& kind)
{
    QList<ScriptFailure> failures;
    // false: nothing is committed, and the failures are shown right after this folder.
    runFolder(dm, programDir, kind, false, &failures);
    reportScriptFailures(dm, failures);
}

QString scriptFailuresMessage(const QList<ScriptFailure>& failures)
{
    if (failures.isEmpty())
        return {};
    QString text = QStringLiteral("Не выполнены сценарии обновления (сохранены с расширением .err, "
                                  "причины записаны в refupdate.log):");
    for (const ScriptFailure& f : failures)
        text += QStringLiteral("\n") + QDir::toNativeSeparators(f.file) + QStringLiteral(": ") + f.error;
    return text;
}

void reportScriptFailures(TDM& dm, const QList<ScriptFailure>& failures)
{
    const QString text = scriptFailuresMessage(failures);
    if (!text.isEmpty())
        dm.dialogs().message(text, MessageKind::Warning);
}

} // namespace taven
