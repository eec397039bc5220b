// The test databases themselves: templates made once and copied, the server
// pass really on the server, two connections to one database.

#include "data/Connection.h"
#include "data/Sql.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace taven;

namespace {

const char* kScript = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n";

// A script no earlier run has made a template of.
QString freshScript()
{
    return QString::fromUtf8(kScript) + QStringLiteral("-- ") + QUuid::createUuid().toString() + QLatin1Char('\n');
}

class TemplateCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        qputenv("TAVEN_TEST_DB_CACHE", QFile::encodeName(cache.path()));
    }
    void TearDown() override { qunsetenv("TAVEN_TEST_DB_CACHE"); }
    QStringList cached() const { return QDir(cache.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir cache;
};

TEST_F(TemplateCache, OneTemplatePerScriptEachDatabaseACopy)
{
    const QString script = freshScript();
    test::TempDatabase first(script);
    ASSERT_TRUE(first.isValid()) << first.error().toStdString();
    test::TempDatabase second(script);
    ASSERT_TRUE(second.isValid()) << second.error().toStdString();
    test::TempDatabase other(freshScript());
    ASSERT_TRUE(other.isValid()) << other.error().toStdString();
    EXPECT_EQ(cached().filter(QStringLiteral(".fdb")).size(), 2) << cached().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(cached().filter(QStringLiteral(".building")).isEmpty());

    // The copies are databases of their own.
    first.exec(QStringLiteral("INSERT INTO T VALUES (1, 'first')"));
    first.connection().commitRestart();
    EXPECT_EQ(second.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    EXPECT_NE(first.path(), second.path());
}

TEST_F(TemplateCache, RacingMakersShareOneTemplate)
{
    const QString script = freshScript();
    std::vector<QString> made(4);
    std::vector<std::thread> makers;
    for (size_t i = 0; i < made.size(); ++i)
        makers.emplace_back([&, i] { made[i] = test::templateDatabase(script); });
    for (std::thread& t : makers)
        t.join();
    for (const QString& path : made)
        EXPECT_EQ(path, made[0]);
    EXPECT_FALSE(made[0].isEmpty());
    EXPECT_EQ(cached().filter(QStringLiteral(".fdb")).size(), 1) << cached().join(QLatin1Char(' ')).toStdString();
}

TEST_F(TemplateCache, FailingScriptMakesNoTemplate)
{
    QString error;
    EXPECT_TRUE(test::templateDatabase(QStringLiteral("CREATE TABLE X (A NOSUCHTYPE);"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(cached().filter(QStringLiteral(".fdb")).isEmpty());
    test::TempDatabase db(QStringLiteral("CREATE TABLE X (A NOSUCHTYPE);"));
    EXPECT_FALSE(db.isValid());
    EXPECT_FALSE(db.error().isEmpty());
}

// The server pass opens its databases through the server, the embedded
// pass in the process.
TEST(TempDatabasePlace, EmbeddedOrOnTheServerOfTheRun)
{
    test::TempDatabase db{QString::fromUtf8(kScript)};
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    EXPECT_EQ(db.onServer(), test::testsRunOnServer());
    EXPECT_EQ(isEmbeddedDatabase(db.databaseName()), !test::testsRunOnServer());
    const QVariant protocol = db.scalar(QStringLiteral(
        "SELECT TRIM(MON$REMOTE_PROTOCOL) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    if (test::testsRunOnServer())
        EXPECT_EQ(protocol.toString(), QStringLiteral("TCPv4"));
    else
        EXPECT_TRUE(protocol.isNull()) << protocol.toString().toStdString();
}

// Two clerks' programs on one database: each saves its own row in its own
// transaction at the same time, and after both commits each sees both.
TEST(TempDatabasePlace, TwoConnectionsSaveAtTheSameTime)
{
    test::TempDatabase db{QString::fromUtf8(kScript)};
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QString error;
    std::unique_ptr<Connection> second = db.openConnection(&error);
    ASSERT_TRUE(second) << error.toStdString();
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'first clerk')"));
    sql::exec(second->database(), QStringLiteral("INSERT INTO T VALUES (2, 'second clerk')"));
    // Neither sees the other's row before it is committed.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    EXPECT_EQ(sql::scalar(second->database(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    db.connection().commitRestart();
    second->commitRestart();
    // a transaction begun after both commits sees both rows
    db.connection().commitRestart();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
    EXPECT_EQ(sql::scalar(second->database(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 2);
}

} // namespace
