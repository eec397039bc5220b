/*
 * Tests the database layer against a temporary database made from kScript: opening and creating
 * databases, transaction restarts, savepoints, generator values, the statement cache and the reuse
 * of prepared statements. Most tests write through db.connection(). A second Connection then shows
 * what was committed, since it sees only committed rows. countRows reads the first column of the
 * first row, and gives -1 when there is no row. Each test makes its own TempDatabase, so no rows
 * carry over between tests.
 */
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "data/StatementCache.h"
#include "platform/CodePage.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// ID is the primary key, which the duplicate-insert checks rely on. GEN_T is the generator read by
// the generator test.
const char* kScript =
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40));\n"
    "CREATE GENERATOR GEN_T;\n";

int countRows(Connection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    EXPECT_TRUE(q.exec(sql));
    // A query that returns no row gives -1, so a missing result cannot be mistaken for a count of
    // zero.
    return q.next() ? q.value(0).toInt() : -1;
}

struct ServerNameCase {
    const char* name;
    bool embedded;
};

TEST(ServerName, PlainPathIsEmbeddedHostGoesToAServer)
{
    const ServerNameCase cases[] = {
        {"/home/user/taven.fdb", true},
        {"taven.fdb", true},
        {"C:\\Program Files\\Taven\\TAVEN.GDB", true},
        {"localhost:/var/db/taven.fdb", false},
        {"server/3051:/var/db/taven.fdb", false},
        {"192.168.0.5:C:\\db\\TAVEN.GDB", false},
        {"\\\\server\\db\\taven.fdb", false},
        {"inet://server/taven", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmbeddedDatabase(QString::fromUtf8(c.name)), c.embedded) << c.name;
}

TEST(ConnectionOpen, MissingDatabaseFailsWithAnError)
{
    QTemporaryDir dir;
    Connection connection;
    DatabaseLogin login;
    // The temporary folder is empty, so the file cannot exist and the open must fail with an error
    // text.
    login.serverName = dir.filePath(QStringLiteral("absent.fdb"));
    QString error;
    EXPECT_FALSE(connection.open(login, &error));
    EXPECT_FALSE(connection.isOpen());
    EXPECT_FALSE(error.isEmpty());

    // An empty server name must also fail and set the error.
    login.serverName.clear();
    EXPECT_FALSE(connection.open(login, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(CreateDatabase, RefusesAnExistingFileAndUsesWin1251)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QString error;
    // The database file already exists, so creating it again is refused with a message.
    EXPECT_FALSE(createDatabase(db.login(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A new database uses character set WIN1251 and SQL dialect 3.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
              QStringLiteral("WIN1251"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 3);
}

TEST(CreateDatabase, FailingSchemaLeavesNoFile)
{
    QTemporaryDir dir;
    DatabaseLogin login;
    login.serverName = dir.filePath(QStringLiteral("bad.fdb"));
    QString error;
    // The schema fails on an unknown type, and the half-made file must be removed.
    EXPECT_FALSE(createDatabaseWithSchema(login, QStringLiteral("CREATE TABLE X (A NOSUCHTYPE);"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(login.serverName));
}

TEST(Transaction, CommitRestartKeepsRollbackRestartDiscards)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Connection& c = db.connection();
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'kept')"));
    c.commitRestart();
    db.exec(QStringLiteral("INSERT INTO T VALUES (2, 'dropped')"));
    c.rollbackRestart();
    db.exec(QStringLiteral("INSERT INTO T VALUES (3, 'after restart')"));
    // Row 1 is committed, row 2 is rolled back and row 3 is pending. The writer sees 2 rows, while
    // the second connection sees only the committed row, 1.
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT COUNT(*) FROM T")), 2);

    // A second connection sees only what was committed.
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    EXPECT_EQ(countRows(other, QStringLiteral("SELECT COUNT(*) FROM T")), 1);
}

// A statement prepared once runs on after the transaction restarts, in the
// running transaction; a statement that fails still fails.
TEST(Transaction, PreparedStatementOutlivesCommitAndRollback)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Connection& c = db.connection();
    sql::Statement insert(c.database(), QStringLiteral("INSERT INTO T VALUES (?, ?)"));
    sql::Statement count(c.database(), QStringLiteral("SELECT COUNT(*) FROM T"));
    insert.exec({1, QStringLiteral("kept")});
    c.commitRestart();
    insert.exec({2, QStringLiteral("dropped")});
    // Rows 1 and 2 are both visible in the running transaction: 2. The rollback drops row 2, so
    // the count becomes 1.
    EXPECT_EQ(count.scalar().toInt(), 2);
    c.rollbackRestart();
    EXPECT_EQ(count.scalar().toInt(), 1);
    insert.exec({3, QStringLiteral("after restart")});
    c.commitRestart();
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT COUNT(*) FROM T")), 2);
    // Row 3 was committed above, so inserting ID 3 again breaks the primary key and must raise
    // DataError.
    EXPECT_THROW(insert.exec({3, QStringLiteral("twice")}), DataError);
}

// A query prepared before its connection's commit or rollback runs, as it
// stands, in the transaction that runs after it, of its own connection only.
TEST(Transaction, AQueryPreparedBeforeARestartRunsInItsConnectionsNextTransaction)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Connection& c = db.connection();
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    QSqlQuery insert(c.database());
    ASSERT_TRUE(insert.prepare(QStringLiteral("INSERT INTO T VALUES (?, ?)")));
    QSqlQuery count(other.database());
    // The count query belongs to the second connection, so it shows only what the first connection
    // has committed.
    count.setForwardOnly(true);
    ASSERT_TRUE(count.prepare(QStringLiteral("SELECT COUNT(*) FROM T")));
    const auto seen = [&] {
        EXPECT_TRUE(count.exec()) << count.lastError().text().toStdString();
        return count.next() ? count.value(0).toInt() : -1;
    };
    const auto add = [&](int id) {
        insert.bindValue(0, id);
        insert.bindValue(1, QStringLiteral("row"));
        EXPECT_TRUE(insert.exec()) << id << ": " << insert.lastError().text().toStdString();
    };
    add(1);
    c.commitRestart();
    add(2);  // pending in the next transaction
    other.commitRestart();
    // Row 1 is committed and row 2 is still pending on c, so the other connection counts 1.
    EXPECT_EQ(seen(), 1);
    c.rollbackRestart();
    add(3);
    c.commitRestart();
    other.rollbackRestart();
    // Row 2 was rolled back and row 3 committed. After its restart the other connection counts 2,
    // and the IDs sum to 1 + 3 = 4.
    EXPECT_EQ(seen(), 2);
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT SUM(ID) FROM T")), 4);
}

TEST(Transaction, ClosingCommitsWhatIsPending)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'x')"));
    // Closing commits the pending row, so a fresh connection counts 1.
    db.connection().close();
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    EXPECT_EQ(countRows(other, QStringLiteral("SELECT COUNT(*) FROM T")), 1);
}

TEST(Savepoints, GuardUndoesUnlessReleased)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Connection& c = db.connection();
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'before')"));
    {
        // The guard is destroyed without release(), so row 2 is undone.
        SavepointGuard step(c, QStringLiteral("STEP1"));
        db.exec(QStringLiteral("INSERT INTO T VALUES (2, 'undone')"));
    }
    {
        SavepointGuard step(c, QStringLiteral("STEP2"));
        db.exec(QStringLiteral("INSERT INTO T VALUES (3, 'kept')"));
        // release() keeps row 3 when the guard goes out of scope.
        step.release();
    }
    c.savepoint(QStringLiteral("S3"));
    db.exec(QStringLiteral("INSERT INTO T VALUES (4, 'undone')"));
    c.rollbackToSavepoint(QStringLiteral("S3"));
    c.releaseSavepoint(QStringLiteral("S3"));
    c.commitRestart();
    // Rows 1 and 3 remain: a count of 2 and a sum of 4.
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT COUNT(*) FROM T")), 2);
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT SUM(ID) FROM T")), 4);
    // A savepoint name with a semicolon and more SQL must be rejected with DataError.
    EXPECT_THROW(c.savepoint(QStringLiteral("X; DROP TABLE T")), DataError);
}

TEST(Generators, NextValueAdvances)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    EXPECT_EQ(db.connection().nextGeneratorValue(QStringLiteral("GEN_T")), 1);
    // The first value is 1. An increment of 10 then gives 11, 100 single steps reach 111, and
    // after the restart the next value is 112.
    EXPECT_EQ(db.connection().nextGeneratorValue(QStringLiteral("GEN_T"), 10), 11);
    // A generator name carrying more SQL is refused with DataError.
    EXPECT_THROW(db.connection().nextGeneratorValue(QStringLiteral("GEN_T, 1) FROM T --")), DataError);
    // A key a case: the statement is prepared once, and again in the next transaction.
    const std::size_t kept = db.connection().preparedStatements();
    for (int i = 0; i < 100; ++i)
        db.connection().nextGeneratorValue(QStringLiteral("GEN_T"));
    db.connection().commitRestart();
    EXPECT_EQ(db.connection().nextGeneratorValue(QStringLiteral("GEN_T")), 112);
    // Repeated calls and the restart must not add prepared statements.
    EXPECT_EQ(db.connection().preparedStatements(), kept);
}

// Statements whose text is made per use (a name in it) cannot fill the
// cache: it keeps the most recently used up to its bound.
TEST(StatementCache, KeepsTheMostRecentlyUsedUpToItsBound)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    // The bound is 3. The loop touches text(1) after each new text, so text(1) is always the most
    // recently used and keeps its statement. After the loop the cache holds 1, 10 and 9. Fetching
    // 2 again prepares it anew and drops 9.
    sql::StatementCache cache(3);
    const auto text = [](int i) { return QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(i); };
    sql::Statement* first = &cache.get(db.db(), text(1));
    for (int i = 2; i <= 10; ++i) {
        cache.get(db.db(), text(i));
        cache.get(db.db(), text(1));  // used again: stays
    }
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(&cache.get(db.db(), text(1)), first);
    EXPECT_EQ(cache.get(db.db(), text(10)).scalar().toInt(), 10);
    EXPECT_EQ(cache.get(db.db(), text(2)).scalar().toInt(), 2);  // dropped and prepared again
    EXPECT_EQ(cache.size(), 3u);
    // A statement that fails to prepare raises DataError and is not added, so the size stays 3.
    EXPECT_THROW(cache.get(db.db(), QStringLiteral("SELECT FROM")), DataError);
    EXPECT_EQ(cache.size(), 3u);
}

// A statement runs again from the start however its last run left it: its
// cursor open mid-read, read to the end, never fetched, or no cursor at all;
// and a statement that fails still fails with the engine's text.
TEST(Statements, RunAgainWhateverTheCursorWasLeftIn)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Connection& c = db.connection();
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, 'a')"));
    db.exec(QStringLiteral("INSERT INTO T VALUES (2, 'b')"));
    db.exec(QStringLiteral("INSERT INTO T VALUES (3, 'c')"));
    struct Case {
        const char* sql;
        int fetch;     // rows read after each run (-1: to the end)
        int firstId;   // the first row's ID; 0 for no rows read
    };
    const Case cases[] = {
        {"SELECT ID FROM T ORDER BY ID", 1, 1},
        {"SELECT ID FROM T ORDER BY ID", -1, 1},
        {"SELECT ID FROM T ORDER BY ID", 0, 0},
        {"SELECT ID FROM T WHERE ID = 2", 1, 2},
        {"SELECT ID FROM T WHERE ID > 10", -1, 0},
        {"UPDATE T SET NAME = NAME WHERE ID = 1", 0, 0},
        {"SAVEPOINT S1", 0, 0},
    };
    for (const Case& k : cases) {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.prepare(QString::fromLatin1(k.sql))) << k.sql;
        // Three runs show that each way the previous run left the cursor still allows a fresh run
        // from the first row.
        for (int run = 0; run < 3; ++run) {
            ASSERT_TRUE(q.exec()) << k.sql << " run " << run << ": " << q.lastError().text().toStdString();
            int read = 0, first = 0;
            // A fetch of -1 reads to the end; otherwise at most that many rows are read.
            while ((k.fetch < 0 || read < k.fetch) && q.next()) {
                if (read++ == 0)
                    first = q.value(0).toInt();
            }
            EXPECT_EQ(first, k.firstId) << k.sql << " run " << run;
            // Three rows were inserted, so every full read of a query with rows must read all 3.
            if (k.fetch < 0 && k.firstId != 0) {
                EXPECT_EQ(read, 3) << k.sql;
            }
        }
    }
    QSqlQuery duplicate(c.database());
    ASSERT_TRUE(duplicate.prepare(QStringLiteral("INSERT INTO T VALUES (1, 'again')")));
    for (int run = 0; run < 2; ++run) {
        // Both runs must fail with the engine's key-violation text, and the table stays at 3 rows.
        EXPECT_FALSE(duplicate.exec());
        EXPECT_TRUE(duplicate.lastError().text().contains(QStringLiteral("PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive))
            << duplicate.lastError().text().toStdString();
    }
    EXPECT_EQ(countRows(c, QStringLiteral("SELECT COUNT(*) FROM T")), 3);
}

TEST(Text, CyrillicIsStoredAsWin1251AndReadBack)
{
    test::TempDatabase db(QString::fromUtf8(kScript));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const QString name = QStringLiteral("Ёжиков Пётр О'Нил «№»");
    // The name is bound as a parameter, so the apostrophe needs no quoting.
    db.exec(QStringLiteral("INSERT INTO T VALUES (1, ?)"), {name});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NAME FROM T")).toString(), name);
    // The column holds one byte a character, the windows-1251 ones.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT OCTET_LENGTH(NAME) FROM T")).toInt(), name.size());
    // A cast to OCTETS and then to a binary BLOB returns the stored bytes unconverted. They must
    // equal encodeText's windows-1251 bytes.
    const QByteArray stored = db.scalar(QStringLiteral(
        "SELECT CAST(CAST(NAME AS VARCHAR(40) CHARACTER SET OCTETS) AS BLOB SUB_TYPE 0) FROM T")).toByteArray();
    EXPECT_EQ(stored, encodeText(name, CodePage::Windows1251));
}

} // namespace
