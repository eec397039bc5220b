// The export over the database: which cases belong to the account, list
// keys, the package numbers, the dynamic query and the catalogue test.

#include "support/TestDatabase.h"

#include "data/DMStartup.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/DynamicQuery.h"
#include "exchange/registry/RegistryDataModule.h"
#include "exchange/registry/RegistryExport.h"
#include "exchange/xml/XmlParser.h"
#include "platform/ScriptedUserDialogs.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Each test gets a fresh TempDatabase. The helpers all use account number 7 dated 2025-01-15,
// which is the account that build() asks for.
class RegistryDatabase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    void account(const char* lpu, int id)
    {
        // Status 105 matches the WorkStatus that build() passes.
        db.exec(QStringLiteral("insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (?, 7, '2025-01-15', ?, 105)"),
                {id, QString::fromLatin1(lpu)});
    }
    void caseOf(const char* lpu, int indef, double summa)
    {
        // The NIB is made from the key, so case 3 gets "3/25".
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, COMPANY, SEX, BDATE, DOCTYPE, INSUR_C, "
                               "SUMMA, ACCOUNT, AC_DATE) values (?, ?, ?, 'Тест', 1, 1, '1970-01-01', 6, 1, ?, 7, '2025-01-15')"),
                {QString::fromLatin1(lpu), indef, QStringLiteral("%1/25").arg(indef), summa});
    }
    void movement(const char* lpu, int indef, int pk, const QVariant& onkKey)
    {
        // Every stay runs from 1 to 5 December 2024 with main diagnosis C34.1. A null onkKey gives
        // a stay with no oncology key.
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB, KDFACT, ONK_SL_LIST) "
                               "values (?, ?, ?, '12', '2024-12-01', '2024-12-05', 'C34.1', 4, ?)"),
                {QString::fromLatin1(lpu), indef, pk, onkKey});
    }
    Struct_XML build(const QStringList& setCodes, QStringList* log = nullptr)
    {
        SqlRegistryExportSource source(db.db());
        // The log sink is optional: with a null pointer, log lines are dropped.
        RegistryExport exp(source, QStringLiteral("63"), [log](const QString& line) {
            if (log)
                *log << line;
        });
        Struct_Account a;
        a.AccountLpu = QStringLiteral("123");
        a.Account = AccountKey{7, QDate(2025, 1, 15)};
        a.WorkStatus = 105;
        a.XmlType = XmlFileTypeC;
        return exp.Build(a, setCodes);
    }

    test::TempDatabase db;
};

} // namespace

// The account's cases were once every case with its number and date, of
// any organisation.
TEST_F(RegistryDatabase, OnlyTheCasesOfOrganisationsHoldingTheAccount)
{
    // Case 1 belongs to 123, which holds the account and is in the set. Case 2 has the same number
    // and date, but 124 has no ACCOUNT row. Case 3's organisation 125 holds an account but is
    // outside the set.
    account("123", 1);
    caseOf("123", 1, 100.1);
    caseOf("124", 2, 200.2); // same number and date, no ACCOUNT row of 124
    caseOf("125", 3, 300.3); // holds the account, outside the working set
    account("125", 2);
    movement("123", 1, 11, {});
    movement("124", 2, 21, {});
    movement("125", 3, 31, {});
    const Struct_XML r = build({QStringLiteral("123"), QStringLiteral("124")});
    ASSERT_EQ(r.ZAPS.Count, 1);
    EXPECT_EQ(r.ZAPS.Items[0].N_ZAP, 1);
    // SUMMAV is case 1's sum alone, so neither other case was counted.
    EXPECT_EQ(r.SCHET.SUMMAV.toStdString(), "100.1");
    EXPECT_EQ(r.SCHET.CODE.toStdString(), "1");
}

// Oncology rows stored under key 0 once landed in every stay without a key.
TEST_F(RegistryDatabase, AStayWithoutOncologyKeyHasNoOncologyRows)
{
    account("123", 1);
    caseOf("123", 1, 10);
    // Stay 11 has no key and stay 12 has key 0. Every list table below gets a row under key 0, and
    // both stays must come out empty, so key 0 counts as no key.
    movement("123", 1, 11, {});
    movement("123", 1, 12, 0);
    db.exec(QStringLiteral("insert into ONK_SL (ID, DS1_T, STAD) values (0, 1, 17)"));
    db.exec(QStringLiteral("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, K_FR) values (0, 1, 2, 5)"));
    db.exec(QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_V) values (0, 1, 3)"));
    db.exec(QStringLiteral("insert into CONS_MOV (ID_CONS, ID_POLY, DATA_CONS) values ('1', '0', '01.12.2024')"));
    db.exec(QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY) values ('4', '12', '0')"));
    db.exec(QStringLiteral("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (0, 1, 1, '123')"));
    db.exec(QStringLiteral("insert into MKB_LIST (ID, MKB) values (0, 'E11.9')"));
    db.exec(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER) values (0, 'A16.12.004', '2024-12-02')"));
    const Struct_XML r = build({QStringLiteral("123")});
    ASSERT_EQ(r.ZAPS.Count, 1);
    const Struct_XML_SL_LIST& sls = r.ZAPS.Items[0].Z_SL.SL;
    ASSERT_EQ(sls.Count, 2);
    for (int i = 0; i < 2; ++i) {
        const Struct_XML_SL& sl = sls.Items[i];
        EXPECT_TRUE(sl.ONK_SL.Absent) << i;
        EXPECT_EQ(sl.ONK_SL.ONK_USL.Count, 0) << i;
        EXPECT_EQ(sl.NAPR.Count, 0) << i;
        EXPECT_TRUE(sl.CONS.PR_CONS.isEmpty()) << i;
        EXPECT_EQ(sl.DS2.Count, 0) << i;
        EXPECT_EQ(sl.USL.Count, 0) << i;
    }
}

TEST_F(RegistryDatabase, OncologyReadByItsKeyWithMarkerAndKsg)
{
    account("123", 1);
    caseOf("123", 1, 10);
    // The stay's oncology key 40 leads to the ONK_SL row with the same ID and to the diagnostics
    // whose ID_POLY is "40".
    movement("123", 1, 11, 40);
    db.exec(QStringLiteral("insert into ONK_SL (ID, DS1_T, STAD, SOD) values (40, 1, 17, 0)"));
    db.exec(QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY, DIAG_DATE) values ('4', '12', '40', '03.12.2024')"));
    db.exec(QStringLiteral("insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (1, 11, 1, 'st19.038')"));
    // The second KSG's SPR_KSG row covers only 2023, while the stay is in December 2024. That KSG
    // gives the one log line, and the stay keeps a single KSG_KPG item.
    db.exec(QStringLiteral("insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (1, 11, 2, 'st99.999')"));
    db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st19.038', 1.42, '2024-01-01', '2024-12-31')"));
    db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st99.999', 2, '2023-01-01', '2023-12-31')"));
    db.exec(QStringLiteral("insert into KOEF_KSG (ID, ID_INDEF, N_KSG, KSG, K_F_103) values (1, 1, 1, 'st19.038', '1,1')"));
    db.exec(QStringLiteral("insert into SPR_BAZ_STAV (ZNACHENIE, DATE_BEGIN, DATE_END) values (25986.7, '2024-01-01', '2024-12-31')"));
    QStringList log;
    const Struct_XML r = build({QStringLiteral("123")}, &log);
    ASSERT_EQ(r.ZAPS.Count, 1);
    const Struct_XML_SL& sl = r.ZAPS.Items[0].Z_SL.SL.Items[0];
    EXPECT_FALSE(sl.ONK_SL.Absent);
    EXPECT_EQ(sl.ONK_SL.DS1_T.toStdString(), "1");
    EXPECT_EQ(sl.ONK_SL.STAD.toStdString(), "17");
    ASSERT_EQ(sl.ONK_SL.B_DIAG.Count, 1);
    EXPECT_EQ(sl.ONK_SL.B_DIAG.Items[0].DIAG_CODE.toStdString(), "4");
    EXPECT_EQ(sl.ONK_SL.B_DIAG.Items[0].DIAG_RSLT.toStdString(), "12");
    // A stored "03.12.2024" comes back as ISO "2024-12-03".
    EXPECT_EQ(sl.ONK_SL.B_DIAG.Items[0].DIAG_DATE.toStdString(), "2024-12-03");
    ASSERT_EQ(sl.KSG_KPG.Count, 1);
    // KOEF_Z comes from SPR_KSG's KF and KOEF_U from K_F_103, whose "1,1" uses a comma as the
    // decimal mark. Both show five decimals. BZTSZ is the base rate with two.
    EXPECT_EQ(sl.KSG_KPG.Items[0].KOEF_Z.toStdString(), "1.42000");
    EXPECT_EQ(sl.KSG_KPG.Items[0].KOEF_U.toStdString(), "1.10000");
    EXPECT_EQ(sl.KSG_KPG.Items[0].BZTSZ.toStdString(), "25986.70");
    // NPN joins the stay's PK and the KSG number: 11 and 1 give "11_1".
    EXPECT_EQ(sl.KSG_KPG.Items[0].NPN.toStdString(), "11_1");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("КСГ st99.999"))) << log[0].toStdString();
}

namespace {

// A stay's lists as one line each: further diagnoses, services (code and
// date), referral kinds, the stage, the treatments with their drugs, the
// council, the diagnostics (kind:code/result) and the protocols.
std::vector<std::string> listsOf(const Struct_XML_SL& sl)
{
    // Drugs show as REGNUM, then "x", then how many injection dates they have. Diagnostics show as
    // type:code/result. Each list is joined with commas so that a whole stay compares as one
    // vector.
    QStringList ds2, usl, napr, onkUsl, diag, prot;
    for (qint32 i = 0; i < sl.DS2.Count; ++i)
        ds2 << sl.DS2.Items[i];
    for (qint32 i = 0; i < sl.USL.Count; ++i)
        usl << sl.USL.Items[i].CODE_USL + u'@' + sl.USL.Items[i].DATE_IN;
    for (qint32 i = 0; i < sl.NAPR.Count; ++i)
        napr << sl.NAPR.Items[i].NAPR_V;
    for (qint32 i = 0; i < sl.ONK_SL.ONK_USL.Count; ++i) {
        const Struct_XML_ONK_USL& u = sl.ONK_SL.ONK_USL.Items[i];
        QStringList drugs;
        for (qint32 j = 0; j < u.LEK_PR.Count; ++j)
            drugs << u.LEK_PR.Items[j].REGNUM + u'x' + QString::number(u.LEK_PR.Items[j].DATE_INJ.Count);
        onkUsl << u.LEK_TIP_L + u':' + drugs.join(u'+');
    }
    for (qint32 i = 0; i < sl.ONK_SL.B_DIAG.Count; ++i) {
        const Struct_XML_B_DIAG& d = sl.ONK_SL.B_DIAG.Items[i];
        diag << d.DIAG_TIP + u':' + d.DIAG_CODE + u'/' + d.DIAG_RSLT;
    }
    for (qint32 i = 0; i < sl.ONK_SL.B_PROT.Count; ++i)
        prot << sl.ONK_SL.B_PROT.Items[i].PROT;
    return {ds2.join(u',').toStdString(), usl.join(u',').toStdString(), napr.join(u',').toStdString(),
            sl.ONK_SL.STAD.toStdString(), onkUsl.join(u',').toStdString(), sl.CONS.PR_CONS.toStdString(),
            diag.join(u',').toStdString(), prot.join(u',').toStdString()};
}

} // namespace

// The lists of many stays are read together: each stay keeps its own rows in
// their order, whatever order the rows were stored in, and the rows of a key
// between theirs that no stay of the account names stay out.
TEST_F(RegistryDatabase, ListsReadTogetherKeepEachStaysRowsAndOrder)
{
    account("123", 1);
    caseOf("123", 1, 10);
    caseOf("123", 2, 20);
    // A stay uses the same key for its diagnosis, operation and oncology lists, so one number ties
    // it to the rows of every table.
    const auto stay = [&](int indef, int pk, int key) {
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB, KDFACT, "
                               "MKB_LIST_ID, OPER_LIST_ID, ONK_SL_LIST) values ('123', ?, ?, '12', '2024-12-01', "
                               "'2024-12-05', 'C34.1', 4, ?, ?, ?)"),
                {indef, pk, key, key, key});
    };
    stay(1, 11, 42);
    stay(1, 12, 40);
    // Key 500 lies far from 40 to 42, so reading the lists by a key range alone would not cover
    // it.
    stay(2, 21, 500); // far from the others
    // Key 41 is named by no stay of the account.
    for (const char* row : {"(42, 'I10')", "(41, 'J44.0')", "(40, 'E78.0')", "(42, 'E11.9')", "(40, 'C34.1')",
                            "(500, 'K29.0')", "(40, 'A00.0')"})
        db.exec(QStringLiteral("insert into MKB_LIST (ID, MKB) values %1").arg(QLatin1String(row)));
    for (const char* row : {"(40, 'B2', '2024-12-03', 1)", "(42, 'A2', '2024-12-04', 1)", "(41, 'X', '2024-12-01', 1)",
                            "(42, 'A1', '2024-12-02', 2)", "(40, 'B1', '2024-12-03', 2)", "(500, 'C1', '2024-12-02', 1)"})
        db.exec(QStringLiteral("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, NPP_OPER) values %1").arg(QLatin1String(row)));
    for (const char* row : {"(40, 2, 1, 3)", "(42, 1, 1, 2)", "(41, 1, 1, 9)", "(40, 1, 2, 1)"})
        db.exec(QStringLiteral("insert into ZNO_PODOZRENIE (ID_POLY, NPP, ID, NAPR_V) values %1").arg(QLatin1String(row)));
    for (const char* row : {"(42, 5)", "(41, 9)", "(40, 3)"})
        db.exec(QStringLiteral("insert into ONK_SL (ID, STAD) values %1").arg(QLatin1String(row)));
    for (const char* row : {"(40, 2, 2, 6, 2)", "(42, 1, 1, 7, 2)", "(41, 1, 1, 9, 2)", "(40, 1, 1, 5, 2)"})
        db.exec(QStringLiteral("insert into ZNO_LECHENIE (ID_POLY, ID, NPP, LEK_TIP_L, TIP_USL) values %1").arg(QLatin1String(row)));
    // Key 40's treatment 1 holds R1 twice and R0 once. The row with a null treatment (RN) must
    // belong to no treatment.
    for (const char* row : {"(40, 2, 1, '2024-12-02', 'R2')", "(42, 1, 2, '2024-12-02', 'R42')",
                            "(40, 1, 3, '2024-12-03', 'R1')", "(41, 1, 4, '2024-12-02', 'R41')",
                            "(40, 1, 5, '2024-12-02', 'R1')", "(40, null, 6, '2024-12-02', 'RN')",
                            "(40, 1, 7, '2024-12-02', 'R0')"})
        db.exec(QStringLiteral("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM) values %1")
                    .arg(QLatin1String(row)));
    // The older lists keep their key as text; "40 " is key 40 to the server.
    for (const char* row : {"('1', '42', 1)", "('2', '40', 2)", "('3', '41', 1)", "('4', '40 ', 1)"})
        db.exec(QStringLiteral("insert into CONS_MOV (ID_CONS, ID_POLY, NPP) values %1").arg(QLatin1String(row)));
    for (const char* row : {"('7', '1', '40')", "('5', '2', '42')", "('6', '9', '41')", "('3', '1', '40')"})
        db.exec(QStringLiteral("insert into DIAG_CODE_MOV (ID_IGH, STATUS, ID_POLY) values %1").arg(QLatin1String(row)));
    for (const char* row : {"('8', '2', '40')", "('9', '1', '42')", "('4', '4', '41')"})
        db.exec(QStringLiteral("insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) values %1").arg(QLatin1String(row)));
    for (const char* row : {"('2', '40')", "('1', '40')", "('3', '41')", "('5', '42')"})
        db.exec(QStringLiteral("insert into PROT_MOV (ID_PROT, ID_POLY) values %1").arg(QLatin1String(row)));

    const Struct_XML r = build({QStringLiteral("123")});
    ASSERT_EQ(r.ZAPS.Count, 2);
    ASSERT_EQ(r.ZAPS.Items[0].Z_SL.SL.Count, 2);
    ASSERT_EQ(r.ZAPS.Items[1].Z_SL.SL.Count, 1);
    // The orders traced: diagnoses are sorted, and the stay's own C34.1 is left out. Services go
    // by date, then NPP_OPER, so B2 comes before B1. Referrals and treatments go by NPP, giving
    // 1,3 and 5 before 6. For diagnostics, DIAG_CODE_MOV rows give type 2 with ID_IGH/STATUS,
    // sorted by ID_IGH. DIAG_RSLT_MOV rows give type 1 with STATUS/ID_R_M. Key 41 appears nowhere.
    const struct {
        const Struct_XML_SL& sl;
        std::vector<std::string> lists;
    } stays[] = {
        {r.ZAPS.Items[0].Z_SL.SL.Items[0],
         {"E11.9,I10", "A1@2024-12-02,A2@2024-12-04", "2", "5", "7:R42x1", "1", "2:5/2,1:1/9", "5"}},
        {r.ZAPS.Items[0].Z_SL.SL.Items[1],
         {"A00.0,E78.0", "B2@2024-12-03,B1@2024-12-03", "1,3", "3", "5:R0x1+R1x2,6:R2x1", "4", "2:3/1,2:7/1,1:2/8",
          "1,2"}},
        {r.ZAPS.Items[1].Z_SL.SL.Items[0], {"K29.0", "C1@2024-12-02", "", "", "", "", "", ""}},
    };
    for (const auto& s : stays)
        EXPECT_EQ(listsOf(s.sl), s.lists) << s.sl.SL_ID;
}

TEST_F(RegistryDatabase, EveryExportDrawsANewPackageNumber)
{
    account("123", 1);
    caseOf("123", 1, 10);
    movement("123", 1, 11, {});
    // The two names differ only in their final digit, so each Build drew its own number.
    const QString first = build({QStringLiteral("123")}).Handle.FileName;
    const QString second = build({QStringLiteral("123")}).Handle.FileName;
    EXPECT_EQ(first.toStdString(), "CM630123S63001_24121");
    EXPECT_EQ(second.toStdString(), "CM630123S63001_24122");

    // A number given back is drawn again, but only the last one drawn.
    SqlRegistryExportSource numbers(db.db());
    // After draws 1 and 2, giving back 1 changes nothing and the next draw is 3. Giving back 3,
    // the last one drawn, makes the next draw 3 again.
    numbers.returnPackageNumber(1);
    EXPECT_EQ(numbers.nextPackageNumber(), 3);
    numbers.returnPackageNumber(3);
    EXPECT_EQ(numbers.nextPackageNumber(), 3);
}

TEST_F(RegistryDatabase, RecodeValidToday)
{
    db.exec(QStringLiteral("insert into RECODER (RECODER_ID, INPUT_ID, OUTPUT_ID, START_DATE, END_DATE) "
                           "values (2, 5, 7, current_date - 1, current_date + 1)"));
    db.exec(QStringLiteral("insert into RECODER (RECODER_ID, INPUT_ID, OUTPUT_ID, START_DATE, END_DATE) "
                           "values (2, 6, 8, current_date - 10, current_date - 1)"));
    SqlRegistryExportSource source(db.db());
    // Only a row whose date range covers today recodes. An expired row, another recoder ID or
    // empty input all give 0.
    EXPECT_EQ(source.recodeOut(2, QStringLiteral("5")), 7);
    EXPECT_EQ(source.recodeOut(2, QStringLiteral("6")), 0);
    EXPECT_EQ(source.recodeOut(1, QStringLiteral("5")), 0);
    EXPECT_EQ(source.recodeOut(2, QString()), 0);
}

TEST_F(RegistryDatabase, DynamicQueryReportsFailuresAndReadsRows)
{
    ScriptedUserDialogs dialogs;
    QList<bool> busy;
    TDynamicQuery q(db.db(), &dialogs, [&busy](bool on) { busy << on; });
    // A statement that will not prepare comes back as ok false with the error text in
    // "DataError[...]". The busy callback sees on and then off around the run.
    const TDynamicQueryError bad = q.Run(QStringLiteral("selec 1 from RDB$DATABASE"), false, {}, true);
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.text.startsWith(QStringLiteral("DataError["))) << bad.text.toStdString();
    EXPECT_TRUE(bad.text.endsWith(u']'));
    EXPECT_EQ(busy, QList<bool>({true, false}));

    EXPECT_TRUE(q.Run(QStringLiteral("insert into MKB_LIST (ID, MKB) values (?, ?)"), true,
                      {5, QStringLiteral("I10")}).ok);
    EXPECT_TRUE(q.Run(QStringLiteral("select MKB from MKB_LIST where ID = ?"), false, {5}).ok);
    EXPECT_EQ(q.FieldValue(QStringLiteral("MKB")).toString().toStdString(), "I10");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // Asking for a column the result lacks shows one dialog and returns an invalid value. A query
    // that found no row gives a null value without a dialog.
    EXPECT_FALSE(q.FieldValue(QStringLiteral("NOPE")).isValid());
    EXPECT_EQ(dialogs.shown.size(), 1);

    EXPECT_TRUE(q.Run(QStringLiteral("select MKB from MKB_LIST where ID = ?"), false, {6}).ok);
    EXPECT_TRUE(q.FieldValue(QStringLiteral("MKB")).isNull());
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(RegistryDatabase, ColumnInTheCatalogue)
{
    EXPECT_TRUE(ColumnExists(db.db(), QStringLiteral("ACCOUNT"), QStringLiteral("VERSION")));
    // The catalogue look-up matches the table name by exact case, so "account" is not found.
    EXPECT_FALSE(ColumnExists(db.db(), QStringLiteral("account"), QStringLiteral("VERSION")));
    EXPECT_FALSE(ColumnExists(db.db(), QStringLiteral("NO_SUCH_TABLE"), QStringLiteral("ID")));
}

// The look-up tables exist in a new database and are empty: the site fills them.
TEST_F(RegistryDatabase, LookupTablesOfANewDatabase)
{
    for (const char* table : {"RECODER", "V020_RECODE", "SPR_BAZ_STAV"})
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt(), 0) << table;
}

TEST_F(RegistryDatabase, LookupsOfTheDataModule)
{
    db.exec(QStringLiteral("insert into RECODER (RECODER_ID, INPUT_ID, OUTPUT_ID, START_DATE, END_DATE) "
                           "values (2, 5, 7, current_date - 1, current_date + 1)"));
    db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (3, 'СК Надежда')"));
    db.exec(QStringLiteral("insert into SMO_INO (COD, NAME) values (40, 'РОСНО')"));
    db.exec(QStringLiteral("insert into V020_RECODE (PROF_ID, ID_V020) values ('12', 30)"));
    TxmlDM dm(db.db());
    // RecodeIn maps output 7 back to input 5 with the same valid-today row.
    EXPECT_EQ(dm.RecodeIn(2, QStringLiteral("7")), 5);
    EXPECT_EQ(dm.RecodeIn(2, QStringLiteral("8")), 0);
    EXPECT_EQ(dm.RecodeOut(2, QStringLiteral("5")), 7);
    EXPECT_EQ(dm.CompanyIdByName(QStringLiteral("СК Надежда")), 3);
    // Names are equal or not: no pattern, no part of a name.
    EXPECT_EQ(dm.CompanyIdByName(QStringLiteral("СК%")), 0);
    EXPECT_EQ(dm.CompanyIdByName(QStringLiteral("СК")), 0);
    // Names are compared after trimming and without regard to case. A string with a quote is just
    // a name that matches nothing.
    EXPECT_EQ(dm.CompanyIdByName(QStringLiteral("  ск надежда ")), 3);
    EXPECT_EQ(dm.CompanyIdByName(QString()), 0);
    EXPECT_EQ(dm.CompanyIdByName(QStringLiteral("' or 1=1 --")), 0);
    EXPECT_EQ(dm.SmoInoCodeByName(QStringLiteral("РОСНО")), 40);
    EXPECT_EQ(dm.SmoInoCodeByName(QStringLiteral("Росно ")), 40);
    // "_" is an ordinary character here, not a one-letter wildcard.
    EXPECT_EQ(dm.SmoInoCodeByName(QStringLiteral("РОС_О")), 0);
    EXPECT_EQ(dm.SmoInoCodeByName(QStringLiteral("нет")), 0);
    EXPECT_EQ(dm.ProfileByV020(QStringLiteral("30")), 12);
    EXPECT_EQ(dm.ProfileByV020(QStringLiteral("31")), 0);
    EXPECT_TRUE(dm.RunSql(QStringLiteral("select 1 as ONE from RDB$DATABASE"), false));
    EXPECT_EQ(dm.SqlFieldValue(QStringLiteral("ONE")).toInt(), 1);
    // RunSql reports a bad statement as false.
    EXPECT_FALSE(dm.RunSql(QStringLiteral("select from"), false));
}

TEST_F(RegistryDatabase, AccountListAndTestExport)
{
    account("123", 1);
    db.exec(QStringLiteral("insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (3, 8, '2025-01-20', '123', 4)"));
    db.exec(QStringLiteral("insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (4, 9, '2025-01-20', '124', 3)"));
    caseOf("123", 1, 10);
    movement("123", 1, 11, {});
    TxmlDM dm(db.db());
    // Of the two ACCOUNT rows of 123, only the one with status 105 comes back; 124's row does not.
    const std::vector<LpuAccountRow> rows = dm.OpenLpuAccountList(QStringLiteral("123"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].account, 7);
    EXPECT_EQ(rows[0].workStatus, 105);

    QTemporaryDir dir;
    IniFile settings(dir.filePath(QStringLiteral("kv.ini")));
    AccountXmlExport exporter(dm.ExportSource(), QStringLiteral("63"), {QStringLiteral("123")});
    const QString programDir = dir.filePath(QStringLiteral("program"));
    // With no folder set, the test export goes to "xmltest" in the program
    // folder, made on the first export.
    const QString folder = xmlTestFolderOf(settings, programDir);
    EXPECT_EQ(folder, QDir(programDir).filePath(QStringLiteral("xmltest")));
    // With no rows, nothing is written and the folder is not made.
    EXPECT_TRUE(exporter.WriteTestExport(QStringLiteral("123"), {}, folder).isEmpty());
    EXPECT_FALSE(QDir(folder).exists());
    const QList<AccountXmlOutcome> written = exporter.WriteTestExport(QStringLiteral("123"), rows, folder);
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].ok) << written[0].message.toStdString();
    // Type 105 is an oncology registry; no log in the test folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              QStringList({QStringLiteral("CM630123S63001_24121.xml"), QStringLiteral("LCM630123S63001_24121.xml")}));

    const QString named = dir.filePath(QStringLiteral("named"));
    // The setting is read with its leading space dropped.
    settings.writeText(QStringLiteral("Site"), QStringLiteral("XmlTestFolder"), QStringLiteral(" ") + named);
    EXPECT_EQ(xmlTestFolderOf(settings, programDir), named);

    // A folder that cannot be made is refused with its name.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString impossible = dir.filePath(QStringLiteral("file/xmltest"));
    const QList<AccountXmlOutcome> refused = exporter.WriteTestExport(QStringLiteral("123"), rows, impossible);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_FALSE(refused[0].ok);
    EXPECT_EQ(refused[0].message, QStringLiteral("Не удалось создать папку ") + QDir::toNativeSeparators(impossible));
}
