// The routines the start calls: column probes and changes, the version table
// with its document-type migrations, and the one-off corrections.

#include "data/DM.h"
#include "data/DMStartup.h"
#include "data/SchemaCheck.h"
#include "data/SqlFolders.h"
#include "platform/IniFile.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace taven;
using taven::test::TempDatabase;

namespace {

// ---- columns ------------------------------------------------------------------

TEST(StartupColumns, WidenKeepsValuesAndNeverNarrows)
{
    // Five Cyrillic letters fill the old width exactly, so any loss or re-encoding during the
    // widening would show in the value read back.
    TempDatabase db(QStringLiteral("CREATE TABLE T (A VARCHAR(5) CHARACTER SET WIN1251 COLLATE PXW_CYRL, "
                                   "B INTEGER);\nINSERT INTO T VALUES ('абвгд', 1);\n"));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    ScriptedUserDialogs dialogs;
    TDM dm(db.connection(), dialogs);
    // Reads a new snapshot on each call, so every check sees the state after the last change. It
    // dereferences the result, so column A must exist.
    auto column = [&] { return *SchemaSnapshot::read(db.db()).column(QStringLiteral("T"), QStringLiteral("A")); };

    // The names are given in lower case, and the widening still finds T.A.
    WidenColumn(dm, QStringLiteral("t"), QStringLiteral("a"), 12);
    EXPECT_EQ(column().charLength, 12);
    EXPECT_EQ(column().charSet, 52);
    EXPECT_EQ(column().collation, 1);  // its own collation kept
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT A FROM T")).toString(), QStringLiteral("абвгд"));

    // 3 is below the current 12, so the width stays 12.
    WidenColumn(dm, QStringLiteral("T"), QStringLiteral("A"), 3);
    EXPECT_EQ(column().charLength, 12);
    WidenColumn(dm, QStringLiteral("T"), QStringLiteral("NO_SUCH"), 30);  // nothing
    WidenColumn(dm, QStringLiteral("T"), QStringLiteral("B"), 30);        // not text: nothing
    // B keeps its integer type, which shows the text-only rule held.
    EXPECT_EQ(SchemaSnapshot::read(db.db()).column(QStringLiteral("T"), QStringLiteral("B"))->type,
              short(FieldTypeCode::Integer));
}

// Kind 1 adds text of the given length, kind 2 an integer, kind 3 a date. The length 15 is passed
// for all three and is checked only on the text column.
TEST(StartupColumns, AddColumnByKind)
{
    TempDatabase db(QStringLiteral("CREATE TABLE T (A INTEGER);\n"));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    ScriptedUserDialogs dialogs;
    TDM dm(db.connection(), dialogs);

    struct Case { int kind; const char* column; short type; int length; };
    const Case cases[] = {
        {1, "TXT", short(FieldTypeCode::VarChar), 15},
        {2, "NUM", short(FieldTypeCode::Integer), 0},
        {3, "DAY_IN", short(FieldTypeCode::Date), 0},
    };
    for (const Case& c : cases) {
        // FieldExists is asked in lower case, so its lookup ignores case.
        EXPECT_FALSE(FieldExists(dm, QStringLiteral("t"), QString::fromLatin1(c.column).toLower()));
        AddColumn(dm, c.kind, QStringLiteral("T"), 15, QString::fromLatin1(c.column));
        EXPECT_TRUE(FieldExists(dm, QStringLiteral("t"), QString::fromLatin1(c.column).toLower())) << c.column;
        const ColumnInfo* info = SchemaSnapshot::read(db.db()).column(QStringLiteral("T"), QString::fromLatin1(c.column));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->type, c.type) << c.column;
        if (c.length) {
            EXPECT_EQ(info->charLength, c.length);
            EXPECT_EQ(info->charSet, 52);
        }
    }
    // An existing column is left alone, an unknown kind adds nothing.
    AddColumn(dm, 1, QStringLiteral("T"), 50, QStringLiteral("NUM"));
    AddColumn(dm, 7, QStringLiteral("T"), 0, QStringLiteral("OTHER"));
    const SchemaSnapshot s = SchemaSnapshot::read(db.db());
    EXPECT_EQ(s.column(QStringLiteral("T"), QStringLiteral("NUM"))->type, short(FieldTypeCode::Integer));
    // Four columns: A plus TXT, NUM and DAY_IN; neither call just above added one.
    EXPECT_EQ(s.columnCount(QStringLiteral("T")), 4);
    EXPECT_FALSE(FieldExists(dm, QStringLiteral("NO_TABLE"), QStringLiteral("A")));
}

// After each statement of structure the check reads again only what the
// statement touched, and still answers as a whole new read would; a
// statement it cannot place reads everything again.
TEST(StartupColumns, SchemaCheckRereadsWhatAStatementChanged)
{
    TempDatabase db(QStringLiteral("CREATE TABLE T (A INTEGER NOT NULL, B VARCHAR(5), PRIMARY KEY (A));\n"
                                   "CREATE TABLE U (C INTEGER);\nCREATE INDEX I_U ON U (C);\n"));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    // The first question reads the whole structure, which is why reads starts at 1 below.
    SchemaCheck check(db.connection());
    ASSERT_TRUE(check->hasTable(QStringLiteral("T")));
    // Part rereads only what the statement named, Whole reads everything again, and Nothing reads
    // nothing because the statement touches no table.
    enum Reading { Part, Whole, Nothing };
    struct Step {
        const char* sql;
        Reading reading;
    };
    const Step steps[] = {
        {"ALTER TABLE T ADD D VARCHAR(10) DEFAULT 'x' NOT NULL", Part},
        {"ALTER TABLE t ALTER B TYPE VARCHAR(20)", Part},
        {"create index I_T_B on T (B, D)", Part},
        {"CREATE UNIQUE INDEX I_U_2 ON U (C)", Part},
        {"CREATE TABLE W (E INTEGER NOT NULL PRIMARY KEY)", Part},
        {"ALTER TABLE T DROP CONSTRAINT ", Part},  // the key's generated name follows
        {"ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (A) REFERENCES W (E)", Part},
        {"CREATE GENERATOR G_ONE", Part},
        {"CREATE DOMAIN DM_TEXT AS VARCHAR(7)", Nothing},
        {"CREATE PROCEDURE P_ONE RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END", Part},
        {"DROP INDEX I_U", Whole},
        {"DROP DOMAIN DM_TEXT", Nothing},
    };
    int reads = 1;
    int rereads = 0;
    for (const Step& step : steps) {
        QString sql = QString::fromLatin1(step.sql);
        // The key's constraint name is generated, so it is taken from the check itself before the
        // statement is reported.
        if (sql.endsWith(QLatin1String("CONSTRAINT ")))
            sql += check->primaryKey(QStringLiteral("T"))->constraintName;
        // The statement is reported before it runs. The describe() after the commit is what makes
        // the check read again.
        check.changed(sql);
        db.exec(sql);
        db.connection().commitRestart();
        const QStringList seen = check->describe();
        // A bool adds 1 or 0, so each step moves exactly one of the two counters, or neither for
        // Nothing.
        reads += step.reading == Whole;
        rereads += step.reading == Part;
        EXPECT_EQ(check.reads(), reads) << step.sql;
        EXPECT_EQ(check.rereads(), rereads) << step.sql;
        // Whatever was reread, the answer must equal a whole new read.
        EXPECT_EQ(seen, SchemaSnapshot::read(db.db()).describe()) << step.sql;
    }
}

// ---- version table ------------------------------------------------------------

constexpr const char* kCases =
    "CREATE TABLE PACIENT (LPU VARCHAR(3) NOT NULL, INDEF INTEGER NOT NULL, NIB VARCHAR(30), OUT_DATE DATE,\n"
    "  PASPORTTYPE SMALLINT, ACCOUNT INTEGER, AC_DATE DATE, SUMMA DOUBLE PRECISION, KSG VARCHAR(20),\n"
    "  KSG2 VARCHAR(20), PRIMARY KEY (LPU, INDEF));\n"
    "CREATE TABLE PACMOV (LPU VARCHAR(3), INDEF INTEGER, DATE_IN DATE, DATE_OUT DATE, ST1 DOUBLE PRECISION,\n"
    "  ST2 DOUBLE PRECISION, ST9 DOUBLE PRECISION, ST10 DOUBLE PRECISION, ST12 DOUBLE PRECISION,\n"
    "  ST14 DOUBLE PRECISION, ST16 DOUBLE PRECISION, SUMMA DOUBLE PRECISION);\n"
    "CREATE TABLE KSG_MONEY (INDEF INTEGER NOT NULL, LPU INTEGER NOT NULL, ST INTEGER, MONEY DOUBLE PRECISION);\n"
    "CREATE TABLE ACCOUNT (ACCOUNT INTEGER NOT NULL, AC_DATE DATE NOT NULL, LPU VARCHAR(3) NOT NULL,\n"
    "  WORK_STATUS INTEGER);\n";

// One PACIENT row: its document code, its discharge date, and the code expected after both
// migrations have run.
struct DocumentCase {
    int code;
    QDate discharged;
    int expected;  // after both migrations
};

// SetUp inserts these rows in order as INDEF 1 to 28, so tests can address a case by its position.
// INDEF 5 is code 10 discharged in 2022, which the first migration makes 2. INDEF 21 and 22 are
// codes 6 and 0 discharged in 2023, which the second migration makes 14 and 3.
const DocumentCase kDocumentCases[] = {
    // The list of migration 1, each recoded once: 13 -> 5 is not taken on
    // to 14, 22 -> 15 not to 7, 18 -> 10 not to 2.
    {1, {2022, 1, 1}, 1},    {3, {2022, 1, 1}, 3},    {5, {2022, 1, 1}, 14},   {9, {2022, 1, 1}, 18},
    {10, {2022, 1, 1}, 2},   {11, {2022, 1, 1}, 3},   {12, {2022, 1, 1}, 4},   {13, {2022, 1, 1}, 5},
    {14, {2022, 1, 1}, 14},  {15, {2022, 1, 1}, 7},   {16, {2022, 1, 1}, 8},   {17, {2022, 1, 1}, 9},
    {18, {2022, 1, 1}, 10},  {19, {2022, 1, 1}, 11},  {20, {2022, 1, 1}, 12},  {21, {2022, 1, 1}, 13},
    {22, {2022, 1, 1}, 15},  {23, {2022, 1, 1}, 16},  {24, {2022, 1, 1}, 17},  {25, {2022, 5, 3}, 18},
    // Migration 2.
    {6, {2023, 2, 1}, 14},   {0, {2023, 2, 1}, 3},
    // Codes in neither list, and cases discharged before 2022.
    {2, {2022, 1, 1}, 2},    {4, {2022, 1, 1}, 4},    {26, {2022, 1, 1}, 26},
    {10, {2021, 12, 31}, 10}, {6, {2021, 12, 31}, 6}, {0, {2021, 12, 31}, 0},
};

class VersionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        int indef = 0;
        // Numbered from 1 in table order; code(), and the fixed positions used by the tests, rely
        // on this.
        for (const DocumentCase& c : kDocumentCases)
            db.exec(QStringLiteral("INSERT INTO PACIENT (LPU, INDEF, OUT_DATE, PASPORTTYPE) VALUES ('001', ?, ?, ?)"),
                    {++indef, c.discharged, c.code});
        db.connection().commitRestart();
    }
    int code(int indef)
    {
        return db.scalar(QStringLiteral("SELECT PASPORTTYPE FROM PACIENT WHERE INDEF = ?"), {indef}).toInt();
    }
    QString versions()
    {
        // Gives the version rows as "ID:PRIM" joined with ';' in ID order, so the whole table
        // compares as one string.
        return db.scalar(QStringLiteral("SELECT LIST(ID || ':' || PRIM, ';') FROM "
                                        "(SELECT ID, PRIM FROM VERSION_TAVEN ORDER BY ID)"))
            .toString();
    }

    // db is declared before dm, so the connection exists when the data module is built on it.
    TempDatabase db{QString::fromUtf8(kCases)};
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
};

TEST_F(VersionTableTest, NewTableRunsBothMigrationsOnce)
{
    // With no version table the call creates it with rows 0, 1 and 2 and runs both migrations; the
    // loop checks every listed case.
    CheckVersionTable(dm);
    EXPECT_EQ(versions(), QStringLiteral("0:begin;1:Документы обновлены;2:Документы обновлены повторно"));
    int indef = 0;
    for (const DocumentCase& c : kDocumentCases) {
        ++indef;
        EXPECT_EQ(code(indef), c.expected) << "code " << c.code << " discharged "
                                           << c.discharged.toString(Qt::ISODate).toStdString();
    }
    // A second call changes nothing.
    CheckVersionTable(dm);
    EXPECT_EQ(versions(), QStringLiteral("0:begin;1:Документы обновлены;2:Документы обновлены повторно"));
    // INDEF 5 stays 2; the second call recodes nothing.
    EXPECT_EQ(code(5), 2);
}

TEST_F(VersionTableTest, DatabaseAtVersionOneGetsTheSecondMigrationOnly)
{
    // The table is committed before its rows go in, as a separate transaction.
    db.exec(QStringLiteral("CREATE TABLE VERSION_TAVEN (ID INTEGER, PRIM VARCHAR(300))"));
    db.connection().commitRestart();
    db.exec(QStringLiteral("INSERT INTO VERSION_TAVEN VALUES (0, 'begin')"));
    db.exec(QStringLiteral("INSERT INTO VERSION_TAVEN VALUES (1, 'Документы обновлены')"));
    db.connection().commitRestart();
    CheckVersionTable(dm);
    EXPECT_EQ(versions(), QStringLiteral("0:begin;1:Документы обновлены;2:Документы обновлены повторно"));
    // Only the second migration runs, so the first migration's list is not applied to INDEF 5.
    EXPECT_EQ(code(5), 10);   // 10 is not recoded again
    EXPECT_EQ(code(21), 14);  // 6 -> 14
    EXPECT_EQ(code(22), 3);   // 0 -> 3
}

TEST_F(VersionTableTest, DatabaseAtVersionTwoIsLeftAlone)
{
    db.exec(QStringLiteral("CREATE TABLE VERSION_TAVEN (ID INTEGER, PRIM VARCHAR(300))"));
    db.connection().commitRestart();
    db.exec(QStringLiteral("INSERT INTO VERSION_TAVEN VALUES (2, 'x')"));
    db.connection().commitRestart();
    CheckVersionTable(dm);
    // A table whose only row is 2 gets neither migration, and no 0 or 1 row is added.
    EXPECT_EQ(versions(), QStringLiteral("2:x"));
    EXPECT_EQ(code(5), 10);
    EXPECT_EQ(code(21), 6);
}

// ---- one-off corrections --------------------------------------------------------

class CorrectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Cases 1, 2 and 4 belong to organisation 009, and case 3 to 001 with the same NIB and
        // account as case 1. Case 4's NIB is the one matched by a pattern later. KSG_MONEY holds
        // one row for case 1: ST 41, 55.
        const char* rows[] = {
            "INSERT INTO PACIENT (LPU, INDEF, NIB, ACCOUNT, AC_DATE, SUMMA, KSG) VALUES ('009', 1, '15/22', 40, "
            "'2022-03-31', 100, 'st1')",
            "INSERT INTO PACIENT (LPU, INDEF, NIB, ACCOUNT, AC_DATE, SUMMA, KSG) VALUES ('009', 2, '16/22', 40, "
            "'2022-04-30', 200, 'st2')",
            "INSERT INTO PACIENT (LPU, INDEF, NIB, ACCOUNT, AC_DATE, SUMMA, KSG) VALUES ('001', 3, '15/22', 40, "
            "'2022-03-31', 300, 'st3')",
            "INSERT INTO PACIENT (LPU, INDEF, NIB, ACCOUNT, AC_DATE, SUMMA, KSG) VALUES ('009', 4, '777-А', 41, "
            "'2022-03-31', 400, 'st4')",
            "INSERT INTO PACMOV (LPU, INDEF, DATE_IN, DATE_OUT, ST1, ST2, ST9, SUMMA) VALUES ('009', 1, '2022-03-01', "
            "'2022-03-05', 10, 20, 30, 60)",
            "INSERT INTO PACMOV (LPU, INDEF, DATE_IN, DATE_OUT, ST1, ST2, ST9, SUMMA) VALUES ('009', 1, '2022-03-05', "
            "'2022-03-09', 10, 20, 30, 60)",
            "INSERT INTO PACMOV (LPU, INDEF, DATE_IN, DATE_OUT, ST1, ST2, SUMMA) VALUES ('009', 4, '2022-03-01', "
            "'2022-03-09', 1, 2, 3)",
            "INSERT INTO KSG_MONEY VALUES (1, 9, 41, 55)",
            "INSERT INTO ACCOUNT VALUES (40, '2022-03-31', '009', 5)",
        };
        for (const char* sql : rows)
            db.exec(QString::fromUtf8(sql));
        db.connection().commitRestart();
        // An empty kv.ini, in which the corrections record the ids they applied.
        QFile f(dir.filePath(QStringLiteral("kv.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ini = std::make_unique<IniFile>(f.fileName());
    }

    // a41, a42 and a43 become the amounts that money() shows under ST 41, 42 and 43.
    static CaseCorrection split(const char* id, int lpu, const char* nib, int account, QDate date, const char* ksg1,
                                const char* ksg2, double a41, double a42, double a43)
    {
        CaseCorrection c;
        c.id = QString::fromLatin1(id);
        c.lpu = lpu;
        c.nib = QString::fromUtf8(nib);
        c.account = account;
        c.accountDate = date;
        c.split = ManualKsgSplit{QString::fromUtf8(ksg1), QString::fromUtf8(ksg2), Money::fromDouble(a41),
                                 Money::fromDouble(a42), Money::fromDouble(a43)};
        return c;
    }

    QStringList apply(const std::vector<CaseCorrection>& list, const QString& lpu = QStringLiteral("009"))
    {
        // lpu is the working organisation's code, passed as text; the result lists the ids that
        // were applied.
        return ApplyCaseCorrections(dm, list, lpu, *ini, dir.path() + QLatin1Char('/'));
    }

    QVariant value(const QString& sql) { return db.scalar(sql); }
    QString money(int indef)
    {
        // For example, the seeded case 1 gives "41=55.00".
        return value(QStringLiteral("SELECT LIST(ST || '=' || CAST(MONEY AS NUMERIC(12,2)), ';') FROM "
                                    "(SELECT ST, MONEY FROM KSG_MONEY WHERE INDEF = %1 ORDER BY ST)")
                         .arg(indef))
            .toString();
    }

    QTemporaryDir dir;
    TempDatabase db{QString::fromUtf8(kCases)};
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    std::unique_ptr<IniFile> ini;
};

TEST_F(CorrectionsTest, SplitReplacesTheMoneyOfTheCaseOfItsOrganisation)
{
    const QDate march(2022, 3, 31);
    const std::vector<CaseCorrection> list = {
        split("c1", 9, "15/22", 40, march, "st10.001", "", 1234.56, 0, 0),
        split("c2", 1, "15/22", 40, march, "st99.999", "", 1, 0, 0),  // another organisation
    };
    // c2 names organisation 1, not the working 009, so only c1 applies, and case 3 keeps its SUMMA
    // of 300.
    EXPECT_EQ(apply(list), QStringList(QStringLiteral("c1")));
    // The single seeded ST 41 row of 55 is replaced by three rows.
    EXPECT_EQ(money(1), QStringLiteral("41=1234.56;42=0.00;43=0.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACIENT WHERE INDEF = 1")).toDouble(), 1234.56);
    EXPECT_EQ(value(QStringLiteral("SELECT KSG FROM PACIENT WHERE INDEF = 1")).toString(), QStringLiteral("st10.001"));
    EXPECT_EQ(value(QStringLiteral("SELECT KSG2 FROM PACIENT WHERE INDEF = 1")).toString(), QString());
    // The movements' amounts of the case are zeroed, so their sum is 0.
    EXPECT_EQ(value(QStringLiteral("SELECT SUM(ST1 + ST2 + ST9 + SUMMA) FROM PACMOV WHERE INDEF = 1")).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACIENT WHERE INDEF = 3")).toDouble(), 300);
    // The applied id is recorded in kv.ini, and a line naming it goes to the update log in the
    // program folder.
    EXPECT_TRUE(ini->hasKey(QString::fromLatin1(CorrectionsSection), QStringLiteral("c1")));
    QFile log(updateLogPath(dir.path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("c1")));
}

TEST_F(CorrectionsTest, EachEntryRunsOnce)
{
    const std::vector<CaseCorrection> list = {split("c1", 9, "15/22", 40, {2022, 3, 31}, "st10.001", "", 50, 0, 0)};
    ASSERT_EQ(apply(list).size(), 1);
    // The case is changed by hand after the first pass; since c1's id is recorded, the second pass
    // returns nothing and leaves 77.
    db.exec(QStringLiteral("UPDATE PACIENT SET SUMMA = 77 WHERE INDEF = 1"));
    db.connection().commitRestart();
    EXPECT_TRUE(apply(list).isEmpty());
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACIENT WHERE INDEF = 1")).toDouble(), 77);
}

TEST_F(CorrectionsTest, CaseIsMatchedExactly)
{
    struct Case { const char* what; CaseCorrection entry; QString lpu; bool applies; };
    // Each entry has its own id, so no earlier record can block a later case. Entry a names case
    // 2, whose account date 2022-04-30 is later than the entry's 2022-03-31. Entry e passes "9",
    // which equals 9 as a number.
    const Case cases[] = {
        {"account date later than the entry's", split("a", 9, "16/22", 40, {2022, 3, 31}, "k", "", 1, 0, 0),
         QStringLiteral("009"), false},
        {"other account number", split("b", 9, "15/22", 41, {2022, 3, 31}, "k", "", 1, 0, 0), QStringLiteral("009"),
         false},
        {"no working organisation", split("c", 9, "15/22", 40, {2022, 3, 31}, "k", "", 1, 0, 0), QString(), false},
        {"working organisation not a number", split("d", 9, "15/22", 40, {2022, 3, 31}, "k", "", 1, 0, 0),
         QStringLiteral("09x"), false},
        {"code compared as a number", split("e", 9, "15/22", 40, {2022, 3, 31}, "k", "", 1, 0, 0),
         QStringLiteral("9"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply({c.entry}, c.lpu).size(), c.applies ? 1 : 0) << c.what;
}

TEST_F(CorrectionsTest, MovementAmountsTotalsPatternsAccountsAndLaterEntries)
{
    // KSG codes "0" and amounts of zero give case 1 three zero money rows. Its movement admitted
    // on 2022-03-05 gets 11, 22 and 33, and the case total becomes 33.
    CaseCorrection zero = split("m1", 9, "15/22", 40, {2022, 3, 31}, "0", "0", 0, 0, 0);
    zero.movements.push_back({MovementChoice::ByAdmissionDate, QDate(2022, 3, 5), Money::fromDouble(11),
                              Money::fromDouble(22), Money::fromDouble(33)});
    zero.caseTotal = Money::fromDouble(33);
    CaseCorrection pattern;
    pattern.id = QStringLiteral("m2");
    pattern.lpu = 9;
    // With nibIsPattern set, "777%" matches case 4's NIB; the movement choice All writes 11 into
    // its single movement's SUMMA.
    pattern.nib = QStringLiteral("777%");
    pattern.nibIsPattern = true;
    pattern.account = 41;
    pattern.accountDate = QDate(2022, 3, 31);
    pattern.movements.push_back({MovementChoice::All, QDate(), Money::fromDouble(5), Money::fromDouble(6),
                                 Money::fromDouble(11)});
    // No NIB and no split: only the account's work status is set, here 105 on account 40.
    CaseCorrection account;
    account.id = QStringLiteral("m3");
    account.lpu = 9;
    account.account = 40;
    account.accountDate = QDate(2022, 3, 31);
    account.workStatus = 105;
    // Listed twice: the later entry wins.
    const CaseCorrection first = split("m4", 9, "16/22", 40, {2022, 4, 30}, "st1", "st2", 10, 20, 0);
    const CaseCorrection later = split("m5", 9, "16/22", 40, {2022, 4, 30}, "st3", "", 70, 0, 0);

    // All five ids are returned in list order.
    EXPECT_EQ(apply({zero, pattern, account, first, later}),
              QStringList({QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4"),
                           QStringLiteral("m5")}));
    EXPECT_EQ(money(1), QStringLiteral("41=0.00;42=0.00;43=0.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT ST2 FROM PACMOV WHERE INDEF = 1 AND DATE_IN = '2022-03-05'")).toDouble(), 22);
    // The other movement of case 1, seeded with ST2 of 20, now reads 0.
    EXPECT_EQ(value(QStringLiteral("SELECT ST2 FROM PACMOV WHERE INDEF = 1 AND DATE_IN = '2022-03-01'")).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACIENT WHERE INDEF = 1")).toDouble(), 33);
    EXPECT_EQ(value(QStringLiteral("SELECT KSG FROM PACIENT WHERE INDEF = 1")).toString(), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACMOV WHERE INDEF = 4")).toDouble(), 11);
    EXPECT_EQ(value(QStringLiteral("SELECT WORK_STATUS FROM ACCOUNT")).toInt(), 105);
    // m4 and m5 both target case 2; m5 is applied after m4, so its st3 and 70 remain.
    EXPECT_EQ(money(2), QStringLiteral("41=70.00;42=0.00;43=0.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT KSG FROM PACIENT WHERE INDEF = 2")).toString(), QStringLiteral("st3"));
}

TEST_F(CorrectionsTest, FailingSplitIsReportedAndThePassGoesOn)
{
    const std::vector<CaseCorrection> list = {
        split("bad", 9, "15/22", 40, {2022, 3, 31}, "a-code-longer-than-twenty-letters", "", 1, 0, 0),
        split("good", 9, "16/22", 40, {2022, 4, 30}, "st5", "", 5, 0, 0),
    };
    EXPECT_EQ(apply(list), QStringList(QStringLiteral("good")));
    // The failure is shown as one dialog, the KSG calculation error, and the pass goes on to
    // "good".
    EXPECT_EQ(dialogs.texts(), QStringList(QStringLiteral("Ошибка расчёта КСГ")));
    // The failed case is as it was, and is tried again next time.
    EXPECT_EQ(money(1), QStringLiteral("41=55.00"));
    EXPECT_EQ(value(QStringLiteral("SELECT SUMMA FROM PACIENT WHERE INDEF = 1")).toDouble(), 100);
    EXPECT_FALSE(ini->hasKey(QString::fromLatin1(CorrectionsSection), QStringLiteral("bad")));
}

} // namespace
