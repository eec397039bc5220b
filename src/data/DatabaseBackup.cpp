#include "data/DatabaseBackup.h"

#include "data/AttachParameters.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/FileWrite.h"
#include "platform/ProcessRunner.h"
#include "platform/UserDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>

#include <memory>
#include <optional>

namespace taven {

namespace {

QString runTool(const QString& program, const DatabaseLogin& login, const QStringList& arguments)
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
const char* const kRestoreRefused = "Невозможно выполнить восстановление из архива.";

QString text(const char* s) { return QString::fromUtf8(s); }

QString withReason(const char* message, const QString& reason)
{
    return reason.isEmpty() ? text(message) : text(message) + QLatin1Char('\n') + reason;
}

// gbak's question when a volume ends before the copy does (on a restore the
// archive stops short, on a backup the disk takes no more): it asks for
// another file, which no one can give it here.
const QRegularExpression& volumePrompt()
{
    static const QRegularExpression prompt(QStringLiteral("Done with volume #\\d+,[\\s\\S]*?Name:[ \\t]*"));
    return prompt;
}

// The tool's lines as the detail of a message: its prompt left out, a line
// said again told once, the last few kept (a damaged archive may give
// hundreds).
QString toolDetail(const QString& output)
{
    QString rest = output;
    rest.remove(volumePrompt());
    QStringList lines;
    for (const QString& line : rest.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !lines.contains(t))
            lines << t;
    }
    constexpr qsizetype kKept = 8;
    if (lines.size() > kKept)
        lines = QStringList{QStringLiteral("…")} + lines.mid(lines.size() - kKept);
    return lines.join(QLatin1Char('\n'));
}

// A failed tool in the clerk's words: what went wrong when it can be told,
// that the database is as it was (and what else is), and the tool's own
// lines after.
QString toolFailureText(const char* heading, const QString& cause, const QString& output,
                        const QString& alsoUnchanged = {})
{
    QString message = text(heading);
    if (!cause.isEmpty())
        message += QLatin1Char('\n') + cause;
    message += QStringLiteral("\nБаза данных не изменена.");
    if (!alsoUnchanged.isEmpty())
        message += QLatin1Char('\n') + alsoUnchanged;
    if (const QString detail = toolDetail(output); !detail.isEmpty())
        message += QStringLiteral("\n\nСообщение программы:\n") + detail;
    return message;
}

// kept: the copy of the day made before, which the failed one left as it was
// (empty when there is none).
QString backupFailureText(const QString& output, const QString& folder, const QString& kept, const QDate& day)
{
    QString cause;
    if (output.contains(volumePrompt()))
        cause = QStringLiteral("Для копии нет места: диск с папкой %1 заполнен.").arg(QDir::toNativeSeparators(folder));
    const QString keptText = kept.isEmpty() ? QString()
                                            : QStringLiteral("Резервная копия за %1, созданная ранее, сохранена: %2")
                                                  .arg(day.toString(QStringLiteral("dd.MM.yyyy")),
                                                       QDir::toNativeSeparators(kept));
    return toolFailureText(kBackupFailed, cause, output, keptText);
}

QString restoreFailureText(const QString& output, const QString& backup)
{
    const QString file = QDir::toNativeSeparators(backup);
    QString cause;
    if (output.contains(QLatin1String("expected backup description record")))
        cause = QStringLiteral("Файл %1 не является архивом базы данных.").arg(file);
    else if (output.contains(volumePrompt()) || output.contains(QLatin1String("ERROR:expected")) ||
             output.contains(QLatin1String("do not recognize")) || output.contains(QLatin1String("decompression")))
        cause = QStringLiteral("Архив %1 повреждён или записан не полностью.").arg(file);
    return toolFailureText(kRestoreFailed, cause, output);
}

// The mark of a restore under way: which database it shut down, from which
// backup, since when.
struct RestoreMark {
    QString database;
    QString backup;
    QDateTime started;
};

const QString kMarkDatabase = QStringLiteral("database=");
const QString kMarkBackup = QStringLiteral("backup=");
const QString kMarkStarted = QStringLiteral("started=");

// Empty on success, else why the mark could not be written.
QString writeRestoreMark(const QString& file, const RestoreMark& mark)
{
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly)) {
        f.write((kMarkDatabase + mark.database + QLatin1Char('\n') + kMarkBackup + mark.backup + QLatin1Char('\n') +
                 kMarkStarted + mark.started.toString(Qt::ISODate) + QLatin1Char('\n'))
                    .toUtf8());
        if (f.commit())
            return {};
    }
    return QStringLiteral("не удалось записать отметку восстановления %1: %2")
        .arg(QDir::toNativeSeparators(file), f.errorString());
}

// The mark when it names the database; nothing otherwise.
std::optional<RestoreMark> restoreMarkOf(const QString& file, const QString& database)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    RestoreMark mark;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(kMarkDatabase))
            mark.database = line.mid(kMarkDatabase.size());
        else if (line.startsWith(kMarkBackup))
            mark.backup = line.mid(kMarkBackup.size());
        else if (line.startsWith(kMarkStarted))
            mark.started = QDateTime::fromString(line.mid(kMarkStarted.size()), Qt::ISODate);
    }
    if (mark.database.isEmpty() || mark.database != database)
        return std::nullopt;
    return mark;
}

// Held by the restore from its mark until it ends, and by a start while it
// looks at a mark: a mark whose lock another running program holds is a
// restore under way, not a stopped one, and is left to it. A restore that
// was killed leaves the lock of a process that no longer runs, which counts
// as free whatever its age.
std::unique_ptr<QLockFile> restoreLock(const QString& markFile)
{
    auto lock = std::make_unique<QLockFile>(markFile + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    return lock;
}

QString onlineCommand(const QString& database)
{
    return QStringLiteral("gfix -online ") + database;
}

void closeConnection(BackupSession& s)
{
    if (s.beforeClose)
        s.beforeClose();
    s.connection.close();
}

// Opens the connection again and lets the window read anew; false (with the
// message shown) when the database cannot be opened.
bool reopen(BackupSession& s, UserDialogs& dialogs, bool dataReplaced)
{
    const DatabaseLogin login = s.login();
    QString error;
    if (!s.connection.open(login, &error)) {
        dialogs.message(connectionFailedText(login.serverName.trimmed(), error), MessageKind::Error);
        return false;
    }
    if (s.afterReopen)
        s.afterReopen(dataReplaced);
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

// Why the shutdown for the restore did not go through: the other
// connections there are now, or that one came and went while the tool
// tried, or else what the tool said.
QString shutdownRefusal(const QString& toolOutput, int others)
{
    if (others > 0)
        return attachedElsewhere(others);
    if (toolOutput.contains(QLatin1String("shutdown unsuccessful")) || toolOutput.contains(QLatin1String("in use")))
        return QStringLiteral("Пока база данных закрывалась для восстановления, к ней подключился другой "
                              "пользователь или другая программа.\n\nСообщение программы:\n") +
               toolDetail(toolOutput);
    return toolOutput;
}

// The same on a connection of its own, while the run's connection is closed;
// -1 when it cannot be told.
int otherAttachments(const DatabaseLogin& login)
{
    Connection probe;
    return probe.open(login) ? otherAttachments(probe) : -1;
}

// The engine shows a login every attachment, and lets it shut the database
// down, only when it is SYSDBA, the database's owner or acts in the role
// RDB$ADMIN. Empty when the login may restore, else who may.
QString restoreRefusedTo(Connection& connection)
{
    try {
        connection.commitRestart();
        QSqlQuery q = sql::run(connection.database(),
                               QStringLiteral("select trim(CURRENT_USER), trim(CURRENT_ROLE), trim(MON$OWNER) "
                                              "from MON$DATABASE"));
        if (!q.next())
            return {};
        const QString user = q.value(0).toString(), role = q.value(1).toString(), owner = q.value(2).toString();
        if (user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0 || user.compare(owner, Qt::CaseInsensitive) == 0
            || role.compare(QLatin1String("RDB$ADMIN"), Qt::CaseInsensitive) == 0)
            return {};
        const QString who = owner.isEmpty() || owner.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0
                                ? QStringLiteral("SYSDBA")
                                : QStringLiteral("владелец базы данных %1 или SYSDBA").arg(owner);
        return QStringLiteral("Восстановить базу данных из архива может только %1; пользователь %2 этого сделать не может")
            .arg(who, user);
    } catch (const DataError&) {
        return {};  // the shutdown itself will tell
    }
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
// the tools go through the server (so the new file belongs to it) while the
// files are swapped here. A server elsewhere has files this program cannot
// reach.
struct RestorePlace {
    QString file;    // the working database file on this computer
    QString server;  // "host:" or "host/port:" the tools put before a file; empty: embedded
    QString forTools(const QString& path) const { return server + path; }
};

std::optional<RestorePlace> restorePlace(const QString& database)
{
    if (isEmbeddedDatabase(database))
        return RestorePlace{database, QString()};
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
    return RestorePlace{m.captured(3), m.captured(1) + m.captured(2) + QLatin1Char(':')};
}

} // namespace

QString gbakBackup(const QString& program, const DatabaseLogin& login, const QString& backupFile)
{
    if (login.serverName.trimmed().isEmpty())
        return QStringLiteral("не указано имя базы данных");
    return runTool(program, login, {QStringLiteral("-b"), login.serverName.trimmed(), backupFile});
}

QString gbakRestore(const QString& program, const DatabaseLogin& login, const QString& backupFile,
                    const QString& target)
{
    return runTool(program, login, {QStringLiteral("-c"), QStringLiteral("-r"), backupFile, target});
}

QString gfixShutdown(const QString& program, const DatabaseLogin& login, const QString& database)
{
    return runTool(program, login,
                   {QStringLiteral("-shut"), QStringLiteral("full"), QStringLiteral("-attach"), QStringLiteral("0"),
                    database});
}

QString gfixOnline(const QString& program, const DatabaseLogin& login, const QString& database)
{
    return runTool(program, login, {QStringLiteral("-online"), database});
}

bool refusedAsShutDown(const DatabaseLogin& login)
{
    const AttachParameters parameters(login);
    const QByteArray name = login.serverName.trimmed().toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (!isc_attach_database(status, 0, name.constData(), &db, short(parameters.bytes().size()),
                             parameters.bytes().constData())) {
        isc_detach_database(status, &db);
        return false;
    }
    // (kind, value) pairs; a counted text takes three places
    for (const ISC_STATUS* v = status; v < status + ISC_STATUS_LENGTH - 1 && v[0] != isc_arg_end;
         v += v[0] == isc_arg_cstring ? 3 : 2)
        if (v[0] == isc_arg_gds && v[1] == isc_shutdown)
            return true;
    return false;
}

QString restoreMarkFile(const QString& programDir)
{
    return programDir + QStringLiteral("Backup/restore.mark");
}

QString connectionFailedText(const QString& serverName, const QString& cause)
{
    return text(ConnectionFailedMessage) + serverName + (cause.isEmpty() ? QString() : QLatin1Char('\n') + cause);
}

namespace {

QString restoreOf(const RestoreMark& mark)
{
    return QStringLiteral("Восстановление из архива %1, начатое %2")
        .arg(QDir::toNativeSeparators(mark.backup), mark.started.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
}

QString stoppedRestore(const RestoreMark& mark) { return restoreOf(mark) + QStringLiteral(", было прервано"); }

// A restore stopped between the two renames of its swap left no file under
// the database's name: the old file waits under the saved name, shut down,
// and the restored copy under its own, whole, since the tool had succeeded
// before the first rename. The restored copy takes the name, which finishes
// the restore (note: which data the database holds); without it the old
// file goes back, still shut down, for the start to bring online as after
// any stopped restore. failure: neither could be done.
struct SwapRepair {
    QString note;
    QString failure;
};

SwapRepair repairStoppedSwap(const RestoreMark& mark, const DatabaseLogin& login, const QString& shutdownProgram)
{
    const std::optional<RestorePlace> place = restorePlace(mark.database);
    if (!place || QFileInfo::exists(place->file))
        return {};
    const QString database = place->file;
    const QString restored = database + QStringLiteral(".restore");
    const QString saved = savedDatabaseFile(database);
    const auto native = [](const QString& f) { return QDir::toNativeSeparators(f); };
    const QString stopped = stoppedRestore(mark) + QStringLiteral(" при замене файлов базы данных");
    QString reason;
    if (QFileInfo(restored).isFile()) {
        if (renameFile(restored, database, &reason)) {
            QString note = stopped + QStringLiteral("; оно завершено: в базе данных теперь данные из архива.");
            if (QFileInfo(saved).isFile()) {
                // shut down for the restore, it is a working database again
                const QString online = gfixOnline(shutdownProgram, login, place->forTools(saved));
                note += QStringLiteral(" Прежняя база данных сохранена в файле %1").arg(native(saved)) +
                        (online.isEmpty() ? QStringLiteral(".") : QStringLiteral(" и оставлена закрытой: %1").arg(online));
            }
            return {note, {}};
        }
    } else if (QFileInfo(saved).isFile()) {
        if (renameFile(saved, database, &reason))
            return {};
    } else {
        reason = QStringLiteral("нет ни восстановленной копии, ни прежней базы данных");
    }
    return {{},
            stopped + QStringLiteral(". Файла базы данных %1 нет; восстановленная копия — %2, прежняя база данных — "
                                     "%3: %4")
                          .arg(native(database), native(restored), native(saved), reason)};
}

} // namespace

StartConnection openAtStart(Connection& connection, const DatabaseLogin& login, const QString& programDir,
                            const QString& shutdownProgram)
{
    StartConnection r;
    const QString database = login.serverName.trimmed();
    const QString markFile = restoreMarkFile(programDir);
    const std::optional<RestoreMark> mark = restoreMarkOf(markFile, database);
    const std::unique_ptr<QLockFile> lock = restoreLock(markFile);
    if (mark && !lock->tryLock(0)) {
        r.failure = restoreOf(*mark) + QStringLiteral(", идет в другой копии программы. Дождитесь его окончания и "
                                                      "запустите программу снова.");
        return r;
    }
    if (mark) {
        const SwapRepair repair = repairStoppedSwap(*mark, login, shutdownProgram);
        if (!repair.failure.isEmpty()) {
            r.failure = repair.failure;
            return r;
        }
        if (!repair.note.isEmpty()) {
            // the restore is done: what is left is the start's own
            QFile::remove(markFile);
            if (connection.open(login, &r.failure)) {
                r.open = true;
                r.note = repair.note;
            } else {
                r.failure += QLatin1Char('\n') + repair.note;
            }
            return r;
        }
    }
    if (connection.open(login, &r.failure)) {
        // the restore got through, or the database was brought online by hand
        if (mark)
            QFile::remove(markFile);
        r.open = true;
        return r;
    }
    if (!refusedAsShutDown(login))
        return r;
    if (!mark) {
        r.failure += QLatin1Char('\n') +
                     QStringLiteral("База данных закрыта (shutdown). Открыть её может SYSDBA или владелец базы данных "
                                    "командой: %1")
                         .arg(onlineCommand(database));
        return r;
    }
    const QString stopped = stoppedRestore(*mark);
    // The files are swapped only after the tool succeeded, and the restored
    // file is online: a database still shut down holds the data of before.
    if (const QString online = gfixOnline(shutdownProgram, login, database); !online.isEmpty()) {
        r.failure += QLatin1Char('\n') + stopped +
                     QStringLiteral(", и база данных осталась закрытой (shutdown). Открыть её может SYSDBA или "
                                    "владелец базы данных командой: %1\n")
                         .arg(onlineCommand(database)) +
                     online;
        return r;
    }
    QFile::remove(markFile);
    if (!connection.open(login, &r.failure))
        return r;
    r.open = true;
    r.note = stopped + QStringLiteral(". База данных, остававшаяся закрытой (shutdown), открыта снова; в ней "
                                      "прежние данные.");
    return r;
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
    // the folders this backup makes, the innermost first
    QStringList made;
    for (QString f = folder; !QFileInfo::exists(f) && f.startsWith(s.programDir); f = QFileInfo(f).path())
        made << f;
    if (!QDir().mkpath(folder)) {
        dialogs.message(withReason(kBackupFailed, QStringLiteral("не удалось создать папку ") +
                                                      QDir::toNativeSeparators(folder)));
        return BackupOutcome::Failed;
    }
    // The tool writes beside the day's copy, which the new one replaces only
    // once it is whole: a copy that fails (a full disk) costs nothing of the
    // one made before. gbak removes what it wrote when it fails.
    const QString file = backupFile(s.programDir, s.today);
    const QString part = file + QStringLiteral(".part");
    QString failure;
    if (!removeIfThere(part, &failure)) {
        dialogs.message(withReason(kBackupFailed, failure));
        return BackupOutcome::Failed;
    }
    const DatabaseLogin login = s.login();
    closeConnection(s);
    failure = gbakBackup(s.program, login, part);
    if (failure.isEmpty()) {
        if (const int error = renameOver(part, file); error != 0)
            failure = QStringLiteral("не удалось переименовать %1 в %2: %3")
                          .arg(QDir::toNativeSeparators(part), QDir::toNativeSeparators(file), fileWriteErrorText(error));
    }
    if (!failure.isEmpty()) {
        QFile::remove(part);
        for (const QString& f : std::as_const(made))
            QDir().rmdir(f);  // only while it holds nothing
    }
    if (!reopen(s, dialogs, false))
        return BackupOutcome::Failed;
    if (!failure.isEmpty()) {
        dialogs.message(backupFailureText(failure, folder, QFileInfo::exists(file) ? file : QString(), s.today));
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
    // works on would be swapped under him. It is shut down for exclusive use
    // before the tool runs, which the engine refuses while anyone else is
    // attached, and so it stays until the files are swapped.
    if (const QString who = restoreRefusedTo(s.connection); !who.isEmpty()) {
        dialogs.message(text(kRestoreRefused) + QLatin1Char('\n') + who, MessageKind::Error);
        return BackupOutcome::Failed;
    }
    const QString others = attachedElsewhere(otherAttachments(s.connection));
    if (!others.isEmpty()) {
        dialogs.message(withReason(kFileBusy, others));
        return BackupOutcome::Failed;
    }
    const QString database = place->file;
    const QString restored = database + QStringLiteral(".restore");
    const QString saved = savedDatabaseFile(database);

    // Stopped while the database is down, the restore leaves this mark for
    // the next start, which brings the database online again.
    const QString mark = restoreMarkFile(s.programDir);
    const std::unique_ptr<QLockFile> running = restoreLock(mark);
    if (!running->tryLock(0)) {
        dialogs.message(text(kRestoreRefused) + QLatin1Char('\n') +
                            (running->error() == QLockFile::LockFailedError
                                 ? QStringLiteral("Восстановление из архива уже идет в другой копии программы.")
                                 : QStringLiteral("не удалось записать отметку восстановления %1")
                                       .arg(QDir::toNativeSeparators(mark + QStringLiteral(".lock")))),
                        MessageKind::Error);
        return BackupOutcome::Failed;
    }
    if (const QString failure = writeRestoreMark(mark, {login.serverName.trimmed(), chosen, QDateTime::currentDateTime()});
        !failure.isEmpty()) {
        dialogs.message(text(kRestoreRefused) + QLatin1Char('\n') + failure, MessageKind::Error);
        return BackupOutcome::Failed;
    }

    closeConnection(s);
    // Until the swap every way out brings the working database online again,
    // opens it and only then tells: while the box shows, the window reads its
    // lists through the connection. A database that cannot be brought online
    // keeps the mark, by which the next start does it.
    const auto bringOnline = [&]() {
        QFile::remove(restored);
        QString online = gfixOnline(s.shutdownProgram, login, place->forTools(database));
        // The tool refuses a database that is not shut down: online all the same.
        if (!online.isEmpty() && !refusedAsShutDown(login))
            online.clear();
        if (online.isEmpty())
            QFile::remove(mark);
        return online;
    };
    const auto putBack = [&](QString message) {
        if (const QString online = bringOnline(); !online.isEmpty())
            message += QLatin1Char('\n') + online;
        reopen(s, dialogs, false);
        dialogs.message(message);
        return BackupOutcome::Failed;
    };
    if (const QString failure = gfixShutdown(s.shutdownProgram, login, place->forTools(database)); !failure.isEmpty()) {
        // The tool may have taken the database down, or left its shutdown
        // under way, whatever it answered.
        const QString online = bringOnline();
        // someone came meanwhile, or the engine said why not
        const int lateComers = online.isEmpty() ? otherAttachments(login) : -1;
        reopen(s, dialogs, false);
        QString message = withReason(kFileBusy, shutdownRefusal(failure, lateComers));
        if (!online.isEmpty())
            message += QLatin1Char('\n') + online;
        dialogs.message(message);
        return BackupOutcome::Failed;
    }
    // the working file is never touched before the tool succeeded
    QString reason;
    if (!removeIfThere(restored, &reason))
        return putBack(withReason(kRestoreFailed, reason));
    if (const QString failure = gbakRestore(s.program, login, chosen, place->forTools(restored)); !failure.isEmpty())
        return putBack(restoreFailureText(failure, chosen));

    // The restore succeeded: only now the working file makes room for it.
    bool swapped = removeIfThere(saved, &reason) && renameFile(database, saved, &reason);
    if (swapped && s.betweenRenames)
        s.betweenRenames();
    if (swapped && !renameFile(restored, database, &reason)) {
        QString back;
        if (!renameFile(saved, database, &back))
            reason += QLatin1Char('\n') + back;
        swapped = false;
    }
    if (!swapped)
        return putBack(withReason(kFileBusy, reason));
    // the file under the database's name is the restored one, online
    QFile::remove(mark);
    // The old database kept beside the new one is a working database again.
    const QString savedOnline = gfixOnline(s.shutdownProgram, login, place->forTools(saved));
    if (!reopen(s, dialogs, true))
        return BackupOutcome::Failed;
    dialogs.message(savedOnline.isEmpty()
                        ? text(kRestoreDone)
                        : text(kRestoreDone) + QLatin1Char('\n') +
                              QStringLiteral("Прежняя база данных %1 оставлена закрытой: %2")
                                  .arg(QDir::toNativeSeparators(saved), savedOnline));
    return BackupOutcome::Done;
}

} // namespace taven
