// The DBF import over small sets written in the test: the checks of the set,
// the case, movement and oncology rows it writes, matching under the import
// modes, what a failing record or movement leaves behind and how the error
// list names it.

#include "DbfTestSupport.h"

#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfCaseImport.h"
#include "exchange/dbf/DbfImport.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace taven;
using namespace taven::exchange;

namespace {

// Runs importDbfSet over small DBF sets built in each test and checks what it returns, what it
// stores, which dialogs it shows and what the error list says. The DbfImportRun fixture writes the
// three required tables (patinfo, hospcard, hospdep) with one case of two movements, and fixes
// request.now so the error list's name and start line are the same each run. Each test then
// overwrites tables, damages bytes with patch, cut or undercount, calls run and reads the results
// back through value, count, listLines and messages. DbfDamagedSet widens the set to three cases.
// Its table-driven tests call SetUp again for each entry and clear the database between entries
// themselves.
const QString kId = QStringLiteral("1001240000000123"); // organisation 001, number 123

// Defaults to the case kId. PAS_TYP 11 is expected back as PASPORTTYPE 3 and smo 45001 as COMPANY
// 1 under region 45. fio is split into the three name columns of the out-of-region row. house_n
// carries a trailing blank that the checks trim.
QVariantMap patinfoRow(const QString& id = kId, const QString& surname = QStringLiteral("ИВАНОВ"))
{
    return {{"id_record", id},          {"surname", surname},        {"first_name", QStringLiteral("ИВАН")},
            {"sec_name", QStringLiteral("ИВАНОВИЧ")}, {"birthday", QDate(1980, 5, 1)}, {"sex", "1"},
            {"doc_type", "14"},         {"policy_s", "0"},           {"policy_n", "4512345678"},
            {"smo", 45001},             {"insur_c", 1},              {"region", QStringLiteral("Курганская")},
            {"lpu_base", 7},            {"house_n", "12 "},          {"PAS_TYP", 11},
            {"fio", QStringLiteral("ПЕТРОВ ПЁТР ПЕТРОВИЧ")}};
}

QVariantMap hospcardRow(const QString& id = kId)
{
    // lpu_send 5 comes back as LPU_DIRECT "450005" and base_prof 5 as OUT_PROF "05". KSG2 is
    // dropped (stored as "0"), and leave_d becomes the case's OUT_DATE.
    return {{"id_record", id},         {"doc_med", "123"},          {"lpu_send", 5},
            {"arrival_d", QDate(2024, 3, 1)}, {"leave_d", QDate(2024, 3, 10)}, {"base_prof", 5},
            {"mes_final", "1234567"},  {"effect", 1},               {"result", 1},
            {"ksg", "st29.001"},       {"KSG2", "st01.001"},        {"REZOBR", 101},
            {"ISHOD", 201},            {"otkaz", 0}};
}

QVariantMap hospdepRow(int nppd, const QDate& in, const QDate& out, const QString& id = kId)
{
    // nppd numbers the movement within its case, and the oncology tables refer to it. ds_mkb is
    // lower case and comes back as "C50.1". op_list 0 stores no operation list. mkblist 0 still
    // looks up mkblist rows whose id is 0.
    return {{"id_record", id},  {"base_prof", 29}, {"arriv_d", in},   {"leave_d", out},   {"ds_mkb", "c50.1"},
            {"mes", "1234567"}, {"ukmp", 1.2},     {"doctor_c", 12},  {"oper", 0},        {"kdfact", 9},
            {"op_list", 0},     {"mkblist", 0},    {"nppd", nppd},    {"C_ZAB", 0},       {"PROFIL", 29}};
}

class DbfImportRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prints the database's error if the temporary database could not be opened.
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Rebuilt on every SetUp over the same connection and dialogs, so messages() sees what
        // each run shows.
        dm = std::make_unique<TDM>(db.connection(), dialogs);
        // The set lives in a subfolder, while the error list goes into dir itself. Comparing every
        // file of the set folder before and after a run is therefore unaffected by the list.
        folder = dir.path() + QStringLiteral("/set");
        QDir().mkpath(folder);
        request.folder = folder;
        // Defaults for every test: overwrite matching cases, duplicate check mode 1, region 45. A
        // repeated SetUp resets them.
        request.mode = DbfImportMode::OverwriteSame;
        request.duplicateCheckMode = 1;
        request.regionCode = QStringLiteral("45");
        request.errorListFolder = dir.path();
        // The error list is named errinp131226 and its start line reads 13.12.2026 10:00:00 under
        // this time.
        request.now = QDateTime(QDate(2026, 12, 13), QTime(10, 0));
        // The three required tables with one case of two movements.
        write(DbfTable::Patinfo, {patinfoRow()});
        write(DbfTable::Hospcard, {hospcardRow()});
        write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5)),
                                  hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10))});
    }

    // A table of the set with the layout's fields, or the given ones.
    QString write(DbfTable t, const std::vector<QVariantMap>& records, QList<dbf::Field> fields = {})
    {
        // Fields default to the set's own layout for the table. Passing fields lets a test drop or
        // widen a column.
        const QString path = QDir(folder).filePath(dbfFileName(t));
        dbf::DbfWriter w(path, fields.isEmpty() ? dbfFields(t) : fields);
        for (const QVariantMap& r : records)
            w.appendRecord(r);
        // Closes the writer so the file is complete on disk before the import reads it.
        w.close();
        return path;
    }

    // Bytes written over a field of a record (from 1) of a file of the set.
    void patch(const char* file, int record, const char* field, const QByteArray& bytes)
    {
        dbf::DbfReader r(QDir(folder).filePath(QString::fromLatin1(file)));
        // Starts at 1 because each DBF record begins with its one-byte deletion flag. The width of
        // every field before the named one is then added.
        int offset = 1;
        for (const dbf::Field& f : r.fields()) {
            if (f.name == QString::fromLatin1(field))
                break;
            offset += f.width;
        }
        QFile f(r.path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        // DBF headers keep the header length in bytes 8–9 and the record length in bytes 10–11,
        // both little-endian.
        const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
        const int recordLength = quint8(head[10]) | quint8(head[11]) << 8;
        // Records count from 1, so record 3 starts at headerLength + 2 × recordLength. offset is
        // added on top to land on the field.
        f.seek(headerLength + qint64(record - 1) * recordLength + offset);
        // Bytes are written as given, with no padding: "20241345" fills an 8-byte date field,
        // while " 1a" overwrites only the first three bytes of kdfact.
        f.write(bytes);
    }
    // A file of the set that ends inside its last record.
    void cut(DbfTable t)
    {
        QFile f(QDir(folder).filePath(dbfFileName(t)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Drops the last 10 bytes, so the final record ends short.
        ASSERT_TRUE(f.resize(f.size() - 10));
    }

    // A file of the set whose header counts one record fewer than it holds,
    // as a writer that stopped before its last header update leaves it.
    void undercount(DbfTable t)
    {
        QFile f(QDir(folder).filePath(dbfFileName(t)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Bytes 4–7 of a DBF header hold the record count as a little-endian 32-bit number.
        QByteArray count = f.read(8).mid(4);
        ASSERT_EQ(count.size(), 4);
        // The top byte is widened to quint32 before the 24-bit shift.
        const quint32 records = quint8(count[0]) | quint8(count[1]) << 8 | quint8(count[2]) << 16 | quint32(quint8(count[3])) << 24;
        // At least one record is needed so the count can be lowered by one.
        ASSERT_GT(records, 0u);
        for (int i = 0; i < 4; ++i)
            count[i] = char(((records - 1) >> (8 * i)) & 0xFF);
        ASSERT_TRUE(f.seek(4));
        ASSERT_EQ(f.write(count), 4);
    }

    DbfImportResult run(const DbfImportPasses& passes = {})
    {
        // Passes default to none.
        return importDbfSet(*dm, dialogs, request, passes);
    }

    QVariant value(const char* sql, const QVariantList& values = {})
    {
        return sql::scalar(db.db(), QString::fromUtf8(sql), values);
    }
    int count(const char* table)
    {
        return sql::intOf(value(QStringLiteral("select count(*) from %1").arg(QString::fromLatin1(table)).toUtf8()));
    }
    QStringList listLines()
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("errinp131226"));
        // The list file is windows-1251 text with CRLF line ends. Empty lines are dropped.
        return decodeText(dbftest::fileBytes(path), CodePage::Windows1251).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QStringList messages() const
    {
        // The texts of every dialog shown since dialogs.shown was last cleared, in order.
        QStringList out;
        for (const auto& s : dialogs.shown)
            out << s.text;
        return out;
    }

    // dm is declared after db and dialogs, so it is destroyed before the connection and dialogs it
    // was built from.
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TDM> dm;
    // Holds the set folder and the error list, and is removed with the fixture.
    QTemporaryDir dir;
    QString folder;
    DbfImportRequest request;
};

TEST_F(DbfImportRun, MissingRequiredFileIsNamedAndNothingIsWritten)
{
    // Without hospdep.dbf the run stops before writing. It shows one message naming the missing
    // file by its native path and leaves the dialog open.
    QFile::remove(QDir(folder).filePath(QStringLiteral("hospdep.dbf")));
    const DbfImportResult r = run();
    EXPECT_EQ(r.status, DbfImportResult::Status::MissingFiles);
    EXPECT_FALSE(r.closesDialog());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().front(), QStringLiteral("Не найден один из необходимых файлов :  ")
                                      + QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("hospdep.dbf"))));
    EXPECT_EQ(count("PACIENT"), 0);
}

TEST_F(DbfImportRun, RequiredTableWithoutARequiredColumnEndsTheRun)
{
    QList<dbf::Field> fields = dbfFields(DbfTable::Hospcard);
    // A hospcard without its "defect" column is refused as a bad structure before any case is
    // read.
    fields.removeIf([](const dbf::Field& f) { return f.name == QStringLiteral("defect"); });
    write(DbfTable::Hospcard, {hospcardRow()}, fields);
    const DbfImportResult r = run();
    EXPECT_EQ(r.status, DbfImportResult::Status::BadStructure);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Неверный формат таблицы HospCard.dbf")});
    EXPECT_EQ(count("PACIENT"), 0);
}

TEST_F(DbfImportRun, CaseRowMovementsAndOutOfRegionRow)
{
    std::vector<DbfImportedCase> passed;
    // The pass gets the cases this run stored: one case, of organisation 001 and number 123.
    const DbfImportResult r = run([&](const std::vector<DbfImportedCase>& cases, DbfImportPassLog&) { passed = cases; });
    ASSERT_EQ(r.status, DbfImportResult::Status::Completed);
    EXPECT_EQ(r.errorCount, 0);
    EXPECT_EQ(r.importCount, 1);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(passed.front().lpu, QStringLiteral("001"));
    EXPECT_EQ(passed.front().nib, QStringLiteral("123"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Перенос данных завершен ")});
    // A clean run writes no error list file.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("errinp131226"))));

    QSqlQuery q = sql::run(db.db(), QStringLiteral(
        "select LPU, NIB, SUR_NAME, SERIA, NUMBER, COMPANY, DIRECT, LPU_DIRECT, LPU_HOME, OUT_PROF, HOME, "
        "PASPORTTYPE, KSG, KSG2, REZOBR, ISHOD, OUT_DATE, RAION from PACIENT"));
    ASSERT_TRUE(q.next());
    // Expected from the fixture rows: COMPANY 1 from smo 45001, DIRECT 500 before validation,
    // LPU_DIRECT "450005" from lpu_send 5, LPU_HOME "007" from lpu_base 7 and OUT_PROF "05" from
    // base_prof 5. Also PASPORTTYPE 3 from PAS_TYP 11, KSG2 "0", OUT_DATE from leave_d and RAION
    // from region.
    const QVariantList expected{"001", "123", QStringLiteral("ИВАНОВ"), "", "4512345678", 1, 500, "450005", "007",
                                "05", "12", 3, "st29.001", "0", 101, 201, QDate(2024, 3, 10), QStringLiteral("Курганская")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(q.value(i).toString().trimmed(), expected.at(i).toString()) << "column " << i;
    EXPECT_FALSE(q.next());

    q = sql::run(db.db(), QStringLiteral("select PROF, MKB, KDFACT, UKMP, DR_CODE, C_ZAB, ONK_SL_LIST, DATE_IN "
                                         "from PACMOV order by DATE_IN"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("29"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("C50.1"));
    EXPECT_EQ(q.value(2).toInt(), 9);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 1.2);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("12"));
    EXPECT_EQ(q.value(5).toInt(), 0);
    // No oncology field is set on the movement, so it gets no ONK_SL key.
    EXPECT_TRUE(q.value(6).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_FALSE(q.next());

    q = sql::run(db.db(), QStringLiteral("select TERR_REG, FAM_P, IM_P, OT_P, FIO from PACINO"));
    ASSERT_TRUE(q.next());
    // TERR_REG takes the request's region code. FIO is cut into surname, first name and
    // patronymic.
    EXPECT_EQ(q.value(0).toInt(), 45);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ПЕТРОВ"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("ПЁТР"));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("ПЕТРОВИЧ"));
}

TEST_F(DbfImportRun, RecodesOfTheCaseRow)
{
    // smo, region 45 -> COMPANY
    const std::pair<QVariant, int> insurers[] = {
        {QVariant(), 10}, {9, 2}, {45009, 2}, {45002, 2}, {45001, 1}, {45004, 4}, {46001, 46001}, {"x", 10}};
    for (const auto& [smo, company] : insurers)
        EXPECT_EQ(dbfInsurerCode(smo.isValid() ? std::optional<QVariant>(smo) : std::nullopt, QStringLiteral("45")),
                  company)
            << smo.toString().toStdString();
    EXPECT_EQ(dbfInsurerCode(QVariant(QString()), QStringLiteral("45")), 10);

    // From these examples: one to three digits become "45" plus the number padded to four digits
    // ("5" → "450005"), and six characters are kept. An empty value gives "0", and four digits
    // give a null value.
    const std::pair<const char*, QVariant> referrals[] = {
        {"", "0"}, {"0", "450000"}, {"5", "450005"}, {"12", "450012"}, {"123", "450123"}, {"450777", "450777"},
        {"4501", QVariant()}};
    for (const auto& [send, lpu] : referrals)
        EXPECT_EQ(dbfReferringLpu(QString::fromLatin1(send), QStringLiteral("45")), lpu) << send;

    // 5 → 14, 11 → 3 and 17 → 9. Other types (12, 0) pass through unchanged.
    const std::pair<int, int> passports[] = {{5, 14}, {11, 3}, {17, 9}, {12, 12}, {0, 0}};
    for (const auto& [from, to] : passports)
        EXPECT_EQ(dbfPassportType(from), to) << from;
}

TEST_F(DbfImportRun, InputFilesAreNeverWrittenAndTheirCodePageIsRead)
{
    // A patinfo marked windows-1251 keeps its mark and its bytes, and its
    // Cyrillic reads as such.
    const QString path = QDir(folder).filePath(QStringLiteral("patinfo.dbf"));
    {
        // The file is marked with the windows-1251 code page. The import must read the surname by
        // that mark.
        dbf::DbfWriter w(path, dbfFields(DbfTable::Patinfo), CodePage::Windows1251);
        w.appendRecord(patinfoRow(kId, QStringLiteral("СИДОРОВ")));
        w.close();
    }
    // Byte copies of every file in the set folder, compared after the run so that nothing in the
    // set was rewritten.
    QMap<QString, QByteArray> before;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        before.insert(f.fileName(), dbftest::fileBytes(f.filePath()));
    run();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(dbftest::fileBytes(QDir(folder).filePath(it.key())), it.value()) << it.key().toStdString();
    EXPECT_EQ(value("select SUR_NAME from PACIENT").toString(), QStringLiteral("СИДОРОВ"));
}

TEST_F(DbfImportRun, ModesAgainstAStoredCase)
{
    // Stored: the same organisation, number and surname, discharged in 2024.
    const auto store = [&](const QVariant& account) {
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, DIRECT, ACCOUNT) "
                               "values ('001', 9000, '123', 'ИВАНОВ', '2024-03-10', 0, ?)"),
                {account});
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB_LIST_ID) "
                               "values ('001', 9000, 1, '001', '2024-03-01', '2024-03-10', 77)"));
        db.exec(QStringLiteral("insert into MKB_LIST (ID, MKB) values (77, 'I10')"));
    };
    struct Case {
        const char* name;
        DbfImportMode mode;
        int duplicateCheck;
        QVariant account;
        int cases;           // PACIENT rows afterwards
        int oldMovements;    // PACMOV rows of 9000 with profile 001
        bool failed;
        const char* line;    // the list's line about the stored case
    };
    // Overwrite modes replace case 9000's movements. OnlyNew leaves it alone, and an account
    // blocks the overwrite with a listed line. AllAsNew and duplicate check mode 2 add a second
    // case beside it.
    const Case cases[] = {
        {"overwrite", DbfImportMode::OverwriteSame, 1, QVariant(), 1, 0, false, nullptr},
        {"overwrite by admission", DbfImportMode::OverwriteSame, 0, QVariant(), 1, 0, false, nullptr},
        // Its line goes with the list, which is kept only when something failed.
        {"only new", DbfImportMode::OnlyNew, 1, QVariant(), 1, 1, false, nullptr},
        {"in an account", DbfImportMode::OverwriteSame, 1, 17, 1, 1, true,
         "Запись включена в счёт 17 - перезаписать нельзя; lpu = 001      ID_RECORD: 123"},
        {"all as new", DbfImportMode::AllAsNew, 1, QVariant(), 2, 1, false, nullptr},
        {"no duplicate check", DbfImportMode::OverwriteSame, 2, QVariant(), 2, 1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(c.account);
        request.mode = c.mode;
        request.duplicateCheckMode = c.duplicateCheck;
        // The surname comes with a leading blank: matched on the trimmed text.
        write(DbfTable::Patinfo, {patinfoRow(kId, QStringLiteral(" ИВАНОВ"))});
        const DbfImportResult r = run();
        EXPECT_EQ(count("PACIENT"), c.cases);
        EXPECT_EQ(sql::intOf(value("select count(*) from PACMOV where INDEF = 9000 and PROF = '001'")), c.oldMovements);
        // A case counts as failed exactly when the run reports an error.
        EXPECT_EQ(r.errorCount > 0, c.failed);
        if (c.line) {
            EXPECT_TRUE(listLines().contains(QString::fromUtf8(c.line))) << listLines().join(u'\n').toStdString();
        }
        // Overwritten in place: INDEF 9000 is kept with the two new movements. List 77 is deleted
        // because the new movements bring none, and DIRECT is back at 500.
        if (c.oldMovements == 0) {
            // Overwritten in place: its key, the new movements, the old list gone.
            EXPECT_EQ(sql::intOf(value("select count(*) from PACMOV where INDEF = 9000")), 2);
            EXPECT_EQ(count("MKB_LIST"), 0);
            EXPECT_EQ(sql::intOf(value("select DIRECT from PACIENT where INDEF = 9000")), 500);
        }
        // Discards uncommitted work, then empties the touched tables and commits, so each entry
        // starts from an empty database.
        db.connection().rollbackRestart();
        for (const char* t : {"PACIENT", "PACMOV", "PACINO", "MKB_LIST"})
            db.exec(QStringLiteral("delete from %1").arg(QString::fromLatin1(t)));
        db.connection().commitRestart();
        // Clears shown dialogs so the next entry's messages start fresh.
        dialogs.shown.clear();
    }
}

TEST_F(DbfImportRun, OperationsWithTheirChildrenAndExtraDiagnoses)
{
    QVariantMap m1 = hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5));
    // The first movement points at operation list 40 and extra-diagnosis list 50. The second keeps
    // 0 for both.
    m1.insert("op_list", 40);
    m1.insert("mkblist", 50);
    QVariantMap m2 = hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10));
    write(DbfTable::Hospdep, {m1, m2});
    // List 40 holds two operations. List 41 is not named by any movement, so its operation is not
    // stored (two OPERLIST rows in the end).
    write(DbfTable::Operlist, {{{"id", 40}, {"op_nomk", "A16.20.032"}, {"NPP_OPER", 1}, {"DATA_OPER", QDate(2024, 3, 2)}},
                               {{"id", 40}, {"op_nomk", "A16.20.033"}, {"NPP_OPER", 2}},
                               {{"id", 41}, {"op_nomk", "A00"}, {"NPP_OPER", 1}}});
    // Devices attach to operations by list id and NPP_OPER, one device each.
    write(DbfTable::MedDev, {{{"id", 40}, {"NPP_OPER", 1}, {"CODEMEDDEV", 123}, {"NUMBER_SER", "SN1"}},
                             {{"id", 40}, {"NPP_OPER", 2}, {"CODEMEDDEV", 456}, {"NUMBER_SER", "SN2"}}});
    // List 50 has one real and one blank diagnosis. The row with id 0 is the one the second
    // movement's mkblist 0 picks up.
    write(DbfTable::Mkblist, {{{"id", 50}, {"mkb", "I10"}}, {{"id", 50}, {"mkb", " "}}, {{"id", 0}, {"mkb", "X"}}});
    const DbfImportResult r = run();
    ASSERT_EQ(r.errorCount, 0) << listLines().join(u'\n').toStdString();

    QSqlQuery q = sql::run(db.db(), QStringLiteral("select OPER_LIST_ID, MKB_LIST_ID from PACMOV order by DATE_IN"));
    ASSERT_TRUE(q.next());
    const qint64 list = q.value(0).toLongLong();
    const qint64 mkbList = q.value(1).toLongLong();
    // The lists are stored under new positive keys, not under 40 and 50.
    EXPECT_GT(list, 0);
    EXPECT_GT(mkbList, 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);  // op_list 0: no list
    const qint64 zeroList = q.value(1).toLongLong();  // mkblist 0 finds the row with id 0
    // The second movement's list is keyed after the first's.
    EXPECT_GT(zeroList, mkbList);
    EXPECT_EQ(value("select MKB from MKB_LIST where ID = ?", {zeroList}).toString(), QStringLiteral("X"));

    // Two operations under one list id, each with its own device.
    q = sql::run(db.db(), QStringLiteral("select o.NOMK_ID, d.NUMBER_SER from OPERLIST o join MED_DEV d "
                                         "on d.ID = o.ID and d.NPP_OPER = o.NPP_OPER where o.ID = ? order by o.NOMK_ID"),
                 {list});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A16.20.032"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("SN1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A16.20.033"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("SN2"));
    // Only the two operations of list 40 are stored.
    EXPECT_EQ(count("OPERLIST"), 2);
    // The blank extra diagnosis writes nothing.
    EXPECT_EQ(sql::intOf(value("select count(*) from MKB_LIST where ID = ?", {mkbList})), 1);
}

TEST_F(DbfImportRun, OncologyRowsHangOnOneKeyPerMovement)
{
    QVariantMap m1 = hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5));
    // Oncology fields on a hospdep record give that movement an ONK_SL row. Here that means STAD
    // 2, SOD 45.5 and K_FR 3.
    m1.insert("STAD", 2);
    m1.insert("SOD", 45.5);
    m1.insert("K_FR", 3);
    QVariantMap m2 = hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10));
    write(DbfTable::Hospdep, {m1, m2});
    // Two services for movement 1. PPTR is set only on the first.
    write(DbfTable::OnkUsl, {{{"id_record", kId}, {"nppd", 1}, {"ID_ONK_USL", 1}, {"USL_TIP", 2}, {"PPTR", 1}},
                             {{"id_record", kId}, {"nppd", 1}, {"ID_ONK_USL", 2}, {"USL_TIP", 2}}});
    // The injection belongs to service 2 of movement 1 and is stored under movement 1's ONK_SL
    // key.
    write(DbfTable::LekPr, {{{"id_record", kId}, {"nppd", 1}, {"ID_ONK_USL", 2}, {"REGNUM", "R1"},
                             {"DATE_INJ", QDate(2024, 3, 2)}, {"code_sh", "sh1"}, {"DOSE_INJ", 0.5}, {"COL_INJ", 2}}});
    // The second movement has only contraindications.
    write(DbfTable::BProt, {{{"id_record", kId}, {"nppd", 2}, {"prot", 1}, {"D_PROT", QDate(2024, 3, 6)}}});
    const DbfImportResult r = run();
    ASSERT_EQ(r.errorCount, 0) << listLines().join(u'\n').toStdString();

    // Each movement with oncology data gets its own non-zero key, even the second with only a
    // protocol row.
    QSqlQuery q = sql::run(db.db(), QStringLiteral("select ONK_SL_LIST from PACMOV order by DATE_IN"));
    ASSERT_TRUE(q.next());
    const qint64 first = q.value(0).toLongLong();
    ASSERT_TRUE(q.next());
    const QVariant second = q.value(0);
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.toLongLong(), first);
    EXPECT_NE(second.toLongLong(), 0);

    EXPECT_EQ(sql::intOf(value("select STAD from ONK_SL where ID = ?", {first})), 2);
    EXPECT_DOUBLE_EQ(value("select SOD from ONK_SL where ID = ?", {first}).toDouble(), 45.5);
    // The services come back in ID order. K_FR 3 appears on the first and 0 on the second.
    q = sql::run(db.db(), QStringLiteral("select K_FR, PPTR from ZNO_LECHENIE where ID_POLY = ? order by ID"), {first});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 1);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_DOUBLE_EQ(value("select DOSE_INJ from ZNO_LEK_PR where ID_POLY = ?", {first}).toDouble(), 0.5);
    // PROT_MOV stores its ID_POLY as the key's text and its date as dd.MM.yyyy.
    EXPECT_EQ(value("select ID_POLY from PROT_MOV").toString(), QString::number(second.toLongLong()));
    EXPECT_EQ(value("select DATA from PROT_MOV").toString(), QStringLiteral("06.03.2024"));
}

TEST_F(DbfImportRun, FailuresAreNamedByFileAndRecordWhileTheRestImports)
{
    // Four cases: the second with a movement whose admission is no date, the
    // third with a discharge date that does not read, the fourth with its
    // consilia in a table cut short.
    const QString id2 = QStringLiteral("1001240000000124");
    const QString id3 = QStringLiteral("1001240000000125");
    const QString id4 = QStringLiteral("1001240000000126");
    write(DbfTable::Patinfo, {patinfoRow(), patinfoRow(id2), patinfoRow(id3), patinfoRow(id4)});
    write(DbfTable::Hospcard, {hospcardRow(), hospcardRow(id2), hospcardRow(id3), hospcardRow(id4)});
    write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5)),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), id2),
                              hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10), id2),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), id3),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), id4)});
    // Record 3 of hospdep is id2's second movement. Its admission date is given month 13.
    patch("hospdep.dbf", 3, "arriv_d", "20241345");
    // Record 3 of hospcard is id3's card. Its discharge date holds letters.
    patch("hospcard.dbf", 3, "leave_d", "2024ab10");
    // An optional table with a broken header, and a cut one.
    QFile bad(QDir(folder).filePath(QStringLiteral("napr.dbf")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // An optional table whose bytes are no DBF. It is listed as damaged and the run goes on.
    bad.write("not a table");
    bad.close();
    const QString cons = write(DbfTable::Cons, {{{"id_record", kId}, {"nppd", 1}, {"PR_CONS", 1}},
                                                {{"id_record", id4}, {"nppd", 1}, {"PR_CONS", 1}},
                                                {{"id_record", id4}, {"nppd", 1}, {"PR_CONS", 2}}});
    QFile cut(cons);
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // Drops the tail of cons.dbf, so record 3 (id4's second consilium) cannot be read. Record 1
    // (case kId) stays whole.
    cut.resize(cut.size() - 10);
    cut.close();

    const DbfImportResult r = run();
    ASSERT_EQ(r.status, DbfImportResult::Status::Completed);
    const QStringList lines = listLines();
    const auto has = [&](const QString& a, const QString& b) {
        return std::ranges::any_of(lines, [&](const QString& l) { return l.contains(a) && l.contains(b); });
    };
    EXPECT_TRUE(has(QStringLiteral("napr.dbf"), QStringLiteral("повреждён"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(has(QStringLiteral("cons.dbf"), QStringLiteral("записи с 3 по 3 не прочитаны")));
    // Each failing case line names the file, the record counted from 1 and the field.
    EXPECT_TRUE(has(QStringLiteral("Ошибка вкачки  ID= ") + id2, QStringLiteral("hospdep.dbf, запись 3, поле arriv_d")));
    EXPECT_TRUE(has(QStringLiteral("Ошибка вкачки  ID= ") + id3, QStringLiteral("hospcard.dbf, запись 3, поле leave_d")));
    EXPECT_TRUE(has(QStringLiteral("Ошибка вкачки  ID= ") + id4, QStringLiteral("файл cons.dbf обрезан")));
    EXPECT_EQ(lines.first(), QStringLiteral("ЗАГРУЗКА НАЧАЛАСЬ В : 13.12.2026 10:00:00"));
    // The processed-records line counts all four patinfo records, failed ones included.
    EXPECT_TRUE(lines.contains(QStringLiteral("Обработано записей: 4")));
    // Five errors: napr.dbf, the unread cons records and the cases id2, id3 and id4.
    EXPECT_EQ(r.errorCount, 5);

    // Case 1 whole with its consilium; a case with a failed movement not at all.
    EXPECT_EQ(count("PACIENT"), 1);
    EXPECT_EQ(value("select NIB from PACIENT").toString(), QStringLiteral("123"));
    EXPECT_EQ(count("PACMOV"), 1);
    EXPECT_EQ(count("CONS_MOV"), 1);
    EXPECT_EQ(count("PACINO"), 1);
    EXPECT_EQ(messages().last(), QStringLiteral("Список ошибочных ID_record в файле: errinp131226"));
    // The result carries the list's full path.
    EXPECT_EQ(r.errorList, QDir(dir.path()).filePath(QStringLiteral("errinp131226")));
}

// A record whose id_record holds no three-character organisation code
// (characters 2 to 4) is listed and counted, never stored under an empty or
// short organisation; the others of the set go in.
TEST_F(DbfImportRun, ARecordWithoutItsOrganisationCodeIsListedNotStored)
{
    // "10" is too short to hold an organisation code, and the second id has blanks in characters 2
    // to 4.
    const QStringList broken = {QStringLiteral("10"), QStringLiteral("1  1240000000126")};
    write(DbfTable::Patinfo, {patinfoRow(), patinfoRow(broken[0]), patinfoRow(broken[1])});
    write(DbfTable::Hospcard, {hospcardRow(), hospcardRow(broken[0]), hospcardRow(broken[1])});
    write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5)),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), broken[0]),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), broken[1])});
    const DbfImportResult r = run();
    ASSERT_EQ(r.status, DbfImportResult::Status::Completed);
    EXPECT_EQ(r.errorCount, 2);
    ASSERT_EQ(r.cases.size(), 1u);
    EXPECT_EQ(r.cases[0].lpu, QStringLiteral("001"));
    EXPECT_EQ(count("PACIENT"), 1);
    EXPECT_EQ(count("PACMOV"), 1);
    EXPECT_EQ(count("PACINO"), 1);
    const QStringList lines = listLines();
    for (const QString& id : broken)
        EXPECT_TRUE(lines.contains(QStringLiteral("Ошибка вкачки  ID= %1 (в id_record нет трёхзначного кода "
                                                  "медицинской организации (знаки 2-4); случай не загружен)")
                                       .arg(id)))
            << lines.join(u'\n').toStdString();
    EXPECT_EQ(messages().last(), QStringLiteral("Список ошибочных ID_record в файле: errinp131226"));
}

// Shows that a case that fails late is rolled back whole.
TEST_F(DbfImportRun, AFailedCaseLeavesNothingBehind)
{
    // The out-of-region row is the last to go in; an insurer's OGRN too long
    // for its column fails it after the case row, the movements and their lists.
    QList<dbf::Field> fields = dbfFields(DbfTable::Patinfo);
    // Widens ogrn_si in the DBF so a 20-character value fits in the file. The failing case's error
    // line for this value in the damaged-set test says its column holds at most 15 characters.
    for (dbf::Field& f : fields)
        if (f.name == QStringLiteral("ogrn_si"))
            f.width = 30;
    QVariantMap p = patinfoRow();
    p.insert("ogrn_si", "12345678901234567890");
    write(DbfTable::Patinfo, {p}, fields);
    QVariantMap m = hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5));
    m.insert("op_list", 40);
    m.insert("mkblist", 50);
    // STAD makes the movement write an ONK_SL row, which must also be gone.
    m.insert("STAD", 1);
    write(DbfTable::Hospdep, {m});
    write(DbfTable::Operlist, {{{"id", 40}, {"op_nomk", "A16"}, {"NPP_OPER", 1}}});
    write(DbfTable::Mkblist, {{{"id", 50}, {"mkb", "I10"}}});
    const DbfImportResult r = run();
    EXPECT_EQ(r.errorCount, 1);
    EXPECT_TRUE(r.cases.empty());
    for (const char* t : {"PACIENT", "PACMOV", "PACINO", "OPERLIST", "MKB_LIST", "ONK_SL"})
        EXPECT_EQ(count(t), 0) << t;
    // The list holds four lines, and the case's line comes right after the start line.
    ASSERT_EQ(listLines().size(), 4);
    EXPECT_TRUE(listLines().at(1).startsWith(QStringLiteral("Ошибка вкачки  ID= ") + kId));
}

TEST_F(DbfImportRun, QuotesInTheFileAreValuesNotStatementText)
{
    // An apostrophe in the id and in the surname must be stored as data and must not break the
    // statements.
    const QString id = QStringLiteral("1001240000'0123");
    const QString surname = QStringLiteral("О'КОННОР");
    write(DbfTable::Patinfo, {patinfoRow(id, surname)});
    QVariantMap card = hospcardRow(id);
    card.insert("doc_med", "");
    write(DbfTable::Hospcard, {card});
    write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 10), id)});
    EXPECT_EQ(run().errorCount, 0);
    // Again, adding only new cases: found by its number and surname.
    request.mode = DbfImportMode::OnlyNew;
    EXPECT_EQ(run().cases.size(), 0u);
    EXPECT_EQ(count("PACIENT"), 1);
    EXPECT_EQ(value("select NIB from PACIENT").toString(), QStringLiteral("'0123"));
    EXPECT_EQ(value("select SUR_NAME from PACIENT").toString(), surname);
}

// Cases an earlier run left at 500 (it was ended before its passes) are
// taken up by the next run's passes, for the organisations of that run.
TEST_F(DbfImportRun, PassesTakeUpTheCasesAnInterruptedRunLeft)
{
    // Two cases of different organisations left at 500 by an earlier run, and one checked case at
    // 0 that the passes must not see.
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, DIRECT) values ('001', 9000, '4', 500)"));
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, DIRECT) values ('002', 9100, '5', 500)"));
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, DIRECT) values ('001', 9200, '6', 0)"));
    db.connection().commitRestart();
    const struct {
        QStringList organisations;  // the working organisation's set
        QList<qint64> earlier;      // the earlier run's cases the passes see
    } runs[] = {
        {{}, {9000}},  // the set's own organisation
        {{QStringLiteral("002")}, {9000, 9100}},
    };
    for (const auto& r : runs) {
        request.organisations = r.organisations;
        request.mode = DbfImportMode::AllAsNew;
        std::vector<DbfImportedCase> seen;
        const DbfImportResult result = run([&](const std::vector<DbfImportedCase>& cases, DbfImportPassLog& l) {
            seen = cases;
            // Fails the validation of the run's own case, which the checks below expect last in
            // the list. This gives the run an error, so a list is written for listLines to read.
            l.validationFailed(cases.back());
        });
        ASSERT_EQ(result.cases.size(), 1u);
        QList<qint64> earlier;
        for (const DbfImportedCase& c : seen)
            if (c.indef != result.cases.front().indef)
                earlier << c.indef;
        EXPECT_EQ(earlier, r.earlier);
        EXPECT_EQ(seen.back().indef, result.cases.front().indef);
        // leftUnchecked counts only the earlier cases, and the list reports the same count.
        EXPECT_EQ(result.leftUnchecked, r.earlier.size());
        EXPECT_TRUE(listLines().contains(QStringLiteral("Случаев, не проверенных прерванной загрузкой (DIRECT 500): %1; "
                                                        "проверяются в этой загрузке")
                                             .arg(r.earlier.size())));
        // This run's own case is validated by its pass, not taken up again.
        db.exec(QStringLiteral("update PACIENT set DIRECT = 0 where INDEF = ?"), {result.cases.front().indef});
        db.connection().commitRestart();
    }
}

// Three cases: the first and third of two movements, the second of one.
class DbfDamagedSet : public DbfImportRun {
protected:
    // Runs the base SetUp first (database check, TDM, request defaults, base tables), then
    // rewrites the three tables with cases 123, 124 and 125.
    void SetUp() override
    {
        DbfImportRun::SetUp();
        write(DbfTable::Patinfo, {patinfoRow(), patinfoRow(kId2), patinfoRow(kId3)});
        write(DbfTable::Hospcard, {hospcardRow(), hospcardRow(kId2), hospcardRow(kId3)});
        write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5)),
                                  hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10)),
                                  hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 10), kId2),
                                  hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), kId3),
                                  hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10), kId3)});
    }
    // Case-history number -> movements stored.
    QMap<QString, int> stored()
    {
        // Maps NIB to its number of stored movements. The left join keeps a case with no
        // movements, at 0.
        QMap<QString, int> out;
        for (const QVariantList& r : db.rows(QStringLiteral("select p.NIB, count(m.PK) from PACIENT p left join PACMOV m "
                                                            "on m.INDEF = p.INDEF group by p.NIB")))
            out.insert(r[0].toString(), r[1].toInt());
        return out;
    }
    const QString kId2 = QStringLiteral("1001240000000124");
    const QString kId3 = QStringLiteral("1001240000000125");
};

// A set that does not hold together: each fault listed with what it concerns,
// its case written whole or not at all.
TEST_F(DbfDamagedSet, EachFaultIsListedAndNoHalfCaseIsWritten)
{
    const QString failed = QStringLiteral("Ошибка вкачки  ID= ");
    const QString hospdep = QDir(folder).filePath(QStringLiteral("hospdep.dbf"));
    const struct {
        const char* name;
        std::function<void()> damage;
        QStringList lines;            // error-list lines between the start line and "Обработано записей"
        QMap<QString, int> cases;     // what is stored
    } sets[] = {
        {"a hospdep row no case has",
         [&] {
             // Record 3 is case 124's only movement. Moved to an unknown id, it is listed as a
             // stray row, and case 124 fails for lack of movements.
             patch("hospdep.dbf", 3, "id_record", "1001249999999999");
         },
         {QStringLiteral("Файл hospdep.dbf, запись 3: случая id_record 1001249999999999 нет в patinfo.dbf, строка "
                         "не загружена"),
          failed + kId2 + QStringLiteral(" (в hospdep.dbf нет ни одного движения случая)")},
         {{"123", 2}, {"125", 2}}},
        {"two patinfo records of one case",
         [&] {
             // A fourth patinfo record repeats kId. Neither record is loaded, and the line names
             // records 1 and 4.
             write(DbfTable::Patinfo, {patinfoRow(), patinfoRow(kId2), patinfoRow(kId3),
                                       patinfoRow(kId, QStringLiteral("ПЕТРОВ"))});
         },
         {failed + kId + QStringLiteral(" (в patinfo.dbf несколько записей этого случая (записи 1, 4), ни одна не "
                                        "загружена)")},
         {{"124", 1}, {"125", 2}}},
        // A movement that fails takes its case with it: no half stay.
        {"junk in a number field of a movement",
         [&] { patch("hospdep.dbf", 5, "kdfact", " 1a"); },
         {failed + kId3 + QStringLiteral(" (Файл %1, запись 5, поле kdfact: «1a» не число)").arg(hospdep)},
         {{"123", 2}, {"124", 1}}},
        {"junk in the only movement",
         [&] { patch("hospdep.dbf", 3, "kdfact", " 1a"); },
         {failed + kId2 + QStringLiteral(" (Файл %1, запись 3, поле kdfact: «1a» не число)").arg(hospdep)},
         {{"123", 2}, {"125", 2}}},
        {"two hospcard rows of one case",
         [&] {
             QVariantMap second = hospcardRow();
             second.insert("leave_d", QDate(2024, 3, 12));
             write(DbfTable::Hospcard, {hospcardRow(), hospcardRow(kId2), hospcardRow(kId3), second});
         },
         {failed + kId + QStringLiteral(" (в hospcard.dbf несколько записей этого случая (записи 1, 4), случай не "
                                        "загружен)")},
         {{"124", 1}, {"125", 2}}},
        {"a value too long for its column",
         [&] {
             QList<dbf::Field> fields = dbfFields(DbfTable::Patinfo);
             for (dbf::Field& f : fields)
                 if (f.name == QStringLiteral("ogrn_si"))
                     f.width = 30;
             QVariantMap p = patinfoRow(kId2);
             p.insert("ogrn_si", "12345678901234567890");
             write(DbfTable::Patinfo, {patinfoRow(), p, patinfoRow(kId3)}, fields);
         },
         {failed + kId2 + QStringLiteral(" (поле ogrn_si (PACINO.OGRN_SMO): значение «12345678901234567890» длиннее "
                                         "15 знаков)")},
         {{"123", 2}, {"125", 2}}},
        {"a character windows-1251 lacks",
         [&] {
             // "╬" has no windows-1251 byte, so the surname cannot be stored and case 124 fails.
             write(DbfTable::Patinfo, {patinfoRow(), patinfoRow(kId2, QStringLiteral("ИВ╬НОВ")), patinfoRow(kId3)});
         },
         // The list is windows-1251 too: the character itself shows as "?".
         {failed + kId2 + QStringLiteral(" (поле surname (PACIENT.SUR_NAME): в значении «ИВ?НОВ» знак U+256c, которого "
                                         "нет в кодировке windows-1251)")},
         {{"123", 2}, {"125", 2}}},
    };
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        // SetUp rewrites the base tables, rebuilds the TDM and resets the request. The database
        // rows are removed at the end of the entry.
        SetUp();
        set.damage();
        const DbfImportResult r = run();
        ASSERT_EQ(r.status, DbfImportResult::Status::Completed);
        const QStringList lines = listLines();
        ASSERT_GE(lines.size(), 3);
        // Drops the start line and the last two lines (the processed-records line and the one
        // after it), leaving the entry's own lines.
        EXPECT_EQ(lines.mid(1, lines.size() - 3), set.lines);
        // Each listed line is one counted error.
        EXPECT_EQ(r.errorCount, set.lines.size());
        EXPECT_EQ(stored(), set.cases);
        // No stored movement ever has a null KDFACT. A movement whose kdfact failed never left a
        // half-filled row.
        EXPECT_EQ(sql::intOf(value("select count(*) from PACMOV where KDFACT is null")), 0);
        EXPECT_EQ(messages().last(), QStringLiteral("Список ошибочных ID_record в файле: errinp131226"));
        // Empties the tables and commits, so the next entry starts from an empty database.
        db.exec(QStringLiteral("delete from PACINO"));
        db.exec(QStringLiteral("delete from PACMOV"));
        db.exec(QStringLiteral("delete from PACIENT"));
        db.connection().commitRestart();
        dialogs.shown.clear();
    }
}

// A movement that fails over a stored case: the case stays as it was, its
// movements, their list and its out-of-region row included, and is named by
// the file, record and field.
TEST_F(DbfDamagedSet, FailedMovementLeavesTheStoredCaseAsItWas)
{
    QVariantMap listed = hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5), kId3);
    listed.insert("mkblist", 50);
    write(DbfTable::Hospdep, {hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 5)),
                              hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10)),
                              hospdepRow(1, QDate(2024, 3, 1), QDate(2024, 3, 10), kId2), listed,
                              hospdepRow(2, QDate(2024, 3, 5), QDate(2024, 3, 10), kId3)});
    write(DbfTable::Mkblist, {{{"id", 50}, {"mkb", "I10"}}});
    // The first run stores all three cases. Case 125's first movement carries MKB list 50.
    ASSERT_EQ(run().errorCount, 0) << listLines().join(u'\n').toStdString();
    // DIRECT 0 and a changed first name make any overwrite of case 125 visible.
    db.exec(QStringLiteral("update PACIENT set DIRECT = 0, FIRST_NAME = 'СТАРОЕ' where NIB = '125'"));
    db.connection().commitRestart();
    const auto snapshot = [&] {
        // Case 125's rows: both movements, whether their list rows exist, and its count of
        // out-of-region rows.
        return db.rows(QStringLiteral("select p.INDEF, p.DIRECT, p.FIRST_NAME, m.PK, m.KDFACT, m.MKB_LIST_ID, "
                                      "(select count(*) from MKB_LIST l where l.ID = m.MKB_LIST_ID), "
                                      "(select count(*) from PACINO i where i.INDEF = p.INDEF) "
                                      "from PACIENT p join PACMOV m on m.INDEF = p.INDEF where p.NIB = '125' "
                                      "order by m.PK"));
    };
    const QList<QVariantList> before = snapshot();
    ASSERT_EQ(before.size(), 2);
    // Case 125's first movement has its list, so the comparison also covers the list surviving.
    ASSERT_EQ(before.at(0).at(6).toInt(), 1);

    // Damages case 125's second movement, so the overwriting run must fail that case.
    patch("hospdep.dbf", 5, "kdfact", " 1a");
    request.mode = DbfImportMode::OverwriteSame;
    dialogs.shown.clear();
    const DbfImportResult r = run();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(r.errorCount, 1);
    // Cases 123 and 124 are still overwritten.
    EXPECT_EQ(r.cases.size(), 2u);  // the other two overwritten
    EXPECT_TRUE(listLines().contains(QStringLiteral("Ошибка вкачки  ID= %1 (Файл %2, запись 5, поле kdfact: «1a» не число)")
                                         .arg(kId3, QDir(folder).filePath(QStringLiteral("hospdep.dbf")))))
        << listLines().join(u'\n').toStdString();
}

// A table that ends inside a record: the rows beyond the cut have no known
// case. Where each case's rows lie together in the order of patinfo, the
// case of the last whole row and every case after it are not written (nor
// overwrite a stored case) and are named; where they do not, no case of the
// set is written. The end message counts what the cuts cost. A table that
// holds more records than its header counts leaves no case of the set
// written, and a case without its hospcard row is named and not written.
TEST_F(DbfDamagedSet, DamagedTableGivesNoHalfCase)
{
    const QString failed = QStringLiteral("Ошибка вкачки  ID= ");
    // The line for a case not written because a file of the set was cut.
    const auto named = [&](const QString& id, const char* file) {
        return failed + id + QStringLiteral(" (файл %1 обрезан, строки случая могли быть потеряны; случай не загружен)")
                                 .arg(QLatin1String(file));
    };
    // The line for a row whose case was lost with the cut patinfo records. The lost case is always
    // kId3 here.
    const auto stray = [&](const char* file, int record) {
        return QStringLiteral("Файл %1, запись %2: случая id_record %3 нет в patinfo.dbf, строка не загружена "
                              "(файл patinfo.dbf обрезан)")
            .arg(QLatin1String(file))
            .arg(record)
            .arg(kId3);
    };
    // The end message, counting the cases not written.
    const auto done = [](const char* files, int cases) {
        return QStringLiteral("Перенос данных завершен \nФайлы набора обрезаны (%1): не загружено случаев: %2, они "
                              "названы в списке ошибок")
            .arg(QLatin1String(files))
            .arg(cases);
    };
    // The only message when a cut file's rows are not grouped by case in patinfo order. Nothing is
    // written then.
    const auto refused = [](const char* file) {
        return QStringLiteral("Файл %1 обрезан, а строки случаев в нём лежат не подряд или не в порядке случаев "
                              "patinfo.dbf: потерянные строки нельзя отнести ни к одному случаю. Набор не загружен, "
                              "ни один случай не записан.")
            .arg(QLatin1String(file));
    };
    const QDate d1(2024, 3, 1), d5(2024, 3, 5), d10(2024, 3, 10);
    // The movements of 123 and 125 alternate, as the order of rows is free.
    const auto interleaved = [&] {
        // Movements of 123 and 125 alternate, so a cut at the end cannot be traced to one case.
        write(DbfTable::Hospdep, {hospdepRow(1, d1, d5), hospdepRow(1, d1, d10, kId2), hospdepRow(1, d1, d5, kId3),
                                  hospdepRow(2, d5, d10), hospdepRow(2, d5, d10, kId3)});
    };
    // An operation for 123, two for 124, none for 125.
    const auto operations = [&] {
        // Case 123 gets list 40 with one operation and case 124 list 41 with two. Cutting operlist
        // therefore loses 124's second operation.
        QVariantMap m1 = hospdepRow(1, d1, d5);
        m1.insert("op_list", 40);
        QVariantMap m3 = hospdepRow(1, d1, d10, kId2);
        m3.insert("op_list", 41);
        write(DbfTable::Hospdep, {m1, hospdepRow(2, d5, d10), m3, hospdepRow(1, d1, d5, kId3),
                                  hospdepRow(2, d5, d10, kId3)});
        write(DbfTable::Operlist, {{{"id", 40}, {"op_nomk", "A16.20.032"}, {"NPP_OPER", 1}},
                                   {{"id", 41}, {"op_nomk", "A16.20.033"}, {"NPP_OPER", 1}},
                                   {{"id", 41}, {"op_nomk", "A16.20.034"}, {"NPP_OPER", 2}}});
    };
    // Writes one injection row per id. The order of the ids decides whether the rows follow
    // patinfo order.
    const auto injections = [&](const QStringList& ids) {
        std::vector<QVariantMap> rows;
        for (const QString& id : ids)
            rows.push_back({{"id_record", id}, {"nppd", 1}, {"ID_ONK_USL", 1}, {"REGNUM", "R1"}, {"DATE_INJ", d1}});
        write(DbfTable::LekPr, rows);
    };
    // The message when the header counts fewer records than the file holds. The set is refused.
    const auto overcounted = [](const char* file, int declared, int held) {
        return QStringLiteral("Файл %1 повреждён: в заголовке записей %2, а в файле %3. Набор не загружен, ни один "
                              "случай не записан.")
            .arg(QLatin1String(file))
            .arg(declared)
            .arg(held);
    };
    const QString allDone = QStringLiteral("Перенос данных завершен ");
    const struct {
        const char* name;
        std::function<void()> damage;
        QStringList lines;         // lines of the error list naming what was not taken
        QMap<QString, int> cases;  // case-history number -> movements of the cases written
        QString end;               // the end message, or the one message of a refused set
    } cuts[] = {
        {"hospdep", [&] { cut(DbfTable::Hospdep); }, {named(kId3, "hospdep.dbf")}, {{"123", 2}, {"124", 1}},
         done("hospdep.dbf", 1)},
        {"hospcard", [&] { cut(DbfTable::Hospcard); },
         {named(kId2, "hospcard.dbf"), named(kId3, "hospcard.dbf")}, {{"123", 2}}, done("hospcard.dbf", 2)},
        {"patinfo", [&] { cut(DbfTable::Patinfo); },
         {named(kId2, "patinfo.dbf"), stray("hospcard.dbf", 3), stray("hospdep.dbf", 4), stray("hospdep.dbf", 5)},
         {{"123", 2}},
         done("patinfo.dbf", 1) + QStringLiteral("\nЗаписей patinfo.dbf за обрезом не прочитано: 1, их случаи не загружены")},
        {"operlist",
         [&] {
             operations();
             cut(DbfTable::Operlist);
         },
         {named(kId2, "operlist.dbf"), named(kId3, "operlist.dbf")}, {{"123", 2}}, done("operlist.dbf", 2)},
        {"lek_pr",
         [&] {
             injections({kId, kId3, kId3});
             cut(DbfTable::LekPr);
         },
         {named(kId3, "lek_pr.dbf")}, {{"123", 2}, {"124", 1}}, done("lek_pr.dbf", 1)},
        {"interleaved hospdep, whole", [&] { interleaved(); }, {}, {{"123", 2}, {"124", 1}, {"125", 2}}, allDone},
        {"interleaved hospdep, cut",
         [&] {
             interleaved();
             cut(DbfTable::Hospdep);
         },
         {}, {}, refused("hospdep.dbf")},
        {"lek_pr out of the order of the cases, cut",
         [&] {
             injections({kId3, kId, kId});
             cut(DbfTable::LekPr);
         },
         {}, {}, refused("lek_pr.dbf")},
        {"hospdep header one short", [&] { undercount(DbfTable::Hospdep); }, {}, {}, overcounted("hospdep.dbf", 4, 5)},
        {"hospcard header one short", [&] { undercount(DbfTable::Hospcard); }, {}, {},
         overcounted("hospcard.dbf", 2, 3)},
        {"lek_pr header one short",
         [&] {
             injections({kId, kId3, kId3});
             undercount(DbfTable::LekPr);
         },
         {}, {}, overcounted("lek_pr.dbf", 2, 3)},
        {"hospcard without a case's row, whole",
         [&] { write(DbfTable::Hospcard, {hospcardRow(), hospcardRow(kId3)}); },
         {failed + kId2 + QStringLiteral(" (в hospcard.dbf нет записи этого случая, случай не загружен)")},
         {{"123", 2}, {"125", 2}}, allDone},
    };
    // Movement counts of the whole three-case set.
    const QMap<QString, int> whole{{"123", 2}, {"124", 1}, {"125", 2}};
    // Each entry runs twice: into an empty database and over the whole set stored before.
    for (const bool overwrite : {false, true}) {
        for (const auto& c : cuts) {
            SCOPED_TRACE(std::string(c.name) + (overwrite ? ", overwrite" : ", as new"));
            // Deleting the set folder removes tables written by earlier entries, such as operlist
            // and lek_pr. SetUp then recreates the folder with the base tables.
            QDir(folder).removeRecursively();
            SetUp();
            dialogs.shown.clear();
            // Empties every table a round can write, including the child tables.
            for (const char* t : {"PACINO", "PACMOV", "PACIENT", "OPERLIST", "ZNO_LEK_PR", "MKB_LIST"})
                db.exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
            db.connection().commitRestart();
            // Stores the whole set and marks every case 0. A case this run writes goes back to
            // 500, and one it leaves keeps 0.
            if (overwrite) {
                // The whole set stored before, each case marked as checked.
                ASSERT_EQ(run().errorCount, 0);
                db.exec(QStringLiteral("update PACIENT set DIRECT = 0"));
                db.connection().commitRestart();
                dialogs.shown.clear();
            }
            request.mode = overwrite ? DbfImportMode::OverwriteSame : DbfImportMode::AllAsNew;
            c.damage();
            const DbfImportResult r = run();
            // Only refused sets end with a message that begins with the file's name.
            const bool refusedSet = c.end.startsWith(QStringLiteral("Файл "));
            EXPECT_EQ(r.status, refusedSet ? DbfImportResult::Status::Refused : DbfImportResult::Status::Completed);
            if (refusedSet) {
                // A refused set shows only its one message and writes no error list.
                EXPECT_EQ(messages(), QStringList{c.end});
                EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("errinp131226"))));
            } else {
                const QStringList lines = listLines();
                for (const QString& line : c.lines)
                    EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();
                EXPECT_EQ(messages().first(), c.end);
            }
            // Written whole or not at all; over a stored case, a refused one
            // stays as it was.
            QMap<QString, int> expected = c.cases;
            QMap<QString, int> direct;
            for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
                if (c.cases.contains(it.key()))
                    direct.insert(it.key(), 500);
                else if (overwrite) {
                    expected.insert(it.key(), it.value());
                    direct.insert(it.key(), 0);
                }
            }
            EXPECT_EQ(stored(), expected);
            QMap<QString, int> directs;
            for (const QVariantList& row : db.rows(QStringLiteral("select NIB, DIRECT from PACIENT")))
                directs.insert(row[0].toString(), row[1].toInt());
            EXPECT_EQ(directs, direct);
            // Commits before the next round clears the tables.
            db.connection().commitRestart();
        }
    }
}

} // namespace
