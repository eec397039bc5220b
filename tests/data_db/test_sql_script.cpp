/*
 * Checks how SQL scripts are split and run. splitSqlScript cuts a script into statements at the
 * current terminator, ignores terminators inside quoted text and comments, follows SET TERM and
 * drops isql-only settings. runSqlScript runs such statements in order against a database; a
 * failing statement stops the run, and its error names the statement's number. The schema script
 * must join the schema files in name order, each headed by a comment line with its name.
 */
#include "data/SqlScript.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace taven;

namespace {

struct SplitCase {
    const char* name;
    const char* script;
    QStringList statements;
};

// Runs once for each entry of kSplitCases and prints the case name on a mismatch.
class SplitScript : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScript, GivesStatementsInOrder)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitSqlScript(QString::fromUtf8(c.script)), c.statements) << c.name;
}

// Comments before a statement, and a script of comments only, give nothing, while comments inside
// a SET TERM body stay in the statement. The isql SET commands are dropped whatever their letter
// case, while SET GENERATOR and SET STATISTICS are kept.
const SplitCase kSplitCases[] = {
    {"plain", "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);\n",
     {"CREATE TABLE A (X INTEGER)", "INSERT INTO A VALUES (1)"}},
    {"last without terminator", "SELECT 1 FROM RDB$DATABASE;  SELECT 2 FROM RDB$DATABASE  \n",
     {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE"}},
    {"terminators inside quotes",
     "INSERT INTO A VALUES ('a;b', 'it''s; -- not a comment');\nSELECT \"odd;name\" FROM A;",
     {"INSERT INTO A VALUES ('a;b', 'it''s; -- not a comment')", "SELECT \"odd;name\" FROM A"}},
    {"comments",
     "-- heading; with a semicolon\n/* block ; comment */ CREATE TABLE B (Y INTEGER); -- tail;\n/* only a comment; */\n",
     {"CREATE TABLE B (Y INTEGER)"}},
    {"set term around a procedure",
     "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (R INTEGER) AS\nBEGIN\n  R = 1; -- inner ;\n  SUSPEND;\nEND^\n"
     "SET TERM ; ^\nSELECT R FROM P;",
     {"CREATE PROCEDURE P RETURNS (R INTEGER) AS\nBEGIN\n  R = 1; -- inner ;\n  SUSPEND;\nEND",
      "SELECT R FROM P"}},
    {"isql commands dropped, SQL SET kept",
     "SET SQL DIALECT 3;\nSET NAMES UTF8;\nset autoddl on;\nSET GENERATOR G TO 5;\nSET STATISTICS INDEX I;\n",
     {"SET GENERATOR G TO 5", "SET STATISTICS INDEX I"}},
    {"Cyrillic text", "INSERT INTO A (N) VALUES ('Не удается; установить');",
     {"INSERT INTO A (N) VALUES ('Не удается; установить')"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitScript, ::testing::ValuesIn(kSplitCases));

TEST(RunScript, CreatesObjectsAndProceduresInOrder)
{
    // An empty script gives a database with no tables of its own.
    test::TempDatabase db(QString{});
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QSqlDatabase handle = db.db();
    // The trigger fills NAME when it is null, and NEXT_T draws the first value 1 from GEN_T, so a
    // row with ID 1 carrying the trigger's text shows that every statement ran, in order, with the
    // quoted ';' and '--' left untouched.
    const QString script = QStringLiteral(
        "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));\n"
        "CREATE GENERATOR GEN_T;\n"
        "COMMIT WORK;\n"
        "SET TERM ^ ;\n"
        "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
        "BEGIN\n"
        "  IF (NEW.NAME IS NULL) THEN NEW.NAME = 'без имени; -- x';\n"
        "END^\n"
        "CREATE PROCEDURE NEXT_T RETURNS (ID INTEGER) AS\n"
        "BEGIN\n"
        "  ID = GEN_ID(GEN_T, 1);\n"
        "  SUSPEND;\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "INSERT INTO T (ID) SELECT ID FROM NEXT_T;\n");
    QString error;
    ASSERT_TRUE(runSqlScript(handle, script, &error)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(),
              QStringLiteral("без имени; -- x"));
}

TEST(RunScript, StopsAtTheFirstFailureAndNamesIt)
{
    test::TempDatabase db(QString{});
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    QSqlDatabase handle = db.db();
    QString error;
    EXPECT_FALSE(runSqlScript(handle,
                              QStringLiteral("CREATE TABLE A (X INTEGER);\nCOMMIT;\n"
                                             "INSERT INTO NOWHERE VALUES (1);\nCREATE TABLE C (Z INTEGER);\n"),
                              &error));
    // Counting from 1, CREATE TABLE A is statement 1 and COMMIT is statement 2, so COMMIT counts
    // as a statement of its own.
    EXPECT_TRUE(error.contains(QStringLiteral("statement 3"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("NOWHERE"))) << error.toStdString();
    // Table C comes after the failure and was never made.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'C'")).toInt(),
              0);
}

TEST(SchemaScript, HoldsTheSchemaFilesInNameOrder)
{
    const QStringList files = schemaFiles();
    ASSERT_FALSE(files.isEmpty());
    QStringList sorted = files;
    sorted.sort();
    EXPECT_EQ(files, sorted);
    const QString script = schemaScript();
    int last = -1;
    for (const QString& f : files) {
        // A file whose heading is not found gives -1 and fails the check; starting last at -1 lets
        // the first heading stand at position 0.
        const int at = script.indexOf(QStringLiteral("-- ") + f + QLatin1Char('\n'));
        EXPECT_GT(at, last) << f.toStdString();
        last = at;
    }
}

} // namespace
