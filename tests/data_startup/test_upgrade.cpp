// A database of the older shape is brought up to exactly the current
// structure at start (columns with their type, width, nullability and
// default; indexes, generators, procedures), keeping and numbering its rows,
// after a backup copy and with its progress shown; a new database passes the
// same start without a change of structure; a second start changes nothing
// and reads the system tables once; a new and an upgraded database end
// equal; done-flags of kv.ini do not hide missing objects.

#include "StartupSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSet>

#include <algorithm>

using namespace taven;
using namespace taven::test;

namespace {

QStringList difference(const QStringList& a, const QStringList& b)
{
    const QSet<QString> other(b.begin(), b.end());
    QStringList out;
    for (const QString& line : a)
        if (!other.contains(line))
            out << line;
    return out;
}

std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

class UpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(currentStructure().isEmpty()); }
};

// The same older database with and without organisation "111" among its
// organisations.
class OlderDatabaseTest : public UpgradeTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Organisations, OlderDatabaseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "With111" : "Without111";
                         });

TEST_P(OlderDatabaseTest, ReachesTheCurrentStructureAndKeepsItsRows)
{
    StartupEnvironment env(oldShapeScript());
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    seedOldRows(env.db);
    if (!GetParam()) {
        env.db.exec(QStringLiteral("DELETE FROM LPU_ALL WHERE LPU = '111'"));
        env.db.connection().commitRestart();
    }
    ASSERT_EQ(env.snapshot().columnCount(QStringLiteral("PACIENT")), 66);
    ASSERT_NE(env.snapshot().describe(), currentStructure());

    auto startup = env.startup();
    TDM& dm = *env.dm;
    startup->hooks.validateBatchCase = [&dm] {
        // The movements follow the current case.
        const bool moves = !dm.sets.tmpqpacmov.isEmpty();
        return dm.sets.tmpqpacient.value(QStringLiteral("INDEF")).toInt() == 1 && moves ? 7 : 0;
    };
    const StartupResult r = startup->run();
    ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();

    const QStringList upgraded = env.snapshot().describe();
    EXPECT_TRUE(difference(currentStructure(), upgraded).isEmpty()) << "missing:\n" << joined(difference(currentStructure(), upgraded));
    EXPECT_TRUE(difference(upgraded, currentStructure()).isEmpty()) << "extra:\n" << joined(difference(upgraded, currentStructure()));

    // Only the notice of the one revalidation that finds cases to check in
    // the older database; no step failed.
    const QString notice = QStringLiteral("Будет произведено обновление базы.Возможно это займет несколько минут");
    EXPECT_EQ(env.dialogs.texts(), QStringList({notice}));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].text, notice);

    // A backup copy before the first change (beside an embedded database, in
    // Backup/ for one on a server), and the progress shown while the upgrade
    // ran.
    ASSERT_FALSE(r.backupPath.isEmpty());
    const QString backupFolder = test::testsRunOnServer()
                                     ? QFileInfo(QDir(env.programDir()).filePath(QStringLiteral("Backup"))).absoluteFilePath()
                                     : QFileInfo(env.db.path()).absolutePath();
    EXPECT_EQ(QFileInfo(r.backupPath).absolutePath(), backupFolder);
    EXPECT_GT(QFileInfo(r.backupPath).size(), 0);
    EXPECT_GT(env.dialogs.progressRuns, 0);
    EXPECT_FALSE(env.dialogs.progressActive);

    auto value = [&](const char* sql) { return env.db.scalar(QString::fromUtf8(sql)); };
    // Migrations of the document type, by discharge date.
    EXPECT_EQ(value("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = 1").toInt(), 2);
    EXPECT_EQ(value("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = 2").toInt(), 10);
    EXPECT_EQ(value("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = 3").toInt(), 14);
    EXPECT_EQ(value("SELECT LIST(ID, ',') FROM (SELECT ID FROM VERSION_TAVEN ORDER BY ID)").toString(),
              QStringLiteral("0,1,2"));
    // KSG retyped in place; an open case without one got "0", a case in an
    // account kept its empty KSG.
    EXPECT_EQ(value("SELECT KSG FROM PACIENT WHERE INDEF = 1").toString(), QStringLiteral("0"));
    EXPECT_EQ(value("SELECT KSG FROM PACIENT WHERE INDEF = 2").toString(), QStringLiteral("5"));
    EXPECT_TRUE(value("SELECT KSG FROM PACIENT WHERE INDEF = 3").isNull());
    EXPECT_EQ(value("SELECT PORAKTANT_A FROM PACIENT WHERE INDEF = 1").toInt(), 0);
    EXPECT_TRUE(value("SELECT PORAKTANT_A FROM PACIENT WHERE INDEF = 2").isNull());
    EXPECT_EQ(value("SELECT ACCOUNT FROM PACIENT WHERE INDEF = 2").toInt(), 7);
    EXPECT_EQ(value("SELECT SUR_NAME FROM PACIENT WHERE INDEF = 3").toString(), QStringLiteral("Сидоров"));
    // The open refused case got its validation code; the one in an account did not.
    EXPECT_EQ(value("SELECT DIRECT FROM PACIENT WHERE INDEF = 1").toInt(), 7);
    EXPECT_EQ(value("SELECT DIRECT FROM PACIENT WHERE INDEF = 2").toInt(), 0);

    // Movements: numbered from the new generators, the key on the number.
    EXPECT_EQ(value("SELECT LIST(ID, ',') FROM (SELECT ID FROM PACMOV ORDER BY ID)").toString(),
              QStringLiteral("2,3,4"));
    EXPECT_EQ(value("SELECT LIST(PK, ',') FROM (SELECT PK FROM PACMOV ORDER BY PK)").toString(),
              QStringLiteral("1,2,3"));
    EXPECT_EQ(value("SELECT GEN_ID(GEN_ID_PACMOV, 0) FROM RDB$DATABASE").toInt(), 4);
    EXPECT_EQ(value("SELECT GEN_ID(GEN_PACMOV_PK, 0) FROM RDB$DATABASE").toInt(), 3);
    EXPECT_EQ(value("SELECT LIST(ID, ',') FROM (SELECT ID FROM ACCOUNT ORDER BY ID)").toString(),
              QStringLiteral("2,3"));
    EXPECT_EQ(value("SELECT GEN_ID(GEN_N_PAKETA, 0) FROM RDB$DATABASE").toInt(), 0);

    // Operation lists: numbered, and the movement with a known operation code
    // got its list; "0" and unknown codes were left alone.
    EXPECT_EQ(value("SELECT LIST(NPP_OPER, ',') FROM (SELECT NPP_OPER FROM OPERLIST WHERE ID IN (3, 25) "
                    "ORDER BY NPP_OPER)")
                  .toString(),
              QStringLiteral("27,28"));
    EXPECT_EQ(value("SELECT OPER_LIST_ID FROM PACMOV WHERE INDEF = 1 AND PROF = '1'").toInt(), 29);
    EXPECT_EQ(value("SELECT NOMK_ID FROM OPERLIST WHERE ID = 29").toString(), QStringLiteral("A16.1"));
    EXPECT_EQ(value("SELECT NPP_OPER FROM OPERLIST WHERE ID = 29").toInt(), 30);
    EXPECT_TRUE(value("SELECT OPER_LIST_ID FROM PACMOV WHERE INDEF = 1 AND PROF = '2'").isNull());
    EXPECT_TRUE(value("SELECT OPER_LIST_ID FROM PACMOV WHERE INDEF = 2").isNull());
    EXPECT_EQ(value("SELECT GEN_ID(GEN_MKB_LIST, 0) FROM RDB$DATABASE").toInt(), 8);

    // Oncology rows stayed, the renamed column kept its value.
    EXPECT_EQ(value("SELECT ID FROM ZNO_LECHENIE WHERE ID_POLY = 5").toInt(), 3);
    EXPECT_EQ(value("SELECT ID_CONS FROM CONS_MOV").toString(), QStringLiteral("1"));

    // Widened text kept, NOT NULL set where wanted.
    EXPECT_EQ(value("SELECT NAME FROM RECVIZ").toString(), QStringLiteral("Больница один"));
    EXPECT_EQ(value("SELECT LICENSE FROM RECVIZ").toString(), QStringLiteral("Л-1"));
    EXPECT_EQ(value("SELECT COMPANY FROM PACINO").toString(), QStringLiteral("СОГАЗ-Мед"));
    EXPECT_EQ(value("SELECT FIRSTNAME FROM FIRSTN").toString(), QStringLiteral("Иван"));

    // Seed rows and data steps.
    EXPECT_EQ(value("SELECT COMPANY_NAME FROM COMPANY WHERE COMPANY_ID = 0").toString(), QStringLiteral("лунда ютг"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM COMPANY WHERE COMPANY_ID = 3").toInt(), 1);
    EXPECT_EQ(value("SELECT TYPE1 FROM LPU_ALL WHERE LPU = '372'").toInt(), 1);
    EXPECT_EQ(value("SELECT TYPE1 FROM LPU_ALL WHERE LPU = '104'").toInt(), 1);
    EXPECT_EQ(value("SELECT LIST(NAME, ',') FROM (SELECT NAME FROM KKAT ORDER BY KAT)").toString(),
              QStringLiteral("1 уровень,2 уровень,3 уровень"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM SPR_OTKAZ").toInt(), 6);
    EXPECT_EQ(value("SELECT DATE_REAL FROM UPMES WHERE UPMES_ID = 1").toDate(), QDate(2005, 11, 8));
    EXPECT_EQ(value("SELECT DIRECT_ID FROM DIRECT WHERE DIRECT_NAME = 'ПЕРЕВЕДЕН ИЗ МО'").toInt(), 12);
    EXPECT_EQ(value("SELECT COUNT(*) FROM SUBITEMSMKB WHERE MKB IN ('U07.1', 'U07.2')").toInt(), 2);
    QStringList seeds;
    for (int step : {3, 19, 22, 33})
        seeds << DataModuleStartup::seedOrganisations(step);
    seeds.removeDuplicates();
    EXPECT_EQ(seeds.size(), 42);
    // 001, 104 and (in one of the two) 111 besides the seeds
    EXPECT_EQ(value("SELECT COUNT(*) FROM LPU_ALL").toInt(), 42 + (GetParam() ? 3 : 2));

    // The one-time flags were written off, the backup made.
    for (const char* flag : kv::UpFlags)
        EXPECT_FALSE(env.settings->read(kv::upFlag(flag))) << flag;
    EXPECT_TRUE(QFileInfo::exists(env.programDir() + QStringLiteral("kv1.bak")));
    EXPECT_EQ(state().DuplicateCheckMode, 1);

    // And the working organisation was opened.
    ASSERT_TRUE(r.organisation);
    EXPECT_EQ(r.organisation->code, QStringLiteral("001"));
    EXPECT_EQ(r.organisation->levelName, QStringLiteral("1 уровень"));

    // The second start: nothing changes, one look at the system tables, no
    // copy and no progress.
    const QStringList before = env.dump();
    env.dialogs.clear();
    const int progressRuns = env.dialogs.progressRuns;
    auto again = env.startup();
    again->hooks.validateBatchCase = startup->hooks.validateBatchCase;
    const StartupResult r2 = again->run();
    EXPECT_TRUE(r2.completed) << r2.error.toStdString();
    EXPECT_EQ(env.dump(), before);
    EXPECT_EQ(env.snapshot().describe(), upgraded);
    EXPECT_TRUE(env.dialogs.texts().isEmpty()) << joined(env.dialogs.texts());
    EXPECT_EQ(again->schema().reads(), 1);
    EXPECT_TRUE(r2.backupPath.isEmpty());
    EXPECT_EQ(env.dialogs.progressRuns, progressRuns);
}

TEST_F(UpgradeTest, NewDatabasePassesWithoutAChangeOfStructure)
{
    StartupEnvironment env(schemaScript());
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.db.exec(QStringLiteral("INSERT INTO LPU_ALL (LPU, LPU_RANG, SHORTNAME) VALUES ('001', 1, 'Б1')"));
    env.db.connection().commitRestart();

    // No [Up] section: every one-time step runs, and finds nothing to change.
    const StartupResult r = env.run();
    ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    EXPECT_EQ(env.snapshot().describe(), currentStructure());
    EXPECT_TRUE(env.dialogs.texts().isEmpty()) << joined(env.dialogs.texts());
    // Procedures were not rewritten: their text is the schema's.
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT COUNT(*) FROM VERSION_TAVEN")).toInt(), 3);
    // up13 and up26 stay set: their columns were there.
    EXPECT_TRUE(env.settings->read(kv::upFlag("up13")));
    EXPECT_TRUE(env.settings->read(kv::upFlag("up26")));
    EXPECT_FALSE(env.settings->read(kv::upFlag("up50")));

    // Nothing to copy, nothing to show.
    EXPECT_TRUE(r.backupPath.isEmpty());
    EXPECT_EQ(env.dialogs.progressRuns, 0);

    const QStringList before = env.dump();
    auto again = env.startup();
    ASSERT_TRUE(again->run().completed);
    EXPECT_EQ(env.dump(), before);
    EXPECT_EQ(again->schema().reads(), 1);
}

// Every table of a database without its generator values: what a new and an
// upgraded database hold after their first starts.
QStringList rowsOf(StartupEnvironment& env)
{
    QStringList rows = env.dump();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const QString& line) { return !line.contains(':'); }),
               rows.end());
    return rows;
}

TEST_F(UpgradeTest, NewAndUpgradedDatabasesEndEqual)
{
    // The oldest shape: every table the start makes is missing. Both hold
    // the same working organisation and nothing else.
    const QString oldest = oldShapeScript() + QStringLiteral("\n") +
                           readFixture(QStringLiteral("startup_oldest_shape.sql"));
    StartupEnvironment upgraded(oldest, QStringLiteral("[Up]\nup24=0\nup43=0\n"));
    StartupEnvironment fresh(schemaScript(), QStringLiteral("[Up]\nup24=0\nup43=0\n"));
    for (StartupEnvironment* env : {&upgraded, &fresh}) {
        ASSERT_TRUE(env->isValid()) << env->db.error().toStdString();
        env->backupStandsIn = true;  // the backups are looked at by the tests above
        env->db.exec(QStringLiteral("INSERT INTO LPU_ALL (LPU, LPU_RANG, SHORTNAME) VALUES ('001', 1, 'Б1')"));
        env->db.connection().commitRestart();
    }
    // A table made by a step of the start may get a later column from an
    // earlier step at the next start, as an installation does.
    for (int start = 0; start < 2; ++start) {
        const StartupResult r = upgraded.run();
        ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    }
    ASSERT_TRUE(fresh.run().completed);

    const QStringList a = upgraded.snapshot().describe();
    const QStringList b = fresh.snapshot().describe();
    EXPECT_TRUE(difference(b, a).isEmpty()) << "missing:\n" << joined(difference(b, a));
    EXPECT_TRUE(difference(a, b).isEmpty()) << "extra:\n" << joined(difference(a, b));
    EXPECT_EQ(b, currentStructure());
    // The same rows: the tariff update record, the refusal reasons, the
    // seed organisations, the version rows.
    const QStringList rowsA = rowsOf(upgraded);
    const QStringList rowsB = rowsOf(fresh);
    EXPECT_TRUE(difference(rowsB, rowsA).isEmpty()) << "missing:\n" << joined(difference(rowsB, rowsA));
    EXPECT_TRUE(difference(rowsA, rowsB).isEmpty()) << "extra:\n" << joined(difference(rowsA, rowsB));
}

TEST_F(UpgradeTest, DoneFlagsOfAnotherDatabaseDoNotHideMissingObjects)
{
    // An older database (a restored backup) beside the kv.ini of a current
    // one: every flag of [Up] says done.
    QString ini = QStringLiteral("[Up]\n");
    for (const char* flag : kv::UpFlags)
        ini += QString::fromLatin1(flag) + QStringLiteral("=0\n");
    StartupEnvironment env(oldShapeScript(), ini);
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    seedOldRows(env.db);
    env.backupStandsIn = true;

    const StartupResult r = env.run();
    ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    const QStringList upgraded = env.snapshot().describe();
    EXPECT_TRUE(difference(currentStructure(), upgraded).isEmpty()) << "missing:\n" << joined(difference(currentStructure(), upgraded));
    // The steps that ran again said done once more; the revalidations and
    // the other data steps are left as the flags say.
    for (const char* flag : kv::UpFlags)
        EXPECT_FALSE(env.settings->read(kv::upFlag(flag))) << flag;
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT NAME FROM KKAT WHERE KAT = 1")).toString(), QStringLiteral("Первый"));
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT DIRECT FROM PACIENT WHERE INDEF = 1")).toInt(), 0);
}

TEST_F(UpgradeTest, WithoutABackupCopyTheStructureStaysUnlessTheUserSaysOtherwise)
{
    struct Case {
        DialogButton answer;
        bool changed;
    };
    for (const Case c : {Case{DialogButton::No, false}, Case{DialogButton::Yes, true}}) {
        SCOPED_TRACE(c.changed ? "Yes" : "No");
        StartupEnvironment env(oldShapeScript());
        ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
        seedOldRows(env.db);
        const QStringList old = env.snapshot().describe();
        env.dialogs.answers.enqueue(c.answer);
        auto startup = env.startup();
        startup->gbakProgram = env.programDir() + QStringLiteral("no-such-gbak");
        const StartupResult r = startup->run();

        ASSERT_FALSE(env.dialogs.shown.isEmpty());
        EXPECT_TRUE(env.dialogs.shown[0].isQuestion);
        EXPECT_TRUE(env.dialogs.shown[0].text.startsWith(QStringLiteral("Не удалось сделать резервную копию базы данных")))
            << env.dialogs.shown[0].text.toStdString();
        EXPECT_TRUE(r.backupPath.isEmpty());
        EXPECT_FALSE(env.dialogs.progressActive);
        if (c.changed) {
            EXPECT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
            EXPECT_NE(env.snapshot().describe(), old);
        } else {
            // Ended at the first change (the version table), nothing changed.
            EXPECT_FALSE(r.completed);
            EXPECT_EQ(r.failedStep, 2);
            EXPECT_EQ(env.snapshot().describe(), old);
            EXPECT_EQ(env.dialogs.lastText(), r.error);
        }
    }
}

} // namespace
