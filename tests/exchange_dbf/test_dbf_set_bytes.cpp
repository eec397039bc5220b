// Whole exchange sets kept byte for byte: every file of a set written from
// the cases of fixture_dbf_set.sql, one from cases held in memory, and the
// kv.log of runs that a case ends. The files under golden/ are what the
// export wrote when they were made; a difference names the file, the
// record and the field, and the bytes written are left beside the test
// program (dbf-set-actual/) to look at.

#include "DbfTestSupport.h"

#include "exchange/dbf/DbfExport.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>

using namespace taven;
using namespace taven::exchange;

namespace {

const QString kTestsDir = QStringLiteral(TAVEN_SOURCE_DIR "/tests/exchange_dbf/");

const QStringList kTables = {
    QStringLiteral("PACIENT"),        QStringLiteral("PACMOV"),        QStringLiteral("PACINO"),
    QStringLiteral("KSG_MONEY"),      QStringLiteral("ONK_SL"),        QStringLiteral("ZNO_PODOZRENIE"),
    QStringLiteral("ZNO_LECHENIE"),   QStringLiteral("ZNO_LEK_PR"),    QStringLiteral("DIAG_RSLT_MOV"),
    QStringLiteral("DIAG_CODE_MOV"),  QStringLiteral("CONS_MOV"),      QStringLiteral("PROT_MOV"),
    QStringLiteral("OPERLIST"),       QStringLiteral("MED_DEV"),       QStringLiteral("MR_USL_N"),
    QStringLiteral("OPER_USL"),       QStringLiteral("MKB_LIST"),      QStringLiteral("MES_ALL_NEW"),
    QStringLiteral("DOCTORS"),        QStringLiteral("SPR_LPU_KOEF"),  QStringLiteral("ACCOUNT"),
};

int le16(const QByteArray& b, int at)
{
    return static_cast<unsigned char>(b.at(at)) | static_cast<unsigned char>(b.at(at + 1)) << 8;
}

// Where two versions of a file first differ: for a table the record and
// field, otherwise the offset.
std::string firstDifference(const QByteArray& expected, const QByteArray& actual)
{
    qsizetype at = 0;
    while (at < expected.size() && at < actual.size() && expected.at(at) == actual.at(at))
        ++at;
    std::string where = "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size())
        + ", first difference at byte " + std::to_string(at);
    if (expected.size() < 32 || expected.at(0) != 0x03)
        return where;
    const int headerLength = le16(expected, 8);
    const int recordLength = le16(expected, 10);
    if (at < headerLength || recordLength <= 0)
        return where + " (header)";
    const qsizetype record = (at - headerLength) / recordLength;
    int offset = static_cast<int>((at - headerLength) % recordLength) - 1; // after the deletion mark
    for (int d = 32; d + 32 <= headerLength && expected.at(d) != '\x0D'; d += 32) {
        const int width = static_cast<unsigned char>(expected.at(d + 16));
        if (offset < width) {
            const QByteArray field = expected.mid(d, 11).split('\0').front();
            const QByteArray want = expected.mid(at - offset, width);
            const QByteArray got = actual.mid(at - offset, width);
            return where + " (record " + std::to_string(record + 1) + ", field " + field.toStdString() + ": \""
                + want.toStdString() + "\" written as \"" + got.toStdString() + "\")";
        }
        offset -= width;
    }
    return where + " (record " + std::to_string(record + 1) + ")";
}

// Compares every file of the folder with the golden folder of that name.
void expectGolden(const QString& folder, const QString& goldenName)
{
    const QDir golden(kTestsDir + QStringLiteral("golden/") + goldenName);
    const QDir written(folder);
    const QStringList expectedFiles = golden.entryList(QDir::Files, QDir::Name);
    const QStringList writtenFiles = written.entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(expectedFiles.isEmpty()) << "no golden files in " << golden.path().toStdString();
    EXPECT_EQ(writtenFiles, expectedFiles);
    const QDir keep(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dbf-set-actual/") + goldenName));
    for (const QString& name : writtenFiles) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray actual = dbftest::fileBytes(written.filePath(name));
        const QByteArray expected = dbftest::fileBytes(golden.filePath(name));
        if (actual == expected)
            continue;
        keep.mkpath(QStringLiteral("."));
        QFile::remove(keep.filePath(name));
        QFile::copy(written.filePath(name), keep.filePath(name));
        ADD_FAILURE() << name.toStdString() << ": " << firstDifference(expected, actual) << "; written to "
                      << keep.filePath(name).toStdString();
    }
}

DbfExportRequest requestIn(const QTemporaryDir& dir)
{
    DbfExportRequest request;
    request.folder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
    request.packageMode = true;
    request.settings = {QStringLiteral("001"), QStringLiteral("45"), {QStringLiteral("002")}};
    request.logPath = QDir(request.folder).filePath(QStringLiteral("kv.log"));
    request.accountNumber = 17;
    request.accountDate = QDate(2026, 12, 5);
    request.programVersion = QStringLiteral("2.3.0.118");
    request.now = QDateTime(QDate(2026, 12, 5), QTime(9, 5, 40));
    return request;
}

class DbfSetBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = std::make_unique<test::TempDatabase>(test::schemaTablesScript(kTables)); }
    static void TearDownTestSuite() { s_db.reset(); }
    void SetUp() override { ASSERT_TRUE(s_db->isValid()) << s_db->error().toStdString(); }
    void TearDown() override { s_db->connection().rollbackRestart(); }

    static std::unique_ptr<test::TempDatabase> s_db;
};

std::unique_ptr<test::TempDatabase> DbfSetBytes::s_db;

TEST_F(DbfSetBytes, SetFromTheDatabase)
{
    s_db->execFile(kTestsDir + QStringLiteral("fixture_dbf_set.sql"));
    QTemporaryDir dir;
    DbfExportRequest request = requestIn(dir);
    request.caseIds = {303, 301, 302};
    ScriptedUserDialogs dialogs;
    ASSERT_TRUE(exportDbfSet(s_db->db(), request, dialogs).ok()) << dialogs.texts().join(u'\n').toStdString();
    expectGolden(request.folder, QStringLiteral("database"));
}

// A case that ends the run: nothing of the set stays, kv.log tells why.
struct FailingCase {
    const char* name; // golden/failing/<name>.log
    std::vector<const char*> statements;
};

TEST_F(DbfSetBytes, CaseThatEndsTheRun)
{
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
    for (const FailingCase& k : cases) {
        SCOPED_TRACE(k.name);
        for (const char* statement : k.statements)
            s_db->exec(QString::fromUtf8(statement));
        QTemporaryDir dir;
        DbfExportRequest request = requestIn(dir);
        request.logPath = QDir(dir.path()).filePath(QStringLiteral("log/") + QString::fromLatin1(k.name) + QStringLiteral(".log"));
        QDir().mkpath(QFileInfo(request.logPath).path());
        request.caseIds = {401};
        ScriptedUserDialogs dialogs;
        EXPECT_EQ(exportDbfSet(s_db->db(), request, dialogs).status, DbfExportResult::Status::Failed);
        EXPECT_TRUE(QDir(request.folder).entryList(QDir::Files).isEmpty());
        expectGolden(QFileInfo(request.logPath).path(), QStringLiteral("failing/") + QString::fromLatin1(k.name));
        s_db->connection().rollbackRestart();
    }
}

// Cases held in memory, as tests and benchmarks give them.
TEST(DbfSetBytesInMemory, SetFromCasesInMemory)
{
    MemoryDbfExportSource source;
    for (int i = 1; i <= 3; ++i) {
        DbfCase c;
        c.indef = i;
        c.lpu = QStringLiteral("001");
        c.nib = QString::number(100 + i);
        c.sur_name = QStringLiteral("Иванов");
        c.first_name = QStringLiteral("Пётр");
        c.bdate = QDate(1950 + i, i, 10 + i);
        c.sex = i % 2 + 1;
        c.seria = QStringLiteral("45");
        c.number = QString::number(4500000000LL + i);
        c.insur_c = i == 2 ? 3 : 1;
        c.konting = i == 2 ? 10 : 1;
        c.company = 5;
        c.out_prof = QStringLiteral("029");
        c.out_mes = QStringLiteral("1234567");
        c.out_date = QDate(2026, 11, 20);
        c.ksg = i == 3 ? QStringLiteral("0") : QStringLiteral("st29.001");
        c.account = 17;
        c.ac_date = QDate(2026, 12, 5);
        c.effect = 1;
        c.result = 101;
        c.novor = i == 3 ? 312 : 0;
        c.os_sluch = i;
        c.lpu_direct = QStringLiteral("450012");
        c.lpu_home = QString();
        c.docdate = QDate(1899, 12, 30);
        c.tal_num = QStringLiteral("  .    .     .");
        c.home = QStringLiteral("12");
        source.caseRows.push_back(c);

        std::vector<DbfMovement> moves;
        for (int k = 0; k < 2; ++k) {
            DbfMovement m;
            m.lpu = QStringLiteral("001");
            m.prof = QStringLiteral("029");
            m.date_in = QDate(2026, 11, 1 + 10 * k);
            m.date_out = QDate(2026, 11, 10 + 10 * k);
            m.mesl = QStringLiteral("1234567");
            m.mkb = QStringLiteral("I20.0");
            m.kdfact = 9;
            m.ukmp = 1.0;
            m.st1 = 1500.25 + i;
            m.st9 = 300.505;
            m.st10 = 120.0;
            m.oper_list_id = 70;
            m.mkb_list_id = i == 1 ? 80 : 0;
            m.dr_code = QStringLiteral("12");
            if (i == 2)
                m.onk_sl_list = 90;
            moves.push_back(m);
        }
        source.movementRows.insert(i, moves);
        source.ksgMoneyRows.insert(i, {{41, 25000.1234}, {42, 0.0}});
    }
    DbfPacino p;
    p.company = QStringLiteral("СК Иногород");
    p.terr = 40;
    p.fio = QStringLiteral("Петров Пётр Петрович");
    p.status_p = 1;
    p.vpolis = 1;
    p.dr_p = QDate(1980, 1, 1);
    source.pacinoRows.insert(QStringLiteral("001/2"), p);
    DbfOnkSl onk;
    onk.ds1_t = 1;
    onk.stad = 5;
    onk.sod = 40.5;
    source.onkSlRows.insert(90, onk);
    DbfTreatment t;
    t.id = 1;
    t.tip_usl = 2;
    t.k_fr = 1;
    t.wei = QStringLiteral("70.5");
    t.hei = 170;
    t.bsa = QStringLiteral("1.85");
    source.treatmentRows.insert(90, {t});
    DbfInjection j;
    j.id_onk_usl = 1;
    j.regnum = QStringLiteral("ЛП-001234");
    j.date_inj = QDate(2026, 11, 5);
    j.dose_inj = 12.5;
    j.col_inj = 1;
    source.injectionRows.insert(90, {j});
    source.histologyRows.insert(90, {{QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("02.11.2026")}});
    source.markerRows.insert(90, {{QStringLiteral("4"), QStringLiteral("2"), QString()}});
    source.consiliumRows.insert(90, {{QStringLiteral("1"), QStringLiteral("03.11.2026")}});
    source.protocolRows.insert(90, {{QStringLiteral("2"), QString()}, {QStringLiteral("3"), QStringLiteral("04.11.2026")}});
    DbfReferral f;
    f.napr_date = QDate(2026, 11, 2);
    f.napr_v = 1;
    f.napr_usl = QStringLiteral("A06.09.007");
    f.napr_mo = 450012;
    source.referralRows.insert(90, {f});
    DbfOperation o;
    o.id = 70;
    o.nomk_id = QStringLiteral("A16.20.032");
    o.data_oper = QDate(2026, 11, 3);
    o.usl_tip = 1;
    o.profil = 12;
    o.npp_oper = 1;
    source.operationRows.insert(70, {o});
    source.extraDiagnosisRows.insert(80, {QStringLiteral("I10"), QStringLiteral("E11.9")});

    QTemporaryDir dir;
    DbfExportRequest request = requestIn(dir);
    request.caseIds = {1, 2, 3};
    ScriptedUserDialogs dialogs;
    ASSERT_TRUE(exportDbfSet(source, request, dialogs).ok()) << dialogs.texts().join(u'\n').toStdString();
    expectGolden(request.folder, QStringLiteral("memory"));
}

} // namespace
