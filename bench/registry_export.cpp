// The registry export of one account of 10,000 synthetic cases of two
// movements each (a KSG on every movement): the account read, built and
// written as its XML pair with xml.log on an embedded database. Beside it,
// what the writing alone costs: the writers producing the same pair from the
// record in memory, and libxml2 saving the same data file's tree. Aim:
// under 3 s for the whole export.
//
//   bench_registry_export [--benchmark_filter=...]
//   TAVEN_BENCH_CASES sets the number of cases (10,000 by default).

#include "CaseGenerator.h"

#include "exchange/registry/AccountXmlExport.h"
#include "exchange/xml/XmlParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <memory>

namespace {

using namespace taven;

const QString kLpu = QStringLiteral("123");

struct BenchAccount {
    QTemporaryDir dir;
    Connection connection;
    int cases = 0;
};

std::unique_ptr<BenchAccount> account;

QSqlQuery prepared(QSqlDatabase& db, const char* text)
{
    QSqlQuery q(db);
    if (!q.prepare(QString::fromUtf8(text)))
        std::fprintf(stderr, "prepare failed: %s\n", qPrintable(q.lastError().text()));
    return q;
}

bool run(QSqlQuery& q, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (q.exec())
        return true;
    std::fprintf(stderr, "insert failed: %s\n", qPrintable(q.lastError().text()));
    return false;
}

bool fillAccount(Connection& connection, int cases)
{
    QSqlDatabase db = connection.database();
    QSqlQuery ref(db);
    for (const char* text : {"insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'СК Здоровье')",
                             "insert into V020_RECODE (PROF_ID, ID_V020) values ('12', 29)",
                             "insert into SPR_BAZ_STAV (ZNACHENIE, DATE_BEGIN, DATE_END) values (25986.7, '2024-01-01', '2024-12-31')",
                             "insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st13.005', 1.2, '2024-01-01', '2024-12-31')",
                             "insert into ACCOUNT (ID, ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (1, 7, '2025-01-15', '123', 3)"})
        if (!ref.exec(QString::fromUtf8(text))) {
            std::fprintf(stderr, "reference failed: %s\n", qPrintable(ref.lastError().text()));
            return false;
        }
    QSqlQuery pacient = prepared(db, "insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, DOCTYPE, "
                                     "NUMBER, COMPANY, SEX, BDATE, INSUR_C, PASPORTTYPE, PSERIA, PNUMBER, FORM_POM, "
                                     "REZOBR, ISHOD, DIRECT_ID, SUMMA, ACCOUNT, AC_DATE) values (?, ?, ?, 'Иванов', "
                                     "'Иван', 'Иванович', 6, ?, 2, 1, '1960-05-04', 1, 1, '3604', '123456', 1, 101, 101, "
                                     "1, ?, 7, '2025-01-15')");
    QSqlQuery pacmov = prepared(db, "insert into PACMOV (LPU, INDEF, PK, PROF, PROFIL, OTDELENIE, DATE_IN, DATE_OUT, MKB, "
                                    "KDFACT, PRVS, DR_CODE, SUMMA) values (?, ?, ?, '12', 97, '01', ?, ?, 'I20.0', ?, "
                                    "76, '101', ?)");
    QSqlQuery ksg = prepared(db, "insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (?, ?, ?, 'st13.005')");
    const QDate start(2024, 12, 1);
    for (int indef = 1; indef <= cases; ++indef) {
        const double summa = 1000.0 + indef % 997 + 0.1 * (indef % 10);
        if (!run(pacient, {kLpu, indef, QStringLiteral("%1/24").arg(indef),
                           QStringLiteral("%1").arg(635000000000000LL + indef), summa}))
            return false;
        for (int m = 0; m < 2; ++m) {
            const int pk = indef * 10 + m;
            const QDate in = start.addDays(indef % 20 + m * 4);
            if (!run(pacmov, {kLpu, indef, pk, in, in.addDays(4), 4, summa / 2}) ||
                !run(ksg, {indef, pk, m + 1}))
                return false;
        }
    }
    connection.commitRestart();
    return true;
}

Struct_Account benchAccount()
{
    Struct_Account a;
    a.AccountLpu = kLpu;
    a.AccountNumber = QStringLiteral("7");
    a.AccountDate = QStringLiteral("15.01.2025");
    a.WorkStatus = 3;
    a.XmlType = XmlFileTypeOf(3);
    return a;
}

void BM_RegistryExport(benchmark::State& state)
{
    QTemporaryDir out;
    int written = 0;
    for (auto _ : state) {
        // One exporter per export, as the package step makes one per run.
        SqlRegistryExportSource source(account->connection.database());
        AccountXmlExport exporter(source, QStringLiteral("63"), {kLpu});
        const AccountXmlOutcome outcome = exporter.ExportAccount(benchAccount(), out.path());
        if (!outcome.ok)
            state.SkipWithError(outcome.message.toStdString().c_str());
        state.PauseTiming();
        written = outcome.ok ? account->cases : 0;
        QFile::remove(outcome.dataPath);
        QFile::remove(outcome.personsPath);
        state.ResumeTiming();
    }
    account->connection.rollbackRestart();  // the package numbers drawn
    state.counters["cases"] = written;
}

// The account read and built into the record, nothing written.
void BM_BuildRecord(benchmark::State& state)
{
    for (auto _ : state) {
        SqlRegistryExportSource source(account->connection.database());
        RegistryExport build(source, QStringLiteral("63"), {});
        benchmark::DoNotOptimize(build.Build(benchAccount(), {kLpu}).ZAPS.Count);
    }
    account->connection.rollbackRestart();
}

// The writers alone, from the record in memory, and libxml2's own save of
// the data file's tree.
void BM_WritersFromMemory(benchmark::State& state)
{
    SqlRegistryExportSource source(account->connection.database());
    RegistryExport build(source, QStringLiteral("63"), {});
    TXML_PARSER parser;
    parser.Registry() = build.Build(benchAccount(), {kLpu});
    parser.SetFileType(XmlFileTypeH);
    account->connection.rollbackRestart();
    QTemporaryDir out;
    const QString data = out.filePath(QStringLiteral("data.xml"));
    const QString persons = out.filePath(QStringLiteral("persons.xml"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.WriteDataFile(data));
        benchmark::DoNotOptimize(parser.WritePersonsFile(persons));
    }
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(data).constData(), nullptr, XML_PARSE_NOBLANKS);
    const QByteArray saved = QFile::encodeName(out.filePath(QStringLiteral("libxml2.xml")));
    QElapsedTimer t;
    t.start();
    xmlSaveFormatFileEnc(saved.constData(), doc, "windows-1251", 1);
    state.counters["libxml2_save_data_ms"] = double(t.nsecsElapsed()) / 1e6;
    state.counters["data_file_bytes"] = double(QFileInfo(data).size());
    xmlFreeDoc(doc);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    account = std::make_unique<BenchAccount>();
    account->cases = bench::benchCaseCount(10000);
    DatabaseLogin login;
    if (!bench::openBenchDatabase(account->dir.path(), account->connection, login))
        return 1;
    QElapsedTimer t;
    t.start();
    if (!fillAccount(account->connection, account->cases))
        return 1;
    std::fprintf(stderr, "account of %d cases written in %.1f s\n", account->cases, double(t.elapsed()) / 1000.0);
    benchmark::RegisterBenchmark("BM_RegistryExport", BM_RegistryExport)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_BuildRecord", BM_BuildRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("BM_WritersFromMemory", BM_WritersFromMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    account.reset();
    return 0;
}
