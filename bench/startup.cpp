// The start of the data module on a database that is already up to date, as
// at every start of an installation: every structure check, the seed rows,
// the flags of [Up], the reference files and script folders (none present),
// the templates (in place) and the working organisation. The goal is well
// under 300 ms embedded; the structure checks should cost one reading of the
// system tables.
//
//   bench_startup [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 20000)

#include "CaseGenerator.h"

#include "data/Connection.h"
#include "data/DM.h"
#include "data/SchemaCheck.h"
#include "data/Startup.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace taven;

struct BenchStart {
    QTemporaryDir dir;
    Connection connection;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<TDM> dm;

    QString programDir() const { return dir.path() + QLatin1Char('/'); }
};

BenchStart* start = nullptr;

void runSteps(benchmark::State& state, int first, int last)
{
    int reads = 0;
    for (auto _ : state) {
        DataModuleStartup startup(*start->dm, *start->settings, start->programDir());
        const StartupResult r = startup.run(first, last);
        if (!r.completed) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        reads = startup.schema().reads();
    }
    state.counters["system_table_reads"] = reads;
    state.counters["messages"] = start->dialogs.shown.size();
}

void BM_StartupWhole(benchmark::State& state)
{
    runSteps(state, 1, DataModuleStartup::StepCount);
}
BENCHMARK(BM_StartupWhole)->Unit(benchmark::kMillisecond);

void BM_StartupStructureChecks(benchmark::State& state)
{
    runSteps(state, 3, 29);
}
BENCHMARK(BM_StartupStructureChecks)->Unit(benchmark::kMillisecond);

// One reading of the system tables, which every structure check shares.
void BM_Snapshot(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SchemaSnapshot::read(start->connection.database()));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchStart s;
    const int cases = bench::benchCaseCount(20000);
    DatabaseLogin login;
    if (!bench::openBenchDatabase(s.dir.path(), s.connection, login, true))
        return 1;
    try {
        QSqlDatabase sql = s.connection.database();
        const bench::GeneratedCases generated = bench::generateCases(sql, cases);
        std::fprintf(stderr, "%d cases, %d movements\n", generated.cases, generated.movements);
        QFile ini(s.dir.filePath(QStringLiteral("kv.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        QTextStream out(&ini);
        out << "[Start]\nLpu=" << generated.organisations.value(0, QStringLiteral("001")) << "\n[DataBase]\nserver_name="
            << login.serverName << "\n";
        out.flush();
        ini.close();
        s.settings = std::make_unique<SettingsFile>(ini.fileName());
        s.dm = std::make_unique<TDM>(s.connection, s.dialogs);

        // The first start of the installation: seed rows, one-time steps,
        // templates. What is measured is every start after it.
        DataModuleStartup first(*s.dm, *s.settings, s.programDir());
        const StartupResult r = first.run();
        if (!r.completed) {
            std::fprintf(stderr, "first start failed at step %d: %s\n", r.failedStep, qPrintable(r.error));
            return 1;
        }
        s.dialogs.clear();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }

    start = &s;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    start = nullptr;
    return 0;
}
