// The statistics browser's first screen ("Все записи") over the largest
// organisation at 10,000 and 100,000 synthetic cases: the case list opened
// on demand with the grid's columns and its first screen of text, the first
// case whole and its movements, beside the bare read of the first 200 cases
// by a plain forward-only query in the same run. The bars of totals are
// filled after the first screen and measured apart (BM_StatsBars). Aim:
// under 300 ms and flat from 10,000 to 100,000 cases.
//
//   bench_stats_browser [--benchmark_filter=...]
//   TAVEN_BENCH_SIZES=10000,100000 (the default) sets the sizes.

#include "CaseGenerator.h"

#include "batch/Selection.h"
#include "batch/StatBrowser.h"
#include "batch/StatColumns.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/RowCursorModel.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using namespace taven;

// Rows that make up one screen. The bare read and the grid loop both stop after this many rows, so
// their timings cover the same amount of data.
constexpr int kScreenRows = 200;

// One generated database per size. The directory is declared before the connection, so it is
// destroyed after it: the connection closes before its files are removed. The directory also holds
// the kv.ini that the column setup reads.
struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    bench::GeneratedCases cases;
};

// Keeps every database alive until the run ends, because each registered benchmark holds a raw
// pointer into one of them.
std::vector<std::unique_ptr<BenchDatabase>> databases;

// Times one read of up to kScreenRows of the organisation's cases, touching every column of every
// row, and returns milliseconds. The query is forward-only, so the driver need not keep rows it
// has already passed.
double bareReadMs(const QSqlDatabase& db, const QString& lpu)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select a.* from pacient a where a.lpu = ?"));
    q.addBindValue(lpu);
    q.exec();
    const int columns = q.record().count();
    for (int r = 0; r < kScreenRows && q.next(); ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
    // The result set is released before the timer is read, so closing the cursor is counted in the
    // time.
    q.finish();
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_BareRead200(benchmark::State& state, BenchDatabase* db)
{
    // Every benchmark here reads the first generated organisation.
    const QString lpu = db->cases.organisations.value(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(bareReadMs(db->connection.database(), lpu));
    state.counters["cases"] = db->cases.cases;
}

void BM_StatsBrowserFirstScreen(benchmark::State& state, BenchDatabase* db)
{
    const QString lpu = db->cases.organisations.value(0);
    std::vector<double> bare;
    // Fifteen bare reads run before the timed loop and are sorted, so the element at index 7
    // serves as the median baseline.
    for (int i = 0; i < 15; ++i)
        bare.push_back(bareReadMs(db->connection.database(), lpu));
    std::sort(bare.begin(), bare.end());
    const IniFile ini(db->dir.filePath(QStringLiteral("kv.ini")));
    QElapsedTimer t;
    qint64 ns = 0;
    int shown = 0;
    // The timer restarts each iteration and the nanoseconds are summed by hand, so setup outside
    // the loop is not counted.
    for (auto _ : state) {
        t.start();
        Dataset current(db->connection, QStringLiteral("statquery"));
        Dataset movements(db->connection, QStringLiteral("statmov"));
        applyStatColumns(current, statCaseColumns(), ini, QString::fromLatin1(StatCaseSection));
        applyStatColumns(movements, statMovementColumns(), ini, QString::fromLatin1(StatMovementSection));
        current.setSql(statCurrentCaseSql());
        movements.setSql(QStringLiteral("select * from pacmov where indef = :indef"));
        // Links movements to current by INDEF, so movements must be opened after current has its
        // case.
        movements.setMaster(&current, {{QStringLiteral("INDEF"), QStringLiteral("indef")}});
        RowCursorModel cases(db->connection.database(), QStringLiteral("INDEF"), &current);
        const BoundSql all = statAllCasesSql(lpu);
        cases.open(all.sql, all.params);
        // The current case is taken from the list's first row, so this must come after
        // cases.open() and before current.open().
        current.setParam(QStringLiteral("indef"), cases.value(0, QStringLiteral("INDEF")));
        current.open();
        movements.open();
        cases.rebuildColumns();
        for (int r = 0; r < std::min(kScreenRows, cases.rowCount()); ++r)
            for (int c = 0; c < cases.columnCount(); ++c)
                benchmark::DoNotOptimize(cases.data(cases.index(r, c)));
        shown = cases.rowCount();
        // Detaches movements from current before both datasets are destroyed at the end of the
        // iteration.
        movements.setMaster(nullptr, {});
        ns += t.nsecsElapsed();
    }
    // Mean per iteration in milliseconds. For example, three iterations totalling 600,000,000 ns
    // give 200 ms.
    const double ms = double(ns) / 1e6 / double(state.iterations());
    const double bareMs = bare[bare.size() / 2];
    state.counters["cases"] = db->cases.cases;
    state.counters["shown"] = shown;
    state.counters["bare_read_ms"] = bareMs;
    // The first screen as a multiple of the bare read: 150 ms against a 50 ms median gives 3.
    state.counters["x_bare_read"] = ms / bareMs;
}

// Apart: the case query read whole (as the browser read it before it read
// on demand), and the bars.
void BM_StatsCaseQuery(benchmark::State& state, BenchDatabase* db)
{
    const QString lpu = db->cases.organisations.value(0);
    const IniFile ini(db->dir.filePath(QStringLiteral("kv.ini")));
    for (auto _ : state) {
        Dataset cases(db->connection, QStringLiteral("statquery"));
        applyStatColumns(cases, statCaseColumns(), ini, QString::fromLatin1(StatCaseSection));
        statAllCasesSql(lpu).bindTo(cases);
        cases.open();
        // Reading the record count makes the open dataset's result used, so the whole-read work is
        // not optimised away.
        benchmark::DoNotOptimize(cases.recordCount());
    }
    state.counters["cases"] = db->cases.cases;
}

void BM_StatsBars(benchmark::State& state, BenchDatabase* db)
{
    const QString lpu = db->cases.organisations.value(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(allRecordsBars(db->connection, lpu).count.size());
    state.counters["cases"] = db->cases.cases;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object exists before any database is opened and outlives every benchmark.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (const int size : bench::benchSizes()) {
        auto db = std::make_unique<BenchDatabase>();
        DatabaseLogin login;
        // If opening or filling any size's database fails, the program exits with 1 before any
        // benchmark runs.
        if (!bench::openBenchDatabase(db->dir.path(), db->connection, login) ||
            !bench::generateBenchCases(db->connection, size, db->cases))
            return 1;
        BenchDatabase* d = db.get();
        // Each name gets the size, as in "BM_StatsBars/cases:10000".
        const std::string suffix = "/cases:" + std::to_string(size);
        benchmark::RegisterBenchmark(("BM_BareRead200" + suffix).c_str(), BM_BareRead200, d)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_StatsBrowserFirstScreen" + suffix).c_str(), BM_StatsBrowserFirstScreen, d)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_StatsCaseQuery" + suffix).c_str(), BM_StatsCaseQuery, d)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_StatsBars" + suffix).c_str(), BM_StatsBars, d)->Unit(benchmark::kMillisecond);
        // Moving the unique_ptr leaves the object in place, so the pointer d handed to the
        // benchmarks stays valid.
        databases.push_back(std::move(db));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The databases are freed before the application object goes out of scope.
    databases.clear();
    return 0;
}
