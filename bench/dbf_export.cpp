// The DBF exchange set of 10,000 synthetic cases (two movements each, every
// fifth out-of-region, every tenth with an oncology list), written by the
// export from cases held in memory, beside shapelib writing the very same
// records (read back from that set into memory) straight into the same
// seventeen tables: the limit the export's own work is measured against.
// The goal is the export within twice that limit.
//
//   bench_dbf_export [--benchmark_filter=...]
//   TAVEN_BENCH_CASES=10000 (the default) sets the number of cases.

#include "ShapelibFloor.h"

#include "exchange/dbf/DbfExport.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace taven;
using namespace taven::exchange;

int caseCount()
{
    const int n = qEnvironmentVariableIntValue("TAVEN_BENCH_CASES");
    return n > 0 ? n : 10000;
}

std::unique_ptr<MemoryDbfExportSource> makeCases(int count)
{
    auto s = std::make_unique<MemoryDbfExportSource>();
    for (int i = 1; i <= count; ++i) {
        DbfCase c;
        c.indef = i;
        c.lpu = QStringLiteral("001");
        c.nib = QString::number(100000 + i);
        c.sur_name = QStringLiteral("Иванов");
        c.first_name = QStringLiteral("Пётр");
        c.last_name = QStringLiteral("Сергеевич");
        c.bdate = QDate(1950 + i % 60, 1 + i % 12, 1 + i % 28);
        c.sex = 1 + i % 2;
        c.seria = QStringLiteral("45");
        c.number = QString::number(4500000000LL + i);
        c.insur_c = i % 5 == 0 ? 3 : 1;
        c.konting = 1;
        c.company = 5;
        c.out_prof = QStringLiteral("029");
        c.out_mes = QStringLiteral("1234567");
        c.out_date = QDate(2026, 11, 20);
        c.ksg = QStringLiteral("st29.001");
        c.account = 17;
        c.ac_date = QDate(2026, 12, 5);
        c.delivery = 1;
        c.effect = 1;
        c.result = 1;
        c.raion = QStringLiteral("Центральный район");
        c.place = QStringLiteral("г. Курган");
        c.street = QStringLiteral("ул. Ленина");
        c.home = QStringLiteral("12");
        c.room = QStringLiteral("5");
        s->caseRows.push_back(c);

        std::vector<DbfMovement> moves;
        for (int k = 0; k < 2; ++k) {
            DbfMovement m;
            m.lpu = QStringLiteral("001");
            m.prof = QStringLiteral("029");
            m.date_in = QDate(2026, 11, 1 + 10 * k);
            m.date_out = QDate(2026, 11, 10 + 10 * k);
            m.mesl = QStringLiteral("1234567");
            m.mkb = QStringLiteral("I20.0");
            m.kdfact = 9;
            m.ukmp = 1.0;
            m.st1 = 1500.25 + i;
            m.st9 = 300.5;
            m.st10 = 120.0;
            if (i % 10 == 0)
                m.onk_sl_list = i;
            moves.push_back(m);
        }
        s->movementRows.insert(i, moves);
        s->ksgMoneyRows.insert(i, {{41, 25000.1234}, {42, 0.0}});
        if (i % 5 == 0) {
            DbfPacino p;
            p.company = QStringLiteral("СК Иногород");
            p.terr = 40;
            p.fio = QStringLiteral("Петров Пётр Петрович");
            p.status_p = 1;
            s->pacinoRows.insert(QStringLiteral("001/") + QString::number(i), p);
        }
        if (i % 10 == 0) {
            DbfOnkSl onk;
            onk.ds1_t = 1;
            onk.stad = 5;
            onk.sod = 40.0;
            s->onkSlRows.insert(i, onk);
            DbfTreatment t;
            t.id = 1;
            t.tip_usl = 2;
            t.k_fr = 1;
            t.wei = QStringLiteral("70.5");
            t.hei = 170;
            t.bsa = QStringLiteral("1.85");
            s->treatmentRows.insert(i, {t});
            DbfInjection j;
            j.id_onk_usl = 1;
            j.regnum = QStringLiteral("ЛП-001234");
            j.date_inj = QDate(2026, 11, 5);
            j.dose_inj = 12.5;
            j.col_inj = 1;
            s->injectionRows.insert(i, {j});
            s->histologyRows.insert(i, {{QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("02.11.2026")}});
        }
    }
    return s;
}

DbfExportRequest requestFor(const QString& folder, const QString& log, int count)
{
    DbfExportRequest r;
    for (int i = 1; i <= count; ++i)
        r.caseIds.push_back(i);
    r.folder = folder;
    r.packageMode = true;
    r.settings = {QStringLiteral("001"), QStringLiteral("45"), {}};
    r.logPath = log;
    r.account = {17, QDate(2026, 12, 5)};
    r.programVersion = QStringLiteral("1.0.0.1");
    return r;
}

struct Bench {
    std::unique_ptr<MemoryDbfExportSource> source;
    std::vector<taven::bench::RawTable> raw;
    int cases = 0;
    qint64 records = 0;
};
Bench* g_bench = nullptr;

double writeBare(const QString& folder)
{
    return taven::bench::writeRawTables(g_bench->raw, folder);
}

void BM_BareShapelibWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state)
        writeBare(dir.path());
    state.counters["records"] = static_cast<double>(g_bench->records);
}
BENCHMARK(BM_BareShapelibWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportDbfSet(benchmark::State& state)
{
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    const DbfExportRequest request =
        requestFor(QDir(dir.path()).filePath(QStringLiteral("001pac")), QDir(dir.path()).filePath(QStringLiteral("kv.log")),
                   g_bench->cases);
    double bare = 0;
    for (auto _ : state) {
        if (!exportDbfSet(*g_bench->source, request, dialogs).ok())
            state.SkipWithError("export failed");
        state.PauseTiming();
        bare = writeBare(dir.path());
        state.ResumeTiming();
    }
    state.counters["cases"] = g_bench->cases;
    state.counters["bare_write_ms"] = bare;
}
BENCHMARK(BM_ExportDbfSet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Bench b;
    b.cases = caseCount();
    try {
        b.source = makeCases(b.cases);
        QTemporaryDir dir;
        ScriptedUserDialogs dialogs;
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("001pac"));
        if (!exportDbfSet(*b.source, requestFor(folder, QDir(dir.path()).filePath(QStringLiteral("kv.log")), b.cases),
                          dialogs)
                 .ok()) {
            std::fprintf(stderr, "set-up: export failed: %s\n", qPrintable(dialogs.texts().join(u'\n')));
            return 1;
        }
        QStringList names;
        for (const DbfTableLayout& layout : dbfSetTables())
            names << dbfFileName(layout.table);
        b.raw = taven::bench::readRawTables(folder, names);
        for (const taven::bench::RawTable& t : b.raw)
            b.records += static_cast<qint64>(t.records.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "%d cases, %lld records in 17 tables\n", b.cases, static_cast<long long>(b.records));
    g_bench = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
