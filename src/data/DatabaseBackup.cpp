#include "data/DatabaseBackup.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <optional>

namespace taven {

namespace {

QString runGbak(const QString& program, const DatabaseLogin& login, const QStringList& arguments)
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    // an empty user is the one an embedded database takes without a password
    request.environment.insert(QStringLiteral("ISC_USER"),
                               login.user.isEmpty() ? QStringLiteral("SYSDBA") : login.user);
    if (!login.password.isEmpty())
        request.environment.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    const ProcessResult r = runProcess(request);
    if (r.succeeded())
        return {};
    if (!r.started)
        return r.errorText.isEmpty() ? QStringLiteral("программа %1 не запускается").arg(program)
                                     : QStringLiteral("программа %1 не запускается: %2").arg(program, r.errorText);
    const QString out = QString::fromLocal8Bit(r.standardError + r.standardOutput).trimmed();
    return out.isEmpty() ? QStringLiteral("код завершения %1").arg(r.exitCode) : out;
}

const char* const kBackupQuestion =
    "Внимание! Создание резервной копии возможно только на компьютере, на котором находится база данных. "
    "Перед выполнением данной операции необходимо чтобы все остальные пользователи вышли из данной программы. "
    "Продолжить?";
const char* const kBackupFailed = "Ошибка при создании резервной копии!";
const char* const kBackupDone = "Резервная копия создана успешно.";
const char* const kNoBackupFolder = "Резервный архив не был создан";
const char* const kRestoreQuestion =
    "ВНИМАНИЕ! Востановление из резервной копии приведет к потере текущих данных. Продолжить?";
const char* const kBackupFilter = "Архивные файлы Interbase (*.gbk)";
const char* const kFileBusy = "Невозможно выполнить восстановление из архива.\n"
                              " Возможно, база данных занята пользователем. Необходимо всем пользователям выйти "
                              "из программы";
const char* const kRestoreFailed = "Ошибка при восстановлении данных из архива.";
const char* const kRestoreDone = "Данные из резервного архива востановлены успешно.";

QString text(const char* s) { return QString::fromUtf8(s); }

QString withReason(const char* message, const QString& reason)
{
    return reason.isEmpty() ? text(message) : text(message) + QLatin1Char('\n') + reason;
}

void closeConnection(BackupSession& s)
{
    if (s.beforeClose)
        s.beforeClose();
    s.connection.close();
}

// Opens the connection again and lets the window read anew; false (with the
// message shown) when the database cannot be opened.
bool reopen(BackupSession& s, UserDialogs& dialogs)
{
    const DatabaseLogin login = s.login();
    QString error;
    if (!s.connection.open(login, &error)) {
        dialogs.message(text(ConnectionFailedMessage) + login.serverName.trimmed() +
                            (error.isEmpty() ? QString() : QLatin1Char('\n') + error),
                        MessageKind::Error);
        return false;
    }
    if (s.afterReopen)
        s.afterReopen();
    return true;
}

// The attachments to the database other than the connection's own (the
// engine's own workers not counted); what is pending is committed first, as
// the engine shows a transaction the attachments of its start. -1 when the
// count cannot be read.
int otherAttachments(Connection& connection)
{
    try {
        connection.commitRestart();
        return sql::scalar(connection.database(),
                           QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                          "CURRENT_CONNECTION and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
            .toInt();
    } catch (const DataError&) {
        return -1;
    }
}

// Why the database cannot be replaced while others use it; empty when no
// one else is attached.
QString attachedElsewhere(int others)
{
    if (others == 0)
        return {};
    if (others < 0)
        return QStringLiteral("не удалось узнать, кто ещё подключен к базе данных");
    return QStringLiteral("Других подключений к базе данных: %1").arg(others);
}

// The same on a connection of its own, while the run's connection is closed.
QString attachedElsewhere(const DatabaseLogin& login)
{
    Connection probe;
    QString error;
    if (!probe.open(login, &error))
        return QStringLiteral("база данных не открывается: ") + error;
    return attachedElsewhere(otherAttachments(probe));
}

// Removes a file that is in the way; false with the reason when it stays.
bool removeIfThere(const QString& path, QString* reason)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QFile f(path);
    if (f.remove())
        return true;
    *reason = QStringLiteral("не удалось удалить %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
}

bool renameFile(const QString& from, const QString& to, QString* reason)
{
    QFile f(from);
    if (f.rename(to))
        return true;
    *reason = QStringLiteral("не удалось переименовать %1 в %2: %3")
                  .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), f.errorString());
    return false;
}

// Where the restore builds the new database and which file it swaps: for an
// embedded database both are the file itself; for a server on this computer
// the tool goes through the server (so the new file belongs to it) while the
// files are swapped here. A server elsewhere has files this program cannot
// reach.
struct RestorePlace {
    QString file;        // the working database file on this computer
    QString toolTarget;  // what the tool is given for file + ".restore"
};

std::optional<RestorePlace> restorePlace(const QString& database)
{
    if (isEmbeddedDatabase(database))
        return RestorePlace{database, database + QStringLiteral(".restore")};
    // "host:path" or "host/port:path"
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,})(/[^:/\\\\]+)?:(.+)$"));
    const QRegularExpressionMatch m = server.match(database);
    if (!m.hasMatch())
        return std::nullopt;
    const QString host = m.captured(1).toLower();
    const bool local = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
                       host == QSysInfo::machineHostName().toLower();
    if (!local)
        return std::nullopt;
    const QString file = m.captured(3);
    return RestorePlace{file, m.captured(1) + m.captured(2) + QLatin1Char(':') + file + QStringLiteral(".restore")};
}

} // namespace

QString gbakBackup(const QString& program, const DatabaseLogin& login, const QString& backupFile)
{
    if (login.serverName.trimmed().isEmpty())
        return QStringLiteral("не указано имя базы данных");
    return runGbak(program, login, {QStringLiteral("-b"), login.serverName.trimmed(), backupFile});
}

QString gbakRestore(const QString& program, const DatabaseLogin& login, const QString& backupFile,
                    const QString& target)
{
    return runGbak(program, login, {QStringLiteral("-c"), QStringLiteral("-r"), backupFile, target});
}

QString backupFolder(const QString& programDir, const QDate& day)
{
    return programDir + QStringLiteral("Backup/") + day.toString(QStringLiteral("ddMMyy"));
}

QString backupFile(const QString& programDir, const QDate& day)
{
    return backupFolder(programDir, day) + QStringLiteral("/kv") + day.toString(QStringLiteral("ddMMyy")) +
           QStringLiteral(".gbk");
}

QString savedDatabaseFile(const QString& databaseFile)
{
    const QFileInfo info(databaseFile);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? databaseFile : databaseFile.left(databaseFile.size() - suffix.size() - 1);
    return base + QStringLiteral(".BAK");
}

BackupOutcome backupDatabaseCommand(BackupSession& s, UserDialogs& dialogs)
{
    if (dialogs.question(text(kBackupQuestion), DialogButton::Yes | DialogButton::No, MessageKind::Warning) !=
        DialogButton::Yes)
        return BackupOutcome::Declined;
    const QString folder = backupFolder(s.programDir, s.today);
    if (!QDir().mkpath(folder)) {
        dialogs.message(withReason(kBackupFailed, QStringLiteral("не удалось создать папку ") +
                                                      QDir::toNativeSeparators(folder)));
        return BackupOutcome::Failed;
    }
    const DatabaseLogin login = s.login();
    closeConnection(s);
    const QString failure = gbakBackup(s.program, login, backupFile(s.programDir, s.today));
    if (!reopen(s, dialogs))
        return BackupOutcome::Failed;
    if (!failure.isEmpty()) {
        dialogs.message(withReason(kBackupFailed, failure));
        return BackupOutcome::Failed;
    }
    dialogs.message(text(kBackupDone) + QDir::toNativeSeparators(folder));
    return BackupOutcome::Done;
}

BackupOutcome restoreDatabaseCommand(BackupSession& s, UserDialogs& dialogs)
{
    const QString backups = s.programDir + QStringLiteral("Backup");
    if (!QFileInfo(backups).isDir()) {
        dialogs.message(text(kNoBackupFolder), MessageKind::Error);
        return BackupOutcome::Declined;
    }
    if (dialogs.question(text(kRestoreQuestion), DialogButton::Yes | DialogButton::No, MessageKind::Warning) !=
        DialogButton::Yes)
        return BackupOutcome::Declined;
    const QString chosen = dialogs.chooseFile(QString(), backups, text(kBackupFilter));
    if (chosen.isEmpty())
        return BackupOutcome::Declined;

    const DatabaseLogin login = s.login();
    // The files are swapped here, so the database must be a file of this computer.
    const std::optional<RestorePlace> place = restorePlace(login.serverName.trimmed());
    if (!place || !QFileInfo(place->file).isFile()) {
        dialogs.message(withReason(kFileBusy, QStringLiteral("файл базы данных %1 не найден на этом компьютере")
                                                  .arg(QDir::toNativeSeparators(login.serverName.trimmed()))));
        return BackupOutcome::Failed;
    }
    // On this system a file in use can be renamed: the database another user
    // works on would be swapped under him. Nobody else may be attached, now
    // and when the files are swapped.
    const QString others = attachedElsewhere(otherAttachments(s.connection));
    if (!others.isEmpty()) {
        dialogs.message(withReason(kFileBusy, others));
        return BackupOutcome::Failed;
    }
    const QString database = place->file;
    const QString restored = database + QStringLiteral(".restore");
    const QString saved = savedDatabaseFile(database);

    closeConnection(s);
    QString reason;
    QString failure;
    if (!removeIfThere(restored, &reason))
        failure = reason;
    else
        failure = gbakRestore(s.program, login, chosen, place->toolTarget);
    if (failure.isEmpty()) {
        const QString lateComers = attachedElsewhere(login);
        if (!lateComers.isEmpty()) {
            QFile::remove(restored);
            dialogs.message(withReason(kFileBusy, lateComers));
            reopen(s, dialogs);
            return BackupOutcome::Failed;
        }
    }
    if (!failure.isEmpty()) {
        // whatever the tool left goes; the working file was never touched
        QFile::remove(restored);
        dialogs.message(withReason(kRestoreFailed, failure));
        reopen(s, dialogs);
        return BackupOutcome::Failed;
    }

    // The restore succeeded: only now the working file makes room for it.
    bool swapped = removeIfThere(saved, &reason) && renameFile(database, saved, &reason);
    if (swapped && !renameFile(restored, database, &reason)) {
        QString back;
        if (!renameFile(saved, database, &back))
            reason += QLatin1Char('\n') + back;
        swapped = false;
    }
    if (!swapped) {
        QFile::remove(restored);
        dialogs.message(withReason(kFileBusy, reason));
        reopen(s, dialogs);
        return BackupOutcome::Failed;
    }
    if (!reopen(s, dialogs))
        return BackupOutcome::Failed;
    dialogs.message(text(kRestoreDone));
    return BackupOutcome::Done;
}

} // namespace taven
