// The DBF import of a set of synthetic cases (two movements each, every tenth
// with an operation and a drug injection) into an empty database, beside
// reading the same tables into memory alone: the limit the import's own work
// is measured against.
//
//   bench_dbf_import [--benchmark_filter=...]
//   TAVEN_BENCH_CASES=3000 (the default) sets the number of cases.

#include "CaseGenerator.h"

#include "data/Connection.h"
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

#include <cstdio>

namespace {

using namespace taven;
using namespace taven::exchange;

struct Bench {
    QString folder;
    int cases = 0;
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

void BM_ImportDbfSet(benchmark::State& state)
{
    double bare = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Connection connection;
        DatabaseLogin login;
        if (!taven::bench::openBenchDatabase(dir.path(), connection, login)) {
            state.SkipWithError("no database");
            return;
        }
        ScriptedUserDialogs dialogs;
        TDM dm(connection, dialogs);
        DbfImportRequest request;
        request.folder = g_set->folder;
        request.regionCode = QStringLiteral("45");
        request.errorListFolder = dir.path();
        state.ResumeTiming();
        const DbfImportResult r = importDbfSet(dm, dialogs, request);
        state.PauseTiming();
        if (r.errorCount != 0 || int(r.cases.size()) != g_set->cases)
            state.SkipWithError("import failed");
        bare = readBare();
        connection.close();
        state.ResumeTiming();
    }
    state.counters["cases"] = g_set->cases;
    state.counters["bare_read_ms"] = bare;
}
BENCHMARK(BM_ImportDbfSet)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Bench b;
    b.folder = dir.path();
    b.cases = taven::bench::benchCaseCount(3000);
    writeSet(b.folder, b.cases);
    std::fprintf(stderr, "%d cases\n", b.cases);
    g_set = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
