// Backup and restore of the working database through the server's gbak,
// while this program holds the database: the dated backup file, a restore
// that swaps the files only after the tool succeeded, the old database kept
// and reopened on every failure, and the tool's arguments and credentials.

#include "data/DatabaseBackup.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/FileBytes.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

using namespace taven;

namespace {

const QDate kToday(2026, 3, 9);

class DatabaseBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // blanks and a quote in the folder: each path must reach the tool whole
        programDir = db.folder() + QStringLiteral("/prog dir 'a b'/");
        ASSERT_TRUE(QDir().mkpath(programDir));
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, SUR_NAME, ACCOUNT, AC_DATE, BDATE) values"
                               " ('001', 1, 'Иванов', 12, ?, ?)"),
                {QDate(2024, 2, 1), QDate(1950, 5, 6)});
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, SUR_NAME) values ('002', 2, 'Петрова')"));
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, MKB) values"
                               " ('001', 1, 1, '001', ?, 'I10')"),
                {QDate(2024, 1, 10)});
        db.connection().commitRestart();
    }

    BackupSession session()
    {
        return BackupSession{db.connection(),       [this] { return login; }, programDir, kToday,
                             QString::fromLatin1(GbakProgram), [this] { ++closed; },
                             [this](bool replaced) {
                                 ++reopened;
                                 reopenedWith << replaced;
                             }};
    }

    void answerYesAndChoose(const QString& file)
    {
        dialogs.answers.enqueue(DialogButton::Yes);
        dialogs.files.enqueue(file);
    }

    BackupOutcome backup()
    {
        dialogs.answers.enqueue(DialogButton::Yes);
        BackupSession s = session();
        return backupDatabaseCommand(s, dialogs);
    }
    BackupOutcome restore(const QString& file)
    {
        answerYesAndChoose(file);
        BackupSession s = session();
        return restoreDatabaseCommand(s, dialogs);
    }

    int cases() { return sql::scalar(db.db(), QStringLiteral("select count(*) from PACIENT")).toInt(); }

    test::TempDatabase db;
    DatabaseLogin login = db.login();
    ScriptedUserDialogs dialogs;
    QString programDir;
    int closed = 0;
    int reopened = 0;
    QList<bool> reopenedWith;  // whether other data came in, each time
};

// Every row of a table, ordered by its key, each as its values.
QList<QVariantList> rowsOf(const QSqlDatabase& database, const QString& table, const QString& order)
{
    QSqlQuery q = sql::run(database, QStringLiteral("select * from %1 order by %2").arg(table, order));
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

TEST(BackupNames, DatedFolderFileAndSavedName)
{
    EXPECT_EQ(backupFolder(QStringLiteral("/opt/kv/"), kToday), QStringLiteral("/opt/kv/Backup/090326"));
    EXPECT_EQ(backupFile(QStringLiteral("/opt/kv/"), kToday), QStringLiteral("/opt/kv/Backup/090326/kv090326.gbk"));
    EXPECT_EQ(savedDatabaseFile(QStringLiteral("/data/kv.fdb")), QStringLiteral("/data/kv.BAK"));
    EXPECT_EQ(savedDatabaseFile(QStringLiteral("/data/v1.2/KV")), QStringLiteral("/data/v1.2/KV.BAK"));
}

TEST_F(DatabaseBackup, BackupWhileHeldRestoresIntoAnEqualDatabase)
{
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
    const QString file = backupFile(programDir, kToday);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Резервная копия создана успешно.") + backupFolder(programDir, kToday));
    EXPECT_GT(QFileInfo(file).size(), 0);
    // the program goes on on its connection
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(reopened, 1);
    EXPECT_EQ(cases(), 2);

    // a second backup of the day replaces the first
    ASSERT_EQ(backup(), BackupOutcome::Done);
    EXPECT_EQ(QDir(backupFolder(programDir, kToday)).entryList(QDir::Files), QStringList(QStringLiteral("kv090326.gbk")));

    const QString copy = db.folder() + QStringLiteral("/copy of kv.fdb");
    ASSERT_EQ(gbakRestore(QString::fromLatin1(GbakProgram), login, file, copy), QString());
    DatabaseLogin copyLogin = login;
    copyLogin.serverName = copy;
    Connection other;
    ASSERT_TRUE(other.open(copyLogin));
    for (const char* table : {"PACIENT", "PACMOV"}) {
        const QList<QVariantList> original = rowsOf(db.db(), QString::fromLatin1(table), QStringLiteral("LPU, INDEF"));
        EXPECT_EQ(rowsOf(other.database(), QString::fromLatin1(table), QStringLiteral("LPU, INDEF")), original) << table;
        EXPECT_FALSE(original.isEmpty());
    }
}

TEST_F(DatabaseBackup, RestorePutsTheBackupInPlaceAndKeepsTheOldFile)
{
    ASSERT_EQ(backup(), BackupOutcome::Done);
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();
    ASSERT_EQ(cases(), 1);

    dialogs.clear();
    ASSERT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Done) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.texts(),
              QStringList({QStringLiteral("ВНИМАНИЕ! Востановление из резервной копии приведет к потере текущих "
                                          "данных. Продолжить?"),
                           QStringLiteral("Данные из резервного архива востановлены успешно.")}));
    EXPECT_EQ(cases(), 2);
    EXPECT_TRUE(QFileInfo(savedDatabaseFile(db.path())).isFile());
    EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".restore")));
    EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
    EXPECT_EQ(reopened, 2);
}

TEST_F(DatabaseBackup, ADamagedBackupLeavesTheWorkingDatabaseAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("Backup")));
    const QString damaged = programDir + QStringLiteral("Backup/kv damaged.gbk");
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a backup at all");
    }
    const QList<QVariantList> before = rowsOf(db.db(), QStringLiteral("PACIENT"), QStringLiteral("LPU, INDEF"));

    EXPECT_EQ(restore(damaged), BackupOutcome::Failed);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ошибка при восстановлении данных из архива.\n")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(rowsOf(db.db(), QStringLiteral("PACIENT"), QStringLiteral("LPU, INDEF")), before);
    EXPECT_EQ(reopened, 1);
    EXPECT_FALSE(QFileInfo::exists(savedDatabaseFile(db.path())));
    EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".restore")));
    EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
}

TEST_F(DatabaseBackup, AFailedRenameReopensTheOldDatabaseAndSaysWhy)
{
    ASSERT_EQ(backup(), BackupOutcome::Done);
    // the saved name is taken by a folder that cannot be removed
    ASSERT_TRUE(QDir().mkpath(savedDatabaseFile(db.path()) + QStringLiteral("/held")));
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();

    dialogs.clear();
    EXPECT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Failed);
    const QString text = dialogs.lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Невозможно выполнить восстановление из архива.\n Возможно, база "
                                               "данных занята пользователем. Необходимо всем пользователям выйти из "
                                               "программы\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(savedDatabaseFile(db.path())))) << text.toStdString();
    ASSERT_TRUE(db.connection().isOpen());
    EXPECT_EQ(cases(), 1);  // the working database, not the backup
    EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".restore")));
}

// On this system the working file could be renamed under another user: the
// restore is refused while anyone else is attached, before the tool runs and
// again before the swap, with the number of the other connections.
TEST_F(DatabaseBackup, ARestoreIsRefusedWhileAnotherConnectionUsesTheDatabase)
{
    ASSERT_EQ(backup(), BackupOutcome::Done);
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();
    const QString busy = QStringLiteral("Невозможно выполнить восстановление из архива.\n Возможно, база данных "
                                        "занята пользователем. Необходимо всем пользователям выйти из программы\n"
                                        "Других подключений к базе данных: %1");
    auto untouched = [&] {
        EXPECT_EQ(cases(), 1);
        EXPECT_FALSE(QFileInfo::exists(savedDatabaseFile(db.path())));
        EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".restore")));
    };

    auto other = std::make_unique<Connection>();
    ASSERT_TRUE(other->open(login));
    auto third = std::make_unique<Connection>();
    ASSERT_TRUE(third->open(login));
    dialogs.clear();
    EXPECT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Failed);
    EXPECT_EQ(dialogs.lastText(), busy.arg(2));
    EXPECT_EQ(closed, 1) << "the tool never ran";
    untouched();
    third.reset();
    EXPECT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Failed);
    EXPECT_EQ(dialogs.lastText(), busy.arg(1));
    EXPECT_EQ(sql::scalar(other->database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 1);
    other.reset();

    // someone comes while the tool runs: the files stay as they are
    std::unique_ptr<Connection> lateComer;
    answerYesAndChoose(backupFile(programDir, kToday));
    BackupSession s = session();
    s.beforeClose = [&] {
        lateComer = std::make_unique<Connection>();
        ASSERT_TRUE(lateComer->open(login));
    };
    EXPECT_EQ(restoreDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    EXPECT_EQ(dialogs.lastText().toStdString(), busy.arg(1).toStdString());
    ASSERT_TRUE(db.connection().isOpen());
    untouched();
    lateComer.reset();

    // alone again: the restore goes through
    EXPECT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Done) << dialogs.lastText().toStdString();
    EXPECT_EQ(cases(), 2);
}

// Logins of the server made for one test and dropped after it.
class ServerLogins {
public:
    explicit ServerLogins(test::TempDatabase& db) : m_db(db) {}
    ~ServerLogins()
    {
        for (const QString& user : m_users)
            try {
                m_db.exec(QStringLiteral("DROP USER %1").arg(user));
                m_db.connection().commitRestart();
            } catch (const DataError&) {
            }
    }
    // A login of its own name for this process; its password is made up.
    DatabaseLogin add(const char* role)
    {
        DatabaseLogin login = m_db.login();
        login.user = QStringLiteral("TV_%1_%2").arg(QLatin1String(role)).arg(QCoreApplication::applicationPid());
        login.password = QStringLiteral("pw%1").arg(QCoreApplication::applicationPid());
        m_db.exec(QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(login.user, login.password));
        m_db.connection().commitRestart();
        m_users << login.user;
        return login;
    }

private:
    test::TempDatabase& m_db;
    QStringList m_users;
};

// On a server the engine shows a login other users' attachments only when it
// is SYSDBA or the database's owner: counted by another login the database
// looked free, and its file was swapped under a user who went on writing
// into the old one. The restore takes the database out of other users' hands
// by a shutdown the engine refuses to such a login, and says who may restore.
TEST_F(DatabaseBackup, OnAServerALoginThatMayNotShutTheDatabaseDownCannotRestoreIt)
{
    if (!db.onServer())
        GTEST_SKIP() << "logins and their rights are the server's";
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
    ServerLogins logins(db);
    const DatabaseLogin restorer = logins.add("REST");
    const DatabaseLogin clerk = logins.add("CLERK");
    db.exec(QStringLiteral("GRANT SELECT, INSERT ON PACIENT TO USER %1").arg(clerk.user));
    db.connection().commitRestart();

    Connection restorersRun, clerksRun;
    ASSERT_TRUE(restorersRun.open(restorer));
    ASSERT_TRUE(clerksRun.open(clerk));
    // What the restore used to count: the clerk is not there for this login.
    EXPECT_EQ(sql::scalar(restorersRun.database(),
                          QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> "
                                         "CURRENT_CONNECTION and coalesce(MON$SYSTEM_FLAG, 0) = 0"))
                  .toInt(),
              0);

    BackupSession s{restorersRun, [&] { return restorer; }, programDir, kToday, QString::fromLatin1(GbakProgram),
                    [this] { ++closed; }, [this](bool) { ++reopened; }};
    dialogs.clear();
    answerYesAndChoose(backupFile(programDir, kToday));
    EXPECT_EQ(restoreDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Невозможно выполнить восстановление из архива.\n"
                                                 "Восстановить базу данных из архива может только SYSDBA; "
                                                 "пользователь %1 этого сделать не может")
                                      .arg(restorer.user));
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
    EXPECT_EQ(closed, 1) << "the restorer's run kept its database";
    EXPECT_TRUE(restorersRun.isOpen());
    // The engine itself refuses that login the database for its own use.
    EXPECT_NE(gfixShutdown(QString::fromLatin1(GfixProgram), restorer, db.databaseName()), QString());

    // The clerk's work lands in the working database, which is still the one file.
    sql::exec(clerksRun.database(), QStringLiteral("insert into PACIENT (LPU, INDEF, SUR_NAME) values ('001', 3, 'Сидоров')"));
    clerksRun.commitRestart();
    db.connection().commitRestart();
    EXPECT_EQ(cases(), 3);
    EXPECT_FALSE(QFileInfo::exists(savedDatabaseFile(db.path())));
    EXPECT_FALSE(QFileInfo::exists(db.path() + QStringLiteral(".restore")));
}

TEST_F(DatabaseBackup, RestoreStopsEarlyWithoutBackupsOrWithoutAChoice)
{
    BackupSession s = session();
    EXPECT_EQ(restoreDatabaseCommand(s, dialogs), BackupOutcome::Declined);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Резервный архив не был создан"));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);

    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("Backup")));
    dialogs.clear();
    EXPECT_EQ(restore(QString()), BackupOutcome::Declined);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(cases(), 2);
}

TEST_F(DatabaseBackup, ADatabaseOnAnotherComputerIsNotRestoredHere)
{
    ASSERT_TRUE(QDir().mkpath(programDir + QStringLiteral("Backup")));
    const QString chosen = programDir + QStringLiteral("Backup/kv.gbk");
    login.serverName = QStringLiteral("dbhost.example/3050:") + db.path();
    EXPECT_EQ(restore(chosen), BackupOutcome::Failed);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("не найден на этом компьютере"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(closed, 0);  // the working database was never let go
    EXPECT_EQ(cases(), 2);
}

// A stand-in for the tool: writes its arguments, one a line, and the
// credentials it was given, then ends with the exit code it is told.
QString fakeTool(const QString& folder, int exitCode)
{
    const QString path = folder + QStringLiteral("/fake-gbak");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/args\"\n"
                           "printf '%s|%s' \"$ISC_USER\" \"$ISC_PASSWORD\" > \"%1/env\"\n"
                           "echo 'tool said no' >&2\nexit %2\n")
                .arg(folder)
                .arg(exitCode)
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A stand-in for gfix that shuts the database down as gfix does but cannot
// bring it online: a restore that stops while the database is down for it
// (killed, or its last step failing) leaves it so.
QString gfixThatCannotBringItOnline(const QString& folder)
{
    const QString path = folder + QStringLiteral("/fake-gfix");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nif [ \"$1\" = -online ]; then echo 'online refused' >&2; exit 1; fi\nexec gfix \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A restore stopped while the database is shut down leaves it closed to
// every login. The next start of a login that may bring it online does so,
// says that the restore was stopped, and works on the data of before; other
// logins are told what happened and what to run. A database shut down by
// hand, without the restore's mark, is left as it is, with the engine's
// cause and the command.
TEST_F(DatabaseBackup, ARestoreStoppedWhileTheDatabaseIsDownIsUndoneByTheNextStart)
{
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();
    const QString database = login.serverName.trimmed();
    const QString command = QStringLiteral("gfix -online ") + database;
    std::optional<ServerLogins> logins;
    DatabaseLogin clerk;
    if (db.onServer()) {
        logins.emplace(db);
        clerk = logins->add("CLERK");
    }
    // whatever fails below, the database is left online for the next test
    const auto online = qScopeGuard([&] {
        if (refusedAsShutDown(login))
            gfixOnline(QString::fromLatin1(GfixProgram), login, database);
        if (!db.connection().isOpen())
            db.connection().open(login);
    });

    dialogs.clear();
    answerYesAndChoose(backupFile(programDir, kToday));
    BackupSession s = session();
    s.program = fakeTool(db.folder(), 3);
    s.shutdownProgram = gfixThatCannotBringItOnline(db.folder());
    EXPECT_EQ(restoreDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    ASSERT_FALSE(db.connection().isOpen());
    ASSERT_TRUE(refusedAsShutDown(login)) << dialogs.texts().join(u'|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(restoreMarkFile(programDir)));
    const QString stopped = QStringLiteral("Восстановление из архива %1, начатое ")
                                .arg(QDir::toNativeSeparators(backupFile(programDir, kToday)));

    if (db.onServer()) {
        // the engine lets a clerk no more than say it
        Connection clerksStart;
        const StartConnection refused = openAtStart(clerksStart, clerk, programDir);
        EXPECT_FALSE(refused.open);
        EXPECT_TRUE(refused.note.isEmpty());
        EXPECT_TRUE(refused.failure.contains(QStringLiteral("\n") + stopped)) << refused.failure.toStdString();
        EXPECT_TRUE(refused.failure.contains(
            QStringLiteral(", было прервано, и база данных осталась закрытой (shutdown). Открыть её может SYSDBA или "
                           "владелец базы данных командой: ") +
            command + QLatin1Char('\n')))
            << refused.failure.toStdString();
        EXPECT_TRUE(refusedAsShutDown(login));
        EXPECT_TRUE(QFileInfo::exists(restoreMarkFile(programDir)));
    }

    // SYSDBA's start brings it online and goes on on the data of before
    Connection started;
    const StartConnection r = openAtStart(started, login, programDir);
    ASSERT_TRUE(r.open) << r.failure.toStdString();
    EXPECT_TRUE(r.failure.isEmpty());
    EXPECT_TRUE(r.note.startsWith(stopped)) << r.note.toStdString();
    EXPECT_TRUE(r.note.endsWith(QStringLiteral(", было прервано. База данных, остававшаяся закрытой (shutdown), "
                                               "открыта снова; в ней прежние данные.")))
        << r.note.toStdString();
    EXPECT_EQ(sql::scalar(started.database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
    started.close();

    // shut down by hand: not the program's to bring back
    ASSERT_EQ(gfixShutdown(QString::fromLatin1(GfixProgram), login, database), QString());
    const StartConnection byHand = openAtStart(started, login, programDir);
    EXPECT_FALSE(byHand.open);
    EXPECT_TRUE(byHand.note.isEmpty());
    EXPECT_TRUE(byHand.failure.contains(QStringLiteral("shutdown"))) << byHand.failure.toStdString();
    EXPECT_TRUE(byHand.failure.endsWith(
        QStringLiteral("\nБаза данных закрыта (shutdown). Открыть её может SYSDBA или владелец базы данных командой: ") +
        command))
        << byHand.failure.toStdString();
    EXPECT_TRUE(refusedAsShutDown(login));
}

// A restore stopped between the two renames of its swap (a kill there) left
// no file under the database's name: the old one waits under the saved name,
// shut down, and the restored copy, whole, under its own. The next start
// finishes the restore with the copy, or undoes it with the old file when
// the copy is gone, and says which data the database holds, the other copy
// left on disk; with neither it names the stopped restore and both files.
TEST_F(DatabaseBackup, ARestoreStoppedBetweenItsRenamesIsFinishedOrUndoneByTheNextStart)
{
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();  // two cases
    const QString file = db.path();
    const QString restored = file + QStringLiteral(".restore");
    const QString saved = savedDatabaseFile(file);
    const QString aside = db.folder() + QStringLiteral("/aside.fdb");
    const auto native = [](const QString& f) { return QDir::toNativeSeparators(f); };
    const QString stopped = QStringLiteral("Восстановление из архива %1, начатое ")
                                .arg(native(backupFile(programDir, kToday)));
    struct Killed {};
    enum class Left { BothCopies, OnlyTheOldFile, Nothing };
    const struct {
        const char* name;
        Left left;
    } rows[] = {{"the restored copy finishes it", Left::BothCopies},
                {"the old file undoes it", Left::OnlyTheOldFile},
                {"neither is there", Left::Nothing}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // whatever fails below, the next row finds the database in place and online
        const auto restoreState = qScopeGuard([&] {
            if (!QFileInfo::exists(file) && QFileInfo::exists(aside))
                QFile::rename(aside, file);
            if (refusedAsShutDown(login))
                gfixOnline(QString::fromLatin1(GfixProgram), login, login.serverName.trimmed());
            QFile::remove(restoreMarkFile(programDir));
            if (!db.connection().isOpen())
                db.connection().open(login);
        });
        sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
        db.connection().commitRestart();
        ASSERT_EQ(cases(), 1);

        dialogs.clear();
        answerYesAndChoose(backupFile(programDir, kToday));
        BackupSession s = session();
        s.betweenRenames = [] { throw Killed{}; };
        EXPECT_THROW(restoreDatabaseCommand(s, dialogs), Killed);
        ASSERT_FALSE(QFileInfo::exists(file));
        ASSERT_TRUE(QFileInfo::exists(restored));
        ASSERT_TRUE(QFileInfo::exists(saved));
        ASSERT_TRUE(QFileInfo::exists(restoreMarkFile(programDir)));
        if (row.left != Left::BothCopies)
            QFile::remove(restored);
        if (row.left == Left::Nothing) {
            ASSERT_TRUE(QFile::rename(saved, aside));
        }

        Connection started;
        const StartConnection r = openAtStart(started, login, programDir);
        switch (row.left) {
        case Left::BothCopies: {
            ASSERT_TRUE(r.open) << r.failure.toStdString();
            EXPECT_EQ(r.note, stopped + r.note.mid(stopped.size(), r.note.indexOf(u',', stopped.size()) - stopped.size()) +
                                  QStringLiteral(", было прервано при замене файлов базы данных; оно завершено: в "
                                                 "базе данных теперь данные из архива. Прежняя база данных сохранена в "
                                                 "файле ") +
                                  native(saved) + QLatin1Char('.'));
            EXPECT_EQ(sql::scalar(started.database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 2);
            // the old database kept beside it is a working database again
            DatabaseLogin old = login;
            old.serverName = login.serverName.trimmed().left(login.serverName.trimmed().size() - file.size()) + saved;
            Connection kept;
            ASSERT_TRUE(kept.open(old));
            EXPECT_EQ(sql::scalar(kept.database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 1);
            EXPECT_FALSE(QFileInfo::exists(restored));
            EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
            break;
        }
        case Left::OnlyTheOldFile:
            ASSERT_TRUE(r.open) << r.failure.toStdString();
            EXPECT_TRUE(r.note.startsWith(stopped)) << r.note.toStdString();
            EXPECT_TRUE(r.note.endsWith(QStringLiteral(", было прервано. База данных, остававшаяся закрытой (shutdown), "
                                                       "открыта снова; в ней прежние данные.")))
                << r.note.toStdString();
            EXPECT_EQ(sql::scalar(started.database(), QStringLiteral("select count(*) from PACIENT")).toInt(), 1);
            EXPECT_FALSE(QFileInfo::exists(saved));
            EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
            break;
        case Left::Nothing:
            EXPECT_FALSE(r.open);
            EXPECT_TRUE(r.failure.startsWith(stopped)) << r.failure.toStdString();
            for (const QString& named : {file, restored, saved})
                EXPECT_TRUE(r.failure.contains(native(named))) << r.failure.toStdString();
            EXPECT_TRUE(QFileInfo::exists(restoreMarkFile(programDir)));
            break;
        }
    }
}

// A second start of the program while a restore runs (the clerk thought the
// first one hung) finds the restore's mark of a restore under way, not a
// stopped one: it leaves the files and the shut-down database to it.
TEST_F(DatabaseBackup, AStartWhileARestoreRunsLeavesItToTheRestore)
{
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();  // two cases
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();

    dialogs.clear();
    answerYesAndChoose(backupFile(programDir, kToday));
    BackupSession s = session();
    std::optional<StartConnection> second;
    s.betweenRenames = [&] {
        Connection other;
        second = openAtStart(other, login, programDir);
    };
    ASSERT_EQ(restoreDatabaseCommand(s, dialogs), BackupOutcome::Done) << dialogs.lastText().toStdString();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->open);
    EXPECT_TRUE(second->failure.startsWith(QStringLiteral("Восстановление из архива %1, начатое ")
                                               .arg(QDir::toNativeSeparators(backupFile(programDir, kToday)))))
        << second->failure.toStdString();
    EXPECT_TRUE(second->failure.endsWith(
        QStringLiteral(", идет в другой копии программы. Дождитесь его окончания и запустите программу снова.")))
        << second->failure.toStdString();
    EXPECT_EQ(cases(), 2);
    EXPECT_TRUE(QFileInfo(savedDatabaseFile(db.path())).isFile());
    EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
}

// The restore does not shut the database down without its mark.
TEST_F(DatabaseBackup, ARestoreThatCannotLeaveItsMarkIsRefusedBeforeTheDatabaseGoesDown)
{
    ASSERT_EQ(backup(), BackupOutcome::Done);
    ASSERT_TRUE(QDir().mkpath(restoreMarkFile(programDir) + QStringLiteral("/held")));
    dialogs.clear();
    closed = 0;
    EXPECT_EQ(restore(backupFile(programDir, kToday)), BackupOutcome::Failed);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Невозможно выполнить восстановление из архива.\n"
                                                             "не удалось записать отметку восстановления ")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(db.connection().isOpen());
    EXPECT_FALSE(refusedAsShutDown(login));
}

TEST_F(DatabaseBackup, TheToolGetsAnArgumentListAndTheCredentialsOnlyInItsEnvironment)
{
    DatabaseLogin remote;
    remote.serverName = QStringLiteral(" /data/my base; rm -rf x.fdb ");
    remote.user = QStringLiteral("CLERK");
    remote.password = QStringLiteral("s3cret");
    const QString file = QStringLiteral("/backup dir/kv \"1\".gbk");
    const QString target = QStringLiteral("/data/new base.fdb");
    const QString args = db.folder() + QStringLiteral("/args");
    const QString env = db.folder() + QStringLiteral("/env");

    EXPECT_EQ(gbakBackup(fakeTool(db.folder(), 0), remote, file), QString());
    EXPECT_EQ(contentOf(args), QStringLiteral("-b\n/data/my base; rm -rf x.fdb\n") + file + QLatin1Char('\n'));
    EXPECT_EQ(contentOf(env), QStringLiteral("CLERK|s3cret"));

    EXPECT_EQ(gbakRestore(fakeTool(db.folder(), 3), remote, file, target), QStringLiteral("tool said no"));
    EXPECT_EQ(contentOf(args), QStringLiteral("-c\n-r\n") + file + QLatin1Char('\n') + target + QLatin1Char('\n'));
    EXPECT_EQ(contentOf(env), QStringLiteral("CLERK|s3cret"));

    // an empty user is the embedded database's own
    remote.user.clear();
    remote.password.clear();
    gbakBackup(fakeTool(db.folder(), 0), remote, file);
    EXPECT_EQ(contentOf(env), QStringLiteral("SYSDBA|"));
}

TEST_F(DatabaseBackup, AFailingToolIsReportedWithWhatItSaid)
{
    dialogs.answers.enqueue(DialogButton::Yes);
    BackupSession s = session();
    s.program = fakeTool(db.folder(), 3);
    EXPECT_EQ(backupDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Ошибка при создании резервной копии!\nБаза данных не изменена.\n\n"
                                                 "Сообщение программы:\ntool said no"));
    EXPECT_EQ(cases(), 2);
    // the folders it made for the copy hold nothing: they go again
    EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("Backup")));

    dialogs.clear();
    dialogs.answers.enqueue(DialogButton::Yes);
    s.program = db.folder() + QStringLiteral("/no-such-tool");
    EXPECT_EQ(backupDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Ошибка при создании резервной копии!\nБаза данных не "
                                                             "изменена.\n\nСообщение программы:\nпрограмма ")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(cases(), 2);

    // a folder that was there before stays, with what it holds
    const QString day = backupFolder(programDir, kToday);
    ASSERT_TRUE(QDir().mkpath(day));
    dialogs.clear();
    dialogs.answers.enqueue(DialogButton::Yes);
    s.program = fakeTool(db.folder(), 3);
    EXPECT_EQ(backupDatabaseCommand(s, dialogs), BackupOutcome::Failed);
    EXPECT_TRUE(QFileInfo(day).isDir());
}

// A disk of its own for a folder: a tmpfs of the given size mounted on it,
// in a mount namespace of the test thread's own, so that the tools it starts
// see it and nothing outside the test does. It needs the right to mount
// (root, as the tests run in CI); where that is missing the test says so.
class DiskOfItsOwn {
public:
    // Empty when a disk can be made, else why not.
    static QString unavailable()
    {
        static const QString reason = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return QStringLiteral("mounts not private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }();
        return reason;
    }
    DiskOfItsOwn(const QString& folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray size = "size=" + QByteArray::number(bytes);
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, size.constData()) == 0;
    }
    ~DiskOfItsOwn()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// The day's folder with room for the day's copy and a little more: a second
// backup that outgrows the room fails and leaves the first copy as it was,
// with nothing beside it, and says so; one that fits replaces it.
TEST_F(DatabaseBackup, ASecondBackupOfTheDayReplacesTheFirstOnlyWithAWholeCopy)
{
    if (const QString reason = DiskOfItsOwn::unavailable(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    const QString folder = backupFolder(programDir, kToday);
    const QString file = backupFile(programDir, kToday);
    // The size of a copy of this database, in a folder without limits.
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
    const qint64 copySize = QFileInfo(file).size();
    ASSERT_GT(copySize, 0);
    ASSERT_TRUE(QDir(programDir + QStringLiteral("Backup")).removeRecursively());
    db.exec(QStringLiteral("create table BULK (T varchar(8000))"));
    db.connection().commitRestart();

    const struct {
        const char* name;
        int bulkRows;   // rows of random text added before the second backup
        bool fits;
    } rows[] = {{"a copy that outgrows the room", int(copySize * 3 / 8000) + 1, false},
                {"a copy that fits", 0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        // room for two copies of today's size, not for a grown one beside the first
        DiskOfItsOwn disk(folder, copySize * 2 + copySize / 2 + 65536);
        ASSERT_TRUE(disk.mounted()) << std::strerror(errno);
        const auto cleanUp = qScopeGuard([&] {
            sql::exec(db.db(), QStringLiteral("delete from BULK"));
            db.connection().commitRestart();
        });
        dialogs.clear();
        ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
        const QByteArray morning = test::fileBytes(file);
        ASSERT_FALSE(morning.isEmpty());

        // later that day: another case, or a database grown past the room
        sql::exec(db.db(), QStringLiteral("update PACIENT set SUR_NAME = ? where INDEF = 2"),
                  {QStringLiteral("Сидоров %1").arg(&row - rows)});
        for (int i = 0; i < row.bulkRows; ++i) {
            QByteArray random(4000, Qt::Uninitialized);
            QRandomGenerator::global()->generate(random.begin(), random.end());
            sql::exec(db.db(), QStringLiteral("insert into BULK (T) values (?)"), {QString::fromLatin1(random.toHex())});
        }
        db.connection().commitRestart();
        dialogs.clear();
        const BackupOutcome second = backup();

        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList(QStringLiteral("kv090326.gbk")));
        EXPECT_EQ(reopened, closed);
        EXPECT_EQ(cases(), 2);
        if (row.fits) {
            EXPECT_EQ(second, BackupOutcome::Done) << dialogs.lastText().toStdString();
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("Резервная копия создана успешно.") + folder);
            const QByteArray evening = test::fileBytes(file);
            EXPECT_GT(evening.size(), 0);
            EXPECT_NE(evening, morning);
        } else {
            EXPECT_EQ(second, BackupOutcome::Failed);
            EXPECT_TRUE(test::fileBytes(file) == morning) << "the day's first copy is no longer as it was";
            const QStringList lines = dialogs.lastText().split(u'\n');
            EXPECT_EQ(lines.value(0), QStringLiteral("Ошибка при создании резервной копии!"));
            EXPECT_EQ(lines.value(1), QStringLiteral("Для копии нет места: диск с папкой %1 заполнен.")
                                          .arg(QDir::toNativeSeparators(folder)));
            EXPECT_EQ(lines.value(2), QStringLiteral("База данных не изменена."));
            EXPECT_EQ(lines.value(3), QStringLiteral("Резервная копия за 09.03.2026, созданная ранее, сохранена: ") +
                                          QDir::toNativeSeparators(file));
        }
    }
}

// A stand-in for gfix whose shutdown answers with a failure, as when a
// connection comes while it waits: it may have taken the database down
// first (shutsDown) or not. Everything else goes to the real tool.
QString gfixWhoseShutdownFails(const QString& folder, bool shutsDown)
{
    const QString path = folder + QStringLiteral("/gfix-shut-fails");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray("#!/bin/sh\nif [ \"$1\" = -shut ]; then\n") + (shutsDown ? "  gfix \"$@\" || exit 2\n" : "") +
            "  echo 'database shutdown unsuccessful' >&2\n  exit 1\nfi\nexec gfix \"$@\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Messages seen with the state of the connection at the moment they show.
class DialogsSeeingTheConnection : public ScriptedUserDialogs {
public:
    explicit DialogsSeeingTheConnection(Connection& connection) : m_connection(connection) {}
    void message(const QString& text, MessageKind kind, const QString& title) override
    {
        openWhenTold << m_connection.isOpen();
        ScriptedUserDialogs::message(text, kind, title);
    }
    QList<bool> openWhenTold;

private:
    Connection& m_connection;
};

// A shutdown that fails leaves no restore half begun: the database is online
// whatever the tool did, the program's connection open again before the
// message, and the message says another user came.
TEST_F(DatabaseBackup, AShutdownThatFailsLeavesTheDatabaseOnlineAndOpen)
{
    ASSERT_EQ(backup(), BackupOutcome::Done) << dialogs.lastText().toStdString();
    sql::exec(db.db(), QStringLiteral("delete from PACIENT where INDEF = 2"));
    db.connection().commitRestart();
    const QString database = login.serverName.trimmed();
    // whatever fails below, the database is left online for the next test
    const auto online = qScopeGuard([&] {
        if (refusedAsShutDown(login))
            gfixOnline(QString::fromLatin1(GfixProgram), login, database);
        if (!db.connection().isOpen())
            db.connection().open(login);
    });
    for (const bool shutsDown : {true, false}) {
        SCOPED_TRACE(shutsDown ? "shut down, then failed" : "failed");
        reopenedWith.clear();
        DialogsSeeingTheConnection seen(db.connection());
        seen.answers.enqueue(DialogButton::Yes);
        seen.files.enqueue(backupFile(programDir, kToday));
        BackupSession s = session();
        s.shutdownProgram = gfixWhoseShutdownFails(db.folder(), shutsDown);
        EXPECT_EQ(restoreDatabaseCommand(s, seen), BackupOutcome::Failed);

        EXPECT_FALSE(refusedAsShutDown(login)) << seen.texts().join(u'|').toStdString();
        Connection other;
        QString error;
        EXPECT_TRUE(other.open(login, &error)) << error.toStdString();
        ASSERT_TRUE(db.connection().isOpen());
        EXPECT_EQ(seen.openWhenTold, QList<bool>{true}) << seen.texts().join(u'|').toStdString();
        EXPECT_EQ(reopenedWith, QList<bool>{false});
        EXPECT_EQ(cases(), 1);
        EXPECT_FALSE(QFileInfo::exists(restoreMarkFile(programDir)));
        EXPECT_FALSE(QFileInfo::exists(savedDatabaseFile(db.path())));
        EXPECT_TRUE(seen.lastText().startsWith(
            QStringLiteral("Невозможно выполнить восстановление из архива.\n Возможно, база данных занята "
                           "пользователем. Необходимо всем пользователям выйти из программы\nПока база данных "
                           "закрывалась для восстановления, к ней подключился другой пользователь или другая "
                           "программа.")))
            << seen.lastText().toStdString();
    }
}

} // namespace
