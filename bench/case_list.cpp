// The case list of one organisation over 100,000 synthetic cases: opening it
// and reading the first screen of rows. The list reads rows on demand, so
// the cost should follow the rows shown, not the size of the table or of the
// organisation. For contrast, the same list opened as a dataset that reads
// every row at once.
//
//   bench_case_list [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 100000)

#include "CaseGenerator.h"

#include "data/CaseListWindow.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/SharedHelpers.h"
#include "data/SqlScript.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace taven;

struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    bench::GeneratedCases cases;
    bool ok = false;
};

BenchDatabase* database = nullptr;

// The statement of the case list's node "records without accounts" for one
// organisation, as the main window builds it.
QString caseListSql(const QString& lpu)
{
    const LpuFilters filters = buildLpuFilters(lpu, [](const QString&) { return QStringLiteral("error"); });
    return QStringLiteral("select * from pacient where  ") + pacientFilterText(false, lpu, filters)
        + QStringLiteral(" and account is null ") + QStringLiteral(" ");
}

void BM_CaseListFirstScreen(benchmark::State& state)
{
    const QString lpu = database->cases.organisations.at(int(state.range(0)));
    const int rows = int(state.range(1));
    const QString sql = caseListSql(lpu);
    CaseListWindow list(database->connection.database());
    for (auto _ : state) {
        list.open(sql, {}, rows);
        for (int r = 0; r < list.rowCount(); ++r)
            for (int c = 0; c < list.columnCount(); ++c)
                benchmark::DoNotOptimize(list.value(r, c));
        list.close();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CaseListFirstScreen)
    ->ArgsProduct({{0, 9}, {25, 50, 100, 400}})
    ->ArgNames({"org", "rows"})
    ->Unit(benchmark::kMillisecond);

void BM_CaseListDatasetOpen(benchmark::State& state)
{
    const QString lpu = database->cases.organisations.at(int(state.range(0)));
    Dataset list(database->connection, QStringLiteral("qPacient"));
    list.setSql(caseListSql(lpu));
    for (auto _ : state) {
        list.open();
        benchmark::DoNotOptimize(list.recordCount());
        list.close();
    }
}
BENCHMARK(BM_CaseListDatasetOpen)->Arg(0)->Arg(9)->ArgName("org")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchDatabase db;
    const int cases = qEnvironmentVariableIsSet("TAVEN_BENCH_CASES") ? qEnvironmentVariableIntValue("TAVEN_BENCH_CASES")
                                                                     : 100000;
    DatabaseLogin login;
    login.serverName = db.dir.filePath(QStringLiteral("bench.fdb"));
    QString error;
    if (!createDatabaseWithSchema(login, schemaScript(), &error, false) || !db.connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase sql = db.connection.database();
    try {
        db.cases = bench::generateCases(sql, cases);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "generator: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%d cases, %d movements generated in %lld ms\n", db.cases.cases, db.cases.movements,
                 static_cast<long long>(timer.elapsed()));
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
