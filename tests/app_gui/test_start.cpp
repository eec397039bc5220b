// The program's start: the connection message without settings, and a whole
// start on the fixture database up to the filled main window.

#include "app/AppFixture.h"
#include "app/gui/CaseListModel.h"
#include "app/gui/Tmainfrm.h"
#include "app/gui/PanelBar.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/TLoadForm.h"
#include "data/Connection.h"
#include "data/DatabaseBackup.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "data/LockWait.h"
#include "data/ProgramFolder.h"
#include "data/Sql.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace taven {
namespace {

// The program started on a folder as the tests start it: no splash, no window.
StartOutcome startWithoutWindow(Program& program, const QString& folder, UserDialogs& dialogs)
{
    StartOptions options;
    options.programDir = folder;
    options.dialogs = &dialogs;
    options.splash = false;
    options.showWindow = false;
    return program.start(options);
}

TEST(ProgramStart, WithoutSettingsShowsTheConnectionMessageAndEnds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ScriptedUserDialogs dialogs;
    Program program;
    EXPECT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::ConnectionFailed);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Не удается установить соединение с базой "));
    EXPECT_EQ(program.window(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("kv.ini"))));  // the file is never created
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("temp"))));
}

TEST(ProgramStart, ADatabaseThatCannotBeOpenedShowsTheConnectionMessage)
{
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("kv.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DataBase]\r\nserver_name=" + folder.filePath(QStringLiteral("missing.fdb")).toUtf8() + "\r\n");
    ini.close();
    ScriptedUserDialogs dialogs;
    Program program;
    EXPECT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::ConnectionFailed);
    // the engine's cause, which names the file, under the message
    const QString shown = QStringLiteral("Не удается установить соединение с базой ") +
                          folder.filePath(QStringLiteral("missing.fdb")) + QLatin1Char('\n');
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(shown)) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText().mid(shown.size()), program.connectionError());
    EXPECT_TRUE(program.connectionError().contains(QStringLiteral("missing.fdb")))
        << program.connectionError().toStdString();
}

// A database shut down (gfix -shut) takes no one: the start says so and what
// brings it online.
TEST(ProgramStart, ADatabaseShutDownIsToldWithTheCommandThatBringsItOnline)
{
    QTemporaryDir folder;
    auto db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    ASSERT_EQ(gfixShutdown(QString::fromLatin1(GfixProgram), db->login(), db->path()), QString());
    const auto online = qScopeGuard([&] { gfixOnline(QString::fromLatin1(GfixProgram), db->login(), db->path()); });

    ScriptedUserDialogs dialogs;
    Program program;
    EXPECT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::ConnectionFailed);
    ASSERT_EQ(dialogs.shown.size(), 1);
    const QString text = dialogs.lastText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Не удается установить соединение с базой ") + db->path() + u'\n'))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("shutdown"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nБаза данных закрыта (shutdown). Открыть её может SYSDBA или владелец "
                                             "базы данных командой: gfix -online ") +
                              db->path()))
        << text.toStdString();
    EXPECT_EQ(program.window(), nullptr);
}

TEST(ProgramStart, OnTheFixtureDatabaseTheWindowShowsOrganisationTreeAndCases)
{
    auto db = test::appFixtureDatabase();
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    db->connection().close(true);
    QTemporaryDir folder;
    QFile ini(folder.filePath(QStringLiteral("kv.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DataBase]\r\nserver_name=" + db->path().toUtf8() + "\r\n[Start]\r\nLpu=001\r\n");
    ini.close();

    ScriptedUserDialogs dialogs;
    Program program;
    ASSERT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::Running)
        << program.connectionError().toStdString();
    // The first start of a program folder runs the two one-time
    // revalidations; with no case for them to check nothing at all is said.
    EXPECT_EQ(dialogs.texts(), QStringList());
    Tmainfrm* w = program.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Тавен 8.9.2022.0"));
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 001"));
    EXPECT_EQ(w->lpuStatusBar()->text(1), QStringLiteral("Областная больница"));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("temp"))));
    EXPECT_EQ(w->accountTree()->currentItem(), w->accountTree()->topLevelItem(0));
    EXPECT_EQ(w->caseList()->list().totalCount(), 24);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 24"));
    EXPECT_EQ(w->notebookPage(), QStringLiteral("pacient"));
    EXPECT_GT(w->accountTree()->topLevelItem(1)->childCount(), 0);
}

// A database of an older version, without PACIENT.OUT_OTDEL and OUT_MKB:
// the start brings the columns in before the window reads a case, so the
// first start says nothing and lists the cases.
TEST(ProgramStart, AnOlderDatabaseIsUpgradedBeforeTheWindowReadsIt)
{
    QTemporaryDir folder;
    auto db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    {
        Connection c;
        ASSERT_TRUE(c.open(db->login()));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(QStringLiteral("ALTER TABLE PACIENT DROP OUT_OTDEL, DROP OUT_MKB")))
            << q.lastError().text().toStdString();
        c.close(true);
    }

    ScriptedUserDialogs dialogs;
    Program program;
    ASSERT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::Running)
        << program.connectionError().toStdString();
    EXPECT_EQ(dialogs.texts(), QStringList());
    Tmainfrm* w = program.window();
    EXPECT_EQ(w->caseList()->list().totalCount(), 24);
    EXPECT_EQ(w->peopleStatusBar()->text(0), QStringLiteral("Кол-во записей 24"));
    EXPECT_TRUE(program.dm()->sets.qPacient.hasField(QStringLiteral("OUT_OTDEL")));
}

// A repair of the start that fails (here: a case it must fill is held by
// another user past the lock wait) is reported, and the start goes on.
TEST(ProgramStart, AFailingRepairIsReportedAndTheStartGoesOn)
{
    QTemporaryDir folder;
    auto db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    Connection other;
    ASSERT_TRUE(other.open(db->login()));
    sql::exec(other.database(),
              QStringLiteral("INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, EFFECT, INSUR_C, DIRECT) "
                             "VALUES ('001', 9101, 'H1', 'Занятов', '2024-03-01', 1, 1, 0)"));
    other.commitRestart();
    sql::exec(other.database(), QStringLiteral("UPDATE PACIENT SET SUR_NAME = 'Правкин' WHERE INDEF = 9101"));

    const auto limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    ScriptedUserDialogs dialogs;
    Program program;
    const StartOutcome outcome = startWithoutWindow(program, folder.path(), dialogs);
    setLockWaitLimit(limit);
    ASSERT_EQ(outcome, StartOutcome::Running) << program.connectionError().toStdString();
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Результат и исход обращения не заполнены: "
                                                                "запись занята или изменена другим пользователем")))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(program.window()->caseList()->list().totalCount(), 25);
    other.rollbackRestart();
}

TEST(ProgramStart, TheOneTimeRevalidationsRunWithTheProgramsValidation)
{
    QTemporaryDir folder;
    auto db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    // An open refused case and an open out-of-region one, each without a
    // payment source, which the validation refuses with code 1; a refused
    // case in an account stays as it is.
    {
        Connection c;
        ASSERT_TRUE(c.open(db->login()));
        const char* rows[] = {
            "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, EFFECT, INSUR_C, DIRECT) "
            "VALUES ('001', 9001, 'R1', 'Отказов', '2024-03-01', 6, 1, 0)",
            "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, EFFECT, INSUR_C, DIRECT) "
            "VALUES ('001', 9002, 'R2', 'Приезжих', '2024-03-01', 1, 3, 0)",
            "INSERT INTO PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, EFFECT, INSUR_C, DIRECT, ACCOUNT, AC_DATE) "
            "VALUES ('001', 9003, 'R3', 'Счетов', '2024-03-01', 6, 1, 0, 77, '2024-04-01')",
        };
        for (const char* sql : rows) {
            QSqlQuery q(c.database());
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << q.lastError().text().toStdString();
        }
        c.close(true);
    }

    ScriptedUserDialogs dialogs;
    Program program;
    ASSERT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::Running)
        << program.connectionError().toStdString();

    auto direct = [&](int indef) {
        return sql::scalar(program.connection()->database(), QStringLiteral("SELECT DIRECT FROM PACIENT WHERE INDEF = ?"),
                           {indef})
            .toInt();
    };
    EXPECT_EQ(direct(9001), 1);
    EXPECT_EQ(direct(9002), 1);
    EXPECT_EQ(direct(9003), 0);
    EXPECT_FALSE(settingsIni().read(kv::upFlag("up24")));
    EXPECT_FALSE(settingsIni().read(kv::upFlag("up43")));
}

// A settings file marked read-only while every one-time step is due: the
// start says once that kv.ini cannot be written, runs the steps and goes on
// to the organisation and its cases; the file stays byte for byte.
TEST(ProgramStart, AReadOnlySettingsFileIsToldAndTheStartGoesOnToTheOrganisation)
{
    QTemporaryDir folder;
    auto db = test::appProgramFolder(folder.path());
    ASSERT_TRUE(db->isValid()) << db->error().toStdString();
    const QString kvPath = folder.filePath(QStringLiteral("kv.ini"));
    QFile kv(kvPath);
    ASSERT_TRUE(kv.open(QIODevice::ReadOnly));
    const QByteArray before = kv.readAll();
    kv.close();
    ASSERT_TRUE(before.contains("up40=0") && !before.contains("up48"));
    ASSERT_TRUE(QFile::setPermissions(kvPath, QFileDevice::ReadOwner));
    {
        // what up48 names anew
        Connection c;
        ASSERT_TRUE(c.open(db->login()));
        sql::exec(c.database(), QStringLiteral("UPDATE KKAT SET NAME = 'Первый' WHERE KAT = 1"));
        c.close(true);
    }

    ScriptedUserDialogs dialogs;
    Program program;
    ASSERT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::Running)
        << program.connectionError().toStdString();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Не удается записать файл настроек ") + kvPath +
                          QStringLiteral(": файл только для чтения. Отметки о выполненных обновлениях базы не "
                                         "сохранены: обновления будут выполнены снова при следующем запуске.")});
    Tmainfrm* w = program.window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lpuStatusBar()->text(0), QStringLiteral("Код 001"));
    EXPECT_EQ(w->lpuStatusBar()->text(1), QStringLiteral("Областная больница"));
    EXPECT_EQ(w->caseList()->list().totalCount(), 24);
    // the steps ran
    EXPECT_EQ(sql::scalar(program.connection()->database(), QStringLiteral("SELECT NAME FROM KKAT WHERE KAT = 1"))
                  .toString()
                  .trimmed(),
              QStringLiteral("1 уровень"));
    ASSERT_TRUE(kv.open(QIODevice::ReadOnly));
    EXPECT_EQ(kv.readAll(), before);
}

// Whether the splash, which stays on top of every window, is up.
bool splashShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TLoadForm*>(w) && w->isVisible())
            return true;
    return false;
}

// Dialogs that note every one the start opens while the splash is up.
struct SplashWatchingDialogs : ScriptedUserDialogs {
    int seen = 0;
    QStringList underSplash;
    void note(const QString& what)
    {
        ++seen;
        if (splashShown())
            underSplash << what;
    }
    void message(const QString& text, MessageKind kind, const QString& title) override
    {
        note(text);
        ScriptedUserDialogs::message(text, kind, title);
    }
    DialogButton question(const QString& text, DialogButtons buttons, MessageKind kind, const QString& title,
                          DialogButton defaultButton) override
    {
        note(text);
        return ScriptedUserDialogs::question(text, buttons, kind, title, defaultButton);
    }
    void progressStart(int maximum, const QString& caption) override
    {
        note(caption);
        ScriptedUserDialogs::progressStart(maximum, caption);
    }
};

// No dialog of the start opens under the splash: a message of the start
// (the password of a settings file others may read), the progress of the
// backup before a change of structure, and the organisation choice.
TEST(ProgramStart, NoDialogOfTheStartOpensUnderTheSplash)
{
    struct Case {
        const char* name;
        QByteArray kv;           // after [Start] Lpu=001
        const char* statement;   // run on the database first, or null
        bool passwordInKv;
    };
    const Case cases[] = {
        {"message", {}, nullptr, true},
        {"backup progress", {}, "ALTER TABLE PACIENT DROP OUT_OTDEL", false},
        {"organisation choice", "Lpu_select=1\r\n", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        auto db = test::appProgramFolder(folder.path(), c.kv);
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
        if (c.statement) {
            Connection connection;
            ASSERT_TRUE(connection.open(db->login()));
            QSqlQuery q(connection.database());
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.statement))) << q.lastError().text().toStdString();
            connection.close(true);
        }
        if (c.passwordInKv) {
            QFile kv(folder.filePath(QStringLiteral("kv.ini")));
            ASSERT_TRUE(kv.open(QIODevice::ReadWrite));
            const QByteArray text = kv.readAll().replace("[DataBase]\r\n", "[DataBase]\r\npassword=secret\r\n");
            kv.resize(0);
            kv.write(text);
            kv.close();
            kv.setPermissions(kv.permissions() | QFileDevice::ReadOther);
        }
        SplashWatchingDialogs dialogs;
        // the organisation choice is a window of its own: noted when it is up, then cancelled
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                dialogs.note(modal->windowTitle());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            }
        });
        watch.start();
        Program program;
        StartOptions options;
        options.programDir = folder.path();
        options.dialogs = &dialogs;
        options.showWindow = false;
        program.start(options);
        watch.stop();
        EXPECT_GT(dialogs.seen, 0);
        EXPECT_EQ(dialogs.underSplash, QStringList());
        EXPECT_FALSE(splashShown());
    }
}

TEST(ProgramStart, ANewProgramFolderGetsEveryTemplate)
{
    // The set-up makes the folder with an empty reports folder; the first
    // start writes every template into it.
    QTemporaryDir folder;
    ASSERT_TRUE(prepareProgramFolder(folder.path()).ok);
    ASSERT_TRUE(QDir(folder.filePath(QStringLiteral("reports"))).isEmpty());
    {
        // No organisation choice at this start: nobody is there to answer it.
        QFile kv(folder.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(kv.open(QIODevice::ReadOnly));
        QString text = QString::fromLatin1(kv.readAll());  // byte for byte, whatever the code page
        kv.close();
        text.replace(QRegularExpression(QStringLiteral("Lpu_select=\\w+")), QStringLiteral("Lpu_select=0"));
        ASSERT_TRUE(kv.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kv.write(text.toLatin1());
    }

    ScriptedUserDialogs dialogs;
    Program program;
    ASSERT_EQ(startWithoutWindow(program, folder.path(), dialogs), StartOutcome::Running)
        << program.connectionError().toStdString();
    for (const BuiltinTemplate& t : builtinTemplates())
        EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("reports/") + t.fileName))) << t.fileName.toStdString();
}

} // namespace
} // namespace taven
