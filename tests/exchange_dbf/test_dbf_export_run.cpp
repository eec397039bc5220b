// The export run over cases in a test database: the set read back field by
// field, the demand row, kv.log, and what is left after an empty selection
// or a failing case.

#include "DbfSyntheticCases.h"
#include "DbfTestSupport.h"

#include "exchange/dbf/DbfExport.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <csignal>

#include <sys/resource.h>

using namespace taven;
using namespace taven::exchange;

namespace {

// One test database, holding the tables the export reads, serves the whole suite. Each test seeds
// its own rows, and TearDown rolls them back so they never reach the next test.
class DbfExportRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The database is built once for the suite rather than per test, and is freed in
        // TearDownTestSuite.
        s_db = std::make_unique<test::TempDatabase>(test::schemaTablesScript(dbftest::kExportTables));
    }
    static void TearDownTestSuite() { s_db.reset(); }

    // Each test gets a fresh temporary folder and a package-mode request for account 17. The fixed
    // clock makes the demand dates and version checkable.
    void SetUp() override
    {
        ASSERT_TRUE(s_db->isValid()) << s_db->error().toStdString();
        folder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
        request.folder = folder;
        request.packageMode = true;
        request.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
        request.logPath = QDir(dir.path()).filePath(QStringLiteral("kv.log"));
        request.account = {17, QDate(2026, 12, 5)};
        request.programVersion = QStringLiteral("2.3.0.118");
        request.now = QDateTime(QDate(2026, 12, 5), QTime(9, 5, 40));
    }
    // Discards every row the test inserted, so seeds and lookups never accumulate across tests.
    void TearDown() override { s_db->connection().rollbackRestart(); }

    // The values are bound in order to the statement's question marks.
    void exec(const char* sql, const QVariantList& values) { s_db->exec(QString::fromUtf8(sql), values); }

    // Case 12345: an out-of-region patient with a representative, two
    // movements sharing one oncology list, operations, money and a few
    // values wider than their fields. Case 777: no movements, no
    // out-of-region row.
    void seed()
    {
        // Case 101. Its surname holds the € sign, which the set writes as "Ив?нов" and kv.log
        // keeps as given. Its home "12/34" is cut to "12/" and logged.
        exec("insert into PACIENT (lpu, indef, nib, insur_c, konting, seria, number, sur_name, first_name, "
             "out_date, out_prof, out_mes, ksg, company, account, ac_date, delivery, effect, result, lpu_home, home) "
             "values ('001', 101, '12345', 3, 1, 'AB', '12345678901234', ?, ?, '2026-11-20', '029', '1234567', "
             "'st29.001', 5, 17, '2026-12-05', 1, 1, 1, '', '12/34')",
             {QStringLiteral("Ив€нов"), QStringLiteral("Иван")});
        exec("insert into PACINO (lpu, indef, company, terr, fio, status_p, w_p, dr_p, vpolis) "
             "values ('001', 101, ?, 40, ?, 1, 1, '1980-01-01', 1)",
             {QStringLiteral("СК Иногород"), QStringLiteral("Петров Пётр Петрович")});
        // The first movement's article 14 of -5 is negative; it is left out of the payment rows
        // and logged as "sum_item (статья 14) - -5.00". Both movements point to oncology list 700.
        exec("insert into PACMOV (lpu, indef, pk, prof, date_in, date_out, mesl, mkb, kdfact, dr_code, "
             "oper_list_id, mkb_list_id, onk_sl_list, st1, st9, st10, st14) values ('001', 101, 1, '029', "
             "'2026-11-01', '2026-11-10', '1234567', 'C50.1', 9, '12', 500, 600, 700, 1000.125, 200, 50, -5)",
             {});
        exec("insert into PACMOV (lpu, indef, pk, prof, date_in, date_out, mesl, mkb, onk_sl_list, st1) "
             "values ('001', 101, 2, '029', '2026-11-10', '2026-11-20', '7654321', 'C50.2', 700, 300)",
             {});
        // Item 42 is inserted before 41, yet the KSG rows come out as 41 then 42. The 1234.5678 is
        // written as 1234.57.
        exec("insert into KSG_MONEY (indef, lpu, st, money) values (101, 1, 42, 0)", {});
        exec("insert into KSG_MONEY (indef, lpu, st, money) values (101, 1, 41, 1234.5678)", {});
        exec("insert into ONK_SL (id, ds1_t, stad, sod) values (700, 1, 5, 45.5)", {});
        // The two treatments have 15 and 10 fractions. The log line "K_FR - 25" is their sum,
        // which does not fit the field and is written as 0.
        exec("insert into ZNO_LECHENIE (id_poly, id, tip_usl, k_fr, wei, hei, bsa) values (700, 1, 3, 15, '70.5', 170, '1.85')", {});
        exec("insert into ZNO_LECHENIE (id_poly, id, tip_usl, k_fr, wei, hei, bsa) values (700, 2, 2, 10, '9.5', 160, '1.7')", {});
        exec("insert into ZNO_LEK_PR (id_poly, id_onk_usl, id, date_inj, regnum, dose_inj, col_inj) "
             "values (700, 2, 1, '2026-11-05', 'R1', 150.5, 2)", {});
        // This injection on 30 December falls after both stays, which end on 20 November, and is
        // left out of the drug rows.
        exec("insert into ZNO_LEK_PR (id_poly, id_onk_usl, id, date_inj, regnum, dose_inj, col_inj) "
             "values (700, 2, 2, '2026-12-30', 'R2', 1, 1)", {});
        exec("insert into DIAG_RSLT_MOV (id_r_m, status, id_poly, diag_date) values ('0', '3', '700', '02.11.2026')", {});
        exec("insert into DIAG_RSLT_MOV (id_r_m, status, id_poly, diag_date) values ('5', '1', '700', '')", {});
        exec("insert into DIAG_RSLT_MOV (id_r_m, status, id_poly, diag_date) values ('5', '0', '700', '02.11.2026')", {});
        // The rows of operation list 0 are never written, even though they exist in the table.
        exec("insert into OPERLIST (id, nomk_id, npp_oper) values (500, 'A16.20.032', 1)", {});
        exec("insert into OPERLIST (id, nomk_id, npp_oper) values (0, 'A00', 1)", {});
        // 150 does not fit mr_n; it is written as 1 and logged as "MR_N - 150".
        exec("insert into MR_USL_N (id, npp_oper, npp, mr_n, prvs, code_md) values (500, 1, 1, 150, 76, 'D1')", {});
        // The device row has no date, and date_med reads back as 30 December 1899.
        exec("insert into MED_DEV (id, npp_oper, npp, code_meddev, number_ser) values (500, 1, 1, 123, 'SN1')", {});
        exec("insert into MKB_LIST (id, mkb) values (600, 'I10')", {});
        // This tariff row gives the first movement its tarif of 15000 and its group_cur of 2.
        exec("insert into MES_ALL_NEW (prof, lpu_rang, mes, kur, summa, date_begin, date_end) "
             "values ('029', 1, '1234567', 2, 15000, '2026-01-01', '2026-12-31')", {});
        exec("insert into DOCTORS (lpu, code, sname, fname, lname) values ('001', '12', ?, ?, ?)",
             {QStringLiteral("Сидоров"), QStringLiteral("Сидор"), QStringLiteral("Сидорович")});
        // The coefficients for articles 1, 9, 10 and 14, which become the tariff_c of those
        // payment rows.
        for (const auto& [st, koef] : {std::pair{1, 1.1}, std::pair{9, 0.9}, std::pair{10, 0.8}, std::pair{14, 2.0}})
            exec("insert into SPR_LPU_KOEF (lpu, date_bg, date_e, vid, st, koef) values ('001', '2026-01-01', "
                 "'2026-12-31', 1, ?, ?)", {st, koef});
        // The account row supplies the demand's period, 1 to 30 November.
        exec("insert into ACCOUNT (account, ac_date, lpu, period_beg, period_end) "
             "values (17, '2026-12-05', '001', '2026-11-01', '2026-11-30')", {});
        // Case 102 has no movements and no out-of-region row, so it writes a card and a person but
        // no stay.
        exec("insert into PACIENT (lpu, indef, nib, insur_c, out_prof, ksg, company, lpu_home) "
             "values ('001', 102, '777', 1, '029', '0', 9, '')", {});
    }

    // Reads from the current folder member, which transferWithFieldErrors and the transfer test
    // point elsewhere.
    std::vector<QVariantMap> rows(DbfTable t) { return dbftest::records(folder, t); }

    // Case 101, which has field errors, in a transfer.
    DbfExportResult transferWithFieldErrors()
    {
        // Assigns both request.folder and folder, so rows() reads the folder the transfer wrote
        // to.
        seed();
        request.packageMode = false;
        request.folder = folder = QDir(dir.path()).filePath(QStringLiteral("001send"));
        request.caseIds = {101};
        return exportDbfSet(s_db->db(), request, dialogs);
    }

    // kv.log is read as Windows-1251 text.
    QString logText() { return decodeText(dbftest::fileBytes(request.logPath), CodePage::Windows1251); }

    static std::unique_ptr<test::TempDatabase> s_db;
    QTemporaryDir dir;
    QString folder;
    DbfExportRequest request;
    ScriptedUserDialogs dialogs;
};

std::unique_ptr<test::TempDatabase> DbfExportRun::s_db;

TEST_F(DbfExportRun, PackageSetReadsBackFieldByField)
{
    seed();
    request.caseIds = {101, 102};
    const DbfExportResult r = exportDbfSet(s_db->db(), request, dialogs);
    ASSERT_TRUE(r.ok()) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(r.packageInsurerId, 5);
    EXPECT_TRUE(dialogs.shown.isEmpty()); // the package step goes on silently

    const auto cards = rows(DbfTable::Hospcard);
    ASSERT_EQ(cards.size(), 2u);
    // The two record ids differ in the digits after "1001": 26 for case 101, which has a discharge
    // date in 2026, and 99 for case 102, which has none.
    EXPECT_EQ(cards[0]["id_record"], QStringLiteral("1001260000012345"));
    EXPECT_EQ(cards[1]["id_record"], QStringLiteral("1001990000000777"));
    EXPECT_EQ(cards[0]["npp"], 1);
    EXPECT_EQ(cards[1]["npp"], 2);
    EXPECT_EQ(cards[0]["lpu"], 1);
    EXPECT_EQ(cards[0]["base_prof"], 29);
    // The arrival date is the first movement's date_in. The diagnosis C50.2 is the last movement's
    // mkb.
    EXPECT_EQ(cards[0]["arrival_d"], QDate(2026, 11, 1));
    EXPECT_EQ(cards[0]["ds_final"], QStringLiteral("C50.2"));
    EXPECT_EQ(cards[0]["account_n"], 17);
    EXPECT_EQ(cards[0]["ksg"], QStringLiteral("st29.001"));
    EXPECT_EQ(cards[1]["arrival_d"], QVariant());

    const auto persons = rows(DbfTable::Patinfo);
    ASSERT_EQ(persons.size(), 2u);
    EXPECT_EQ(persons[0]["surname"], QStringLiteral("Ив?нов"));
    EXPECT_EQ(persons[0]["house_n"], QStringLiteral("12/"));
    EXPECT_EQ(persons[0]["vpolis"], 3);
    EXPECT_EQ(persons[0]["area_c"], 40);
    EXPECT_EQ(persons[0]["area_r"], 45);
    EXPECT_EQ(persons[0]["fam_p"], QStringLiteral("ПЕТРОВ"));
    EXPECT_EQ(persons[0]["im_p"], QStringLiteral("ПЁТР"));
    EXPECT_EQ(persons[0]["ot_p"], QStringLiteral("Петрович"));
    EXPECT_EQ(persons[0]["w_p"], 1);
    EXPECT_EQ(persons[0]["smo_name"], QStringLiteral("СК Иногород"));
    EXPECT_EQ(persons[1]["area_c"], 45);
    EXPECT_EQ(persons[1]["area_r"], QVariant());
    EXPECT_EQ(persons[1]["vpolis"], QVariant());

    const auto deps = rows(DbfTable::Hospdep);
    ASSERT_EQ(deps.size(), 2u);
    EXPECT_EQ(deps[0]["nppd"], 1);
    EXPECT_EQ(deps[1]["nppd"], 2);
    EXPECT_EQ(deps[0]["k_fr"], 0); // 25 fractions do not fit N 1
    EXPECT_EQ(deps[0]["wei"], 70.5);
    EXPECT_EQ(deps[0]["bsa"], 1.85);
    EXPECT_EQ(deps[0]["hei"], 170);
    EXPECT_EQ(deps[0]["sod"], 46.0);
    EXPECT_EQ(deps[0]["group_cur"], 2);
    EXPECT_EQ(deps[0]["tarif"], 15000.0);
    EXPECT_EQ(deps[0]["doctor"], QStringLiteral("Сидоров Сидор Сидорович"));
    EXPECT_EQ(deps[0]["op_list"], 500);
    EXPECT_EQ(deps[0]["mkblist"], 600);
    EXPECT_EQ(deps[0]["kdfact"], 9);
    EXPECT_EQ(deps[1]["group_cur"], 0);
    EXPECT_EQ(deps[1]["op_list"], 0);

    const auto pay = rows(DbfTable::Hosppay);
    // Each movement gives 11 payment rows. The first loses its negative article 14, so 10 + 11
    // remain.
    ASSERT_EQ(pay.size(), 10u + 11u); // the negative article 14 of the first movement is left out
    QList<int> items;
    for (std::size_t i = 0; i < 10; ++i)
        items << pay[i]["item"].toInt();
    EXPECT_EQ(items, (QList<int>{1, 2, 9, 10, 16, 21, 22, 29, 30, 34}));
    // 1000.125 is written with two decimals as 1000.13.
    EXPECT_EQ(pay[0]["sum_item"], 1000.13);
    EXPECT_EQ(pay[0]["tariff_c"], 1.1);
    EXPECT_EQ(pay[2]["tariff_c"], 0.9);
    EXPECT_EQ(pay[3]["tariff_c"], 0.8);
    // Article 16 has no coefficient in SPR_LPU_KOEF and gets 0. Article 21 gets 1.0 without one.
    EXPECT_EQ(pay[4]["tariff_c"], 0.0);  // no article 16 coefficient
    EXPECT_EQ(pay[5]["tariff_c"], 1.0);  // article 21
    EXPECT_EQ(pay[5]["sum_item"], 0.0);
    EXPECT_EQ(pay[10]["nppd"], 2);

    const auto ksg = rows(DbfTable::Ksgpay);
    ASSERT_EQ(ksg.size(), 2u);
    EXPECT_EQ(ksg[0]["item"], 41);
    EXPECT_EQ(ksg[0]["sum_item"], 1234.57);
    // The KSG rows follow item order, not the order they were inserted in.
    EXPECT_EQ(ksg[1]["item"], 42);

    const auto ops = rows(DbfTable::Operlist);
    ASSERT_EQ(ops.size(), 1u); // the rows of list 0 never go out
    EXPECT_EQ(ops[0]["op_nomk"], QStringLiteral("A16.20.032"));
    const auto workers = rows(DbfTable::MrUslN);
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_EQ(workers[0]["mr_n"], 1);
    const auto devices = rows(DbfTable::MedDev);
    ASSERT_EQ(devices.size(), 1u);
    // This is the value the device row with no date of its own reads back as.
    EXPECT_EQ(devices[0]["date_med"], QDate(1899, 12, 30));
    ASSERT_EQ(rows(DbfTable::Mkblist).size(), 1u);

    // Two movements share the oncology list: each writes its rows twice.
    EXPECT_EQ(rows(DbfTable::OnkUsl).size(), 8u);
    // Eight diagnosis rows come from the shared list 700 being written once for each of the two
    // movements.
    const auto diag = rows(DbfTable::BDiag);
    ASSERT_EQ(diag.size(), 8u);
    EXPECT_EQ(diag[0]["diag_code"], 3);
    EXPECT_EQ(diag[0]["diag_rslt"], 0);
    EXPECT_EQ(diag[0]["rec_rslt"], 0);
    EXPECT_EQ(diag[0]["diag_date"], QDate(2026, 11, 2));
    EXPECT_EQ(diag[1]["diag_code"], 3);
    EXPECT_EQ(diag[1]["diag_rslt"], 5);
    EXPECT_EQ(diag[1]["rec_rslt"], 1);
    EXPECT_EQ(diag[1]["diag_date"], QVariant());
    const auto drugs = rows(DbfTable::LekPr);
    // Of the two injections, only the first, dated 5 November within the stays, is written.
    ASSERT_EQ(drugs.size(), 2u); // the injection after both stays is left out
    EXPECT_EQ(drugs[0]["regnum"], QStringLiteral("R1"));
    EXPECT_EQ(drugs[0]["dose_inj"], 1.0);
    EXPECT_EQ(rows(DbfTable::BProt).size(), 0u);

    // The demand total must equal the sum of every KSG and payment amount that went out, which
    // here is 2784.7.
    double sum = 0;
    for (const auto& t : {DbfTable::Ksgpay, DbfTable::Hosppay})
        for (const QVariantMap& row : rows(t))
            sum += row["sum_item"].toDouble();
    const auto demand = rows(DbfTable::Demand);
    ASSERT_EQ(demand.size(), 1u);
    EXPECT_DOUBLE_EQ(demand[0]["account_s"].toDouble(), sum);
    EXPECT_EQ(demand[0]["account_s"], 2784.7);
    EXPECT_EQ(demand[0]["lpu"], 1);
    EXPECT_EQ(demand[0]["pack_type"], 1);
    EXPECT_EQ(demand[0]["date_send"], QDate(2026, 12, 5));
    EXPECT_EQ(demand[0]["account_d"], QDate(2026, 12, 5));
    EXPECT_EQ(demand[0]["account_n"], 17);
    EXPECT_EQ(demand[0]["beg_period"], QDate(2026, 11, 1));
    EXPECT_EQ(demand[0]["end_period"], QDate(2026, 11, 30));
    EXPECT_EQ(demand[0]["rec_cnt"], 2);
    // The file count is 5, and the checksum of 316 is checked against its string.
    EXPECT_EQ(demand[0]["file_count"], 5);
    EXPECT_EQ(demand[0]["c_sum"], 316); // of "1105.12.20262501.11.202630.11.202605.12.2026172784.7"
    EXPECT_EQ(demand[0]["version"], QStringLiteral("2.3.0.118 09:05:00"));

    // Log lines are separated by CRLF.
    const QStringList log = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : {QStringLiteral("Ошибка в случае - 12345"), QStringLiteral("K_FR - 25"),
                                QStringLiteral("DOSE_INJ - 150.5"), QStringLiteral("house_n - 12/34"),
                                QStringLiteral("surname - Ив€нов"), QStringLiteral("MR_N - 150"),
                                QStringLiteral("sum_item (статья 14) - -5.00")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    // The log ends with the date line. It appears once because only case 101 logged errors.
    EXPECT_EQ(log.back(), QStringLiteral("05.12.2026"));
    EXPECT_EQ(log.count(QStringLiteral("05.12.2026")), 1); // the second case had no errors
}

// A transfer of case 102 alone, with a period from the request rather than from the account.
TEST_F(DbfExportRun, TransferLeavesChecksumAndVersionEmpty)
{
    seed();
    request.packageMode = false;
    request.folder = folder = QDir(dir.path()).filePath(QStringLiteral("001send"));
    request.periodBegin = QDate(2026, 10, 1);
    request.periodEnd = QDate(2026, 10, 31);
    request.caseIds = {102};
    ASSERT_TRUE(exportDbfSet(s_db->db(), request, dialogs).ok());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Перенос данных завершен. Данные перенесены в папку: ") + folder);
    const auto demand = rows(DbfTable::Demand);
    ASSERT_EQ(demand.size(), 1u);
    EXPECT_EQ(demand[0]["c_sum"], QVariant());
    EXPECT_EQ(demand[0]["version"], QString());
    EXPECT_EQ(demand[0]["account_n"], 0);
    // The account number is 0 but the account date is still written. The total is 0 because case
    // 102 has no payment rows.
    EXPECT_EQ(demand[0]["account_d"], QDate(2026, 12, 5));
    EXPECT_EQ(demand[0]["beg_period"], QDate(2026, 10, 1));
    EXPECT_EQ(demand[0]["end_period"], QDate(2026, 10, 31));
    EXPECT_EQ(demand[0]["account_s"], 0.0);
    // Without field errors no kv.log is created.
    EXPECT_FALSE(QFile::exists(request.logPath));
}

// The transfer says there is nothing once; the package leaves it to its
// report, which names the account.
TEST_F(DbfExportRun, EmptySelectionLeavesNoEarlierFiles)
{
    // Both modes are run. Each run plants a stale hospcard.dbf in the folder, which must be gone
    // afterwards even though nothing is exported.
    for (const bool package : {false, true}) {
        SCOPED_TRACE(package);
        ScriptedUserDialogs quiet;
        QDir().mkpath(folder);
        QFile old(QDir(folder).filePath(QStringLiteral("hospcard.dbf")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        // No case 999 exists, since this test seeds nothing, so the selection is empty.
        request.caseIds = {999};
        request.packageMode = package;
        const DbfExportResult r = exportDbfSet(s_db->db(), request, quiet);
        EXPECT_EQ(r.status, DbfExportResult::Status::NothingToExport);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(quiet.texts(), package ? QStringList()
                                         : QStringList{QStringLiteral("Данные по выбранным критериям отсутствуют")});
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    }
}

// Field errors in kv.log: the transfer's end message says so after the folder.
TEST_F(DbfExportRun, TransferWithFieldErrorsSaysSo)
{
    const DbfExportResult r = transferWithFieldErrors();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.fieldErrors);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Перенос данных завершен. Данные перенесены в папку: ") + folder
                                      + QStringLiteral("\nОшибки-kv.log: ") + QDir::toNativeSeparators(request.logPath));
}

// A kv.log that cannot take the lines is not pointed to: the end message
// says they were not written and why, and a failed case's reason, which
// only the log would hold, is told with it.
TEST_F(DbfExportRun, UnwritableLogIsSaidNotPointedTo)
{
    // A folder in the log's place: nothing can be appended to it.
    ASSERT_TRUE(QDir().mkpath(request.logPath));
    // The expected end-message line for a log that could not be written. It quotes the path and
    // the result's own failure reason.
    const auto logFailed = [&](const DbfExportResult& r) {
        return QStringLiteral("Ошибки полей не записаны: файл %1 не записывается (%2)")
            .arg(QDir::toNativeSeparators(request.logPath), r.logFailure);
    };
    const DbfExportResult r = transferWithFieldErrors();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.fieldErrors);
    EXPECT_FALSE(r.logFailure.isEmpty());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Перенос данных завершен. Данные перенесены в папку: ") + folder
                                      + QStringLiteral("\n") + logFailed(r));

    // A source whose movement read throws makes the first case fail after its card is taken from
    // the source.
    struct FailingSource : MemoryDbfExportSource {
        std::vector<DbfMovement> movements(qint64) override { throw std::runtime_error("нет связи с базой"); }
    } source;
    // The one synthetic case has nib "100001", the number the failure message names.
    source.caseRows = dbftest::syntheticCases(1)->caseRows;
    request.caseIds = {1};
    ScriptedUserDialogs quiet;
    const DbfExportResult failed = exportDbfSet(source, request, quiet);
    EXPECT_EQ(failed.status, DbfExportResult::Status::Failed);
    EXPECT_FALSE(failed.logFailure.isEmpty());
    // The first message names the failed case. The second joins the cancellation, the log failure
    // and the thrown text on separate lines.
    EXPECT_EQ(quiet.texts(), (QStringList{QStringLiteral("Мед карта где ошибка 100001"),
                                          QStringLiteral("Отмена выгрузки\n") + logFailed(failed)
                                              + QStringLiteral("\nнет связи с базой")}));
}

// A disk that fills up while the set is written is no case's fault: the
// message says the disk is full, and nothing of the set stays.
TEST_F(DbfExportRun, FullDiskIsToldAsSuchNotBlamedOnACase)
{
    // Cases in memory: no database file is written while the limit holds.
    MemoryDbfExportSource source;
    // Sixty cases with a long surname make the files outgrow the 4 KB limit set below.
    for (int i = 1; i <= 60; ++i) {
        DbfCase c;
        c.indef = i;
        c.lpu = QStringLiteral("001");
        c.nib = QString::number(500 + i);
        c.sur_name = QStringLiteral("Фамилия для объёма записи");
        c.out_prof = QStringLiteral("029");
        c.ksg = QStringLiteral("0");
        c.insur_c = 1;
        c.lpu_home = QString();
        source.caseRows.push_back(c);
        request.caseIds.push_back(i);
    }
    // Files may not grow beyond 4 KB: every write past it fails as on a full disk.
    struct rlimit before {};
    // The current limit is saved so it can be restored right after the export.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of ending
    // the process.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DbfExportResult r = exportDbfSet(source, request, dialogs);
    // The limit and the signal handler are restored before any check, so a failing expectation
    // cannot leave them in force for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_EQ(r.status, DbfExportResult::Status::Failed);
    // No case number is reported, since the failure is the disk's and not a case's.
    EXPECT_EQ(r.failedNib, QString());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Отмена выгрузки: на диске нет места, набор в папке %1 не записан")
                                               .arg(QDir::toNativeSeparators(folder))});
    // The files already written before the disk filled are removed, so the folder is left empty.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// One case of the coefficient test: its organisation, refusal flag, discharge date and movement
// date, and the article 9, article 10 and group_cur values expected for it.
struct PaymentCase {
    qint64 indef;
    const char* lpu;
    int otkaz;
    const char* outDate;
    const char* dateOut;
    QVariant article9, article10, groupCur;
};

TEST_F(DbfExportRun, CoefficientsOfPaymentRowsAndTheMesLookup)
{
    // Vid 1 coefficients for articles 9 and 10 over the whole range, and a vid 2 article 10
    // coefficient.
    exec("insert into SPR_LPU_KOEF (lpu, date_bg, date_e, vid, st, koef) values ('001', '2000-01-01', '2030-12-31', 1, 9, 0.9)", {});
    exec("insert into SPR_LPU_KOEF (lpu, date_bg, date_e, vid, st, koef) values ('001', '2000-01-01', '2030-12-31', 1, 10, 0.8)", {});
    exec("insert into SPR_LPU_KOEF (lpu, date_bg, date_e, vid, st, koef) values ('001', '2000-01-01', '2030-12-31', 2, 10, 0.5)", {});
    // Two tariff rows for M1 with different periods and different group_cur: 3 for January 2010, 4
    // for 1 to 15 November 2026.
    exec("insert into MES_ALL_NEW (prof, lpu_rang, mes, kur, summa, date_begin, date_end) "
         "values ('029', 1, 'M1', 3, 100, '2010-01-01', '2010-01-31')", {});
    exec("insert into MES_ALL_NEW (prof, lpu_rang, mes, kur, summa, date_begin, date_end) "
         "values ('029', 1, 'M1', 4, 100, '2026-11-01', '2026-11-15')", {});
    // Organisation "002" is named for article 9. Case 201, from that organisation, expects 1.25
    // there, which is a value no coefficient row holds.
    request.settings.article9Lpus = {QStringLiteral("002")};
    const PaymentCase cases[] = {
        // a subordinate organisation without its own article 10 coefficient
        {201, "002", 0, "2026-11-20", "2026-11-10", 1.25, 0.0, 4},
        // a refusal since October 2007
        {202, "001", 1, "2026-11-20", "2026-11-10", 0.9, 1.0, 4},
        {203, "001", 0, "2026-11-20", "2026-11-10", 0.9, 0.8, 4},
        // a January 2010 movement of a case discharged in February 2010
        {204, "001", 0, "2010-02-05", "2010-01-25", 0.9, 0.8, 0},
    };
    // Each case gets one movement of tariff M1 with 10 in articles 9 and 10. The movement date
    // serves as both its start and its end.
    for (const PaymentCase& k : cases) {
        exec("insert into PACIENT (lpu, indef, nib, otkaz, out_date, out_prof, ksg, lpu_home) "
             "values (?, ?, ?, ?, ?, '029', '0', '')",
             {QString::fromLatin1(k.lpu), k.indef, QString::number(k.indef), k.otkaz, QString::fromLatin1(k.outDate)});
        exec("insert into PACMOV (lpu, indef, pk, prof, date_in, date_out, mesl, st9, st10) "
             "values (?, ?, 1, '029', ?, ?, 'M1', 10, 10)",
             {QString::fromLatin1(k.lpu), k.indef, QString::fromLatin1(k.dateOut), QString::fromLatin1(k.dateOut)});
        request.caseIds.push_back(k.indef);
    }
    ASSERT_TRUE(exportDbfSet(s_db->db(), request, dialogs).ok()) << dialogs.texts().join(u'\n').toStdString();
    const auto deps = rows(DbfTable::Hospdep);
    const auto pay = rows(DbfTable::Hosppay);
    ASSERT_EQ(deps.size(), std::size(cases));
    // With a single movement per case, each case owns 11 consecutive payment rows, and offsets 2
    // and 3 within them are articles 9 and 10.
    ASSERT_EQ(pay.size(), 11 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].indef);
        EXPECT_EQ(pay[11 * i + 2]["item"], 9);
        EXPECT_EQ(pay[11 * i + 2]["tariff_c"], cases[i].article9);
        EXPECT_EQ(pay[11 * i + 3]["item"], 10);
        EXPECT_EQ(pay[11 * i + 3]["tariff_c"], cases[i].article10);
        EXPECT_EQ(pay[11 * i + 4]["tariff_c"], 1.0); // article 14
        EXPECT_EQ(pay[11 * i + 5]["tariff_c"], 0.0); // article 16 without a coefficient
        EXPECT_EQ(pay[11 * i + 7]["tariff_c"], 1.0); // article 22
        EXPECT_EQ(deps[i]["group_cur"], cases[i].groupCur);
    }
}

} // namespace
