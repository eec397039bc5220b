// The DBF exchange set of 10,000 synthetic cases (two movements each, every
// fifth out-of-region, every tenth with an oncology list), written by the
// export from cases held in memory, beside shapelib writing the very same
// records (read back from that set into memory) straight into the same
// seventeen tables: the limit the export's own work is measured against.
// The goal is the export within twice that limit.
//
//   bench_dbf_export [--benchmark_filter=...]
//   TAVEN_BENCH_CASES=10000 (the default) sets the number of cases.

#include "DbfSyntheticCases.h"
#include "ShapelibFloor.h"

#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace taven;
using namespace taven::exchange;

int caseCount()
{
    const int n = qEnvironmentVariableIntValue("TAVEN_BENCH_CASES");
    return n > 0 ? n : 10000;
}

DbfExportRequest requestFor(const QString& folder, const QString& log, int count)
{
    DbfExportRequest r;
    for (int i = 1; i <= count; ++i)
        r.caseIds.push_back(i);
    r.folder = folder;
    r.packageMode = true;
    r.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
    r.logPath = log;
    r.account = {17, QDate(2026, 12, 5)};
    r.programVersion = QStringLiteral("1.0.0.1");
    return r;
}

struct Bench {
    std::unique_ptr<MemoryDbfExportSource> source;
    std::vector<taven::bench::RawTable> raw;
    int cases = 0;
    qint64 records = 0;
};
Bench* g_bench = nullptr;

double writeBare(const QString& folder)
{
    return taven::bench::writeRawTables(g_bench->raw, folder);
}

void BM_BareShapelibWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        writeBare(dir.path());
    state.counters["records"] = static_cast<double>(g_bench->records);
}
BENCHMARK(BM_BareShapelibWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportDbfSet(benchmark::State& state)
{
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    const DbfExportRequest request =
        requestFor(QDir(dir.path()).filePath(QStringLiteral("001pac")), QDir(dir.path()).filePath(QStringLiteral("kv.log")),
                   g_bench->cases);
    double bare = 0;
    for (auto _ : state) {
        if (!exportDbfSet(*g_bench->source, request, dialogs).ok())
            state.SkipWithError("export failed");
        state.PauseTiming();
        bare = writeBare(dir.path());
        state.ResumeTiming();
    }
    state.counters["cases"] = g_bench->cases;
    state.counters["bare_write_ms"] = bare;
}
BENCHMARK(BM_ExportDbfSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench b;
    b.cases = caseCount();
    try {
        b.source = dbftest::syntheticCases(b.cases);
        QTemporaryDir dir;
        ScriptedUserDialogs dialogs;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
        if (!exportDbfSet(*b.source, requestFor(folder, QDir(dir.path()).filePath(QStringLiteral("kv.log")), b.cases),
                          dialogs)
                 .ok()) {
            std::fprintf(stderr, "set-up: export failed: %s\n", qPrintable(dialogs.texts().join(u'\n')));
            return 1;
        }
        QStringList names;
        for (const DbfTableLayout& layout : dbfSetTables())
            names << dbfFileName(layout.table);
        b.raw = taven::bench::readRawTables(folder, names);
        for (const taven::bench::RawTable& t : b.raw)
            b.records += static_cast<qint64>(t.records.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%d cases, %lld records in 17 tables\n", b.cases, static_cast<long long>(b.records));
    g_bench = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
