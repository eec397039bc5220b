/*
 * Runs prepareProgramFolder and checks what it leaves on disk and in the database. A first run
 * into an empty folder writes kv.ini in windows-1251, creates the database and the temp, reports
 * and Backup folders. A second run over that result must report no actions and leave the settings
 * byte for byte. When kv.ini already exists, its server_name decides which database is made, a
 * server path is accepted as it stands, and a file without server_name makes the run fail.
 */
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// Gives an empty array when the file cannot be opened, so a missing kv.ini shows up as a failed
// comparison rather than an error.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ProgramFolder, FirstRunMakesSettingsDatabaseAndFoldersSecondRunChangesNothing)
{
    QTemporaryDir tmp;
    // A Cyrillic folder name makes the database path in kv.ini depend on the code page it is
    // written in.
    const QString folder = tmp.filePath(QStringLiteral("Программа"));
    ProgramFolderResult first = prepareProgramFolder(folder);
    ASSERT_TRUE(first.ok) << first.error.toStdString();

    const QString database = QDir(folder).filePath(QStringLiteral("taven.fdb"));
    const QByteArray ini = readAll(QDir(folder).filePath(QStringLiteral("kv.ini")));
    // windows-1251, the folder's Cyrillic name included
    EXPECT_TRUE(ini.contains("[DataBase]")) << ini.constData();
    EXPECT_TRUE(ini.contains("server_name=" + encodeText(database, CodePage::Windows1251))) << ini.constData();
    // no working organisation yet: the first start asks for one
    EXPECT_TRUE(ini.contains("[Start]\r\nLpu_select=1\r\n")) << ini.constData();
    // nor a region: its key stands empty for the clerk, and the set-up says so
    EXPECT_TRUE(ini.contains("[Site]\r\nRegionCode=\r\n")) << ini.constData();
    EXPECT_TRUE(first.regionCodeMissing);
    for (const char* sub : {"temp", "reports", "Backup"})
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QString::fromLatin1(sub))).isDir()) << sub;

    {
        Connection c;
        DatabaseLogin login;
        login.serverName = database;
        ASSERT_TRUE(c.open(login));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PACIENT'")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        // the starter reference set came with it
        for (const char* table : {"SUBITEMSMKB", "INSUR_C", "SPR_V009_REZOBR"}) {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)));
            ASSERT_TRUE(q.next());
            EXPECT_GT(q.value(0).toInt(), 0) << table;
        }
        // A database in use writes synchronously.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        // Only this test creates this table, so it marks the database: the query on SETUP_MARK
        // after the second run shows that run kept the database rather than making a new one.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE SETUP_MARK (X INTEGER)")));
        c.commitRestart();
    }

    ProgramFolderResult second = prepareProgramFolder(folder);
    ASSERT_TRUE(second.ok) << second.error.toStdString();
    // done lists what the run made or wrote, so over a finished folder it must stay empty; when it
    // is not, the joined list is printed.
    EXPECT_TRUE(second.done.isEmpty()) << second.done.join('\n').toStdString();
    EXPECT_TRUE(second.regionCodeMissing);
    EXPECT_EQ(readAll(QDir(folder).filePath(QStringLiteral("kv.ini"))), ini);
    Connection c;
    DatabaseLogin login;
    login.serverName = database;
    ASSERT_TRUE(c.open(login));
    QSqlQuery q(c.database());
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM SETUP_MARK")));  // the same database
}

TEST(ProgramFolder, ExistingSettingsNameTheDatabaseToCreate)
{
    QTemporaryDir tmp;
    const QString other = tmp.filePath(QStringLiteral("other.fdb"));
    {
        QFile f(tmp.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The path is written in the local 8-bit encoding, and the file has no [Site] section, so
        // the region code counts as missing.
        f.write("[Start]\r\nLpu=001\r\n[DataBase]\r\nserver_name=" + other.toLocal8Bit() + "\r\n");
    }
    const QByteArray before = readAll(tmp.filePath(QStringLiteral("kv.ini")));
    ProgramFolderResult result = prepareProgramFolder(tmp.path());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.regionCodeMissing);
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("taven.fdb"))));
    // The run reads existing settings without rewriting them, and it does not add the missing
    // RegionCode key.
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("kv.ini"))), before);
}

TEST(ProgramFolder, ASetRegionCodeIsNotAskedFor)
{
    QTemporaryDir tmp;
    {
        QFile f(tmp.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // a database on a server: nothing to create here
        f.write("[DataBase]\r\nserver_name=srv:/db/kv.fdb\r\n[Site]\r\nRegionCode=45\r\n");
    }
    const ProgramFolderResult result = prepareProgramFolder(tmp.path());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.regionCodeMissing);
}

TEST(ProgramFolder, SettingsWithoutADatabaseFail)
{
    QTemporaryDir tmp;
    {
        QFile f(tmp.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Start]\r\nLpu=001\r\n");
    }
    // Only a [Start] section is written, so there is no database to open or create.
    ProgramFolderResult result = prepareProgramFolder(tmp.path());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("server_name"))) << result.error.toStdString();
}

} // namespace
