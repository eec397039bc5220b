// Whole exchange sets kept byte for byte: every file of a set written from
// the cases of fixture_dbf_set.sql, one from cases held in memory, and the
// kv.log of runs that a case ends. The files under golden/ are what the
// export wrote when they were made; a difference names the file, the
// record and the field, and the bytes written are left beside the test
// program (dbf-set-actual/) to look at.

#include "DbfSyntheticCases.h"
#include "DbfTestSupport.h"

#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfExportSource.h"
#include "exchange/dbf/DbfSetWriter.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::exchange;

namespace {

// The golden files and the SQL fixture are read from the source tree, not the build folder,
// because TAVEN_SOURCE_DIR is pasted into the literal when the test is compiled.
const QString kTestsDir = QStringLiteral(TAVEN_SOURCE_DIR "/tests/exchange_dbf/");

// Reads a little-endian 16-bit value from two bytes; each byte is cast to unsigned char before the
// shift so a byte above 0x7F cannot sign-extend. For example, bytes 0x61 0x01 give 0x0161 = 353.
int le16(const QByteArray& b, int at)
{
    return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}

// Where two versions of a file first differ: for a table the record and
// field, otherwise the offset.
std::string firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    // Walks while both arrays still have bytes and they agree, so when one file is a prefix of the
    // other, at stops at the shorter length.
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && expected.at(at) == actual.at(at))
        ++at;
    std::string where = "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size())
        + ", first difference at byte " + std::to_string(at);
    // Anything shorter than a dBASE header, or whose first byte is not 0x03 (a log, for instance),
    // is reported by byte offset only.
    if (expected.size() < 32 || expected.at(0) != 0x03)
        return where;
    // The header length is at bytes 8–9 and the record length at bytes 10–11, read from the
    // expected file so both files are cut by the golden layout.
    const int headerLength = le16(expected, 8);
    const int recordLength = le16(expected, 10);
    // A zero record length is stopped here, before it can be used as a divisor.
    if (at < headerLength || recordLength <= 0)
        return where + " (header)";
    // Worked example: header 417, record 96, at = 650 gives 233 / 96 = record index 2 (reported as
    // record 3). The offset is 233 % 96 − 1 = 40 into that record's fields.
    const qsizetype record = (at - headerLength) / recordLength;
    int offset = static_cast<int>((at - headerLength) % recordLength) - 1; // after the deletion mark
    // Descriptors are 32 bytes each from byte 32 and end at the 0x0D mark. The loop subtracts each
    // width until the offset falls inside one field.
    for (int d = 32; d + 32 <= headerLength && expected.at(d) != '\x0D'; d += 32) {
        // Byte 16 of a descriptor holds the field width as an unsigned byte, so widths up to 255
        // come out right.
        const int width = static_cast<unsigned char>(expected.at(d + 16));
        if (offset < width) {
            // The name fills 11 bytes padded with NULs, and the part before the first NUL is the
            // name.
            const QByteArray field = expected.mid(d, 11).split('\0').front();
            // at − offset is where the field starts in the record, so both slices cover the whole
            // field at the same place in each file.
            const QByteArray want = expected.mid(at - offset, width);
            const QByteArray got = actual.mid(at - offset, width);
            return where + " (record " + std::to_string(record + 1) + ", field " + field.toStdString() + ": \""
                + want.toStdString() + "\" written as \"" + got.toStdString() + "\")";
        }
        offset -= width;
    }
    // When the offset lies past every described field, only the record is named.
    return where + " (record " + std::to_string(record + 1) + ")";
}

// Compares every file of the folder with the golden folder of that name.
void expectGolden(const QString& folder, const QString& goldenName)
{
    // goldenName may hold a subpath such as failing/<name>, so the golden folder can be nested.
    const QDir golden(kTestsDir + QStringLiteral("golden/") + goldenName);
    const QDir written(folder);
    const QStringList expectedFiles = golden.entryList(QDir::Files, QDir::Name);
    const QStringList writtenFiles = written.entryList(QDir::Files, QDir::Name);
    // Without this, a missing golden folder would pass, because both file lists would be empty and
    // equal.
    EXPECT_FALSE(expectedFiles.isEmpty()) << "no golden files in " << golden.path().toStdString();
    // Both lists are sorted by name, so an extra or missing file shows as a list difference here.
    EXPECT_EQ(writtenFiles, expectedFiles);
    // The kept copies go beside the test executable under dbf-set-actual/<goldenName>, mirroring
    // the golden layout.
    const QDir keep(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbf-set-actual/") + goldenName));
    for (const QString& name : writtenFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray actual = dbftest::fileBytes(written.filePath(name));
        const QByteArray expected = dbftest::fileBytes(golden.filePath(name));
        if (actual == expected)
            continue;
        // The folder is made only on the first mismatch, so a passing run leaves nothing behind.
        keep.mkpath(QStringLiteral("."));
        // QFile::copy refuses to overwrite an existing file, so a copy from an earlier run is
        // removed first.
        QFile::remove(keep.filePath(name));
        QFile::copy(written.filePath(name), keep.filePath(name));
        // ADD_FAILURE does not stop the loop, so every differing file of the set is reported in
        // one run.
        ADD_FAILURE() << name.toStdString() << ": " << firstDifference(expected, actual) << "; written to "
                      << keep.filePath(name).toStdString();
    }
}

// Every value that can reach the written bytes is fixed here: folder name, account number and
// date, program version and the current time. That lets the output match the golden files on any
// day. The set folder 001pac is placed under the temporary folder.
DbfExportRequest requestIn(const QTemporaryDir& dir)
{
    DbfExportRequest request;
    request.folder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
    request.packageMode = true;
    request.settings = {QStringLiteral("001"), QStringLiteral("45"), {QStringLiteral("002")}};
    request.logPath = QDir(request.folder).filePath(QStringLiteral("kv.log"));
    request.account = {17, QDate(2026, 12, 5)};
    request.programVersion = QStringLiteral("2.3.0.118");
    request.now = QDateTime(QDate(2026, 12, 5), QTime(9, 5, 40));
    return request;
}

// One temporary database serves the whole suite; each test adds its rows and TearDown throws them
// away.
class DbfSetBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only the tables listed in dbftest::kExportTables are created, from their schema script.
        s_db = std::make_unique<test::TempDatabase>(test::schemaTablesScript(dbftest::kExportTables));
    }
    static void TearDownTestSuite() { s_db.reset(); }
    // Every test stops here with the database error text if the suite database could not be built.
    void SetUp() override { ASSERT_TRUE(s_db->isValid()) << s_db->error().toStdString(); }
    // Because the database lives for the whole suite, this rollback is what keeps one test's rows
    // out of the next.
    void TearDown() override { s_db->connection().rollbackRestart(); }

    static std::unique_ptr<test::TempDatabase> s_db;
};

// Out-of-class definition of the static member; it stays empty until SetUpTestSuite runs.
std::unique_ptr<test::TempDatabase> DbfSetBytes::s_db;

TEST_F(DbfSetBytes, SetFromTheDatabase)
{
    s_db->execFile(kTestsDir + QStringLiteral("fixture_dbf_set.sql"));
    QTemporaryDir dir;
    DbfExportRequest request = requestIn(dir);
    // The ids are given out of numeric order; the golden files hold whatever order the export
    // writes them in.
    request.caseIds = {303, 301, 302};
    ScriptedUserDialogs dialogs;
    // On failure, the messages the export showed through the scripted dialogs are printed.
    ASSERT_TRUE(exportDbfSet(s_db->db(), request, dialogs).ok()) << dialogs.texts().join(u'\n').toStdString();
    expectGolden(request.folder, QStringLiteral("database"));
}

// The lists the movements name are read by set ahead of the cases: what is
// written must be what reading each list alone writes, with lists whose keys
// lie close together, rows stored out of key order, a list no movement names
// between them and lists two movements share.
TEST_F(DbfSetBytes, ListsReadBySetAreTheListsOfEachKey)
{
    for (const char* statement : {
             "insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, KSG) values ('001', 501, '501', '029', '0')",
             "insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, KSG) values ('001', 502, '502', '029', '0')",
             "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, OPER_LIST_ID, MKB_LIST_ID, ONK_SL_LIST)"
             " values ('001', 501, 1, '029', '2026-11-01', 702, 712, 722)",
             "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, OPER_LIST_ID, MKB_LIST_ID, ONK_SL_LIST)"
             " values ('001', 502, 1, '029', '2026-11-02', 700, 710, 720)",
             "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, OPER_LIST_ID, ONK_SL_LIST)"
             " values ('001', 502, 2, '029', '2026-11-05', 702, 720)",
             "insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (702, 'B702', 1)",
             "insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (701, 'B701', 1)",
             "insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (700, 'B700b', 2)",
             "insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (700, 'B700a', 1)",
             "insert into MED_DEV (ID, NPP_OPER, CODE_MEDDEV, NUMBER_SER) values (700, 2, 2, 'SN-700-2')",
             "insert into MED_DEV (ID, NPP_OPER, CODE_MEDDEV, NUMBER_SER) values (701, 1, 1, 'SN-701')",
             "insert into MED_DEV (ID, NPP_OPER, CODE_MEDDEV, NUMBER_SER) values (700, 1, 1, 'SN-700-1')",
             "insert into MED_DEV (ID, NPP_OPER, CODE_MEDDEV, NUMBER_SER) values (702, 1, 3, 'SN-702')",
             "insert into MR_USL_N (ID, NPP_OPER, MR_N, CODE_MD) values (702, 1, 2, 'D702')",
             "insert into MR_USL_N (ID, NPP_OPER, MR_N, CODE_MD) values (700, 2, 1, 'D700')",
             "insert into OPER_USL (ID, NPP_OPER, CODE_USL) values (700, 1, 'U700')",
             "insert into OPER_USL (ID, NPP_OPER, CODE_USL) values (702, 1, 'U702')",
             "insert into MKB_LIST (ID, MKB) values (712, 'K12')",
             "insert into MKB_LIST (ID, MKB) values (711, 'X11')",
             "insert into MKB_LIST (ID, MKB) values (710, 'A10')",
             "insert into MKB_LIST (ID, MKB) values (710, 'B10')",
             "insert into ONK_SL (ID, STAD) values (722, 22)",
             "insert into ONK_SL (ID, STAD) values (721, 21)",
             "insert into ONK_SL (ID, STAD) values (720, 20)",
             "insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_V, POD_ZNO) values (720, 1, 2, 1)",
             "insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_V, POD_ZNO) values (722, 1, 3, 0)",
             "insert into ZNO_PODOZRENIE (ID_POLY, ID, NAPR_V, POD_ZNO) values (720, 2, 1, 0)",
             "insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL) values (722, 1, 2)",
             "insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL) values (720, 1, 1)",
             "insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL) values (721, 1, 3)",
             "insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (720, 1, 2, 'R720b')",
             "insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (722, 1, 1, 'R722')",
             "insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (720, 1, 1, 'R720a')",
             "insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY) values ('5', '1', '720')",
             "insert into PROT_MOV (ID_PROT, ID_POLY) values ('2', '722')",
         })
        s_db->exec(QString::fromUtf8(statement));
    // The cases are written for 502 before 501, while readAhead below gets 501 then 502, so the
    // ahead-read order differs from the order of use.
    const std::vector<qint64> keys = {502, 501};
    // Both runs use a fresh source over the same rows and the same writer settings; the only
    // difference is whether readAhead is called first.
    const auto write = [&](const QString& folder, bool readAhead) {
        QDir().mkpath(folder);
        const std::unique_ptr<DbfExportSource> source = makeDatabaseDbfExportSource(s_db->db());
        if (readAhead)
            source->readAhead(std::vector<qint64>{501, 502});
        // The date is fixed so the header date bytes are equal in both folders.
        DbfSetWriter writer(folder, *source, {QStringLiteral("001"), QStringLiteral("45"), {}}, QDate(2026, 12, 5));
        // npp counts every written case across both keys from 1, in the same order in both runs.
        int npp = 0;
        for (const qint64 key : keys)
            for (const DbfCase& c : source->cases(key))
                writer.writeCase(c, ++npp);
        // close() runs before any file is read back by the comparison below.
        writer.close();
    };
    QTemporaryDir dir;
    const QDir bySet(QDir(dir.path()).filePath(QStringLiteral("set")));
    const QDir byKey(QDir(dir.path()).filePath(QStringLiteral("key")));
    write(bySet.path(), true);
    write(byKey.path(), false);
    const QStringList files = byKey.entryList(QDir::Files, QDir::Name);
    // An ASSERT, because the loop below opens each file by the name in the key-by-key folder.
    ASSERT_EQ(bySet.entryList(QDir::Files, QDir::Name), files);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray expected = dbftest::fileBytes(byKey.filePath(name));
        const QByteArray actual = dbftest::fileBytes(bySet.filePath(name));
        EXPECT_EQ(actual, expected) << firstDifference(expected, actual);
    }
    // The lists reach the set: each operation of its list, no row of the list no movement names.
    const std::vector<QVariantMap> operations = dbftest::records(bySet.path(), DbfTable::Operlist);
    QStringList codes;
    for (const QVariantMap& r : operations)
        codes << r.value(QStringLiteral("op_nomk")).toString().trimmed();
    // Traced from the inserts: key 502's first movement names list 700 (B700b, then B700a as
    // stored), its second names 702, and key 501's movement names 702 again. B701 is absent
    // because list 701 is named by no movement.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("B700b"), QStringLiteral("B700a"), QStringLiteral("B702"),
                                  QStringLiteral("B702")}));
}

// A case that ends the run: nothing of the set stays, kv.log tells why.
struct FailingCase {
    const char* name; // golden/failing/<name>.log
    // Each statement is run in order on the suite database before the export starts.
    std::vector<const char*> statements;
};

TEST_F(DbfSetBytes, CaseThatEndsTheRun)
{
    // Every case is case 401 with one value that stands out in its data: the date 31.02.2026, the
    // profile 'x9' or a NOVOR of −5.
    const FailingCase cases[] = {
        {"histology-date",
         {"insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, KSG) values ('001', 401, '401', '029', '0')",
          "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, ONK_SL_LIST) values ('001', 401, 1, '029', '2026-11-01', 901)",
          "insert into ONK_SL (ID, STAD) values (901, 1000)",
          "insert into DIAG_RSLT_MOV (ID_R_M, STATUS, ID_POLY, DIAG_DATE) values ('5', '1', '901', '31.02.2026')"}},
        {"movement-profile",
         {"insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, KSG) values ('001', 401, '401', '029', '0')",
          "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, ST1) values ('001', 401, 1, 'x9', '2026-11-01', 5)"}},
        {"newborn",
         {"insert into PACIENT (LPU, INDEF, NIB, OUT_PROF, KSG, NOVOR) values ('001', 401, '401', '029', '0', -5)"}},
    };
    // All cases reuse INDEF 401, so each must be rolled back before the next one inserts.
    for (const FailingCase& k : cases) {
        SCOPED_TRACE(k.name);
        for (const char* statement : k.statements)
            s_db->exec(QString::fromUtf8(statement));
        QTemporaryDir dir;
        DbfExportRequest request = requestIn(dir);
        // The log goes to a log/ folder of its own, apart from the set folder. This lets the set
        // folder be checked empty and the golden comparison cover only the log.
        request.logPath = QDir(dir.path()).filePath(QStringLiteral("log/") + QString::fromLatin1(k.name) + QStringLiteral(".log"));
        // The log's folder is created before the export.
        QDir().mkpath(QFileInfo(request.logPath).path());
        request.caseIds = {401};
        ScriptedUserDialogs dialogs;
        EXPECT_EQ(exportDbfSet(s_db->db(), request, dialogs).status, DbfExportResult::Status::Failed);
        // A failed run must leave no file in the set folder.
        EXPECT_TRUE(QDir(request.folder).entryList(QDir::Files).isEmpty());
        expectGolden(QFileInfo(request.logPath).path(), QStringLiteral("failing/") + QString::fromLatin1(k.name));
        // TearDown runs only once for the whole test, so each case rolls back its own rows here.
        s_db->connection().rollbackRestart();
    }
}

// The benchmark's synthetic cases held in memory, with a few odd values and
// the lists the benchmark leaves out.
TEST(DbfSetBytesInMemory, SetFromCasesInMemory)
{
    // Twelve synthetic cases; caseRows.at(2) below is the third of them.
    const std::unique_ptr<MemoryDbfExportSource> source = dbftest::syntheticCases(12);
    DbfCase& odd = source->caseRows.at(2);
    odd.ksg = QStringLiteral("0");
    odd.result = 101;
    odd.novor = 312;
    odd.os_sluch = 3;
    odd.lpu_direct = QStringLiteral("450012");
    odd.docdate = QDate(1899, 12, 30);
    odd.tal_num = QStringLiteral("  .    .     .");
    // Every movement under 3 points at operation list 70 and diagnosis list 80, which are filled
    // in below.
    for (DbfMovement& m : source->movementRows[3]) {
        m.oper_list_id = 70;
        m.mkb_list_id = 80;
        m.dr_code = QStringLiteral("12");
    }
    DbfOperation o;
    o.id = 70;
    o.nomk_id = QStringLiteral("A16.20.032");
    o.data_oper = QDate(2026, 11, 3);
    o.usl_tip = 1;
    o.profil = 12;
    o.npp_oper = 1;
    // List 70 gets a single operation, npp 1.
    source->operationRows.insert(70, {o});
    // List 80 holds two extra diagnoses.
    source->extraDiagnosisRows.insert(80, {QStringLiteral("I10"), QStringLiteral("E11.9")});
    source->markerRows.insert(10, {{QStringLiteral("4"), QStringLiteral("2"), QString()}});
    source->consiliumRows.insert(10, {{QStringLiteral("1"), QStringLiteral("03.11.2026")}});
    // An empty date, not a missing one.
    source->protocolRows.insert(10, {{QStringLiteral("2"), QStringLiteral("")}, {QStringLiteral("3"), QStringLiteral("04.11.2026")}});
    DbfReferral f;
    f.napr_date = QDate(2026, 11, 2);
    f.napr_v = 1;
    f.napr_usl = QStringLiteral("A06.09.007");
    f.napr_mo = 450012;
    source->referralRows.insert(10, {f});

    QTemporaryDir dir;
    DbfExportRequest request = requestIn(dir);
    // The requested ids 1 to 12 match the twelve synthetic cases.
    for (int i = 1; i <= 12; ++i)
        request.caseIds.push_back(i);
    ScriptedUserDialogs dialogs;
    // Same export as SetFromTheDatabase, but this overload reads from the in-memory source instead
    // of a database.
    ASSERT_TRUE(exportDbfSet(*source, request, dialogs).ok()) << dialogs.texts().join(u'\n').toStdString();
    expectGolden(request.folder, QStringLiteral("memory"));
}

} // namespace
