// The batch dialog's cost recalculation of a period on an embedded database:
// 10,000 cases of 2024 of two movements outside any account, each regrouped
// and priced in its own savepoint, one commit at the end. Beside it the bare
// read of the same cases, their movements and services. The aim: under 6 s
// for the 10,000 (seconds of BM_RecalcCostForPeriod), on the way to a year of
// 100,000 cases within a minute.
//
//   bench_batch_runs [--benchmark_filter=...]
//   TAVEN_BENCH_CASES: the cases generated (default 50000; about a fifth have
//   two movements, and those are moved into 2024); at most 10,000 are priced.

#include "CaseGenerator.h"

#include "batch/BatchRuns.h"
#include "cost/CostCaseSource.h"
#include "cost/KsgPipelineSource.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace taven;

constexpr int kPeriodCases = 10000;

struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    std::vector<qint64> cases;  // of 2024, two movements, in no account
    QStringList lpus;           // of each case
};

BenchDatabase* database = nullptr;

void BM_BareRead(benchmark::State& state)
{
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const QSqlDatabase db = database->connection.database();
        SqlCostCaseSource cases(db);
        SqlKsgPipelineSource services(db);
        for (std::size_t i = 0; i < database->cases.size(); ++i) {
            const int indef = int(database->cases[i]);
            benchmark::DoNotOptimize(cases.caseRow(indef, database->lpus[qsizetype(i)]));
            benchmark::DoNotOptimize(cases.movements(indef));
            benchmark::DoNotOptimize(services.services(indef));
        }
        state.counters["seconds"] = double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["cases"] = double(database->cases.size());
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecalcCostForPeriod(benchmark::State& state)
{
    ScriptedUserDialogs dialogs;
    TDM dm(database->connection, dialogs);
    BatchRunResult result;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        CaseRunInput input;
        input.cases = database->cases;
        input.folder = database->dir.path();
        result = recalcCostForPeriod(dm, dialogs, input);
        state.counters["seconds"] = double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["cases"] = result.selected;
    state.counters["failed"] = double(result.failedNibs.size());
    state.counters["committed"] = result.committed ? 1 : 0;
}
BENCHMARK(BM_RecalcCostForPeriod)->Unit(benchmark::kMillisecond)->Iterations(1);

// Cases of two movements of any year moved into 2024 and out of accounts,
// with KSGs of 2024 and a level for every organisation.
void prepare(BenchDatabase& db, const bench::GeneratedCases& generated)
{
    QSqlDatabase sql = db.connection.database();
    bench::preparePricing2024(sql, generated.organisations);
    db.connection.commitRestart();
    QList<QVariantList> picked;  // indef, lpu, years to move
    {
        QSqlQuery q = sql::run(sql, QStringLiteral("select first %1 p.indef, p.lpu, 2024 - extract(year from "
                                                   "max(m.date_out)) from pacient p join pacmov m on m.indef = p.indef "
                                                   "group by p.indef, p.lpu having count(*) = 2 and "
                                                   "sum(iif(m.prof = '90', 1, 0)) = 0 order by p.indef")
                                        .arg(kPeriodCases));
        while (q.next())
            picked.append({q.value(0), q.value(1), q.value(2)});
    }
    sql::Statement cases(sql, QStringLiteral("update pacient set out_date = dateadd(? year to out_date), in_date = "
                                             "dateadd(? year to in_date), account = null, ac_date = null "
                                             "where indef = ?"));
    sql::Statement movements(sql, QStringLiteral("update pacmov set date_in = dateadd(? year to date_in), "
                                                 "date_out = dateadd(? year to date_out) where indef = ?"));
    sql::Statement lists(sql, QStringLiteral("select oper_list_id from pacmov where indef = ? "
                                             "and oper_list_id is not null"));
    sql::Statement operations(sql, QStringLiteral("update operlist set data_oper = dateadd(? year to data_oper) "
                                                  "where id = ?"));
    for (const QVariantList& c : picked) {
        const int years = c[2].toInt();
        if (years != 0) {
            cases.exec({years, years, c[0]});
            movements.exec({years, years, c[0]});
            QVariantList ids;
            for (QSqlQuery& q = lists.run({c[0]}); q.next();)
                ids << q.value(0);
            for (const QVariant& id : ids)
                operations.exec({years, id});
        }
        db.cases.push_back(c[0].toLongLong());
        db.lpus << c[1].toString().trimmed();
    }
    db.connection.commitRestart();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The set-up's statements over every generated case run longer than a
    // user's statement may wait.
    setLockWaitLimit(std::chrono::minutes(30));

    BenchDatabase db;
    DatabaseLogin login;
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(db.dir.path(), db.connection, login) ||
        !bench::generateBenchCases(db.connection, bench::benchCaseCount(50000), generated))
        return 1;
    try {
        prepare(db, generated);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%zu cases of 2024 with two movements; aim: the period's recalculation under 6 s "
                         "for 10,000, beside the bare read\n",
                 db.cases.size());
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
