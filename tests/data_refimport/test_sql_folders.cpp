/*
 * Tests the running of SQL scripts from the sql/<kind> folders under the program folder:
 * RunSqlFolders for all kinds, RunSqlFolder for one kind, readSQL001, and the failure message and
 * report. Each test writes Windows-1251 scripts that insert into RUNLOG and runs them through a
 * TDM over a temporary database. It then reads RUNLOG back in ID order to see which statements ran
 * and in what sequence. It also checks what is left on disk: deleted scripts, removed folders,
 * scripts kept with an .err suffix and the update log.
 */
#include "data/DM.h"
#include "data/SqlFolders.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace taven;

namespace {

// RUNLOG gets one row per statement run. The generator gives each row a rising ID, so ordering by
// ID gives the order of execution.
const char* kScript =
    "CREATE TABLE RUNLOG (ID INTEGER NOT NULL PRIMARY KEY, K VARCHAR(40));\n"
    "CREATE GENERATOR GEN_RUNLOG;\n";

class SqlFolders : public ::testing::Test {
protected:
    test::TempDatabase db{QString::fromLatin1(kScript)};
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
    QTemporaryDir program;

    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        dm = std::make_unique<TDM>(db.connection(), dialogs);
    }

    // Scripts of a kind live in sql/<kind> under the program folder. The kind may include a
    // subfolder, as in insert/inner.
    QString folder(const QString& kind) const { return program.filePath(QStringLiteral("sql/") + kind); }

    // Creates the folder if needed and writes the text encoded as Windows-1251. Returns the path
    // so tests can check the file later.
    QString script(const QString& kind, const QString& name, const QString& text)
    {
        QDir().mkpath(folder(kind));
        const QString path = folder(kind) + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encodeText(text, CodePage::Windows1251));
        return path;
    }

    // Uses GEN_ID on every insert instead of fixed IDs, so the RUNLOG order shows which statement
    // ran first.
    static QString insert(const QString& k)
    {
        return QStringLiteral("INSERT INTO RUNLOG (ID, K) VALUES (GEN_ID(GEN_RUNLOG, 1), '%1')").arg(k);
    }

    // Rows of RUNLOG in the order they were written.
    QStringList rows()
    {
        QStringList out;
        QSqlQuery q(db.db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT K FROM RUNLOG ORDER BY ID")));
        while (q.next())
            out.append(q.value(0).toString());
        return out;
    }

    QString log() const
    {
        QFile f(updateLogPath(program.path()));
        return f.open(QIODevice::ReadOnly) ? decodeText(f.readAll(), CodePage::Windows1251) : QString();
    }
};

} // namespace

TEST_F(SqlFolders, FoldersRunInTheirOrderAndEveryScriptIsCommittedAndDeleted)
{
    // Scripts of four kinds. Two folders each get a b.sql, and notes.txt is not a script.
    script("insert", "a.sql", insert("insert"));
    // _b.sql has two statements on separate lines with a blank line between them. Both rows
    // appear, so an underscore-named file runs statement by statement.
    script("update", "_b.sql", insert("update 1") + "\r\n   \r\n" + insert("update 2") + "\r\n");
    script("create", "C.SQL", insert("create"));
    // D.sql creates NEWREF, which b.sql in the insert folder then fills, so the create folder must
    // run before the insert folder.
    script("create", "D.sql", "CREATE TABLE NEWREF (ID INTEGER)");
    script("insert", "b.sql", "INSERT INTO NEWREF (ID) VALUES (7)");
    script("delete", "b.sql", insert("delete b"));
    // A trailing ';' on a single statement is accepted.
    script("delete", "a.sql", insert("delete a") + ";\n");
    script("delete", ".hidden.sql", insert("delete hidden"));
    const QString other = script("delete", "notes.txt", insert("never"));

    const quint64 generation = dm->referenceData.generation();
    const QList<ScriptFailure> failures = RunSqlFolders(*dm, program.path());
    EXPECT_TRUE(failures.isEmpty());
    EXPECT_GT(dm->referenceData.generation(), generation) << "caches of reference rows load again";
    dm->rollbackRestart(); // nothing may be left uncommitted
    // Folders run in the order delete, create, update, insert. Within a folder, names are taken in
    // order: .hidden.sql before a.sql before b.sql. C.SQL runs despite its upper-case extension.
    EXPECT_EQ(rows(), (QStringList{"delete hidden", "delete a", "delete b", "create", "update 1", "update 2", "insert"}));
    for (const char* kind : {"create", "update", "insert"})
        EXPECT_FALSE(QDir(folder(kind)).exists()) << kind;
    EXPECT_TRUE(QFile::exists(other)) << "only .sql files are scripts";
    // notes.txt keeps the delete folder, while the emptied folders are removed.
    EXPECT_TRUE(QDir(folder("delete")).exists()) << "a folder that is not empty stays";
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM NEWREF WHERE ID = 7").toInt(), 1)
        << "a table made by a script is there for the next folder";
}

TEST_F(SqlFolders, FailingScriptLeavesNoTraceIsKeptAsErrAndLogged)
{
    // The first statement of the bad file runs, the second fails: the first
    // must not reach the database.
    const QString bad = script("update", "_bad.sql", insert("bad 1") + "\n" + "INSERT INTO NO_SUCH_TABLE VALUES (1)\n" +
                                                         insert("bad 3") + "\n");
    // c.sql is not underscore-named, so its two statements are sent as one and fail.
    const QString twoInOne = script("update", "c.sql", insert("one") + ";\n" + insert("two") + ";\n");
    script("update", "d.sql", insert("good"));
    // A script of blanks only counts as done.
    script("update", "a.sql", "   \r\n\t\r\n");

    const QList<ScriptFailure> failures = RunSqlFolders(*dm, program.path());
    // Here _bad.sql comes before c.sql in the list.
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0].file, bad);
    EXPECT_TRUE(failures[0].error.contains("NO_SUCH_TABLE", Qt::CaseInsensitive)) << failures[0].error.toStdString();
    EXPECT_EQ(failures[1].file, twoInOne) << "a plain script is one statement, never split at ';'";

    dm->rollbackRestart();
    // Only good survives: nothing of _bad.sql or c.sql is kept, including bad 1, which ran before
    // the failure.
    EXPECT_EQ(rows(), QStringList{"good"});
    EXPECT_FALSE(QFile::exists(bad));
    // The failed file is renamed with .err instead of being deleted.
    EXPECT_TRUE(QFile::exists(bad + ".err"));
    EXPECT_TRUE(QFile::exists(twoInOne + ".err"));
    EXPECT_FALSE(QFile::exists(folder("update") + "/a.sql")) << "a blank script is done and deleted";
    EXPECT_FALSE(QFile::exists(folder("update") + "/d.sql"));
    const QString text = log();
    EXPECT_TRUE(text.contains(bad)) << text.toStdString();
    EXPECT_TRUE(text.contains("NO_SUCH_TABLE", Qt::CaseInsensitive));

    // The message for the end of the start names both files.
    const QString message = scriptFailuresMessage(failures);
    EXPECT_TRUE(message.contains("_bad.sql") && message.contains("c.sql")) << message.toStdString();
    // An empty list gives an empty message.
    EXPECT_TRUE(scriptFailuresMessage({}).isEmpty());
    // Reports with exactly one dialog whose text is that message.
    reportScriptFailures(*dm, failures);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, message);

    // The next start does not run the kept file again.
    EXPECT_TRUE(RunSqlFolders(*dm, program.path()).isEmpty());
    EXPECT_TRUE(QFile::exists(bad + ".err"));
}

TEST_F(SqlFolders, CyrillicTextIsReadAsWindows1251)
{
    script("insert", "a.sql", insert("Ёлочка, №5"));
    // Runs only the insert folder. The text read back matches, so the file was decoded as
    // Windows-1251.
    RunSqlFolder(*dm, program.path(), "insert");
    EXPECT_EQ(rows(), QStringList{"Ёлочка, №5"});
}

TEST_F(SqlFolders, SubfolderAndItsFilesStayAndTheFolderIsKept)
{
    script("insert", "a.sql", insert("top"));
    script("insert/inner", "b.sql", insert("inner"));
    // Only files directly in the folder run. The subfolder and its script stay, so the folder is
    // not removed.
    RunSqlFolder(*dm, program.path(), "insert");
    EXPECT_EQ(rows(), QStringList{"top"});
    EXPECT_TRUE(QFile::exists(folder("insert") + "/inner/b.sql"));
    EXPECT_FALSE(QFile::exists(folder("insert") + "/a.sql"));
}

TEST_F(SqlFolders, MissingFoldersAreSkipped)
{
    EXPECT_TRUE(RunSqlFolders(*dm, program.path()).isEmpty());
    // readSQL001 on a missing folder shows nothing and creates no log file.
    readSQL001(*dm, program.path(), "insert");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(updateLogPath(program.path())));
}

TEST_F(SqlFolders, ReadSql001LeavesTheWorkInTheTransactionAndUndoesAFailedFile)
{
    script("insert", "_a.sql", insert("a1") + "\n" + insert("a2"));
    const QString bad = script("insert", "_b.sql", insert("b1") + "\nINSERT INTO NO_SUCH_TABLE VALUES (1)\n");
    script("insert", "c.sql", insert("c"));

    // Files run in order and leave their work uncommitted. The failed _b.sql is undone alone, so
    // a1, a2 and c remain.
    readSQL001(*dm, program.path(), "insert");
    EXPECT_EQ(rows(), (QStringList{"a1", "a2", "c"}));
    EXPECT_TRUE(QFile::exists(bad + ".err"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.contains("_b.sql"));

    // Rolling back removes all three rows.
    dm->rollbackRestart();
    EXPECT_TRUE(rows().isEmpty()) << "nothing was committed";
}
