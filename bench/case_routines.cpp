// The case routines over a year of synthetic cases: validating a batch of
// cases and counting their bed days through one source, as a batch run does,
// beside the bare read of the same rows (the limit the routines approach).
// Every case is made to pass the checks, so each one runs the whole table,
// the duplicate-number look-up included.
//
//   bench_case_routines [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 100000)

#include "CaseGenerator.h"

#include "card/CaseChecks.h"
#include "platform/CaseKey.h"
#include "card/CaseRoutines.h"
#include "data/Connection.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using namespace taven;

// The keys are held in INDEF order, so "the first n cases" means the same cases in every
// benchmark.
struct BenchDatabase {
    QTemporaryDir dir;
    Connection connection;
    std::vector<CaseKey> cases;
};

BenchDatabase* database = nullptr;

// Reference rows for the generated codes, and case columns that pass.
void makeCasesValid(const QSqlDatabase& db)
{
    // Fills reference rows for the codes the checks look up. PROF_ALL and SUBITEMSMKB are filled
    // from the distinct values in the movements, so every generated profile and diagnosis has a
    // reference row. Then every case and movement is given columns that pass.
    const char* const statements[] = {
        "insert into PAY_TYPE (PAYTYPE_ID) values (1)",
        "insert into ANONYM (ANONYM_ID) values (2)",
        "insert into SEX (SEX_ID) values (1)",
        "insert into INSUR_C (INSURID) values (1)",
        "insert into SOCIUM (SOCIUM_ID) values (1)",
        "insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (1, 'SMO')",
        "insert into DELIVERY (DELIVERY_ID) values (1)",
        "insert into HOSPIT (HOSPIT_ID) values (1)",
        "insert into DIRECT (DIRECT_ID) values (1)",
        "insert into V021_SPEC (COD_SPEC) values (76)",
        "insert into SPR_KSG (KSG, DATE_BEGIN, DATE_END) values ('st01.001', '2000-01-01', '3000-12-31')",
        "insert into PROF_ALL (PROF) select distinct PROF from PACMOV",
        "insert into SUBITEMSMKB (MKB) select distinct MKB from PACMOV",
        "update PACIENT set PAYTYPE_ID = 1, ANONYM_ID = 2, SOCIUM = 1, COMPANY = 1, DOCTYPE = 1, SERIA = 'AA',"
        " NUMBER = '1', DELIVERY = 1, HOSPIT = 1, DIRECT_ID = 1, KONTING = 1, FORM_POM = 1, PASPORTTYPE = 14,"
        " KSG = 'st01.001', EFFECT = 1",
        "update PACMOV set PRVS = 76",
        "insert into PACINO (LPU, INDEF, PRVS) select LPU, INDEF, 76 from PACIENT",
    };
    // The statements run in order on the open transaction, which main commits with commitRestart.
    for (const char* s : statements)
        sql::exec(db, QString::fromLatin1(s));
}

// Runs perCase on the first cases of the database through one source.
template <typename PerCase>
void overCases(benchmark::State& state, PerCase perCase)
{
    // The smaller of the benchmark argument and the generated cases. For example, an argument of
    // 10,000 with 8,000 cases gives 8,000.
    const std::size_t n = std::min(std::size_t(state.range(0)), database->cases.size());
    for (auto _ : state) {
        // One source per iteration is shared by all cases, as a batch run uses one source.
        SqlCaseSource source(database->connection.database());
        for (std::size_t i = 0; i < n; ++i)
            perCase(source, database->cases[i]);
    }
    // Items processed is iterations times n, so the report shows a rate of cases per second.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// The floor for the routines: the same three reads that the routines need, with no checking.
void BM_ReadCases(benchmark::State& state)
{
    overCases(state, [](SqlCaseSource& source, const CaseKey& k) {
        benchmark::DoNotOptimize(source.caseRecord(k));
        benchmark::DoNotOptimize(source.movements(k.indef));
        benchmark::DoNotOptimize(source.outOfRegion(k.indef));
    });
}
BENCHMARK(BM_ReadCases)->Arg(10000)->ArgName("cases")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ValidateCases(benchmark::State& state)
{
    ValidationSettings settings;
    // The second argument picks the duplicate-number check mode. The benchmark runs once with mode
    // 1 and once with mode 2.
    settings.duplicateCheckMode = int(state.range(1));
    int failed = 0;
    overCases(state, [&](SqlCaseSource& source, const CaseKey& k) {
        // Counts cases whose validation code is not 0. After makeCasesValid this count is expected
        // to stay at 0.
        failed += validate(loadValidationCase(source, k), source, settings).code != 0;
    });
    state.counters["failed"] = failed;
}
BENCHMARK(BM_ValidateCases)
    ->Args({10000, 1})
    ->Args({10000, 2})
    ->ArgNames({"cases", "dupmode"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_CountBedDays(benchmark::State& state)
{
    overCases(state, [](SqlCaseSource& source, const CaseKey& k) {
        std::vector<CaseMovement> movements = source.movements(k.indef);
        // The movements are put in bed-day order before countBedDays runs on them.
        orderForBedDays(movements);
        benchmark::DoNotOptimize(countBedDays(movements, k.lpu, 1, QDate(2023, 6, 1)));
    });
}
BENCHMARK(BM_CountBedDays)->Arg(10000)->ArgName("cases")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    BenchDatabase db;
    // 100,000 unless TAVEN_BENCH_CASES sets another count.
    const int cases = bench::benchCaseCount(100000);
    DatabaseLogin login;
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(db.dir.path(), db.connection, login) ||
        !bench::generateBenchCases(db.connection, cases, generated))
        return 1;
    try {
        QSqlDatabase sql = db.connection.database();
        makeCasesValid(sql);
        // The reference rows and the updated cases are committed before any benchmark reads them.
        db.connection.commitRestart();
        // Ordered by INDEF, so every benchmark's first n cases are the same cases.
        QSqlQuery q = sql::run(sql, QStringLiteral("select LPU, INDEF from PACIENT order by INDEF"));
        while (q.next())
            db.cases.push_back({q.value(0).toString(), q.value(1).toInt()});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    // Set only after set-up has succeeded, and cleared after shutdown.
    database = &db;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database = nullptr;
    return 0;
}
