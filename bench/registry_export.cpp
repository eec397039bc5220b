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
#include "ExportAccount.h"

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

const QString& kLpu = bench::kExportLpu;

struct BenchAccount {
    QTemporaryDir dir;
    Connection connection;
    int cases = 0;
};

std::unique_ptr<BenchAccount> account;

Struct_Account benchAccount()
{
    Struct_Account a;
    a.AccountLpu = kLpu;
    a.Account = AccountKey{7, QDate(2025, 1, 15)};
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
    if (!bench::writeExportAccount(account->connection, account->cases, 3))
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
