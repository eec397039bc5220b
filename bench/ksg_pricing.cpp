// Pricing KSG cases of 2024 of two movements on an embedded database, as
// account formation prices them: one engine for the run, each case regrouped
// movement by movement with the 2024 grouper, priced by the 2024 pipeline and
// stored (KSG_MONEY, SUMMA, PACMOV_KSG, KOEF_KSG). Beside it the bare read of
// the same cases (the case row as the dispatcher reads it, its movements and
// their services), the
// limit a pricing that reads every case approaches. The aim: under 5 ms a case
// (ms_per_case of BM_PriceCases2024), printed beside the bare read's.
//
//   bench_ksg_pricing [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 20000)

#include "CaseGenerator.h"

#include "cost/KsgCostEngine.h"
#include "cost/KsgPipeline.h"
#include "data/Connection.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace taven;

struct PricedCase {
    QString lpu;
    int indef = 0;
    QString ksg;
};

struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    std::vector<PricedCase> cases;  // discharged in 2024, two movements outside profile 90
};

BenchDatabase* database = nullptr;

constexpr int kPricedCases = 500;

std::size_t caseCount(benchmark::State& state)
{
    return std::min(std::size_t(state.range(0)), database->cases.size());
}

// Wall-clock milliseconds a case over the timed loop.
double msPerCase(const QElapsedTimer& timer, std::size_t n)
{
    return n ? double(timer.nsecsElapsed()) / 1e6 / double(n) : 0.0;
}

void BM_BareRead(benchmark::State& state)
{
    const std::size_t n = caseCount(state);
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const QSqlDatabase db = database->connection.database();
        CostCaseHeaderReader headers(db);
        SqlCostCaseSource cases(db);
        SqlKsgPipelineSource services(db);
        for (std::size_t i = 0; i < n; ++i) {
            const PricedCase& c = database->cases[i];
            benchmark::DoNotOptimize(headers.read({c.lpu, c.indef}));
            benchmark::DoNotOptimize(cases.movements(c.indef));
            benchmark::DoNotOptimize(services.services(c.indef));
        }
        state.counters["ms_per_case"] = msPerCase(timer, n);
    }
}
BENCHMARK(BM_BareRead)->Arg(kPricedCases)->ArgName("cases")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PriceCases2024(benchmark::State& state)
{
    const std::size_t n = caseCount(state);
    int notPriced = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        Connection& connection = database->connection;
        const QSqlDatabase db = connection.database();
        KsgCostEngine engine(connection, std::make_shared<SqlCostReferenceSource>(db),
                             std::make_shared<SqlCostCaseSource>(db), CostSiteRules{});
        CostCaseHeaderReader headers(db);
        for (std::size_t i = 0; i < n; ++i) {
            const PricedCase& c = database->cases[i];
            // The case as the dispatcher reads it, priced by its KSG.
            std::optional<CostCaseHeader> h = headers.read({c.lpu, c.indef});
            if (!h) {
                ++notPriced;
                continue;
            }
            h->ksg = c.ksg;
            h->rezobr = 101;
            const KsgCostOutcome o = engine.CalcKsgCost(*h);
            if (!o.isPriced() && notPriced++ < 3)
                std::fprintf(stderr, "not priced: %s\n", qPrintable(o.reason()));
        }
        state.counters["ms_per_case"] = msPerCase(timer, n);
        state.PauseTiming();
        connection.rollbackRestart();
        state.ResumeTiming();
    }
    state.counters["not_priced"] = notPriced;
}
BENCHMARK(BM_PriceCases2024)->Arg(kPricedCases)->ArgName("cases")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchDatabase db;
    DatabaseLogin login;
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(db.dir.path(), db.connection, login) ||
        !bench::generateBenchCases(db.connection, bench::benchCaseCount(20000), generated))
        return 1;
    try {
        QSqlDatabase sql = db.connection.database();
        bench::preparePricing2024(sql, generated.organisations);
        db.connection.commitRestart();
        QSqlQuery q = sql::run(sql, QStringLiteral(
                                        "select p.lpu, p.indef, p.ksg from pacient p where "
                                        "(select count(*) from pacmov m where m.indef = p.indef and m.prof <> '90') = 2 "
                                        "and (select max(m.date_out) from pacmov m where m.indef = p.indef "
                                        "and m.prof <> '90') >= '2024-01-01' order by p.indef"));
        while (q.next())
            db.cases.push_back({q.value(0).toString().trimmed(), q.value(1).toInt(), q.value(2).toString().trimmed()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%zu cases of 2024 with two movements; aim: under 5 ms a case, beside the bare read\n",
                 db.cases.size());
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
