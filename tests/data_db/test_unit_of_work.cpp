// The transaction policy of the data module: units of work, parts, the case
// card's hold on the transaction, and the bounded wait for a row another
// connection holds.

#include "data/DM.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/RunInProgress.h"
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

// While a run lets events through, what they start works in the run's
// transaction: a unit, a commit or a rollback of theirs would end the run's
// work, and the case card would hold it. The data module refuses them all and
// leaves the run's rows pending for the run's own commit.
TEST_F(UnitOfWork, NothingStartedWhileARunLetsEventsThroughEndsTheRunsWork)
{
    {
        const RunMark run(QStringLiteral("импорт XML"));
        dm.work([&] { insert(1); });  // the run's own units commit
        insert(2);                    // the run's pending work
        EXPECT_THROW(CardTransaction card(dm), std::logic_error);
        {
            const RunYield yield;
            EXPECT_THROW(dm.work([&] { insert(3); }), std::logic_error);
            EXPECT_THROW(dm.commitRestart(), std::logic_error);
            EXPECT_THROW(dm.rollbackRestart(), std::logic_error);
            EXPECT_THROW(CardTransaction card(dm), std::logic_error);
        }
        EXPECT_EQ(rows(), 2);
        EXPECT_EQ(committedRows(), 1);
        dm.commitRestart();
    }
    EXPECT_EQ(committedRows(), 2);
    // the run over, the card holds the transaction again
    CardTransaction card(dm);
    EXPECT_TRUE(dm.cardOpen());
}

// A write on a row another connection holds waits the limit and then fails
// with RowLockedError; other rows are written at once.
TEST_F(UnitOfWork, AHeldRowIsWaitedForABoundedTime)
{
    insert(1);
    insert(2);
    const auto limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    db.connection().commitRestart();  // the limit holds from the next transaction on
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    sql::exec(other.database(), QStringLiteral("UPDATE T SET NAME = 'other' WHERE ID = 1"));

    QElapsedTimer t;
    t.start();
    try {
        sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 1"));
        ADD_FAILURE() << "the held row was written";
    } catch (const RowLockedError& e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("запись занята или изменена другим пользователем: ")))
            << e.text().toStdString();
        EXPECT_FALSE(e.holderFinished()) << "the wait ran out with the row still held";
    }
    const qint64 waited = t.elapsed();
    EXPECT_GE(waited, 900);
    EXPECT_LT(waited, 3500);

    t.restart();
    EXPECT_EQ(sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 2")), 1);
    EXPECT_LT(t.elapsed(), 1000);
    setLockWaitLimit(limit);

    // The other side commits: this transaction's next statement sees what it
    // committed, and the row is free to write.
    other.commitRestart();
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(), QStringLiteral("other"));
    EXPECT_EQ(sql::exec(db.db(), QStringLiteral("UPDATE T SET NAME = 'mine' WHERE ID = 1 AND NAME = 'other'")), 1);
    db.connection().commitRestart();
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT NAME FROM T WHERE ID = 2")).toString(),
              QStringLiteral("mine"));
}

// A key another transaction is inserting is held like a row: the engine
// answers it, once the wait has run out, as a duplicate. A key that is there
// is refused at once as what it is.
TEST_F(UnitOfWork, AKeyAnotherUserIsInsertingIsHeldAndAKeyThatIsThereIsADuplicate)
{
    insert(1);
    const auto limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    db.connection().commitRestart();
    Connection other;
    ASSERT_TRUE(other.open(db.login()));
    sql::exec(other.database(), QStringLiteral("INSERT INTO T (ID) VALUES (2)"));

    QElapsedTimer t;
    t.start();
    EXPECT_THROW(insert(2), RowLockedError);
    EXPECT_GE(t.elapsed(), 900);
    t.restart();
    try {
        insert(1);
        ADD_FAILURE() << "a second row of key 1";
    } catch (const RowLockedError& e) {
        ADD_FAILURE() << "taken as held: " << e.text().toStdString();
    } catch (const DataError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("PRIMARY or UNIQUE KEY"))) << e.text().toStdString();
    }
    EXPECT_LT(t.elapsed(), 900);
    setLockWaitLimit(limit);
    other.rollbackRestart();
}

// The limit is the engine's own: the transactions of the program carry it,
// and a write that runs longer than the limit, with no row held by anyone
// else, runs to its end.
TEST_F(UnitOfWork, AStatementThatRunsLongerThanTheLimitIsNoHeldRow)
{
    const auto limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    db.connection().rollbackRestart();
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS"
                                                  " WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"))
                  .toInt(),
              2) << "a second more than the limit, as the engine counts whole seconds";
    insert(1);
    QElapsedTimer t;
    t.start();
    // busy for 1.5 s, then a write
    EXPECT_NO_THROW(sql::exec(db.db(), QStringLiteral("EXECUTE BLOCK AS DECLARE S TIMESTAMP; BEGIN"
                                                      " S = CAST('NOW' AS TIMESTAMP);"
                                                      " WHILE (DATEDIFF(MILLISECOND FROM S TO CAST('NOW' AS TIMESTAMP))"
                                                      " < 1500) DO S = S;"
                                                      " UPDATE T SET NAME = 'long' WHERE ID = 1; END")));
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(), QStringLiteral("long"));
    EXPECT_GE(t.elapsed(), 1400);
    setLockWaitLimit(limit);
    db.connection().rollbackRestart();
    EXPECT_EQ(sql::scalar(db.db(), QStringLiteral("SELECT MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS"
                                                  " WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"))
                  .toInt(),
              5);
}

}  // namespace
