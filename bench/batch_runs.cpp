// The batch dialog's cost recalculation of a year on an embedded database:
// every generated case moved into 2024 and out of any account, regrouped and
// priced, each case in its own savepoint, one commit at the end. Beside it
// the floor: a set read of the rows pricing reads (the case rows, their
// movements, further diagnoses and services), a slice of keys at a time.
// The aim: a year of 100,000 cases under 60 s on two cores (run it pinned:
// taskset -c 0,1); ms_per_case shows the figure of a smaller year.
//
//   bench_batch_runs [--benchmark_filter=...]
//   TAVEN_BENCH_CASES: the cases of the year (default 100,000).

#include "CaseGenerator.h"

#include "batch/BatchRuns.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/KeySlices.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace taven;

struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    std::vector<qint64> cases;  // every case, of 2024, in no account
};

BenchDatabase* database = nullptr;

void msPerCase(benchmark::State& state, const QElapsedTimer& timer, std::size_t cases)
{
    state.counters["seconds"] = double(timer.nsecsElapsed()) / 1e9;
    state.counters["ms_per_case"] = cases ? double(timer.nsecsElapsed()) / 1e6 / double(cases) : 0.0;
}

// The floor: every row pricing reads, by set, a range of keys at a time.
void BM_SetRead(benchmark::State& state)
{
    const QSqlDatabase db = database->connection.database();
    const std::pair<const char*, const char*> reads[] = {
        {"select indef, lpu, nib, out_date, vmp, otkaz, out_mes, rezobr, ksg, effect, kanak, ksg2, sex, bdate, pr_m, "
         "immuno, post, amicrob, kons_ger, reab, crit_sop, geria from pacient where %1",
         "indef"},
        {"select indef, pk, lpu, prof, profil, mkb, date_in, date_out, kdfact, sh, mesl, oper_list_id, mkb_list_id, "
         "onk_sl_list from pacmov where %1 order by indef, date_out, date_in, mesl desc",
         "indef"},
        {"select l.indef, ml.id, ml.mkb from (select distinct pc.indef, pc.mkb_list_id from pacmov pc where %1) l "
         "join mkb_list ml on ml.id = l.mkb_list_id",
         "pc.indef"},
        {"select l.indef, o.id, o.nomk_id, o.data_oper from (select distinct pc.indef, pc.oper_list_id from pacmov pc "
         "where %1) l join operlist o on o.id = l.oper_list_id",
         "pc.indef"},
        {"select distinct pv.indef, z.code_sh from zno_lek_pr z, pacmov pv where %1 and z.id_poly = pv.onk_sl_list",
         "pv.indef"},
    };
    QElapsedTimer timer;
    qint64 rows = 0;
    for (auto _ : state) {
        timer.start();
        for (const auto& [text, key] : reads)
            sql::forKeySlices(db, QString::fromLatin1(text), QString::fromLatin1(key), database->cases,
                              [&](const QSqlQuery& q) {
                                  for (int i = 0, n = q.record().count(); i < n; ++i)
                                      benchmark::DoNotOptimize(q.value(i));
                                  ++rows;
                              });
        msPerCase(state, timer, database->cases.size());
    }
    state.counters["rows"] = double(rows);
    state.counters["cases"] = double(database->cases.size());
}
BENCHMARK(BM_SetRead)->Unit(benchmark::kMillisecond)->Iterations(1);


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
        msPerCase(state, timer, database->cases.size());
    }
    state.counters["cases"] = result.selected;
    state.counters["failed"] = double(result.failedNibs.size());
    state.counters["committed"] = result.committed ? 1 : 0;
}
BENCHMARK(BM_RecalcCostForPeriod)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every case moved by whole years into 2024 (its discharge decides) and out
// of its account, with KSGs of 2024 and a level for every organisation. A
// case's discharge is its last movement's.
void prepare(BenchDatabase& db, const bench::GeneratedCases& generated)
{
    QSqlDatabase sql = db.connection.database();
    const QString years = QStringLiteral("(2024 - extract(year from p.out_date))");
    sql::exec(sql, QStringLiteral("update operlist o set data_oper = dateadd((select first 1 %1 from pacmov m join "
                                  "pacient p on p.indef = m.indef and p.lpu = m.lpu where m.oper_list_id = o.id) "
                                  "year to data_oper)")
                       .arg(years));
    sql::exec(sql, QStringLiteral("update pacmov m set date_in = dateadd((select %1 from pacient p where p.indef = "
                                  "m.indef and p.lpu = m.lpu) year to date_in), date_out = dateadd((select %1 from "
                                  "pacient p where p.indef = m.indef and p.lpu = m.lpu) year to date_out)")
                       .arg(years));
    sql::exec(sql, QStringLiteral("update pacient p set in_date = dateadd(%1 year to in_date)").arg(years));
    sql::exec(sql, QStringLiteral("update pacient p set out_date = dateadd(%1 year to out_date), account = null, "
                                  "ac_date = null")
                       .arg(years));
    db.connection.commitRestart();
    bench::preparePricing2024(sql, generated.organisations);
    db.connection.commitRestart();
    for (QSqlQuery q = sql::run(sql, QStringLiteral("select indef from pacient order by indef")); q.next();)
        db.cases.push_back(q.value(0).toLongLong());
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
        !bench::generateBenchCases(db.connection, bench::benchCaseCount(100000), generated))
        return 1;
    QElapsedTimer timer;
    timer.start();
    try {
        prepare(db, generated);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%zu cases of 2024 (%d movements) in %lld ms; aim: the year's recalculation "
                         "under 60 s for 100,000 cases on two cores (0.6 ms a case), beside the set read\n",
                 db.cases.size(), generated.movements, static_cast<long long>(timer.elapsed()));
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
