// The transaction policy of the data module: units of work, parts, the case
// card's hold on the transaction, and the bounded wait for a row another
// connection holds.

#include "data/DM.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace taven;

namespace {

const char* kScript = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10));\n";

class UnitOfWork : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    void insert(int id) { sql::exec(db.db(), QStringLiteral("INSERT INTO T (ID) VALUES (?)"), {id}); }
    // Rows another connection sees: what is committed.
    int committedRows()
    {
        Connection other;
        if (!other.open(db.login()))
            return -1;
        return sql::scalar(other.database(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt();
    }
    int rows() { return sql::scalar(db.db(), QStringLiteral("SELECT COUNT(*) FROM T")).toInt(); }

    test::TempDatabase db{QString::fromUtf8(kScript)};
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
};

TEST_F(UnitOfWork, CommitsWhenDoneAndRollsBackWhenItFails)
{
    dm.work([&] { insert(1); });
    EXPECT_EQ(committedRows(), 1);

    insert(2);  // pending work of no unit goes with a failed unit
    EXPECT_THROW(dm.work([&] {
        insert(3);
        insert(3);  // the key is taken
    }),
                 DataError);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(committedRows(), 1);
}

TEST_F(UnitOfWork, APartThatFailsTakesBackOnlyItself)
{
    insert(1);
    EXPECT_THROW(dm.part([&] {
        insert(2);
        throw DataError(QStringLiteral("step failed"));
    }),
                 DataError);
    dm.part([&] { insert(3); });
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT SUM(ID) FROM T")).toInt(), 4);
    EXPECT_EQ(committedRows(), 0);
}

// Parts one after another and parts within parts: each failure takes back its
// own part with the parts inside it, and a run of many parts keeps a few
// prepared savepoint statements, not some for every part.
TEST_F(UnitOfWork, NestedPartsUndoTheirOwnLevelAndReuseTheirStatements)
{
    dm.part([&] {
        insert(1);
        dm.part([&] { insert(2); });
        EXPECT_THROW(dm.part([&] {
            insert(3);
            throw DataError(QStringLiteral("inner step failed"));
        }),
                     DataError);
        dm.part([&] { insert(4); });
    });
    EXPECT_THROW(dm.part([&] {
        insert(5);
        dm.part([&] { insert(6); });
        throw DataError(QStringLiteral("outer step failed"));
    }),
                 DataError);
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)")).toString(),
              QStringLiteral("1,2,4"));

    for (int i = 0; i < 300; ++i)
        dm.part([&] { dm.part([] {}); });
    // SAVEPOINT, RELEASE and ROLLBACK TO at two depths at most.
    EXPECT_LE(db.connection().preparedStatements(), 6u);
}

TEST_F(UnitOfWork, WhileTheCardHoldsTheTransactionNothingCommitsUntilItsOk)
{
    {
        CardTransaction card(dm);
        EXPECT_TRUE(dm.cardOpen());
        insert(1);                        // the card's own work
        dm.work([&] { insert(2); });      // a name added from the card
        EXPECT_THROW(dm.work([&] {        // a failing unit takes back itself only
            insert(3);
            insert(1);
        }),
                     DataError);
        dm.write([&] { insert(4); });     // a post
        EXPECT_THROW(dm.write([&] { insert(4); }), DataError);
        EXPECT_EQ(rows(), 3);
        EXPECT_EQ(committedRows(), 0);
        EXPECT_THROW(dm.commitRestart(), std::logic_error);
        card.commit();
    }
    EXPECT_FALSE(dm.cardOpen());
    EXPECT_EQ(committedRows(), 3);

    {
        CardTransaction card(dm);
        dm.work([&] { insert(5); });
        card.rollback();  // Cancel: the name goes with the rest
    }
    EXPECT_EQ(rows(), 3);

    {
        CardTransaction card(dm);
        insert(6);
    }  // a card that ends without OK leaves nothing
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(committedRows(), 3);
}

// A write on a row another connection holds waits the limit and then fails
// with RowLockedError; other rows are written at once.
TEST_F(UnitOfWork, AHeldRowIsWaitedForABoundedTime)
{
    insert(1);
    insert(2);
    db.connection().commitRestart();
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    sql::exec(other.database(), QStringLiteral("UPDATE T SET NAME = 'other' WHERE ID = 1"));

    const auto limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::milliseconds(1200));
    QElapsedTimer t;
    t.start();
    try {
        sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 1"));
        ADD_FAILURE() << "the held row was written";
    } catch (const RowLockedError&) {
    }
    const qint64 waited = t.elapsed();
    EXPECT_GE(waited, 1100);
    EXPECT_LT(waited, 5000);

    t.restart();
    EXPECT_EQ(sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 2")), 1);
    EXPECT_LT(t.elapsed(), 1000);
    setLockWaitLimit(limit);

    // the other side commits: the row changed since this transaction began
    other.commitRestart();
    EXPECT_THROW(sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 1")), RowLockedError);
    db.connection().commitRestart();
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT NAME FROM T WHERE ID = 2")).toString(),
              QStringLiteral("mine"));
}

}  // namespace
