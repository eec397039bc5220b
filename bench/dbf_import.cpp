// The DBF import of a set of synthetic cases (two movements each, every tenth
// with an operation and a drug injection) into an empty database, alone and
// as the batch dialog's transfer runs it (with the check of every imported
// case), beside reading the same tables into memory alone (bare_read_ms): the
// floor the import's own work is measured against. Aim: the checked import
// of 10,000 cases under 10 s, a case costing no more at 10,000 than at 1,000
// (ms_per_case).
//
// Beside it, the repair of cases by an overwrite import: a set of 3,000 cases
// imported into a database of 10,000 or 40,000 generated cases and then
// imported again over itself (BM_OverwriteDbfSet, the time is the
// overwrite's). Aim: an overwritten case costs about what a fresh one does
// (overwrite_ms_per_case beside fresh_ms_per_case), whatever the number of
// stored cases.
//
// Every database is durable, as a program folder's is: forced writes on.
//
//   bench_dbf_import [--benchmark_filter=...]
//   TAVEN_BENCH_CASES=10000 (the default) sets the number of cases.

#include "CaseGenerator.h"

#include "data/Connection.h"
#include "batch/BatchRuns.h"
#include "data/DM.h"
#include "exchange/dbf/DbfImport.h"
#include "exchange/dbf/DbfImportTable.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace taven;
using namespace taven::exchange;

struct Bench {
    QString folder;
    int cases = 0;
    QString overwriteFolder;  // the set imported again over itself
    int overwriteCases = 0;
};
Bench* g_set = nullptr;

void writeSet(const QString& folder, int cases)
{
    dbf::DbfWriter patinfo(QDir(folder).filePath(dbfFileName(DbfTable::Patinfo)), dbfFields(DbfTable::Patinfo));
    dbf::DbfWriter hospcard(QDir(folder).filePath(dbfFileName(DbfTable::Hospcard)), dbfFields(DbfTable::Hospcard));
    dbf::DbfWriter hospdep(QDir(folder).filePath(dbfFileName(DbfTable::Hospdep)), dbfFields(DbfTable::Hospdep));
    dbf::DbfWriter operlist(QDir(folder).filePath(dbfFileName(DbfTable::Operlist)), dbfFields(DbfTable::Operlist));
    dbf::DbfWriter lekPr(QDir(folder).filePath(dbfFileName(DbfTable::LekPr)), dbfFields(DbfTable::LekPr));
    for (int i = 1; i <= cases; ++i) {
        const QString id = QStringLiteral("1001260%1").arg(i, 9, 10, QLatin1Char('0'));
        patinfo.appendRecord(QVariantMap{{"id_record", id}, {"surname", QStringLiteral("ИВАНОВ")},
                                         {"first_name", QStringLiteral("ПЁТР")}, {"birthday", QDate(1950 + i % 60, 1, 1)},
                                         {"sex", "1"}, {"doc_type", "14"}, {"policy_n", QString::number(4500000000LL + i)},
                                         {"smo", 45001}, {"insur_c", 1}, {"region", QStringLiteral("Курганская")},
                                         {"fio", QStringLiteral("ПЕТРОВ ПЁТР ПЕТРОВИЧ")}, {"PAS_TYP", 14}});
        hospcard.appendRecord(QVariantMap{{"id_record", id}, {"doc_med", QString::number(i)},
                                          {"arrival_d", QDate(2026, 11, 1)}, {"leave_d", QDate(2026, 11, 20)},
                                          {"base_prof", 29}, {"mes_final", "1234567"}, {"effect", 1}, {"result", 1},
                                          {"ksg", "st29.001"}, {"REZOBR", 101}, {"ISHOD", 201}});
        for (int k = 0; k < 2; ++k)
            hospdep.appendRecord(QVariantMap{{"id_record", id}, {"base_prof", 29}, {"arriv_d", QDate(2026, 11, 1 + 10 * k)},
                                             {"leave_d", QDate(2026, 11, 10 + 10 * k)}, {"ds_mkb", "I20.0"},
                                             {"mes", "1234567"}, {"ukmp", 1}, {"oper", 0}, {"kdfact", 9},
                                             {"op_list", i % 10 == 0 && k == 0 ? i : 0}, {"mkblist", 0}, {"nppd", k + 1}});
        if (i % 10 == 0) {
            operlist.appendRecord(QVariantMap{{"id", i}, {"op_nomk", "A16.20.032"}, {"NPP_OPER", 1}});
            lekPr.appendRecord(QVariantMap{{"id_record", id}, {"nppd", 1}, {"ID_ONK_USL", 1}, {"REGNUM", "R1"},
                                           {"DATE_INJ", QDate(2026, 11, 5)}, {"DOSE_INJ", 12.5}, {"COL_INJ", 1}});
        }
    }
}

// The import of a set as the bench runs it, its error list beside the database.
DbfImportRequest benchRequest(const QString& folder, const QString& listFolder)
{
    DbfImportRequest request;
    request.folder = folder;
    request.regionCode = QStringLiteral("45");
    request.errorListFolder = listFolder;
    return request;
}

double readBare()
{
    QElapsedTimer t;
    t.start();
    for (DbfTable table : {DbfTable::Patinfo, DbfTable::Hospcard, DbfTable::Hospdep, DbfTable::Operlist, DbfTable::LekPr})
        DbfImportTable read(QDir(g_set->folder).filePath(dbfFileName(table)));
    return t.nsecsElapsed() / 1e6;
}

void BM_BareRead(benchmark::State& state)
{
    for (auto _ : state)
        readBare();
}
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// Run as the batch dialog's DBF transfer runs it: with the check of every
// imported case after the import (checked) or without.
void importSet(benchmark::State& state, bool checked)
{
    double bare = 0, timed = 0;  // milliseconds
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Connection connection;
        DatabaseLogin login;
        if (!taven::bench::openBenchDatabase(dir.path(), connection, login, true)) {
            state.SkipWithError("no database");
            return;
        }
        ScriptedUserDialogs dialogs;
        TDM dm(connection, dialogs);
        const DbfImportRequest request = benchRequest(g_set->folder, dir.path());
        const DbfImportPasses passes = [&](const std::vector<DbfImportedCase>& cases, DbfImportPassLog& log) {
            checkImportedCases(dm, dialogs, cases, log);
        };
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        const DbfImportResult r = importDbfSet(dm, dialogs, request, checked ? passes : DbfImportPasses());
        timed += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (r.errorCount != 0 || int(r.cases.size()) != g_set->cases)
            state.SkipWithError("import failed");
        bare = readBare();
        connection.close();
        state.ResumeTiming();
    }
    state.counters["cases"] = g_set->cases;
    state.counters["bare_read_ms"] = bare;
    state.counters["ms_per_case"] = timed / double(state.iterations()) / std::max(1.0, double(g_set->cases));
}

void BM_ImportDbfSet(benchmark::State& state) { importSet(state, false); }
BENCHMARK(BM_ImportDbfSet)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportDbfSetChecked(benchmark::State& state) { importSet(state, true); }
BENCHMARK(BM_ImportDbfSetChecked)->Unit(benchmark::kMillisecond)->Iterations(2);

// A database of `stored` generated cases, filled fast and then made
// durable as a program folder's database is.
bool openStoredDatabase(const QString& folder, int stored, Connection& connection, DatabaseLogin& login)
{
    taven::bench::GeneratedCases generated;
    if (!taven::bench::openBenchDatabase(folder, connection, login) ||
        !taven::bench::generateBenchCases(connection, stored, generated))
        return false;
    connection.close();
    QString error;
    if (!setForcedWrites(login, true, &error) || !connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The overwrite of a set over a database of stored cases, beside the fresh
// import of the same set into it just before.
void BM_OverwriteDbfSet(benchmark::State& state)
{
    const int stored = int(state.range(0));
    double fresh = 0, overwrite = 0;  // milliseconds
    for (auto _ : state) {
        QTemporaryDir dir;
        Connection connection;
        DatabaseLogin login;
        if (!openStoredDatabase(dir.path(), stored, connection, login)) {
            state.SkipWithError("no database");
            return;
        }
        ScriptedUserDialogs dialogs;
        TDM dm(connection, dialogs);
        DbfImportRequest request = benchRequest(g_set->overwriteFolder, dir.path());
        request.mode = DbfImportMode::OverwriteSame;
        request.duplicateCheckMode = 1;
        const auto timed = [&](double& ms) {
            QElapsedTimer timer;
            timer.start();
            const DbfImportResult r = importDbfSet(dm, dialogs, request);
            ms += double(timer.nsecsElapsed()) / 1e6;
            return r.errorCount == 0 && int(r.cases.size()) == g_set->overwriteCases;
        };
        const double before = overwrite;
        if (!timed(fresh) || !timed(overwrite)) {
            state.SkipWithError("import failed");
            return;
        }
        state.SetIterationTime((overwrite - before) / 1e3);
        connection.close();
    }
    const double cases = double(state.iterations()) * std::max(1, g_set->overwriteCases);
    state.counters["stored"] = stored;
    state.counters["cases"] = g_set->overwriteCases;
    state.counters["fresh_ms_per_case"] = fresh / cases;
    state.counters["overwrite_ms_per_case"] = overwrite / cases;
}
BENCHMARK(BM_OverwriteDbfSet)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Bench b;
    b.folder = dir.path();
    b.cases = taven::bench::benchCaseCount(10000);
    writeSet(b.folder, b.cases);
    QTemporaryDir overwriteDir;
    b.overwriteFolder = overwriteDir.path();
    b.overwriteCases = 3000;
    writeSet(b.overwriteFolder, b.overwriteCases);
    std::fprintf(stderr, "%d cases; aim: the checked import under 10 s for 10,000, growing linearly, beside the "
                         "bare read; %d cases overwritten at the cost of a fresh import, whatever is stored\n",
                 b.cases, b.overwriteCases);
    g_set = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
