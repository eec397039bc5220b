// A start killed between two commits of the upgrade (here: stopped by an
// exception no guard of the start catches) leaves work half done; the next
// start finishes it: the structure ends as a new database has it, and every
// row is numbered and converted once.

#include "StartupSupport.h"

#include <gtest/gtest.h>

#include <QMap>

using namespace taven;
using namespace taven::test;

namespace {

// The program killed: not a std::exception, so it passes every guard.
struct StartKilled {};

// Where a start is killed: after the n-th commit of a step.
struct KillPoint {
    int step;
    int commit;
};

QString noBackup(const QString&)
{
    return {};
}

int revalidated(TDM& dm)
{
    return dm.sets.tmpqpacient.value(QStringLiteral("INDEF")).toInt() == 1 ? 7 : 0;
}

// Starts on an older database, killed at each point in turn (one start per
// point), then runs a whole start and checks that it finished the upgrade.
void killAndFinish(const QList<KillPoint>& kills)
{
    StartupEnvironment env(oldShapeScript());
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    seedOldRows(env.db);
    auto prepared = [&env] {
        auto startup = env.startup();
        startup->hooks.backupDatabase = noBackup;
        startup->hooks.validateBatchCase = [&env] { return revalidated(*env.dm); };
        return startup;
    };
    for (const KillPoint& kill : kills) {
        QMap<int, int> commits;
        bool killed = false;
        auto startup = prepared();
        startup->hooks.afterCommit = [&](int step) {
            if (++commits[step] == kill.commit && step == kill.step) {
                killed = true;
                throw StartKilled{};
            }
        };
        try {
            startup->run();
        } catch (const StartKilled&) {
        }
        ASSERT_TRUE(killed) << "step " << kill.step << " made fewer than " << kill.commit << " commits";
        startup.reset();
        ASSERT_TRUE(env.reconnect());
    }
    const StartupResult r = prepared()->run();
    ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();

    EXPECT_EQ(env.snapshot().describe(), currentStructure());
    auto value = [&](const char* sql) { return env.db.scalar(QString::fromUtf8(sql)); };
    // Numbered once, nothing left empty.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ACCOUNT WHERE ID IS NULL").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT ID) FROM ACCOUNT").toInt(), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM PACMOV WHERE ID IS NULL OR PK IS NULL").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT ID) FROM PACMOV").toInt(), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM OPERLIST WHERE NPP_OPER IS NULL").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(DISTINCT NPP_OPER) FROM OPERLIST").toInt(), 3);
    // The old operation code converted once, into its own list.
    EXPECT_EQ(value("SELECT COUNT(*) FROM OPERLIST o JOIN PACMOV m ON m.OPER_LIST_ID = o.ID "
                    "WHERE m.INDEF = 1 AND m.PROF = '1' AND o.NOMK_ID = 'A16.1'")
                  .toInt(),
              1);
    // Migrations and seed rows once.
    EXPECT_EQ(value("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = 1").toInt(), 2);
    EXPECT_EQ(value("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = 3").toInt(), 14);
    EXPECT_EQ(value("SELECT LIST(ID, ',') FROM (SELECT ID FROM VERSION_TAVEN ORDER BY ID)").toString(),
              QStringLiteral("0,1,2"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM UPMES").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SPR_OTKAZ").toInt(), 6);
    EXPECT_EQ(value("SELECT KSG FROM PACIENT WHERE INDEF = 1").toString(), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT DIRECT FROM PACIENT WHERE INDEF = 1").toInt(), 7);
    for (const char* flag : kv::UpFlags)
        EXPECT_FALSE(env.settings->read(kv::upFlag(flag))) << flag;

    // And the start after that has nothing left to do.
    const QStringList before = env.dump();
    auto again = prepared();
    ASSERT_TRUE(again->run().completed);
    EXPECT_EQ(env.dump(), before);
    EXPECT_EQ(again->schema().reads(), 1);
}

// A start that stops after a step, or between two commits of a step: the
// version table made but not filled; the operation records' number added
// but not given; a detail table made without its indexes; the movement and
// account generators made but nothing numbered; the KSG retyped half-way;
// the movement key dropped; the tariff record's table without its row; a
// one-time step's column rebuilt but its flag not written.
class KilledStart : public ::testing::TestWithParam<KillPoint> {};

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledStart,
    ::testing::Values(KillPoint{2, 1}, KillPoint{5, 1}, KillPoint{6, 1}, KillPoint{13, 1}, KillPoint{15, 3},
                      KillPoint{15, 7}, KillPoint{27, 2}, KillPoint{27, 3}, KillPoint{29, 3}, KillPoint{39, 1},
                      KillPoint{40, 1}),
    [](const ::testing::TestParamInfo<KillPoint>& info) {
        return QStringLiteral("Step%1Commit%2").arg(info.param.step).arg(info.param.commit).toStdString();
    });

TEST_P(KilledStart, IsFinishedByTheNextStart)
{
    killAndFinish({GetParam()});
}

TEST(KilledStarts, TwoKilledStartsAreFinishedByTheThird)
{
    // The second start stops again where the first did, one table and one
    // index further.
    killAndFinish({KillPoint{6, 1}, KillPoint{6, 1}});
}

} // namespace
