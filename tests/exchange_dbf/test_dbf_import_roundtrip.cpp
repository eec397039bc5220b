// A set written by the DBF export from a fixture database and imported into
// an empty one gives the cases back, but for the differences listed here;
// the registry's fixture account gives back every column the set carries.

#include "DbfTestSupport.h"

#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfImport.h"
#include "platform/ScriptedUserDialogs.h"
#include "exchange_registry/CaseTablesSnapshot.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

using namespace taven;
using namespace taven::exchange;

namespace {

// Seeds a fixture database, writes it as a DBF set with exportDbfSet, reads the set back into an
// empty database with importDbfSet, and compares the two databases column by column. seed stores
// two cases. Case 101 has two movements and filled operation, diagnosis and oncology lists. Case
// 102 has no movements, so the import rejects it. rowsOf turns each query's rows into comparable
// text, so one select can be run against both databases and the results checked for equality. The
// second test runs the registry fixture account the same way and diffs whole-table snapshots,
// leaving out the columns the set does not carry.
void seed(test::TempDatabase& db)
{
    // Values go in through the bound list, one per "?" in order, so the Cyrillic names never
    // become part of the statement text.
    const auto exec = [&](const char* sql, const QVariantList& values = {}) { db.exec(QString::fromUtf8(sql), values); };
    // Case 101 of organisation '001', found later by NIB '12345' because the import gives it a new
    // INDEF. The four placeholders take the surname, first name, patronymic and RAION. Several
    // values here are the ones the test expects to change: PASPORTTYPE 11, KSG2 'st01.001',
    // OUT_PROF '029', ACCOUNT 17 and SUMMA 15000.
    exec("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, BDATE, SEX, DOCTYPE, SERIA, NUMBER, "
         "COMPANY, INSUR_C, KONTING, SOCIUM, DELIVERY, HOSPIT, EFFECT, RESULT, OUT_DATE, OUT_PROF, OUT_MES, KSG, KSG2, "
         "LPU_HOME, LPU_DIRECT, PASPORTTYPE, PSERIA, PNUMBER, REZOBR, ISHOD, PAYTYPE_ID, ANONYM_ID, DIRECT_ID, "
         "FORM_POM, RAION, HOME, ROOM, DIRECT, ACCOUNT, AC_DATE, IN_DATE, SUMMA) values ('001', 101, '12345', ?, ?, ?, "
         "'1980-05-01', 1, 14, '', '4512345678', 1, 1, 1, 1, 1, 1, 1, 1, '2026-11-20', '029', '1234567', "
         "'st29.001', 'st01.001', '007', '450007', 11, '37 01', '123456', 101, 201, 1, 2, 1, 1, ?, '12', '5', 0, "
         "17, '2026-12-05', '2026-11-01', 15000)",
         {QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"), QStringLiteral("Курганская")});
    // The test expects TERR 40 back on the imported case and FIO back empty.
    exec("insert into PACINO (LPU, INDEF, COMPANY, TERR, FIO, STATUS_P, W_P, DR_P, VPOLIS) "
         "values ('001', 101, ?, 40, ?, 1, 1, '1980-01-01', 1)",
         {QStringLiteral("СК Иногород"), QStringLiteral("Петров Пётр Петрович")});
    // The first movement points at operation list 500, extra-diagnosis list 600 and oncology key
    // 700. The rows inserted below use those IDs.
    exec("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, KDFACT, DR_CODE, UKMP, "
         "OPER_LIST_ID, MKB_LIST_ID, ONK_SL_LIST) values ('001', 101, 1, '029', '2026-11-01', '2026-11-10', "
         "'1234567', 'C50.1', 9, '12', 1.5, 500, 600, 700)");
    // The second movement has no lists. Its profile '029' is also expected back as '29'.
    exec("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MESL, MKB, KDFACT, DR_CODE, UKMP) "
         "values ('001', 101, 2, '029', '2026-11-10', '2026-11-20', '7654321', 'C50.2', 10, '12', 1)");
    // Operation 500/1. The device, worker and service rows below share its ID and NPP_OPER, which
    // are the two columns the test's join matches on.
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER, DATA_OPER, PROFIL, PRVS) "
         "values (500, 'A16.20.032', 1, '2026-11-02', 29, 76)");
    exec("insert into MED_DEV (ID, NPP_OPER, NPP, DATE_MED, CODE_MEDDEV, NUMBER_SER) "
         "values (500, 1, 2, '2026-11-02', 123, 'SN1')");
    exec("insert into MR_USL_N (ID, NPP_OPER, NPP, MR_N, PRVS, CODE_MD) values (500, 1, 3, 1, 76, 'D1')");
    exec("insert into OPER_USL (ID, NPP_OPER, NPP, DATE_USL, CODE_USL) values (500, 1, 4, '2026-11-02', 'A16')");
    exec("insert into MKB_LIST (ID, MKB) values (600, 'I10')");
    // SOD 45.5 is expected back as 46, because the set carries it as a whole number.
    exec("insert into ONK_SL (ID, DS1_T, STAD, ONK_T, ONK_N, ONK_M, MTSTZ, SOD) values (700, 1, 2, 3, 1, 0, 0, 45.5)");
    // ID_POLY 700 ties the treatment to the ONK_SL row above.
    exec("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, K_FR, WEI, HEI, BSA) values (700, 1, 2, 3, '70.5', 170, '1.85')");
    // ID_POLY 700 and ID_ONK_USL 1 tie the injection to the treatment row above.
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, DATE_INJ, REGNUM, CODE_SH, DOSE_INJ, COL_INJ) "
         "values (700, 1, 1, '2026-11-05', 'R1', 'sh1', 0.5, 2)");
    // Both PROT_MOV columns are text, so the oncology query joins it through cast(s.ID as
    // varchar(10)).
    exec("insert into PROT_MOV (ID_PROT, DATA, ID_POLY) values ('1', '02.11.2026', '700')");
    // A case without movements.
    exec("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, INSUR_C, OUT_PROF, KSG, COMPANY, LPU_HOME, DOCTYPE) "
         "values ('001', 102, '777', ?, 1, '029', '0', 9, '', 14)",
         {QStringLiteral("Петров")});
    // Commits the seeded rows before the export reads them.
    db.connection().commitRestart();
}

// Column values of a query's rows, as text.
QStringList rowsOf(const QSqlDatabase& db, const QString& select)
{
    // Each row becomes one string of its columns joined by '|'. A list of these compares equal
    // across databases only if every row matches in the same order.
    QStringList out;
    QSqlQuery q = sql::run(db, select);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Null shows as "<null>" and dates as ISO text. Doubles go through QString::number, so
            // 1.5 stays "1.5" and 1.0 becomes "1". Any other value is trimmed text, so padding of
            // fixed-width columns does not count.
            row << (v.isNull() ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                    : v.typeId() == QMetaType::Double ? QString::number(v.toDouble())
                                                      : v.toString().trimmed());
        }
        out << row.join(u'|');
    }
    return out;
}

// Exports cases 101 and 102 from the seeded source and imports the set into the empty target.
TEST(DbfImportRoundTrip, ExportedSetComesBackButForTheListedDifferences)
{
    test::TempDatabase source;
    test::TempDatabase target;
    ASSERT_TRUE(source.isValid() && target.isValid());
    seed(source);
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    DbfExportRequest out;
    // Case 102 is exported even though it has no movements. It must come back as the run's one
    // error.
    out.caseIds = {101, 102};
    out.folder = QDir(dir.path()).filePath(QStringLiteral("001send"));
    // The "45" here matches the region code the import is given below.
    out.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
    out.logPath = QDir(dir.path()).filePath(QStringLiteral("kv.log"));
    out.periodBegin = QDate(2026, 11, 1);
    out.periodEnd = QDate(2026, 11, 30);
    out.programVersion = QStringLiteral("2.3.0.118");
    // On failure, the text of the last dialog shown is printed with the assertion.
    ASSERT_TRUE(exportDbfSet(source.db(), out, dialogs).ok()) << dialogs.lastText().toStdString();

    // The import works through a TDM over the target's connection. It shares the same scripted
    // dialogs as the export.
    TDM dm(target.connection(), dialogs);
    DbfImportRequest in;
    in.folder = out.folder;
    in.regionCode = QStringLiteral("45");
    // The error list is written outside the set folder, into the temporary directory.
    in.errorListFolder = dir.path();
    const DbfImportResult r = importDbfSet(dm, dialogs, in);
    // The case without movements goes out but is no case to take in.
    ASSERT_EQ(r.errorCount, 1);
    // Only case 101 comes back.
    ASSERT_EQ(r.cases.size(), 1u);

    // Case row: what differs after the trip, and why.
    struct Difference {
        const char* column;
        const char* imported;
        const char* why;
    };
    // An entry with an empty expected value is only documented, not compared (INDEF). The other
    // entries give the exact text rowsOf must return from the target.
    const Difference differences[] = {
        {"INDEF", "", "a new key of this database"},
        {"KSG2", "0", "the second KSG is not imported"},
        {"PASPORTTYPE", "3", "the document type is recoded (11 becomes 3)"},
        {"OUT_PROF", "29", "the profile comes back as the number's text"},
        {"DIRECT", "500", "imported, not yet validated"},
        {"ACCOUNT", "<null>", "accounts are not imported"},
        {"AC_DATE", "<null>", "accounts are not imported"},
        {"IN_DATE", "<null>", "not written by the import"},
        {"SUMMA", "0", "money is not imported"},
    };
    // Each of these columns must read the same in source and target.
    const QStringList same = {"LPU", "NIB", "SUR_NAME", "FIRST_NAME", "LAST_NAME", "BDATE", "SEX", "DOCTYPE",
                              "NUMBER", "COMPANY", "INSUR_C", "KONTING", "SOCIUM", "DELIVERY", "HOSPIT", "EFFECT",
                              "RESULT", "OUT_DATE", "OUT_MES", "KSG", "LPU_HOME", "LPU_DIRECT", "PSERIA", "PNUMBER",
                              "REZOBR", "ISHOD", "PAYTYPE_ID", "ANONYM_ID", "DIRECT_ID", "FORM_POM", "RAION", "HOME",
                              "ROOM"};
    for (const QString& column : same) {
        // The case is selected by NIB because its INDEF differs between the two databases.
        const QString select = QStringLiteral("select %1 from PACIENT where NIB = '12345'").arg(column);
        EXPECT_EQ(rowsOf(target.db(), select), rowsOf(source.db(), select)) << column.toStdString();
    }
    for (const Difference& d : differences) {
        // Skips entries with nothing to compare, such as INDEF.
        if (!*d.imported)
            continue;
        const QString select = QStringLiteral("select %1 from PACIENT where NIB = '12345'").arg(QString::fromLatin1(d.column));
        EXPECT_EQ(rowsOf(target.db(), select), QStringList{QString::fromUtf8(d.imported)}) << d.column << ": " << d.why;
    }
    // The target holds exactly one case, which shows that case 102 was not stored.
    EXPECT_EQ(rowsOf(target.db(), QStringLiteral("select NIB, SUR_NAME from PACIENT order by NIB")),
              QStringList{QStringLiteral("12345|Иванов")});

    // Movements: the same but for the profile's text and the keys of their lists.
    const QString movements = QStringLiteral("select DATE_IN, DATE_OUT, MESL, MKB, KDFACT, DR_CODE, UKMP from PACMOV "
                                             "order by DATE_IN");
    // Movements are compared in admission order. PROF and the list keys are left out because they
    // differ.
    EXPECT_EQ(rowsOf(target.db(), movements), rowsOf(source.db(), movements));
    // Both movements' '029' comes back as '29'.
    EXPECT_EQ(rowsOf(target.db(), QStringLiteral("select PROF from PACMOV")),
              (QStringList{QStringLiteral("29"), QStringLiteral("29")}));

    // The lists of the first movement, through its new keys.
    const QString lists = QStringLiteral(
        "select o.NOMK_ID, o.DATA_OPER, o.PROFIL, o.PRVS, d.CODE_MEDDEV, d.NUMBER_SER, w.MR_N, w.CODE_MD, s.CODE_USL, "
        "k.MKB from PACMOV m join OPERLIST o on o.ID = m.OPER_LIST_ID join MED_DEV d on d.ID = o.ID and "
        "d.NPP_OPER = o.NPP_OPER join MR_USL_N w on w.ID = o.ID and w.NPP_OPER = o.NPP_OPER join OPER_USL s on "
        "s.ID = o.ID and s.NPP_OPER = o.NPP_OPER join MKB_LIST k on k.ID = m.MKB_LIST_ID");
    // The joins follow the target's new keys. Equal results mean every child row was re-keyed
    // consistently under its new list ID. An inner join that finds no match drops the row, so a
    // lost child makes the lists unequal.
    EXPECT_EQ(rowsOf(target.db(), lists), rowsOf(source.db(), lists));
    const QString oncology = QStringLiteral(
        "select s.DS1_T, s.STAD, s.ONK_T, s.ONK_N, l.TIP_USL, l.K_FR, l.WEI, l.HEI, l.BSA, p.REGNUM, "
        "p.DOSE_INJ, p.COL_INJ, p.DATE_INJ, c.ID_PROT, c.DATA from PACMOV m join ONK_SL s on s.ID = m.ONK_SL_LIST "
        "join ZNO_LECHENIE l on l.ID_POLY = s.ID join ZNO_LEK_PR p on p.ID_POLY = s.ID "
        "join PROT_MOV c on c.ID_POLY = cast(s.ID as varchar(10))");
    // Makes sure the oncology join matches exactly one source row, so two empty results cannot
    // pass the comparison below.
    ASSERT_EQ(rowsOf(source.db(), oncology).size(), 1);
    // Equal only if ONK_SL, its treatment, its injection and its protocol row all came back under
    // the new ONK_SL key.
    EXPECT_EQ(rowsOf(target.db(), oncology), rowsOf(source.db(), oncology));
    // The export writes the total dose as a whole number.
    EXPECT_EQ(rowsOf(target.db(), QStringLiteral("select SOD from ONK_SL")), QStringList{QStringLiteral("46")});
    // The export writes the representative only for patients insured elsewhere.
    EXPECT_EQ(rowsOf(target.db(), QStringLiteral("select FIO, TERR from PACINO where INDEF = (select INDEF from PACIENT "
                                                 "where NIB = '12345')")),
              QStringList{QStringLiteral("|40")});
}

} // namespace

namespace {

// The columns of the case tables the DBF set does not carry besides the keys
// the database generates, with why: "TABLE.COLUMN" for every row,
// "TABLE.COLUMN@NIB" or "TABLE@NIB" for one case.
const std::pair<const char*, const char*> kNotCarriedByTheSet[] = {
    {"ZNO_LEK_PR.ID", "injections are numbered anew in the order of the set"},
    {"OPERLIST.NPP_OPER", "operations are numbered anew"},
    {"CONS_MOV.NPP", "the case's number in the set"},
    {"CONS_MOV.NPPD", "the movement's number in the set"},
    {"ZNO_LECHENIE.NPP", "the case's number in the set"},
    {"ZNO_LECHENIE.NPPD", "the movement's number in the set"},
    {"ZNO_LEK_PR.NPP", "the case's number in the set"},
    {"ZNO_LEK_PR.NPPD", "the movement's number in the set"},
    {"PACIENT.ACCOUNT", "accounts are not imported"},
    {"PACIENT.AC_DATE", "accounts are not imported"},
    {"PACIENT.SUMMA", "money is not imported"},
    {"PACMOV.SUMMA", "money is not imported"},
    {"PACIENT.IN_DATE", "a summary column the import does not write"},
    {"PACIENT.OUT_KDFACT", "a summary column the import does not write"},
    {"PACIENT.PRIZ_ZNO", "set by the case routines, which the import does not run"},
    {"PACMOV.OTDELENIE", "hospdep carries no department"},
    {"PACINO.TERR_REG", "the import writes the home region"},
    {"PACIENT.EFFECT@5/25", "the set marks a case without KSG (MES 6400001) with effect 6"},
    {"PACIENT.VMP@5/25", "the import marks a high-tech stay with 99"},
    {"PACIENT.LPU_DIRECT@5/25", "a three-digit referring organisation comes back as its regional code"},
    {"PACINO.FAM_P@6/25", "the representative's names come back cut from FIO"},
    {"PACINO.IM_P@6/25", "the representative's names come back cut from FIO"},
    {"PACINO.OT_P@6/25", "the representative's names come back cut from FIO"},
    {"PACINO@1/25", "every imported case gets an out-of-region row"},
    {"PACINO@2/25", "every imported case gets an out-of-region row"},
    {"PACINO@3/25", "every imported case gets an out-of-region row"},
    {"PACINO@4/25", "every imported case gets an out-of-region row"},
    {"PACINO@5/25", "every imported case gets an out-of-region row"},
};

// The fixture account written as the DBF set and imported into a database
// holding only its reference rows gives back every column the set carries.
TEST(DbfImportRoundTrip, FixtureAccountComesBackWithEveryColumnTheSetCarries)
{
    // Two temporary databases: the source gets the full fixture and the target the fixture loaded
    // with the flag.
    test::TempDatabase source;
    test::TempDatabase target;
    ASSERT_TRUE(source.isValid() && target.isValid());
    regtest::loadFixture(source);
    regtest::storeAsTheCardDoes(source);
    regtest::loadFixture(target, true);
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("123pac"));
    // Writes the source's account as a DBF set into folder "123pac".
    regtest::exportDbfSet(source, folder);

    ScriptedUserDialogs dialogs;
    TDM dm(target.connection(), dialogs);
    DbfImportRequest in;
    in.folder = folder;
    // The region code differs from the first test's "45".
    in.regionCode = QStringLiteral("63");
    in.errorListFolder = dir.path();
    // The validation pass, as the run's caller hands it in.
    const DbfImportResult r = importDbfSet(dm, dialogs, in, [&](const std::vector<DbfImportedCase>& cases, DbfImportPassLog&) {
        CaseRoutines routines(dm, dialogs);
        for (const DbfImportedCase& c : cases)
            target.exec(QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ?"),
                        {routines.validateStored({c.lpu, int(c.indef)}).code, c.lpu, c.indef});
    });
    // All six fixture cases import without an error.
    ASSERT_EQ(r.errorCount, 0);
    ASSERT_EQ(r.cases.size(), 6u);
    // Commits the import and the pass before the snapshots read the target.
    target.connection().commitRestart();

    // Leaves out the keys the database generates, plus every entry of kNotCarriedByTheSet in the
    // forms described above it.
    QSet<QString> notCarried = regtest::generatedKeys();
    for (const auto& [column, why] : kNotCarriedByTheSet)
        notCarried << QString::fromLatin1(column);
    // A number field of the set does not tell an empty value from 0.
    const QMap<QString, QString> before = regtest::CaseTablesSnapshot(source.db(), notCarried, true).take();
    const QMap<QString, QString> after = regtest::CaseTablesSnapshot(target.db(), notCarried, true).take();
    // Snapshot keys name the table, the case as "1/25" and the column. This is the same case label
    // used after '@' in the exclusion list.
    EXPECT_EQ(after.value(QStringLiteral("PACIENT 1/25 NUMBER")), QStringLiteral("635000000000001"));
    // Any remaining difference is printed one per line with the failure.
    const QStringList differences = regtest::snapshotDifferences(before, after);
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
}

} // namespace
