// An output's snapshot: its reads see the database as it stood when the
// snapshot began, whatever another connection commits meanwhile, and the
// connection's own transaction, with what it holds unfinished, is left as
// it stands. Runs embedded and on the server pass.

#include "data/DM.h"
#include "data/OutputSnapshot.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

const char* kScript = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, SUMMA NUMERIC(15, 2));\n"
                      "CREATE GENERATOR G;\n";

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(QStringLiteral("INSERT INTO T (ID, SUMMA) VALUES (1, 100)"));
        db.connection().commitRestart();
        QString error;
        other = db.openConnection(&error);
        ASSERT_TRUE(other) << error.toStdString();
    }
    // The other clerk changes the row and commits.
    void otherCommits(int summa)
    {
        sql::exec(other->database(), QStringLiteral("UPDATE T SET SUMMA = ? WHERE ID = 1"), {summa});
        other->commitRestart();
    }
    double summa() { return sql::scalar(db.db(), QStringLiteral("SELECT SUMMA FROM T WHERE ID = 1")).toDouble(); }
    int rows() { return sql::scalar(db.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }

    test::TempDatabase db{QString::fromUtf8(kScript)};
    std::unique_ptr<Connection> other;
};

TEST_F(Snapshot, ReadsTheMomentItBeganAndThenWhatOthersCommitted)
{
    {
        OutputSnapshot snapshot(db.db());
        EXPECT_EQ(summa(), 100.0);
        otherCommits(250);
        EXPECT_EQ(summa(), 100.0);  // read committed would see 250 here
        {
            OutputSnapshot inner(db.db());  // inside another: the outer one's moment
            EXPECT_EQ(summa(), 100.0);
        }
        EXPECT_EQ(summa(), 100.0);  // the inner one's end leaves the outer
    }
    EXPECT_EQ(summa(), 250.0);
    // A snapshot sees everything committed before it began.
    otherCommits(300);
    OutputSnapshot later(db.db());
    EXPECT_EQ(summa(), 300.0);
}

// The card (or a unit of work) holds a row it wrote: the output reads in
// the card's transaction, which sees it, and commits nothing; the card's
// Cancel still takes the row back.
TEST_F(Snapshot, OverUncommittedWritesReadsInTheirTransactionAndCommitsNothing)
{
    ScriptedUserDialogs dialogs;
    TDM dm(db.connection(), dialogs);
    CardTransaction card(dm);
    sql::exec(db.db(), QStringLiteral("INSERT INTO T (ID, SUMMA) VALUES (2, 5)"));
    {
        OutputSnapshot snapshot(db.db());
        EXPECT_EQ(rows(), 2);
        otherCommits(250);
        EXPECT_EQ(summa(), 250.0);  // read committed, as before
    }
    EXPECT_TRUE(card.active());
    card.rollback();
    EXPECT_EQ(rows(), 1);
}

// An earlier output in the transaction does not hide a write that came
// after it: the next output reads over it. The commit ends the writes; the
// output after it reads in a snapshot again.
TEST_F(Snapshot, AWriteAfterAnEarlierOutputIsSeenByTheNextOutput)
{
    {
        OutputSnapshot first(db.db());
        EXPECT_EQ(rows(), 1);
    }
    sql::exec(db.db(), QStringLiteral("INSERT INTO T (ID, SUMMA) VALUES (2, 5)"));
    {
        OutputSnapshot second(db.db());
        EXPECT_EQ(rows(), 2);
    }
    // Nothing committed: the other clerk sees one row.
    EXPECT_EQ(sql::scalar(other->database(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    db.connection().commitRestart();
    OutputSnapshot afterTheCommit(db.db());
    otherCommits(250);
    EXPECT_EQ(summa(), 100.0);
}

// Reads, savepoints and generator draws write no row: an output after them
// reads in a snapshot.
TEST_F(Snapshot, ReadsSavepointsAndGeneratorDrawsAreNoWrites)
{
    EXPECT_EQ(rows(), 1);
    db.connection().savepoint(QStringLiteral("CASE_STEP"));
    db.connection().nextGeneratorValue(QStringLiteral("G"));
    db.connection().releaseSavepoint(QStringLiteral("CASE_STEP"));
    OutputSnapshot snapshot(db.db());
    otherCommits(250);
    EXPECT_EQ(summa(), 100.0);
}

// The snapshot refuses a write (an output writes nothing by mistake) but
// lets a generator draw: the XML pair takes its package number there.
TEST_F(Snapshot, RefusesWritesButDrawsFromAGenerator)
{
    OutputSnapshot snapshot(db.db());
    EXPECT_THROW(sql::exec(db.db(), QStringLiteral("INSERT INTO T (ID, SUMMA) VALUES (3, 1)")), DataError);
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT GEN_ID(G, 1) FROM RDB$DATABASE")).toInt(), 1);
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT GEN_ID(G, -1) FROM RDB$DATABASE")).toInt(), 0);
}

} // namespace
