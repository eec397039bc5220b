// Guards of the start-up steps: a failing step with a message of its own is
// rolled back and reported and the start goes on; one without ends the
// start; the one-time flags of [Up]; generators, seeds, the working
// organisation and the lists of the main window.

#include "StartupSupport.h"

#include "data/Dataset.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

using namespace taven;
using namespace taven::test;

namespace {

// Appends the test's own SQL after the current schema script, so each database starts at the
// current structure and then has the listed objects dropped, added or filled; the newline keeps
// the first extra statement off the schema's last line.
QString schemaWith(const char* extra)
{
    return schemaScript() + QStringLiteral("\n") + QString::fromUtf8(extra);
}

// A level-1 category and organisation 001 pointing at it, for tests that need the working
// organisation to be found; without these rows the start reports that it did not find the
// organisation.
constexpr const char* kWorkingOrganisation =
    "INSERT INTO KKAT (KAT, NAME, K) VALUES (1, '1 уровень', 1);\n"
    "INSERT INTO LPU_ALL (LPU, LPU_RANG, SHORTNAME) VALUES ('001', 1, 'Больница');\n";

// Width of a text column as a fresh snapshot of the structure describes it, so the value read
// reflects changes made by the runs before it, as when SUR_NAME goes from 40 to 60.
int textLength(StartupEnvironment& env, const char* table, const char* column)
{
    return env.snapshot().textLength(QString::fromLatin1(table), QString::fromLatin1(column));
}

TEST(StartupGuards, FailingStepsWithAMessageAreReportedAndTheStartGoesOn)
{
    // Three objects later steps rely on are removed: the HOSPCARD column, the operation reference
    // table and the drug table, so the width step and the operation-list step fail with their own
    // messages.
    StartupEnvironment env(schemaWith("ALTER TABLE HOSPCARD DROP DOC_MED;\n"
                                      "DROP TABLE SPR_NOMK_OPER;\n"
                                      "DROP TABLE ZNO_LEK_PR;\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.backupStandsIn = true;
    // A movement with an operation code; with SPR_NOMK_OPER gone the step that links codes to
    // operation lists fails and rolls back, so OPER_LIST_ID stays null below.
    env.db.exec(QStringLiteral("INSERT INTO PACMOV (LPU, INDEF, PK, PROF, DATE_IN, NOMK_ID) "
                               "VALUES ('001', 1, 1, '1', '2024-01-10', 'A16.1')"));
    // Commits the row before the start runs.
    env.db.connection().commitRestart();

    const StartupResult r = env.run();
    EXPECT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    // The messages come in step order: the HOSPCARD width, the operation list, and the
    // organisation missing because this database has no LPU_ALL rows.
    EXPECT_EQ(env.dialogs.texts(),
              QStringList({QStringLiteral("Ошибка: Размер поля \"номера счёта\" не увеличен (HOSPCARD)"),
                           QStringLiteral("Ошибка обновления (операции в список)"),
                           QStringLiteral("Не нашла медицинскую организация. Перехожу не страничку Областной код "
                                          "001!!!!")}));
    // The steps after them ran: the drug table was made, the movement left
    // as it was, the window's lists were filled.
    EXPECT_TRUE(env.snapshot().hasTable(QStringLiteral("ZNO_LEK_PR")));
    // The first start makes ZNO_LEK_PR without its later columns; they arrive only at the next
    // start.
    EXPECT_FALSE(env.snapshot().hasColumn(QStringLiteral("ZNO_LEK_PR"), QStringLiteral("COD_MARK")));
    EXPECT_TRUE(env.db.scalar(QStringLiteral("SELECT OPER_LIST_ID FROM PACMOV")).isNull());
    // The window's outputs are filled only when the steps at the end ran, so a value here shows
    // the failures did not end the start.
    EXPECT_TRUE(r.duplicateCheckVisible.has_value());

    // The next start adds the drug columns without a word about them.
    env.dialogs.clear();
    EXPECT_TRUE(env.run().completed);
    for (const char* column : {"COD_MARK", "ED_IZM", "DOSE_INJ", "METHOD_INJ", "COL_INJ"})
        EXPECT_TRUE(env.snapshot().hasColumn(QStringLiteral("ZNO_LEK_PR"), QString::fromLatin1(column))) << column;
    EXPECT_FALSE(env.dialogs.texts().contains(QStringLiteral("Ошибка: добавить поле  не удалось (ZNO_LEK_PR)")));
}

TEST(StartupGuards, DatabaseWithoutTheOperationListGoesOnCleanly)
{
    // The operation list and its generator are both gone; no working-organisation rows are
    // missing, so any message would mean a step failed.
    StartupEnvironment env(schemaWith("DROP TABLE OPERLIST;\nDROP GENERATOR GEN_OPER_LIST;\n") +
                           QString::fromUtf8(kWorkingOrganisation));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.backupStandsIn = true;

    const StartupResult r = env.run();
    EXPECT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    EXPECT_TRUE(env.dialogs.texts().isEmpty()) << env.dialogs.texts().join(QLatin1Char('\n')).toStdString();
    // Made by its own step with its later columns; the record number comes
    // with the next start.
    EXPECT_EQ(env.snapshot().columnCount(QStringLiteral("OPERLIST")), 9);
    EXPECT_TRUE(env.snapshot().hasGenerator(QStringLiteral("GEN_OPER_LIST")));
    EXPECT_TRUE(env.run().completed);
    EXPECT_TRUE(env.snapshot().hasColumn(QStringLiteral("OPERLIST"), QStringLiteral("NPP_OPER")));
    EXPECT_TRUE(env.snapshot().hasIndex(QStringLiteral("I_OL_002")));
}

TEST(StartupGuards, StepWithoutAGuardEndsTheStartWithItsError)
{
    // An old column name beside the new one: the rename is refused.
    StartupEnvironment env(schemaWith("ALTER TABLE ZNO_LECHENIE ADD ID_ONK_USL INTEGER;\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.backupStandsIn = true;

    const StartupResult r = env.run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.failedStep, 16);
    // The error is shown exactly once, as an Error dialog, with the same text the result carries.
    ASSERT_EQ(env.dialogs.shown.size(), 1);
    EXPECT_EQ(env.dialogs.shown[0].text, r.error);
    EXPECT_EQ(env.dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_FALSE(r.error.isEmpty());
    // Nothing after it ran: no one-time flag written, nothing for the window.
    EXPECT_FALSE(env.settings->hasKey(QStringLiteral("Up"), QStringLiteral("up50")));
    // None of the outputs for the main window is set, because the steps that fill them come after
    // step 16.
    EXPECT_FALSE(r.organisation || r.filterButtonHint || r.accountTree || r.movementGridColumns || r.runRepair ||
                 r.duplicateCheckVisible);
}

TEST(StartupFlags, OneTimeStepsRunOnceAndFlagsWrittenByHandSkipThem)
{
    // up17=0 marks that one-time step as done, so it is skipped; up48=1 leaves its step pending.
    StartupEnvironment env(schemaWith(kWorkingOrganisation), "[Up]\nup17=0\nup48=1\n");
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.db.exec(QStringLiteral("INSERT INTO LPU_ALL (LPU, LPU_RANG, TYPE1) VALUES ('104', 1, 2)"));
    env.db.exec(QStringLiteral("INSERT INTO KKAT (KAT, NAME, K) VALUES (2, 'второй', 1)"));
    env.db.connection().commitRestart();

    ASSERT_TRUE(env.run().completed);
    // up17 was written "0": organisation 104 keeps its type.
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT TYPE1 FROM LPU_ALL WHERE LPU = '104'")).toInt(), 2);
    // Level 2 was inserted as 'второй'; a one-time step that ran in this start renamed it.
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT NAME FROM KKAT WHERE KAT = 2")).toString(),
              QStringLiteral("2 уровень"));
    // The revalidations wait for the validation routine (none in this run).
    const QByteArrayList kept{"up13", "up26", "up24", "up43"};
    // After the run each flag reads true only for the four revalidations; every other flag was
    // written off as done.
    for (const char* flag : kv::UpFlags)
        EXPECT_EQ(env.settings->read(kv::upFlag(flag)), kept.contains(flag)) << flag;
    // up13 and up26 found their columns: their flags are not written at all.
    EXPECT_FALSE(env.settings->hasKey(QStringLiteral("Up"), QStringLiteral("up13")));
    EXPECT_FALSE(env.settings->hasKey(QStringLiteral("Up"), QStringLiteral("up26")));

    // Run once: a name changed afterwards stays.
    env.db.exec(QStringLiteral("UPDATE KKAT SET NAME = 'свой' WHERE KAT = 2"));
    env.db.connection().commitRestart();
    ASSERT_TRUE(env.run().completed);
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT NAME FROM KKAT WHERE KAT = 2")).toString(), QStringLiteral("свой"));
}

TEST(StartupFlags, ColumnsAreWidenedOnlyAfterABackup)
{
    // SUR_NAME is recreated at width 40 with a row in it, so the widening step has data to keep.
    StartupEnvironment env(schemaWith("ALTER TABLE PACIENT DROP SUR_NAME;\n"
                                      "ALTER TABLE PACIENT ADD SUR_NAME VARCHAR(40);\n"
                                      "INSERT INTO PACIENT (LPU, INDEF, SUR_NAME) VALUES ('001', 1, 'Иванова');\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    // No backupStandsIn here: the real backup is made, and kv1.bak in the program folder is where
    // it lands.
    const QString backup = env.programDir() + QStringLiteral("kv1.bak");

    {
        auto startup = env.startup();
        // A gbak path that does not exist makes the backup fail on this run only.
        startup->gbakProgram = env.programDir() + QStringLiteral("no-such-gbak");
        ASSERT_TRUE(startup->run().completed);
    }
    // Without a backup the widening is not done and its flag up40 stays pending for the next
    // start.
    EXPECT_EQ(textLength(env, "PACIENT", "SUR_NAME"), 40);
    EXPECT_TRUE(env.settings->read(kv::upFlag("up40")));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(env.dialogs.texts().filter(QStringLiteral("Не удалось сделать резервную копию базы данных")).size() == 1);

    // This start uses the default gbak, so the copy exists, the column widens to 60, the row keeps
    // its value and up40 is written off.
    ASSERT_TRUE(env.run().completed);
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
    EXPECT_EQ(textLength(env, "PACIENT", "SUR_NAME"), 60);
    EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT SUR_NAME FROM PACIENT")).toString(), QStringLiteral("Иванова"));
    EXPECT_FALSE(env.settings->read(kv::upFlag("up40")));
}

TEST(StartupSteps, ListGeneratorIsBroughtPastTheGreatestId)
{
    struct Case { int generator; int expected; };
    // OPERLIST holds IDs 25 and 4, so the greatest is 25: a generator at 10 or 24 is raised to 26,
    // while one at 25 or 30 is left as it is.
    const Case cases[] = {{10, 26}, {24, 26}, {25, 25}, {30, 30}};
    StartupEnvironment env(schemaWith("INSERT INTO OPERLIST (ID, NOMK_ID) VALUES (25, 'A');\n"
                                      "INSERT INTO OPERLIST (ID, NOMK_ID) VALUES (4, 'B');\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    for (const Case& c : cases) {
        // The same database serves every case; each sets the generator and commits before the
        // start runs.
        env.db.exec(QStringLiteral("SET GENERATOR GEN_OPER_LIST TO %1").arg(c.generator));
        env.db.connection().commitRestart();
        // run(14, 14) runs step 14 alone, so only the generator step touches the value read back.
        ASSERT_TRUE(env.startup()->run(14, 14).completed);
        EXPECT_EQ(env.db.scalar(QStringLiteral("SELECT GEN_ID(GEN_OPER_LIST, 0) FROM RDB$DATABASE")).toInt(),
                  c.expected)
            << "generator at " << c.generator;
    }
}

// The account key becomes unique at start once no two accounts of one
// organisation share a number and date; until then those accounts are
// reported and the start goes on.
TEST(StartupSteps, AccountNumbersBecomeUniqueOnceNoTwoAccountsShareOne)
{
    // The index is recreated as non-unique, and accounts 1 and 2 share number 7 and date in 001;
    // account 3 has the same number in 002, which is not a clash.
    StartupEnvironment env(schemaWith(
        "DROP INDEX ACCOUNT_IDX1;\n"
        "CREATE INDEX ACCOUNT_IDX1 ON ACCOUNT (ACCOUNT, AC_DATE, LPU);\n"
        "INSERT INTO ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) VALUES (1, 7, '2022-01-10', '001', 5);\n"
        "INSERT INTO ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) VALUES (2, 7, '2022-01-10', '001', 5);\n"
        "INSERT INTO ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) VALUES (3, 7, '2022-01-10', '002', 5);\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    env.backupStandsIn = true;
    // Firebird keeps an index's uniqueness in RDB$INDICES; a flag of 1 means unique.
    auto unique = [&] {
        return env.db.scalar(QStringLiteral("SELECT RDB$UNIQUE_FLAG FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'ACCOUNT_IDX1'"))
                   .toInt() == 1;
    };
    ASSERT_TRUE(env.startup()->run(25, 25).completed);
    // Only the 001 pair is listed, once, as number, date and organisation; the index stays
    // non-unique.
    EXPECT_EQ(env.dialogs.texts(),
              QStringList{QStringLiteral("Счета с одинаковыми номером и датой в одной организации:\n"
                                         "№7 от 10.01.2022, ЛПУ 001\n"
                                         "Номер счета не защищен от повторного формирования, пока они не исправлены.")});
    EXPECT_FALSE(unique());

    // Deleting one of the pair leaves no clash, so the next run of step 25 makes the index unique
    // silently.
    env.db.exec(QStringLiteral("DELETE FROM ACCOUNT WHERE ID = 2"));
    env.db.connection().commitRestart();
    env.dialogs.clear();
    ASSERT_TRUE(env.startup()->run(25, 25).completed);
    EXPECT_TRUE(env.dialogs.texts().isEmpty());
    EXPECT_TRUE(unique());
    // The unique index now refuses a third account with the same number, date and organisation.
    EXPECT_THROW(env.db.exec(QStringLiteral("INSERT INTO ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) "
                                            "VALUES (4, 7, '2022-01-10', '001', 3)")),
                 DataError);
}

TEST(StartupSteps, SeedRowsAreAddedOnlyWhereMissing)
{
    // Organisations 372 and 382 and companies 0 and 3 already exist, so these rows meet the seed
    // steps.
    StartupEnvironment env(schemaWith("INSERT INTO LPU_ALL (LPU, LPU_RANG, TYPE1) VALUES ('372', 1, 2);\n"
                                      "INSERT INTO LPU_ALL (LPU, LPU_RANG, FULLNAME) VALUES ('382', 2, 'своя');\n"
                                      "INSERT INTO COMPANY (COMPANY_ID, COMPANY_NAME) VALUES (0, 'Другая');\n"
                                      "INSERT INTO COMPANY (COMPANY_ID, COMPANY_NAME) VALUES (3, 'Своя');\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    // Steps 1 to 33 cover the seed steps without the working-organisation and window steps that
    // follow.
    ASSERT_TRUE(env.startup()->run(1, 33).completed);

    auto value = [&](const char* sql) { return env.db.scalar(QString::fromUtf8(sql)); };
    EXPECT_EQ(value("SELECT TYPE1 FROM LPU_ALL WHERE LPU = '372'").toInt(), 2);
    // 382 ends with TYPE1 1 while its own FULLNAME is kept.
    EXPECT_EQ(value("SELECT TYPE1 FROM LPU_ALL WHERE LPU = '382'").toInt(), 1);
    EXPECT_EQ(value("SELECT FULLNAME FROM LPU_ALL WHERE LPU = '382'").toString(), QStringLiteral("своя"));
    // Company 0 is given the seed's name over 'Другая', while company 3 keeps its own.
    EXPECT_EQ(value("SELECT COMPANY_NAME FROM COMPANY WHERE COMPANY_ID = 0").toString(), QStringLiteral("ЛУНДА ЮТГ"));
    EXPECT_EQ(value("SELECT COMPANY_NAME FROM COMPANY WHERE COMPANY_ID = 3").toString(), QStringLiteral("Своя"));

    // Expected LPU_RANG, TYPE1 and KK of each seeded organisation; KK is read through COALESCE, so
    // an absent KK compares as 0.
    struct Seed { const char* lpu; int rang; int type1; double kk; };
    const Seed seeds[] = {
        {"266", 3, 1, 1}, {"667", 2, 1, 0}, {"670", 2, 1, 0}, {"416", 2, 1, 0},
        {"374", 1, 2, 0}, {"671", 1, 2, 0}, {"395", 1, 1, 0}, {"267", 3, 1, 1},
    };
    for (const Seed& s : seeds) {
        QSqlQuery q(env.db.db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT LPU_RANG, TYPE1, COALESCE(KK, 0) FROM LPU_ALL WHERE LPU = '%1'")
                               .arg(QLatin1String(s.lpu))));
        // A seed missing from LPU_ALL fails here, naming its code.
        ASSERT_TRUE(q.next()) << s.lpu;
        EXPECT_EQ(q.value(0).toInt(), s.rang) << s.lpu;
        EXPECT_EQ(q.value(1).toInt(), s.type1) << s.lpu;
        EXPECT_EQ(q.value(2).toDouble(), s.kk) << s.lpu;
    }
}

TEST(StartupSteps, ReferralCodeHeldUnderAnotherNameEndsTheStart)
{
    // Code 12 held under another name makes step 22 fail and end the start.
    StartupEnvironment env(schemaWith("INSERT INTO DIRECT (DIRECT_ID, DIRECT_NAME) VALUES (12, 'ДРУГОЕ');\n"));
    ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
    const StartupResult r = env.run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.failedStep, 22);
}

// ---- the working organisation and the main window's lists ---------------------

class WorkingOrganisationTest : public ::testing::Test {
protected:
    // Remakes the environment with the given kv.ini and rows, then builds the three datasets the
    // start looks up by name; replacing the pointers lets one test open several databases in turn.
    void open(const QString& ini, const char* rows = kWorkingOrganisation)
    {
        env = std::make_unique<StartupEnvironment>(schemaWith(rows), ini);
        ASSERT_TRUE(env->isValid()) << env->db.error().toStdString();
        env->backupStandsIn = true;
        qPacient = std::make_unique<Dataset>(env->db.connection(), QStringLiteral("qPacient"));
        qPacient->setSql(QStringLiteral("select * from PACIENT"));
        qpacmov = std::make_unique<Dataset>(env->db.connection(), QStringLiteral("qpacmov"));
        qpacmov->setSql(QStringLiteral("select * from PACMOV where INDEF = :INDEF"));
        // Declared fields of qpacmov in order with their captions; the movement grid is built from
        // these.
        QList<FieldDef> fields;
        auto field = [&](const char* name, const char* caption) {
            FieldDef f;
            f.name = QString::fromLatin1(name);
            f.caption = QString::fromUtf8(caption);
            fields << f;
        };
        field("PROF", "Профиль");
        field("DATE_IN", "Поступил");
        field("MESL", "MES");
        field("OPER", "Опер.");
        field("ST1", "1 статья");
        field("KDFACT", "№ к/д");
        field("DR_CODE", "2-й врач");
        field("UKMP", "УКМП");
        qpacmov->declareFields(fields);
        LPUWork = std::make_unique<Dataset>(env->db.connection(), QStringLiteral("LPUWork"));
        LPUWork->setSql(QStringLiteral(
            "select l.*, k.NAME from LPU_ALL l left join KKAT k on k.KAT = l.LPU_RANG where l.LPU = :Lpu"));
    }

    // A fresh startup per call, wired to record that the organisation choice was offered and to
    // run the test's choice in it.
    StartupResult run()
    {
        auto startup = env->startup();
        startup->hooks.chooseOrganisation = [this] {
            choiceShown = true;
            if (choice)
                choice();
        };
        // Only the three datasets made by open are known by name; any other name yields null.
        startup->hooks.findDataset = [this](QStringView name) -> Dataset* {
            if (name == u"qPacient")
                return qPacient.get();
            if (name == u"qpacmov")
                return qpacmov.get();
            if (name == u"LPUWork")
                return LPUWork.get();
            return nullptr;
        };
        return startup->run();
    }

    std::unique_ptr<StartupEnvironment> env;
    std::unique_ptr<Dataset> qPacient, qpacmov, LPUWork;
    bool choiceShown = false;  // the organisation choice was offered
    std::function<void()> choice;  // what the clerk does in it
};

TEST_F(WorkingOrganisationTest, OpensTheOrganisationOfTheSettings)
{
    // DupCheckLpu names the working organisation, accounttree=1 asks for the account tree and
    // povtor=2 comes back as DuplicateCheckMode 2.
    open(QStringLiteral("[Site]\nDupCheckLpu=001\n[DefaultValforcard]\naccounttree=1\npovtor=2\n"));
    env->db.exec(QStringLiteral("INSERT INTO ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END) "
                                "VALUES (12, '2024-02-05', '001', 5, '2024-01-01', '2024-01-31')"));
    env->db.connection().commitRestart();
    const StartupResult r = run();
    ASSERT_TRUE(r.completed);
    // The organisation is taken from the settings without offering the choice.
    EXPECT_FALSE(choiceShown);
    ASSERT_TRUE(r.organisation);
    EXPECT_EQ(r.organisation->code, QStringLiteral("001"));
    EXPECT_EQ(r.organisation->shortName, QStringLiteral("Больница"));
    EXPECT_EQ(r.organisation->levelName, QStringLiteral("1 уровень"));
    EXPECT_EQ(LPUWork->value(QStringLiteral("LPU")).toString(), QStringLiteral("001"));
    // The account tree by year with the organisation's account, the repair
    // command and the duplicate check for the window.
    ASSERT_TRUE(r.accountTree);
    EXPECT_TRUE(r.accountTree->byYear);
    // The account of organisation 001 sits under roots[1], grouped by its year 2024.
    const AccountTreeNode& insured = r.accountTree->roots[1];
    ASSERT_EQ(insured.children.size(), 1u);
    EXPECT_EQ(insured.children[0].text, QStringLiteral("2024"));
    ASSERT_EQ(insured.children[0].children.size(), 1u);
    EXPECT_EQ(insured.children[0].children[0].data.Account.number, 12);
    EXPECT_TRUE(r.runRepair);
    // Visible because DupCheckLpu matches the working organisation; with an unknown one it is
    // false.
    EXPECT_EQ(r.duplicateCheckVisible, std::optional<bool>(true));
    EXPECT_EQ(state().DuplicateCheckMode, 2);
    // The patient list is filtered to the working organisation, with no list SQL of its own.
    EXPECT_EQ(state().PacientFilter, QStringLiteral(" lpu='001' "));
    EXPECT_EQ(state().PacientListSql, QStringLiteral(" "));
    EXPECT_EQ(r.filterButtonHint, std::optional<QString>(QStringLiteral("Отображать пациентов подчиненных ЛПУ")));
    EXPECT_TRUE(env->dialogs.texts().isEmpty());
    EXPECT_TRUE(r.messages.isEmpty());
}

TEST_F(WorkingOrganisationTest, UnknownOrganisationIsReportedAndTheStartGoesOn)
{
    open(QStringLiteral("[Start]\nLpu=999\nLpu_select=1\n"));
    // The [Start] of the helper comes first and wins; write the code anew.
    env->settings->write(kv::StartLpu, QStringLiteral("999"));
    const StartupResult r = run();
    EXPECT_TRUE(r.completed) << r.error.toStdString();
    // Lpu_select=1 offers the choice; with no choice set, LPUWork stays on 999 and finds no row.
    EXPECT_TRUE(choiceShown);
    const QString notFound =
        QStringLiteral("Не нашла медицинскую организация. Перехожу не страничку Областной код 001!!!!");
    // The message is shown once as a dialog and also carried in the result's messages.
    EXPECT_EQ(env->dialogs.texts(), QStringList(notFound));
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_EQ(r.messages[0].text, notFound);
    ASSERT_TRUE(r.organisation);
    // The start still completes, with an organisation whose code is empty.
    EXPECT_TRUE(r.organisation->code.isEmpty());
    EXPECT_EQ(r.duplicateCheckVisible, std::optional<bool>(false));
}

// The choice at start leaves the organisation picked open; where kv.ini
// cannot keep it (a file the clerk may not write) the file still says 001,
// and the start goes on with the one picked.
TEST_F(WorkingOrganisationTest, TheOrganisationChosenAtStartStandsWhereTheSettingsCannotKeepIt)
{
    open(QStringLiteral("[Start]\nLpu_select=1\n"),
         "INSERT INTO KKAT (KAT, NAME, K) VALUES (1, '1 уровень', 1);\n"
         "INSERT INTO LPU_ALL (LPU, LPU_RANG, SHORTNAME) VALUES ('001', 1, 'Больница');\n"
         "INSERT INTO LPU_ALL (LPU, LPU_RANG, SHORTNAME) VALUES ('005', 1, 'Поликлиника');\n");
    // The clerk's choice: LPUWork reopened on organisation 005.
    choice = [this] {
        LPUWork->setParam(QStringLiteral("Lpu"), QStringLiteral("005"));
        LPUWork->open();
    };
    const StartupResult r = run();
    ASSERT_TRUE(r.completed) << r.error.toStdString();
    EXPECT_TRUE(choiceShown);
    ASSERT_TRUE(r.organisation);
    EXPECT_EQ(r.organisation->code, QStringLiteral("005"));
    EXPECT_EQ(r.organisation->shortName, QStringLiteral("Поликлиника"));
    EXPECT_EQ(LPUWork->value(QStringLiteral("LPU")).toString().trimmed(), QStringLiteral("005"));
    EXPECT_EQ(state().PacientFilter, QStringLiteral(" lpu='005' "));
    // The settings still name 001 while the start goes on with 005.
    EXPECT_EQ(env->settings->read(kv::StartLpu), QStringLiteral("001"));
}

TEST_F(WorkingOrganisationTest, IncludedOrganisationsShowTheOrganisationColumn)
{
    // 001_0=005 lists 005 under the working organisation, which turns on the display of
    // subordinate organisations.
    open(QStringLiteral("[IncludeLpu]\nLPU_data=1\n001_0=005\n"));
    const StartupResult r = run();
    ASSERT_TRUE(r.completed);
    EXPECT_TRUE(state().ShowSubLpu);
    // With subordinates shown the patient filter is the organisation filter.
    EXPECT_EQ(state().PacientFilter, state().LpuFilter);
    EXPECT_FALSE(state().LpuFilter.isEmpty());
    EXPECT_EQ(r.filterButtonHint, std::optional<QString>(QStringLiteral("Не отображать пациентов подчиненных ЛПУ")));
    // Opened after the start, so the field settings the start made for qPacient apply to its LPU
    // column.
    qPacient->open();
    const int lpu = qPacient->fieldIndex(QStringLiteral("LPU"));
    ASSERT_GE(lpu, 0);
    EXPECT_TRUE(qPacient->fieldDef(lpu).visible);
    EXPECT_EQ(qPacient->fieldDef(lpu).caption, QStringLiteral("ЛПУ"));
}

TEST_F(WorkingOrganisationTest, HiddenFieldsAndTheMovementGrid)
{
    struct Case {
        const char* ini;
        QStringList columns;  // fields of the grid after the leading column
        bool operCheckBox;
    };
    // A key in [qpacmov] hides that field whatever its value: OPER=1 and DR_CODE=0 both remove
    // their columns, and OPER's check box goes with it; SUMMA=5 in [qpacient] hides SUMMA.
    const Case cases[] = {
        {"", {"PROF", "DATE_IN", "OPER", "KDFACT", "DR_CODE"}, true},
        {"[qpacmov]\nOPER=1\nDR_CODE=0\n[qpacient]\nSUMMA=5\n", {"PROF", "DATE_IN", "KDFACT"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        open(QString::fromUtf8(c.ini));
        const StartupResult r = run();
        ASSERT_TRUE(r.completed);
        ASSERT_TRUE(r.movementGridColumns);
        const QList<MovementGridColumn>& grid = *r.movementGridColumns;
        ASSERT_FALSE(grid.isEmpty());
        // The grid's first column is tied to no field.
        EXPECT_TRUE(grid.first().field.isEmpty());
        QStringList fields;
        bool checkBox = false;
        // Starts at one to skip that leading column.
        for (int i = 1; i < grid.size(); ++i) {
            fields << grid[i].field;
            checkBox = checkBox || (grid[i].field == QLatin1String("OPER") && grid[i].checkBox);
        }
        EXPECT_EQ(fields, c.columns);
        EXPECT_EQ(checkBox, c.operCheckBox);
        qPacient->open();
        const int summa = qPacient->fieldIndex(QStringLiteral("SUMMA"));
        ASSERT_GE(summa, 0);
        // SUMMA is visible exactly when the case's ini does not mention it.
        EXPECT_EQ(qPacient->fieldDef(summa).visible, !QByteArray(c.ini).contains("SUMMA"));
    }
}

TEST_F(WorkingOrganisationTest, HiddenKeyNamingNoFieldEndsTheStart)
{
    // A hidden-field key that names no field of qpacmov makes step 48 fail and end the start.
    open(QStringLiteral("[qpacmov]\nNO_SUCH_FIELD=1\n"));
    const StartupResult r = run();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.failedStep, 48);
    // The repair command is set only after the hidden fields are read, so it stays unset here.
    EXPECT_FALSE(r.runRepair);
    // The grid was emptied before the section was read.
    ASSERT_TRUE(r.movementGridColumns);
    EXPECT_TRUE(r.movementGridColumns->isEmpty());
}

} // namespace
