// Forming accounts of 5,000 synthetic cases of 2024 on an embedded
// database, three times, each on cases not formed before: the candidate
// count, each case regrouped and priced by the 2024 pipeline and bound to
// the account, the ACCOUNT rows and the commit, as the batch dialog's "Ок"
// runs it (the aim: under 5 s, that is 1 ms a case). Then the KSG recount of
// the same cases now in the accounts, each regrouped and repriced (the goal:
// a year of 100,000 cases within a minute, that is 0.6 ms a case). Beside
// both, the bare read of one account's cases and their movements.
//
//   bench_account_formation [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 100000)

#include "CaseGenerator.h"

#include "accounts/AccountFormation.h"
#include "accounts/KsgRecount.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/KsgCostEngine.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace taven;

// The cases of each formation: main cuts the ordered keys of 2024 into consecutive runs of this
// many, so that each account is formed on 5,000 cases.
constexpr int kAccountCases = 5000;
// The number of slices main must find and the number of iterations of BM_FormAccount2024. Each
// iteration takes the next slice, so no formation runs on cases an earlier one bound.
constexpr int kFormations = 3;

// Members are destroyed in reverse order, so the connection closes before the temporary directory
// holding the database file is removed.
struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    // Copied from the generator in main. The first entry is the working organisation and the
    // engines' organisation, and the whole list is passed as the set codes.
    QStringList organisations;
    // The cases of each formation: a range of keys of cases of 2024.
    std::vector<std::pair<int, int>> slices;
};

// Set by main only between set-up and shutdown; the benchmarks dereference it without a check.
BenchDatabase* database = nullptr;

// Elapsed nanoseconds over a million, divided by the cases; n of zero gives 0 instead of a
// division by zero. For example, 4.5e9 ns over 5,000 cases gives 0.9 ms.
double msPerCase(const QElapsedTimer& timer, int n) { return n ? double(timer.nsecsElapsed()) / 1e6 / n : 0.0; }

// Builds fresh engines for one run: the first organisation's case-cost dispatcher around a KSG
// engine that reads references and cases through SQL sources on the same connection. Callers build
// them before starting their timer, so construction is not measured.
std::unique_ptr<DatabaseCaseCostEngines> enginesOn(Connection& connection, UserDialogs& dialogs)
{
    const QSqlDatabase db = connection.database();
    return std::make_unique<DatabaseCaseCostEngines>(
        connection, dialogs, database->organisations.value(0), CostSiteRules{},
        std::make_unique<KsgCostEngine>(connection, std::make_shared<SqlCostReferenceSource>(db),
                                        std::make_shared<SqlCostCaseSource>(db), CostSiteRules{}));
}

// One pass with no pricing or writing: every column of the first slice's cases discharged in 2024,
// and every column of each case's movements.
void BM_BareRead(benchmark::State& state)
{
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const QSqlDatabase db = database->connection.database();
        int n = 0;
        // The key range can include keys of cases outside 2024. The out_date condition leaves
        // those cases out, so n counts only the cases of 2024.
        QSqlQuery q = sql::run(db, QStringLiteral("select * from pacient p where p.indef between ? and ?"
                                                  " and p.out_date between '2024-01-01' and '2024-12-31'"),
                               {database->slices.front().first, database->slices.front().second});
        // Prepared once and run again for each case with that case's indef and lpu.
        sql::Statement movements(db, QStringLiteral("select * from pacmov where indef = ? and lpu = ?"));
        // the columns by number: the driver's record() asks the server about
        // every scaled column at each call
        const QSqlRecord caseColumns = q.record();
        const int indef = caseColumns.indexOf(QStringLiteral("INDEF"));
        const int lpu = caseColumns.indexOf(QStringLiteral("LPU"));
        // A value of -1 means the movement column count is not yet known. It is taken from the
        // first run of the statement and reused, because every run has the same columns.
        int movementColumns = -1;
        while (q.next()) {
            // Each value goes through DoNotOptimize so that the reads are not optimised away.
            for (int i = 0; i < caseColumns.count(); ++i)
                benchmark::DoNotOptimize(q.value(i));
            QSqlQuery& m = movements.run({q.value(indef), q.value(lpu)});
            if (movementColumns < 0)
                movementColumns = m.record().count();
            while (m.next())
                for (int i = 0; i < movementColumns; ++i)
                    benchmark::DoNotOptimize(m.value(i));
            ++n;
        }
        state.counters["cases"] = n;
        state.counters["ms_per_case"] = msPerCase(timer, n);
    }
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(1);

// Makes the cases of a slice candidates of the account: insured cases
// outside accounts that pass validation; every other case stays out by its
// validation code.
void makeCandidates(const std::pair<int, int>& slice)
{
    // Undoes, for this slice only, main's direct = 1. It also sets the fields the candidate search
    // looks at and clears any earlier account binding.
    QSqlDatabase sql = database->connection.database();
    sql::exec(sql,
              QStringLiteral("update pacient set direct = 0, paytype_id = 1, insur_c = 1, company = 1, "
                             "otkaz = null, vmp = null, priz_zno = 0, out_mes = '1100001', account = null, "
                             "ac_date = null where out_date between '2024-01-01' and '2024-12-31' "
                             "and indef between ? and ?"),
              {slice.first, slice.second});
    // Committed before CreateAccount starts, so the formation reads these candidates.
    database->connection.commitRestart();
}

// Manual time covers only CreateAccount. Building the candidates and the engines stays outside the
// measured time.
void BM_FormAccount2024(benchmark::State& state)
{
    ScriptedUserDialogs dialogs;
    TDM dm(database->connection, dialogs);
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(QStringLiteral("kv.ini")));
    AccountFormInput input;
    input.periodBegin = QDate(2024, 2, 1);
    input.periodEnd = QDate(2024, 12, 31);
    input.insurerId = 1;
    input.typeEntry = 0;
    input.accountDate = QDate(2025, 1, 10);
    AccountFormationContext context;
    context.workingLpu = database->organisations.value(0);
    context.setCodes = database->organisations;
    context.errorListFolder = dir.path();
    // One figure for each formation, because each formation runs on a different slice.
    std::vector<double> msPerCaseOf;
    int bound = 0, notPriced = 0;
    size_t formation = 0;
    for (auto _ : state) {
        // Guards against more iterations than slices, so a case is never formed twice.
        if (formation >= database->slices.size()) {
            state.SkipWithError("no fresh cases left");
            break;
        }
        makeCandidates(database->slices[formation]);
        // Gives each formation its own account number: "1", "2", "3".
        input.number = QString::number(formation + 1);
        const auto engines = enginesOn(database->connection, dialogs);
        QElapsedTimer timer;
        timer.start();
        const AccountFormationResult r = CreateAccount(dm, dialogs, *engines, settings, 5, input, context);
        // Google Benchmark takes the manual time in seconds, so the nanoseconds are divided by
        // 1e9.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // Counted per case bound to the account, not per candidate, so cases that were not priced
        // do not lower the figure.
        msPerCaseOf.push_back(msPerCase(timer, r.boundCases));
        bound += r.boundCases;
        notPriced += int(r.failedNibs.size());
        // Advanced before the outcome is checked, so a failed formation still uses up its slice.
        ++formation;
        if (r.outcome != FormationOutcome::Formed) {
            // The scripted dialogs' messages, joined with " | ", become the error text of the
            // skipped benchmark.
            state.SkipWithError(qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
            break;
        }
    }
    // The mean of the per-formation figures, with the fastest and slowest beside it. For example,
    // 0.8, 1.0 and 1.2 ms give 1.0, 0.8 and 1.2.
    if (!msPerCaseOf.empty()) {
        double sum = 0;
        for (double ms : msPerCaseOf)
            sum += ms;
        state.counters["ms_per_case"] = sum / double(msPerCaseOf.size());
        state.counters["ms_per_case_min"] = *std::min_element(msPerCaseOf.begin(), msPerCaseOf.end());
        state.counters["ms_per_case_max"] = *std::max_element(msPerCaseOf.begin(), msPerCaseOf.end());
    }
    state.counters["bound"] = bound;
    state.counters["not_priced"] = notPriced;
}
// The benchmark runs exactly kFormations iterations, one for each slice, and the time is the
// manual time set from the CreateAccount timer.
BENCHMARK(BM_FormAccount2024)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kFormations);

// This benchmark sees cases in accounts only when BM_FormAccount2024 has already run in the same
// process.
void BM_RecountAccountCases2024(benchmark::State& state)
{
    ScriptedUserDialogs dialogs;
    TDM dm(database->connection, dialogs);
    QTemporaryDir dir;
    KsgRecountRequest request;
    // Includes cases already in accounts, so the cases bound by the formations are regrouped and
    // repriced.
    request.controls.includeAccounts = true;
    request.controls.includedLpus = true;
    request.controls.records = BatchFilterControls::Records::Valid;
    request.workingLpu = database->organisations.value(0);
    request.setCodes = database->organisations;
    request.errorListFolder = dir.path();
    KsgRecountResult r;
    QElapsedTimer timer;
    for (auto _ : state) {
        // A Yes is queued before each run so that a question RecountKsg raises through the dialogs
        // has an answer.
        dialogs.answers.enqueue(DialogButton::Yes);
        const auto engines = enginesOn(database->connection, dialogs);
        timer.start();
        r = RecountKsg(dm, dialogs, *engines, request);
        state.counters["ms_per_case"] = msPerCase(timer, r.regrouped);
        // Milliseconds per case times 100,000, divided by 1,000, gives seconds for a year. For
        // example, 0.5 ms a case gives 50 s.
        state.counters["year_of_100000_s"] = msPerCase(timer, r.regrouped) * 100000 / 1000;
    }
    // These counters come from the last run, and its outcome is checked only after the loop.
    state.counters["regrouped"] = r.regrouped;
    state.counters["repriced"] = r.repriced;
    if (r.outcome != KsgRecountOutcome::Done)
        state.SkipWithError(qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
}
BENCHMARK(BM_RecountAccountCases2024)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Called before anything reads argc and argv, so benchmark flags are removed first.
    benchmark::Initialize(&argc, argv);

    BenchDatabase db;
    DatabaseLogin login;
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(db.dir.path(), db.connection, login) ||
        !bench::generateBenchCases(db.connection, bench::benchCaseCount(100000), generated))
        return 1;
    db.organisations = generated.organisations;
    try {
        QSqlDatabase sql = db.connection.database();
        bench::preparePricing2024(sql, generated.organisations);
        // "update or insert ... matching" makes these statements repeatable for an organisation
        // that already exists.
        for (const QString& lpu : generated.organisations)
            sql::exec(sql, QStringLiteral("update or insert into lpu_all (lpu) values (?) matching (lpu)"), {lpu});
        sql::exec(sql, QStringLiteral("update or insert into company (company_id, company_name) values (1, 'СМО') "
                                      "matching (company_id)"));
        // Every case is kept out of the accounts by its validation code;
        // each formation makes the next 5,000 cases of 2024 its candidates.
        sql::exec(sql, QStringLiteral("update pacient set direct = 1"));
        // The direct = 1 marking is committed before the keys are read and before any formation
        // starts.
        db.connection.commitRestart();
        QSqlQuery q = sql::run(sql, QStringLiteral("select indef from pacient where out_date between '2024-01-01'"
                                                   " and '2024-12-31' order by indef"));
        std::vector<int> keys;
        while (q.next())
            keys.push_back(q.value(0).toInt());
        // Releases the open cursor before the benchmarks run their own statements.
        q.finish();
        // Steps through the keys by 5,000 while a whole slice fits, stopping at three slices. For
        // example, 12,000 keys give slices at 0..4999 and 5000..9999; 10,000 + 5,000 exceeds
        // 12,000, so there are only two slices and main exits.
        for (size_t first = 0; first + kAccountCases <= keys.size() && db.slices.size() < kFormations;
             first += kAccountCases)
            db.slices.push_back({keys[first], keys[first + kAccountCases - 1]});
        // Too few cases of 2024 ends the run with exit code 1 before any benchmark runs.
        if (db.slices.size() < kFormations) {
            std::fprintf(stderr, "%lld cases of 2024: too few for %d accounts of %d\n",
                         static_cast<long long>(keys.size()), kFormations, kAccountCases);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%d accounts of %d cases of 2024; aim: each formed under 5 s (1 ms a case), "
                         "recount within 0.6 ms a case, beside the bare read\n", kFormations, kAccountCases);
    // Published only now, after set-up has succeeded, and cleared after shutdown.
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
