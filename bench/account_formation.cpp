// Forming an account of 5,000 synthetic cases of 2024 on an embedded
// database: the candidate count, each case regrouped and priced by the 2024
// pipeline and bound to the account, the ACCOUNT rows and the commit, as the
// batch dialog's "Ок" runs it (the aim: under 5 s, that is 1 ms a case).
// Then the KSG recount of the same cases now in the account, each regrouped
// and repriced (the goal: a year of 100,000 cases within a minute, that is
// 0.6 ms a case). Beside both, the bare read of the same cases and their
// movements.
//
//   bench_account_formation [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 40000)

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
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace taven;

constexpr int kAccountCases = 5000;

struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    QStringList organisations;
    int cases = 0;  // the candidates of the account
};

BenchDatabase* database = nullptr;

double msPerCase(const QElapsedTimer& timer, int n) { return n ? double(timer.nsecsElapsed()) / 1e6 / n : 0.0; }

std::unique_ptr<DatabaseCaseCostEngines> enginesOn(Connection& connection, UserDialogs& dialogs)
{
    const QSqlDatabase db = connection.database();
    return std::make_unique<DatabaseCaseCostEngines>(
        connection, dialogs, database->organisations.value(0), CostSiteRules{},
        std::make_unique<KsgCostEngine>(connection, std::make_shared<SqlCostReferenceSource>(db),
                                        std::make_shared<SqlCostCaseSource>(db), CostSiteRules{}));
}

void BM_BareRead(benchmark::State& state)
{
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const QSqlDatabase db = database->connection.database();
        int n = 0;
        QSqlQuery q = sql::run(db, QStringLiteral("select * from pacient p where p.direct = 0 and p.company = 1"));
        sql::Statement movements(db, QStringLiteral("select * from pacmov where indef = ? and lpu = ?"));
        while (q.next()) {
            QSqlQuery& m = movements.run({q.value(QStringLiteral("INDEF")), q.value(QStringLiteral("LPU"))});
            while (m.next())
                benchmark::DoNotOptimize(m.value(0));
            ++n;
        }
        state.counters["cases"] = n;
        state.counters["ms_per_case"] = msPerCase(timer, n);
    }
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    input.number = QStringLiteral("1");
    input.accountDate = QDate(2025, 1, 10);
    AccountFormationContext context;
    context.workingLpu = database->organisations.value(0);
    context.setCodes = database->organisations;
    context.errorListFolder = dir.path();
    AccountFormationResult r;
    QElapsedTimer timer;
    for (auto _ : state) {
        const auto engines = enginesOn(database->connection, dialogs);
        timer.start();
        r = CreateAccount(dm, dialogs, *engines, settings, 5, input, context);
        state.counters["ms_per_case"] = msPerCase(timer, r.boundCases);
        state.counters["seconds"] = double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["bound"] = r.boundCases;
    state.counters["not_priced"] = r.failedNibs.size();
    if (r.outcome != FormationOutcome::Formed)
        state.SkipWithError(qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
}
BENCHMARK(BM_FormAccount2024)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecountAccountCases2024(benchmark::State& state)
{
    ScriptedUserDialogs dialogs;
    TDM dm(database->connection, dialogs);
    QTemporaryDir dir;
    KsgRecountRequest request;
    request.controls.includeAccounts = true;
    request.controls.includedLpus = true;
    request.controls.records = BatchFilterControls::Records::Valid;
    request.workingLpu = database->organisations.value(0);
    request.setCodes = database->organisations;
    request.errorListFolder = dir.path();
    KsgRecountResult r;
    QElapsedTimer timer;
    for (auto _ : state) {
        dialogs.answers.enqueue(DialogButton::Yes);
        const auto engines = enginesOn(database->connection, dialogs);
        timer.start();
        r = RecountKsg(dm, dialogs, *engines, request);
        state.counters["ms_per_case"] = msPerCase(timer, r.regrouped);
        state.counters["year_of_100000_s"] = msPerCase(timer, r.regrouped) * 100000 / 1000;
    }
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
    benchmark::Initialize(&argc, argv);

    BenchDatabase db;
    DatabaseLogin login;
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(db.dir.path(), db.connection, login) ||
        !bench::generateBenchCases(db.connection, bench::benchCaseCount(40000), generated))
        return 1;
    db.organisations = generated.organisations;
    try {
        QSqlDatabase sql = db.connection.database();
        bench::preparePricing2024(sql, generated.organisations);
        for (const QString& lpu : generated.organisations)
            sql::exec(sql, QStringLiteral("update or insert into lpu_all (lpu) values (?) matching (lpu)"), {lpu});
        sql::exec(sql, QStringLiteral("update or insert into company (company_id, company_name) values (1, 'СМО') "
                                      "matching (company_id)"));
        // The account's cases: the first 5,000 cases of 2024, made insured
        // cases outside accounts; every other case is kept out by its
        // validation code.
        sql::exec(sql, QStringLiteral("update pacient set direct = 1"));
        const QString free2024 = QStringLiteral("out_date between '2024-01-01' and '2024-12-31'");
        const QVariant last = sql::scalar(
            sql, QStringLiteral("select max(indef) from (select first %1 indef from pacient where %2 order by indef)")
                     .arg(kAccountCases)
                     .arg(free2024));
        sql::exec(sql,
                  QStringLiteral("update pacient set direct = 0, paytype_id = 1, insur_c = 1, company = 1, "
                                 "otkaz = null, vmp = null, priz_zno = 0, out_mes = '1100001', account = null, "
                                 "ac_date = null where %1 and indef <= ?")
                      .arg(free2024),
                  {last});
        db.connection.commitRestart();
        db.cases = sql::scalar(sql, QStringLiteral("select count(*) from pacient where direct = 0")).toInt();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%d cases of 2024 for the account; aim: formed under 5 s (1 ms a case), "
                         "recount within 0.6 ms a case, beside the bare read\n", db.cases);
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
