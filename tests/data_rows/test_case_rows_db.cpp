// The rules of the case datasets and the catalogue on a new database.

#include "data/Catalogue.h"
#include "data/DM.h"
#include "data/TDMDatasets.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

using namespace taven;

namespace {

// Shares one database across the suite and builds a fresh TDM for each test; rows a test leaves
// uncommitted are discarded by TearDown's rollback, so a test that commits must delete its own
// rows.
class CaseRowsDb : public ::testing::Test {
protected:
    // The database is built once; if it is invalid, the assertion in SetUp fails every test.
    static void SetUpTestSuite()
    {
        m_db = std::make_unique<test::TempDatabase>();
        ASSERT_TRUE(m_db->isValid()) << m_db->error().toStdString();
    }
    static void TearDownTestSuite() { m_db.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_db && m_db->isValid());
        dm = std::make_unique<TDM>(m_db->connection(), dialogs);
        sets = &dm->sets;
        // state() settings are reset for each test because tests such as NewMovementDefaults and
        // MesListFilter change them.
        state().DefaultUkmpOn = false;
        state().DefaultUkmp = 1.0;
        state().ValidMesOnly = true;
        state().ShowSubLpu = false;
        exec("delete from LPU_ALL");
        exec("delete from KKAT");
        exec("insert into KKAT (KAT, NAME) values (1, 'Первый уровень')");
        // Every organisation gets rank 1 and a short name built from its code.
        for (const char* lpu : {"001", "125", "670"})
            exec("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values (?, 1, ?)", {lpu, QStringLiteral("ЛПУ %1").arg(lpu)});
        // Working organisation 001 is what new cases and movements take as their LPU in the tests
        // below.
        openWorking("001");
    }

    void TearDown() override
    {
        sets = nullptr;
        dm.reset();
        m_db->connection().rollbackRestart();
    }

    void exec(const QString& sql, const QVariantList& values = {}) { m_db->exec(sql, values); }
    void exec(const char* sql, const QVariantList& values = {}) { exec(QString::fromUtf8(sql), values); }
    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return m_db->scalar(sql, values); }
    QVariant scalar(const char* sql, const QVariantList& values = {}) { return scalar(QString::fromUtf8(sql), values); }

    void openWorking(const char* lpu)
    {
        // LPUWork is closed before its parameter changes so the reopen reads the new organisation.
        sets->LPUWork.close();
        sets->LPUWork.setParam(QStringLiteral("Lpu"), QString::fromLatin1(lpu));
        sets->LPUWork.open();
    }

    // A stored case with movements (admission, discharge, MES) of the working organisation.
    int storeCase(const QString& lpu, const QList<std::tuple<QDate, QDate, QString>>& movements = {})
    {
        const int indef = scalar("select PACIENT_INDEF from GET_PACIENT_INDEF").toInt();
        exec("insert into PACIENT (LPU, INDEF, SUR_NAME, DIRECT) values (?, ?, 'Иванов', 0)", {lpu, indef});
        // Movement keys start at 1001 for every stored case, and every movement gets profile 40.
        int pk = 1000;
        for (const auto& [in, out, mes] : movements)
            exec("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL) values (?, ?, ?, '40', ?, ?, ?)",
                 {lpu, indef, ++pk, in, out, mes});
        return indef;
    }

    // The movement and out-of-region datasets are opened after qPacient so they read the rows of
    // its current case.
    void openCase(int indef)
    {
        sets->qPacient.setSql(QStringLiteral("select * from PACIENT where INDEF = :indef"));
        sets->qPacient.setParam(QStringLiteral("indef"), indef);
        sets->qPacient.open();
        sets->qpacmov.open();
        sets->qpacino.open();
    }

    // A new case of the working organisation, appended through qPacient and
    // shown again as the current case.
    int newCase()
    {
        // INDEF -1 gives an empty set to append into; INDEF is already filled on append, since it
        // is read before post, and LPU comes from the working organisation.
        sets->qPacient.setSql(QStringLiteral("select * from PACIENT where INDEF = -1"));
        sets->qPacient.open();
        sets->qPacient.append();
        sets->qPacient.setValue(QStringLiteral("SUR_NAME"), QStringLiteral("Петров"));
        const int indef = sets->qPacient.value(QStringLiteral("INDEF")).toInt();
        sets->qPacient.post();
        openCase(indef);
        return indef;
    }

    static std::unique_ptr<test::TempDatabase> m_db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
    TDMDatasets* sets = nullptr;
};

std::unique_ptr<test::TempDatabase> CaseRowsDb::m_db;

// ---- the catalogue -------------------------------------------------------------

TEST_F(CaseRowsDb, EveryCatalogueDatasetIsAMemberAndOpensOnANewDatabase)
{
    int opened = 0;
    for (const catalogue::DatasetDef& def : catalogue::datasets()) {
        Dataset* ds = sets->find(QString::fromUtf8(def.name));
        ASSERT_NE(ds, nullptr) << def.name;
        // Scratch datasets are only checked for membership, not opened.
        if (def.kind == catalogue::DatasetKind::Scratch)
            continue;
        EXPECT_NO_THROW(ds->open()) << def.name;
        // A dataset may stay inactive after open without throwing; such datasets are not counted
        // towards the 55.
        if (!ds->isActive())
            continue;
        ++opened;
        // a dataset with declared fields exposes exactly those, in their order
        if (!def.fields.empty()) {
            ASSERT_EQ(ds->fieldCount(), int(def.fields.size())) << def.name;
            for (int i = 0; i < ds->fieldCount(); ++i) {
                EXPECT_EQ(ds->fieldDef(i).name.toUpper(), QString::fromUtf8(def.fields[i].name).toUpper()) << def.name;
                EXPECT_EQ(ds->fieldDef(i).visible, !def.fields[i].hidden()) << def.name << "." << def.fields[i].name;
            }
        }
        ds->close();
    }
    EXPECT_GE(opened, 55);
}

TEST_F(CaseRowsDb, CaseListMustDeliverTheDeclaredFieldsAndShowsOnlyThose)
{
    storeCase(QStringLiteral("001"));
    sets->qPacient.setSql(QStringLiteral("select LPU, INDEF from PACIENT"));
    // A query lacking declared fields fails on open; one with extra columns opens but drops them,
    // and the third field still carries its declared caption.
    EXPECT_THROW(sets->qPacient.open(), DataError);
    sets->qPacient.setSql(QStringLiteral("select p.*, 1 as EXTRA_COLUMN from PACIENT p"));
    sets->qPacient.open();
    EXPECT_FALSE(sets->qPacient.hasField(QStringLiteral("EXTRA_COLUMN")));
    EXPECT_EQ(sets->qPacient.fieldDef(2).caption, QStringLiteral("№ истории"));
}

TEST_F(CaseRowsDb, MovementsFollowTheCaseOrderedByDatesThenHigherMesFirst)
{
    const QDate d1(2024, 1, 10), d2(2024, 1, 20);
    // Case a has two movements with equal dates, so the higher MES 1011009 must come first; case b
    // has a single movement.
    const int a = storeCase(QStringLiteral("001"), {{d1, d2, QStringLiteral("1011001")}, {d1, d2, QStringLiteral("1011009")}});
    const int b = storeCase(QStringLiteral("001"), {{d2, d2.addDays(3), QStringLiteral("1011002")}});
    sets->qPacient.setSql(QStringLiteral("select * from PACIENT where INDEF in (:a, :b) order by INDEF"));
    sets->qPacient.setParam(QStringLiteral("a"), a);
    sets->qPacient.setParam(QStringLiteral("b"), b);
    sets->qPacient.open();
    sets->qpacmov.open();
    ASSERT_EQ(sets->qpacmov.recordCount(), 2);
    EXPECT_EQ(sets->qpacmov.value(QStringLiteral("MESL")).toString(), QStringLiteral("1011009"));
    // Moving to the next case must re-read qpacmov for that case.
    sets->qPacient.next();
    ASSERT_EQ(sets->qpacmov.recordCount(), 1);
    EXPECT_EQ(sets->qpacmov.value(QStringLiteral("MESL")).toString(), QStringLiteral("1011002"));
}

// ---- new rows ------------------------------------------------------------------

TEST_F(CaseRowsDb, NewCaseTakesKeyOrganisationAndValidCode)
{
    // gen_id with step 0 reads the generator without advancing it.
    const int before = scalar("select gen_id(PACIENT_INDEF_GEN, 0) from RDB$DATABASE").toInt();
    const int indef = newCase();
    EXPECT_GT(indef, before);
    EXPECT_EQ(sets->qPacient.value(QStringLiteral("LPU")).toString(), QStringLiteral("001"));
    EXPECT_EQ(sets->qPacient.value(QStringLiteral("DIRECT")).toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PACIENT where INDEF = ? and LPU = '001'", {indef}).toInt(), 1);
}

TEST_F(CaseRowsDb, NewMovementDefaults)
{
    // The later movement ends on 2024-01-20, the date the new movement's DATE_IN must take.
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()},
                                                        {QDate(2024, 1, 10), QDate(2024, 1, 20), QString()}});
    openCase(indef);
    state().DefaultUkmpOn = true;
    state().DefaultUkmp = 0.8;
    Dataset& m = sets->qpacmov;
    m.append();
    const qint64 pk1 = m.value(QStringLiteral("PK")).toLongLong();
    EXPECT_EQ(m.value(QStringLiteral("LPU")).toString(), QStringLiteral("001"));
    EXPECT_EQ(m.value(QStringLiteral("INDEF")).toInt(), indef);
    EXPECT_EQ(m.value(QStringLiteral("DATE_IN")).toDate(), QDate(2024, 1, 20));
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("UKMP")).toDouble(), 0.8);
    // These fields must start at 0, not null.
    for (const char* zero : {"OPER", "PERV", "VR"}) {
        EXPECT_FALSE(m.value(QString::fromLatin1(zero)).isNull()) << zero;
        EXPECT_EQ(m.value(QString::fromLatin1(zero)).toInt(), 0) << zero;
    }
    m.cancel();
    // a cancelled movement's key is used up
    m.append();
    EXPECT_EQ(m.value(QStringLiteral("PK")).toLongLong(), pk1 + 1);
    m.cancel();
}

TEST_F(CaseRowsDb, FirstMovementOfANewCaseHasNoAdmissionDateNorUkmp)
{
    // With no earlier movement there is no discharge date to carry over; UKMP is left null with
    // DefaultUkmpOn false as SetUp leaves it.
    newCase();
    sets->qpacmov.append();
    EXPECT_TRUE(sets->qpacmov.value(QStringLiteral("DATE_IN")).isNull());
    EXPECT_TRUE(sets->qpacmov.value(QStringLiteral("UKMP")).isNull());
    sets->qpacmov.cancel();
}

TEST_F(CaseRowsDb, NewOutOfRegionRowExistsAtOnce)
{
    const int indef = newCase();
    // The append must already have written the row with citizenship 643, status 0 and the case's
    // LPU while the dataset is still editing.
    sets->qpacino.append();
    EXPECT_TRUE(sets->qpacino.isEditing());
    EXPECT_EQ(scalar("select GRAJD from PACINO where INDEF = ?", {indef}).toString(), QStringLiteral("643"));
    EXPECT_EQ(scalar("select STATUS_P from PACINO where INDEF = ?", {indef}).toInt(), 0);
    EXPECT_EQ(scalar("select LPU from PACINO where INDEF = ?", {indef}).toString(), QStringLiteral("001"));
}

// ---- typed entries ----------------------------------------------------------------

TEST_F(CaseRowsDb, ProfileEntry)
{
    const struct {
        const char* lpu;
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"001", "", "40"},   {"001", "040", "40"}, {"001", "31", "31"}, {"001", "85", nullptr},
        {"670", "85", "85"}, {"670", "9", nullptr}, {"001", "171", nullptr}, {"001", "сорок", nullptr},
    };
    for (const auto& c : cases) {
        const int indef = storeCase(QString::fromLatin1(c.lpu), {{QDate(2024, 1, 10), QDate(2024, 1, 12), QString()}});
        sets->qPacient.close();
        openCase(indef);
        // Cleared so that each case checks only its own messages.
        dialogs.clear();
        Dataset& m = sets->qpacmov;
        m.edit();
        if (c.stored) {
            m.setText(QStringLiteral("PROF"), QString::fromUtf8(c.typed));
            EXPECT_EQ(m.value(QStringLiteral("PROF")).toString(), QString::fromUtf8(c.stored)) << c.lpu << " " << c.typed;
            EXPECT_TRUE(dialogs.shown.isEmpty());
        } else {
            // A refused profile throws SilentAbort, clears PROF to null, shows exactly one message
            // and keeps the row in edit.
            EXPECT_THROW(m.setText(QStringLiteral("PROF"), QString::fromUtf8(c.typed)), SilentAbort) << c.typed;
            EXPECT_TRUE(m.value(QStringLiteral("PROF")).isNull()) << c.typed;
            EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Неверный профиль")}) << c.typed;
            EXPECT_TRUE(m.isEditing());
        }
        m.cancel();
    }
}

TEST_F(CaseRowsDb, UkmpEntry)
{
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 10), QDate(2024, 1, 12), QString()}});
    openCase(indef);
    Dataset& m = sets->qpacmov;
    m.edit();
    // Text is rounded to three decimals: 0.1234 becomes 0.123.
    m.setText(QStringLiteral("UKMP"), QStringLiteral("0.1234"));
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("UKMP")).toDouble(), 0.123);
    // Non-numeric text is refused without any message and keeps the previous value.
    EXPECT_THROW(m.setText(QStringLiteral("UKMP"), QStringLiteral("много")), SilentAbort);
    EXPECT_DOUBLE_EQ(m.value(QStringLiteral("UKMP")).toDouble(), 0.123);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // 1.2 is out of range: the value is cleared and the range message shown; 1, the upper bound,
    // is then accepted and posted.
    EXPECT_THROW(m.setText(QStringLiteral("UKMP"), QStringLiteral("1.2")), SilentAbort);
    EXPECT_TRUE(m.value(QStringLiteral("UKMP")).isNull());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Значение УКМП должно быть в интервале от 0.1 до 1")});
    m.setText(QStringLiteral("UKMP"), QStringLiteral("1"));
    m.post();
    EXPECT_DOUBLE_EQ(scalar("select UKMP from PACMOV where INDEF = ?", {indef}).toDouble(), 1.0);
}

TEST_F(CaseRowsDb, DatesAndBedDays)
{
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 10), QDate(2024, 1, 11), QString()}});
    openCase(indef);
    Dataset& m = sets->qpacmov;
    m.edit();
    // KDFACT is recomputed from the dates: DATE_IN 10.01 to DATE_OUT 12.01 gives 2, overwriting
    // the 7 set here; DATE_OUT 09.01, before DATE_IN, leaves it at 2.
    m.setValue(QStringLiteral("KDFACT"), 7);
    m.setText(QStringLiteral("DATE_OUT"), QStringLiteral("12.01.2024"));
    EXPECT_EQ(m.value(QStringLiteral("KDFACT")).toInt(), 2);
    m.setText(QStringLiteral("DATE_OUT"), QStringLiteral("09.01.2024"));
    EXPECT_EQ(m.value(QStringLiteral("KDFACT")).toInt(), 2);
    // a date set by program code counts too
    m.setValue(QStringLiteral("DATE_OUT"), QDate(2024, 1, 15));
    // DATE_IN 10.01 to DATE_OUT 15.01 gives 5.
    EXPECT_EQ(m.value(QStringLiteral("KDFACT")).toInt(), 5);

    // An invalid date clears DATE_OUT, while for DATE_IN it keeps the old 10.01; each attempt
    // shows its own message.
    EXPECT_THROW(m.setText(QStringLiteral("DATE_OUT"), QStringLiteral("31.02.2024")), SilentAbort);
    EXPECT_TRUE(m.value(QStringLiteral("DATE_OUT")).isNull());
    EXPECT_THROW(m.setText(QStringLiteral("DATE_IN"), QStringLiteral("31.02.2024")), SilentAbort);
    EXPECT_EQ(m.value(QStringLiteral("DATE_IN")).toDate(), QDate(2024, 1, 10));
    EXPECT_EQ(dialogs.texts(),
              (QStringList{QStringLiteral("Неверная дата: 31.02.2024"), QStringLiteral("Неверная дата: 31.02.2024")}));
    m.cancel();
}

TEST_F(CaseRowsDb, DiagnosisAndOperationCodesAreNormalised)
{
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 10), QDate(2024, 1, 11), QString()}});
    openCase(indef);
    Dataset& m = sets->qpacmov;
    m.edit();
    // Blanks are dropped and letters upper-cased: "  j 18 .0 " is stored as J18.0 and " a16.20.
    // 001" as A16.20.001.
    m.setText(QStringLiteral("MKB"), QStringLiteral("  j 18 .0 "));
    m.setText(QStringLiteral("NOMK_ID"), QStringLiteral(" a16.20. 001"));
    m.post();
    EXPECT_EQ(scalar("select MKB from PACMOV where INDEF = ?", {indef}).toString(), QStringLiteral("J18.0"));
    EXPECT_EQ(scalar("select NOMK_ID from PACMOV where INDEF = ?", {indef}).toString(), QStringLiteral("A16.20.001"));
}

TEST_F(CaseRowsDb, VrFollowsMesForTheFederalMesOrganisation)
{
    const struct {
        const char* lpu;
        const char* mes;
        int vr;
    } cases[] = {{"125", "4011001", 1}, {"125", "1011001", 0}, {"001", "4011001", 0}};
    for (const auto& c : cases) {
        const int indef = storeCase(QString::fromLatin1(c.lpu), {{QDate(2024, 1, 10), QDate(2024, 1, 11), QString()}});
        // VR is set to 0 in the table first so the zero cases compare against a known starting
        // value.
        exec("update PACMOV set VR = 0 where INDEF = ?", {indef});
        sets->qPacient.close();
        openCase(indef);
        Dataset& m = sets->qpacmov;
        m.edit();
        m.setValue(QStringLiteral("MESL"), QString::fromLatin1(c.mes));
        EXPECT_EQ(m.value(QStringLiteral("VR")).toInt(), c.vr) << c.lpu << " " << c.mes;
        EXPECT_EQ(m.value(QStringLiteral("MESL")).toString(), QString::fromLatin1(c.mes));
        m.cancel();
    }
}

// ---- organisation change and cascade delete ---------------------------------------

TEST_F(CaseRowsDb, OrganisationChangeMovesEveryRowUntilRolledBack)
{
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()},
                                                        {QDate(2024, 1, 10), QDate(2024, 1, 20), QString()}});
    exec("insert into PACINO (LPU, INDEF, GRAJD) values ('001', ?, '643')", {indef});
    // Committed so that the rollback below returns to a stored case rather than to no case at all.
    dm->commitRestart();
    openCase(indef);
    sets->qPacient.edit();
    // Changing the case's LPU must move its movement and out-of-region rows at once, before
    // qPacient is posted.
    sets->qPacient.setValue(QStringLiteral("LPU"), QStringLiteral("125"));
    EXPECT_EQ(scalar("select count(*) from PACMOV where INDEF = ? and LPU = '125'", {indef}).toInt(), 2);
    EXPECT_EQ(scalar("select count(*) from PACINO where INDEF = ? and LPU = '125'", {indef}).toInt(), 1);
    // the movements shown follow, so that a later edit finds its row
    sets->qpacmov.edit();
    sets->qpacmov.setValue(QStringLiteral("KDFACT"), 3);
    EXPECT_NO_THROW(sets->qpacmov.post());
    sets->qPacient.post();

    dm->rollbackRestart();  // the card's Cancel
    EXPECT_EQ(scalar("select count(*) from PACMOV where INDEF = ? and LPU = '001'", {indef}).toInt(), 2);
    EXPECT_EQ(scalar("select LPU from PACINO where INDEF = ?", {indef}).toString(), QStringLiteral("001"));
    EXPECT_EQ(scalar("select LPU from PACIENT where INDEF = ?", {indef}).toString(), QStringLiteral("001"));
    // These rows were committed above, so TearDown's rollback would not remove them; they are
    // deleted and committed here.
    exec("delete from PACMOV where INDEF = ?", {indef});
    exec("delete from PACINO where INDEF = ?", {indef});
    exec("delete from PACIENT where INDEF = ?", {indef});
    dm->commitRestart();
}

TEST_F(CaseRowsDb, CascadeDeleteTakesEveryDependentRow)
{
    // gone uses list ids 501/601/701 and kept 502/602/702; below, k = 1 fills gone's lists and k =
    // 2 kept's.
    const int gone = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()}});
    const int kept = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()}});
    exec("update PACMOV set OPER_LIST_ID = 501, MKB_LIST_ID = 601, ONK_SL_LIST = 701 where INDEF = ?", {gone});
    exec("update PACMOV set OPER_LIST_ID = 502, MKB_LIST_ID = 602, ONK_SL_LIST = 702 where INDEF = ?", {kept});
    for (int k : {1, 2}) {
        exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (?, 'A16.20.001', 1)", {500 + k});
        exec("insert into MED_DEV (ID, NPP_OPER, NPP) values (?, 1, 1)", {500 + k});
        exec("insert into OPER_USL (ID, NPP_OPER, NPP) values (?, 1, 1)", {500 + k});
        exec("insert into MR_USL_N (ID, NPP_OPER, NPP) values (?, 1, 1)", {500 + k});
        exec("insert into MKB_LIST (ID, MKB) values (?, 'I10')", {600 + k});
        exec("insert into ONK_SL (ID) values (?)", {700 + k});
        // DIAG_RSLT_MOV keys on ID_POLY as text, ZNO_LECHENIE as a number.
        exec("insert into DIAG_RSLT_MOV (ID_POLY) values (?)", {QString::number(700 + k)});
        exec("insert into ZNO_LECHENIE (ID_POLY, ID) values (?, 1)", {700 + k});
    }
    for (int indef : {gone, kept}) {
        exec("insert into PACINO (LPU, INDEF) values ('001', ?)", {indef});
        exec("insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (?, 1, 41, 100)", {indef});
        exec("insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (?, 1, 1, 'st1')", {indef});
    }
    openCase(gone);
    // Removing the current case must delete every dependent row of gone and leave exactly one of
    // each for kept.
    sets->qPacient.remove();

    const struct {
        const char* sql;
        int gone;
    } checks[] = {
        {"select count(*) from PACIENT where INDEF = ?", 0},
        {"select count(*) from PACMOV where INDEF = ?", 0},
        {"select count(*) from PACINO where INDEF = ?", 0},
        {"select count(*) from KSG_MONEY where INDEF = ?", 0},
        {"select count(*) from PACMOV_KSG where INDEF = ?", 0},
    };
    for (const auto& c : checks) {
        EXPECT_EQ(scalar(c.sql, {gone}).toInt(), 0) << c.sql;
        EXPECT_EQ(scalar(c.sql, {kept}).toInt(), 1) << c.sql;
    }
    for (const char* table : {"OPERLIST", "MED_DEV", "OPER_USL", "MR_USL_N"}) {
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where ID = 501").arg(table)).toInt(), 0) << table;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where ID = 502").arg(table)).toInt(), 1) << table;
    }
    EXPECT_EQ(scalar("select count(*) from MKB_LIST where ID = 601").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from ONK_SL where ID = 701").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from DIAG_RSLT_MOV where ID_POLY = '701'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from ZNO_LECHENIE where ID_POLY = 701").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from MKB_LIST where ID = 602").toInt(), 1);
    EXPECT_EQ(scalar("select count(*) from ONK_SL where ID = 702").toInt(), 1);
}

TEST_F(CaseRowsDb, ListSharedWithAnotherCaseSurvivesTheCascade)
{
    const int gone = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()}});
    const int kept = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()}});
    // Both cases point to the same operation list 900, so deleting one case must keep the list.
    exec("update PACMOV set OPER_LIST_ID = 900 where INDEF in (?, ?)", {gone, kept});
    exec("insert into OPERLIST (ID, NOMK_ID) values (900, 'A16.20.001')");
    sets->tmpqpacient.setSql(QStringLiteral("select * from PACIENT where INDEF = :indef"));
    sets->tmpqpacient.setParam(QStringLiteral("indef"), gone);
    sets->tmpqpacient.open();
    sets->tmpqpacient.remove();
    EXPECT_EQ(scalar("select count(*) from PACMOV where INDEF = ?", {gone}).toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from OPERLIST where ID = 900").toInt(), 1);
}

// ---- calculated columns --------------------------------------------------------------

TEST_F(CaseRowsDb, MovementListColumns)
{
    exec("insert into PROF_ALL (PROF, PROFNAME) values ('40', 'Терапевтические')");
    const int indef = storeCase(QStringLiteral("001"), {{QDate(2024, 1, 2), QDate(2024, 1, 10), QString()}});
    exec("update PACMOV set OPER_LIST_ID = 77, MKB_LIST_ID = 78, ONK_SL_LIST = 79 where INDEF = ?", {indef});
    for (const char* code : {"A16.20.001", "A16.20.002", "A16.20.003", "A16.20.004"})
        exec("insert into OPERLIST (ID, NOMK_ID) values (77, ?)", {QString::fromLatin1(code)});
    exec("insert into MKB_LIST (ID, MKB) values (78, 'I10')");
    exec("insert into ONK_SL (ID) values (79)");
    openCase(indef);
    Dataset& m = sets->qpacmov;
    // The four codes are cut to 20 characters, and the single diagnosis is still followed by its
    // separator.
    EXPECT_EQ(m.value(QStringLiteral("OPERLISTSTR")).toString(), QStringLiteral("A16.20.001, A16.20.0"));
    EXPECT_EQ(m.value(QStringLiteral("MKBLISTSTR")).toString(), QStringLiteral("I10, "));
    EXPECT_EQ(m.value(QStringLiteral("ONKSLSTRING")).toString(), QStringLiteral("Заполнен"));
    EXPECT_EQ(m.value(QStringLiteral("profname")).toString(), QStringLiteral("Терапевтические"));
    // A null list id and an ONK_SL_LIST of 0 must both give empty text after refresh.
    exec("update PACMOV set OPER_LIST_ID = null, ONK_SL_LIST = 0 where INDEF = ?", {indef});
    m.refresh();
    EXPECT_EQ(m.value(QStringLiteral("OPERLISTSTR")).toString(), QString());
    EXPECT_EQ(m.value(QStringLiteral("ONKSLSTRING")).toString(), QString());
}

// ---- organisation data and shared helpers ---------------------------------------------

TEST_F(CaseRowsDb, OrganisationDataFollowsTheWorkingOrganisation)
{
    exec("insert into PROFILES (LPU, PROF, KK, FK) values ('001', '40', 10, 330)");
    exec("insert into PROFILES (LPU, PROF, KK, FK) values ('125', '31', 5, 300)");
    exec("insert into DOCTORS (LPU, CODE, SNAME) values ('125', '7', 'Сидоров')");
    sets->profiles.open();
    sets->doctor.open();
    // Only organisation 001's profile is listed and it has no doctor; switching to 125 must update
    // both datasets without reopening them.
    EXPECT_EQ(sets->profiles.recordCount(), 1);
    EXPECT_EQ(sets->doctor.recordCount(), 0);
    openWorking("125");
    EXPECT_EQ(sets->profiles.recordCount(), 1);
    EXPECT_EQ(sets->profiles.value(QStringLiteral("PROF")).toString(), QStringLiteral("31"));
    EXPECT_EQ(sets->doctor.value(QStringLiteral("SNAME")).toString(), QStringLiteral("Сидоров"));
}

TEST_F(CaseRowsDb, CurationGroupAmountsAndProfileDelete)
{
    exec("insert into PROFILES (LPU, PROF, KK, FK) values ('001', '140', 10, 330)");
    for (int g : {1, 2, 3})
        exec("insert into KUR (LPU, PROF, KUR, STKD, KDST9, KDST10, KDST14) values ('001', '140', ?, 25, 100.004, 0, 0)",
             {g});
    // The row of organisation 002 must be neither counted nor deleted.
    exec("insert into KUR (LPU, PROF, KUR, STKD) values ('002', '140', 1, 10)");
    sets->profiles.open();
    sets->qkur.open();
    ASSERT_EQ(sets->qkur.recordCount(), 3);
    EXPECT_DOUBLE_EQ(sets->qkur.value(QStringLiteral("all_st9")).toDouble(), 82503.30);
    EXPECT_DOUBLE_EQ(sets->qkur.value(QStringLiteral("all_all")).toDouble(), 82503.30);
    // The amount is shown with two decimals.
    EXPECT_EQ(sets->qkur.field(QStringLiteral("all_st9")).text(), QStringLiteral("82503.30"));

    // Deleting the profile removes only its own organisation's KUR rows and empties qkur.
    sets->profiles.remove();
    EXPECT_EQ(scalar("select count(*) from KUR where LPU = '001' and PROF = '140'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from KUR where LPU = '002'").toInt(), 1);
    EXPECT_EQ(sets->qkur.recordCount(), 0);
}

TEST_F(CaseRowsDb, MesListFilter)
{
    const QDate today = QDate::currentDate();
    // 9000001 (rank 9) and 3000001 (rank 3) are valid today, while 1000001 (rank 1) expired a year
    // or more ago.
    exec("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, MESNAME, DATE_BEGIN, DATE_END) values ('40', 9, '9000001', 'Девятый', ?, ?)",
         {today.addDays(-1), today.addDays(1)});
    exec("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, MESNAME, DATE_BEGIN, DATE_END) values ('40', 1, '1000001', 'Свой', ?, ?)",
         {today.addYears(-3), today.addYears(-2)});
    exec("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, MESNAME, DATE_BEGIN, DATE_END) values ('40', 3, '3000001', 'Чужой', ?, ?)",
         {today.addDays(-1), today.addDays(1)});
    state().ValidMesOnly = true;
    sets->mesall.open();
    // With ValidMesOnly only 9000001 is listed, and mesName follows it.
    ASSERT_EQ(sets->mesall.recordCount(), 1);
    EXPECT_EQ(sets->mesall.value(QStringLiteral("MES")).toString(), QStringLiteral("9000001"));
    EXPECT_EQ(sets->mesName, QStringLiteral("Девятый"));
    state().ValidMesOnly = false;
    sets->ApplyMesFilter();
    // With the flag off only 1000001 is listed, whose rank 1 is that of every organisation in
    // LPU_ALL.
    ASSERT_EQ(sets->mesall.recordCount(), 1);
    EXPECT_EQ(sets->mesall.value(QStringLiteral("MES")).toString(), QStringLiteral("1000001"));
}

TEST_F(CaseRowsDb, CaseStatusText)
{
    QStringList shownTexts;
    // Every status text computed is recorded so the test can check what was passed on.
    sets->onCaseStatus = [&](const QString& t) { shownTexts << t; };
    const int inAccount = storeCase(QStringLiteral("001"));
    exec("update PACIENT set ACCOUNT = 12, AC_DATE = ? where INDEF = ?", {QDate(2024, 3, 5), inAccount});
    const int open = storeCase(QStringLiteral("001"));
    sets->qPacient.setSql(QStringLiteral("select * from PACIENT where INDEF in (:a, :b) order by INDEF"));
    sets->qPacient.setParam(QStringLiteral("a"), inAccount);
    sets->qPacient.setParam(QStringLiteral("b"), open);
    sets->qPacient.open();
    // A case in an account reports its number and date in dd.MM.yyyy.
    EXPECT_EQ(sets->caseStatus, QStringLiteral("Запись включена в счет №12 от 05.03.2024"));
    sets->qPacient.next();
    // Without ERRTYPE rows the open case reports the missing-table text; after a row is added, any
    // edit recomputes the status.
    EXPECT_EQ(sets->caseStatus, QStringLiteral("Отсутствует таблица ошибок или вид ошибки"));
    exec("insert into ERRTYPE (ERRTYPE_ID, ERRTYPE_NAME) values (0, 'Ошибок нет')");
    sets->qPacient.edit();
    sets->qPacient.setValue(QStringLiteral("NIB"), QStringLiteral("15"));
    EXPECT_EQ(sets->caseStatus, QStringLiteral("Ошибок нет"));
    EXPECT_EQ(shownTexts.last(), QStringLiteral("Ошибок нет"));
    sets->qPacient.cancel();

    // no case at all: nothing to say, and no fallback text that reads as a broken install
    sets->qPacient.close();
    sets->qPacient.setParam(QStringLiteral("a"), -1);
    sets->qPacient.setParam(QStringLiteral("b"), -2);
    sets->qPacient.open();
    ASSERT_TRUE(sets->qPacient.isEmpty());
    EXPECT_EQ(sets->caseStatus, QString());
    EXPECT_EQ(shownTexts.last(), QString());
}

TEST_F(CaseRowsDb, PolicyAddressAndFieldCopy)
{
    exec("insert into DOCTYPE (DOCTYPE_ID, DOCTYPE_NAME) values (14, 'Паспорт')");
    const int indef = storeCase(QStringLiteral("001"));
    exec("update PACIENT set SERIA = '12', NUMBER = '345', PSERIA = '4509', PNUMBER = '123456', PASPORTTYPE = 14,"
         " PLACE = 'Лесной', HOME = '5' where INDEF = ?",
         {indef});
    openCase(indef);
    // The document type name comes from DOCTYPE; the unknown type 99 drops the name but keeps the
    // series and number.
    EXPECT_EQ(sets->PolisText(), QStringLiteral("Полис:12  345 Паспорт 4509  123456"));
    EXPECT_EQ(sets->AddressText(), QStringLiteral("Лесной ,  д. 5 "));
    sets->qPacient.edit();
    sets->qPacient.setValue(QStringLiteral("PASPORTTYPE"), 99);
    EXPECT_EQ(sets->PolisText(), QStringLiteral("Полис:12  345 4509  123456"));

    TDMDatasets::CopyFieldValue(sets->qPacient.field(QStringLiteral("PLACE")), sets->qPacient.field(QStringLiteral("STREET")));
    EXPECT_EQ(sets->qPacient.value(QStringLiteral("STREET")).toString(), QStringLiteral("Лесной"));
    // Copying a null ROOM makes HOME null rather than leaving its old 5.
    TDMDatasets::CopyFieldValue(sets->qPacient.field(QStringLiteral("ROOM")), sets->qPacient.field(QStringLiteral("HOME")));
    EXPECT_TRUE(sets->qPacient.value(QStringLiteral("HOME")).isNull());
    sets->qPacient.cancel();
}

TEST_F(CaseRowsDb, FiltersOfTheWorkingOrganisation)
{
    // Building the filters also stores the plain form in state().LpuFilter.
    const LpuFilters f = sets->BuildLpuFilters();
    EXPECT_EQ(state().LpuFilter, QStringLiteral("(lpu='001')"));
    EXPECT_EQ(f.lpuFilterP, QStringLiteral("(p.lpu='001')"));
    EXPECT_EQ(f.lpuList, QStringLiteral("'001'"));
    state().ShowSubLpu = false;
    sets->BuildPacientFilter();
    EXPECT_EQ(state().PacientFilter, QStringLiteral(" lpu='001' "));
    // the texts work as conditions in dialect 3
    storeCase(QStringLiteral("001"));
    storeCase(QStringLiteral("125"));
    EXPECT_EQ(scalar(("select count(*) from PACIENT where " + state().PacientFilter)).toInt(), 1);
    EXPECT_EQ(scalar(("select count(*) from PACIENT p where " + f.lpuFilterP)).toInt(), 1);
    EXPECT_EQ(scalar(("select count(*) from PACIENT where lpu in (" + f.lpuList + ")")).toInt(), 1);
}

}  // namespace
