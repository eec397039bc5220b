// Grouping over synthetic cases of 2019 to 2024 and a reference set of about
// 5,000 grouping rules per period and 400 KSGs:
//
// - one movement of 2024 grouped three ways in turn, movement by movement,
//   so that each figure sees the same state of the machine: with its case
//   data in memory at 5,000 and at 20,000 rules of 2024 (the aim: under
//   0.05 ms, and flat in the number of rules), and reading its case data
//   from the database; beside them the bare read of the same movement's
//   inputs from the database;
// - regrouping 10,000 cases discharged in 2024 (the movement walk with the
//   grouper of the period, one environment for the run, as the batch
//   recount of a period does); beside it the bare read of the same cases
//   and their movements (the aim: within 5 times that).
//
//   bench_grouping [--benchmark_filter=...]   (TAVEN_BENCH_CASES overrides 70000)

#include "CaseGenerator.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "data/SqlScript.h"
#include "ksg/KsgPeriods.h"
#include "ksg/KsgTables.h"
#include "ksg/Walk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace taven;

constexpr int kRegroupCases = 10000;

// The case data of sampled movements, read once from the database.
class MemoryCases : public KsgCaseSource {
public:
    struct Case {
        QDate birth;
        std::vector<KsgCaseMovement> movements;
    };
    QHash<QString, Case> cases; // by "lpu/indef"
    QHash<int, QStringList> operationLists, diagnosisLists, schemeLists;
    QHash<int, std::optional<int>> fractionSums;

    static QString textOf(const CaseKey& key) { return key.lpu + QLatin1Char('/') + QString::number(key.indef); }

    QDate birthDate(const CaseKey& key) override { return cases.value(textOf(key)).birth; }
    std::vector<KsgCaseMovement> movements(const CaseKey& key) override
    {
        return cases.value(textOf(key)).movements;
    }
    QStringList operations(int id) override { return operationLists.value(id); }
    QStringList extraDiagnoses(int id) override { return diagnosisLists.value(id); }
    std::optional<int> fractions(int id) override { return fractionSums.value(id); }
    QStringList drugSchemes(int id) override { return schemeLists.value(id); }
    std::vector<std::pair<QString, int>> drugInjections(int) override { return {}; }
    std::shared_ptr<KsgCaseData> readCase(const CaseKey& key) override
    {
        auto data = std::make_shared<KsgCaseData>(key, *this);
        data->birth = birthDate(key);
        for (const KsgCaseMovement& m : movements(key))
            data->stored.push_back({key.lpu, QString(), true, m, KsgMovement()});
        return data;
    }
};

struct Sample {
    KsgWalkCase c;
    QDate date;
    KsgMovement movement;
};

struct Bench {
    QTemporaryDir dir;
    Connection connection;
    bench::GeneratedCases cases;
    std::map<int, std::shared_ptr<KsgReferenceCache>> referenceByRules;
    std::shared_ptr<MemoryCases> memory = std::make_shared<MemoryCases>();
    std::vector<Sample> samples; // movements of cases discharged in 2024
};

Bench* m_bench = nullptr;

QSqlDatabase database()
{
    return m_bench->connection.database();
}

int listKey(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// Reads everything the grouping of a movement reads about its case.
void readInputs(KsgCaseSource& source, const Sample& s, MemoryCases* into)
{
    const QDate birth = source.birthDate(s.c.key);
    std::vector<KsgCaseMovement> movements = source.movements(s.c.key);
    const int ops = listKey(s.movement.operListId);
    const int extras = listKey(s.movement.mkbListId);
    const int onk = listKey(s.movement.onkSlList);
    QStringList operations = source.operations(ops);
    for (const KsgCaseMovement& m : movements)
        if (m.operListId != ops)
            source.operations(m.operListId);
    QStringList diagnoses = source.extraDiagnoses(extras);
    std::optional<int> fractions = source.fractions(onk);
    QStringList schemes = source.drugSchemes(onk);
    if (!into)
        return;
    into->cases.insert(MemoryCases::textOf(s.c.key), {birth, movements});
    into->operationLists.insert(ops, operations);
    for (const KsgCaseMovement& m : movements)
        if (!into->operationLists.contains(m.operListId))
            into->operationLists.insert(m.operListId, source.operations(m.operListId));
    into->diagnosisLists.insert(extras, diagnoses);
    into->fractionSums.insert(onk, fractions);
    into->schemeLists.insert(onk, schemes);
}

std::shared_ptr<KsgReferenceCache> loadReference()
{
    auto reference = std::make_shared<KsgReferenceCache>(database());
    reference->groupingTable(ksg_tables::Grouping202401);
    reference->coefficients();
    reference->exceptions();
    reference->polytrauma();
    return reference;
}

void groupSample(const KsgEnvironment& env, const Sample& s)
{
    std::unique_ptr<KsgGrouper> g = createGrouper(KsgPeriod::P202401, env, s.c.key, s.date, s.c.sex);
    g->setMovement(s.movement);
    g->Execute();
    benchmark::DoNotOptimize(g->GetKSG());
}

// Microseconds per movement of the bare read of its inputs: the patient's
// birth date, the case's movements, the movement's operation and further
// diagnosis lists and, for an oncology movement, its fractions and drug
// schemes, each through a statement prepared once.
double bareMovementReadMicros()
{
    QSqlDatabase db = database();
    sql::Statement birth(db, QStringLiteral("select bdate from pacient where indef = ? and lpu = ?"));
    sql::Statement movements(db, QStringLiteral("select * from pacmov where indef = ? and lpu = ?"));
    sql::Statement operations(db, QStringLiteral("select nomk_id from operlist where id = ?"));
    sql::Statement extras(db, QStringLiteral("select mkb from mkb_list where id = ?"));
    sql::Statement fractions(db, QStringLiteral("select sum(k_fr) from zno_lechenie where id_poly = ? and k_fr > 0"));
    sql::Statement schemes(db, QStringLiteral("select distinct code_sh from zno_lek_pr where id_poly = ?"));
    // The number of columns of each statement, taken once: the driver's
    // record() asks the server about every scaled column at each call.
    std::map<const sql::Statement*, int> columns;
    auto readAll = [&columns](sql::Statement& statement, const QVariantList& values) {
        QSqlQuery& q = statement.run(values);
        auto known = columns.find(&statement);
        if (known == columns.end())
            known = columns.emplace(&statement, q.record().count()).first;
        while (q.next())
            for (int i = 0; i < known->second; ++i)
                benchmark::DoNotOptimize(q.value(i));
        q.finish();
    };
    for (sql::Statement* statement : {&birth, &movements})
        readAll(*statement, {0, QString()});
    for (sql::Statement* statement : {&operations, &extras, &fractions, &schemes})
        readAll(*statement, {0});
    QElapsedTimer t;
    t.start();
    for (const Sample& s : m_bench->samples) {
        readAll(birth, {s.c.key.indef, s.c.key.lpu});
        readAll(movements, {s.c.key.indef, s.c.key.lpu});
        readAll(operations, {listKey(s.movement.operListId)});
        readAll(extras, {listKey(s.movement.mkbListId)});
        if (const int onk = listKey(s.movement.onkSlList)) {
            readAll(fractions, {onk});
            readAll(schemes, {onk});
        }
    }
    return t.nsecsElapsed() / 1000.0 / double(m_bench->samples.size());
}

void BM_Group2024Movement(benchmark::State& state)
{
    KsgEnvironment rules5000;
    rules5000.reference = m_bench->referenceByRules.at(5000);
    rules5000.cases = m_bench->memory;
    rules5000.db = database();
    KsgEnvironment rules20000 = rules5000;
    rules20000.reference = m_bench->referenceByRules.at(20000);
    KsgEnvironment fromDatabase(database());
    groupSample(fromDatabase, m_bench->samples.front());  // its reference read once, as a run does

    qint64 ns5000 = 0, ns20000 = 0, nsDatabase = 0;
    QElapsedTimer t;
    size_t i = 0;
    for (auto _ : state) {
        const Sample& s = m_bench->samples[i];
        t.start();
        groupSample(rules5000, s);
        ns5000 += t.nsecsElapsed();
        t.start();
        groupSample(rules20000, s);
        ns20000 += t.nsecsElapsed();
        t.start();
        groupSample(fromDatabase, s);
        nsDatabase += t.nsecsElapsed();
        i = (i + 1) % m_bench->samples.size();
    }
    const double n = double(std::max<std::int64_t>(state.iterations(), 1)) * 1000.0;
    state.counters["us_5000_rules"] = double(ns5000) / n;
    state.counters["us_20000_rules"] = double(ns20000) / n;
    state.counters["us_from_database"] = double(nsDatabase) / n;
    state.counters["bare_read_us"] = bareMovementReadMicros();
}
BENCHMARK(BM_Group2024Movement)->Unit(benchmark::kMicrosecond);

struct CaseRow {
    KsgWalkCase c;
    QDate out;
    QString ksg, ksg2;
};

std::vector<CaseRow> readCaseRows()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select first %1 indef, lpu, sex, out_date, ksg, ksg2 from pacient"
                               " where out_date between '2024-01-01' and '2024-12-31' order by indef")
                    .arg(kRegroupCases)))
        throw DataError(q.lastError().text());
    std::vector<CaseRow> rows;
    while (q.next())
        rows.push_back({{{q.value(1).toString(), q.value(0).toInt()}, q.value(2).toInt()}, q.value(3).toDate(),
                        q.value(4).toString(), q.value(5).toString()});
    return rows;
}

// Milliseconds of the bare read: the case rows, and per case its movements
// with every column, through one prepared statement.
double bareCaseReadMillis()
{
    QElapsedTimer t;
    t.start();
    const std::vector<CaseRow> rows = readCaseRows();
    QSqlQuery movements(database());
    movements.setForwardOnly(true);
    if (!movements.prepare(QStringLiteral("select * from pacmov where indef = ? and lpu = ?")))
        throw DataError(movements.lastError().text());
    int columns = -1;  // taken once: the driver's record() asks the server about scaled columns
    for (const CaseRow& r : rows) {
        movements.bindValue(0, r.c.key.indef);
        movements.bindValue(1, r.c.key.lpu);
        if (!movements.exec())
            throw DataError(movements.lastError().text());
        if (columns < 0)
            columns = movements.record().count();
        while (movements.next())
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(movements.value(i));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_BareRead10000Cases(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareCaseReadMillis());
}
BENCHMARK(BM_BareRead10000Cases)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Regroup10000Cases(benchmark::State& state)
{
    const double bare = bareCaseReadMillis();
    int regrouped = 0;
    for (auto _ : state) {
        // One environment and one walk for the run, as the batch recount has.
        KsgCaseWalk walk(KsgEnvironment(database()), KsgWalkCaller::Batch);
        regrouped = 0;
        for (CaseRow r : readCaseRows()) {
            walk.RegroupCaseKsg(r.c, r.out, grouperPeriodFor(r.out), r.ksg, r.ksg2);
            ++regrouped;
        }
    }
    state.counters["cases"] = regrouped;
    state.counters["bare_read_ms"] = bare;
}
BENCHMARK(BM_Regroup10000Cases)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    Bench b;
    const int cases = qEnvironmentVariableIsSet("TAVEN_BENCH_CASES") ? qEnvironmentVariableIntValue("TAVEN_BENCH_CASES")
                                                                     : 70000;
    DatabaseLogin login;
    login.serverName = b.dir.filePath(QStringLiteral("bench.fdb"));
    QString error;
    if (!createDatabaseWithSchema(login, schemaScript(), &error, false) || !b.connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    m_bench = &b;
    try {
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase db = b.connection.database();
        b.cases = bench::generateCases(db, cases);
        const bench::GeneratedReference reference = bench::generateGroupingReference(db, 5000);
        std::fprintf(stderr,
                     "%d cases, %d movements, %d operations, %d further diagnoses, %d oncology movements; "
                     "%d KSGs, %d rules in each of %lld tables; generated in %lld ms\n",
                     b.cases.cases, b.cases.movements, b.cases.operations, b.cases.extraDiagnoses,
                     b.cases.oncologyMovements, reference.ksgs, reference.rulesPerTable,
                     static_cast<long long>(reference.tables.size()), static_cast<long long>(timer.elapsed()));

        // The reference data at both sizes, loaded once.
        const QString table2024 = QString::fromLatin1(ksg_tables::Grouping202401);
        b.referenceByRules[5000] = loadReference();
        bench::writeGroupingRules(db, table2024, 20000);
        b.referenceByRules[20000] = loadReference();
        bench::writeGroupingRules(db, table2024, 5000);

        // Up to 1,000 movements of cases discharged in 2024, their inputs in memory.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select first 1000 m.*, p.sex, p.out_date from pacmov m join pacient p on "
                                   "p.indef = m.indef and p.lpu = m.lpu where p.out_date >= '2024-01-01' and "
                                   "p.out_date < '2025-01-01' and m.prof <> '90' order by m.indef")))
            throw DataError(q.lastError().text());
        while (q.next()) {
            const QSqlRecord r = q.record();
            b.samples.push_back({{{r.value(QStringLiteral("LPU")).toString(), r.value(QStringLiteral("INDEF")).toInt()},
                                  r.value(QStringLiteral("SEX")).toInt()},
                                 r.value(QStringLiteral("OUT_DATE")).toDate(),
                                 KsgMovement::fromRecord(r)});
        }
        q.finish();
        SqlKsgCaseSource source(db);
        for (const Sample& s : b.samples)
            readInputs(source, s, b.memory.get());
        std::fprintf(stderr, "%lld sampled movements of 2024\n", static_cast<long long>(b.samples.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    m_bench = nullptr;
    return 0;
}
