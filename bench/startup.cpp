// The start on a database that is already up to date, as at every start of
// an installation, at 10,000 and at 200,000 cases: the data module's start
// (every structure check, the seed rows, the flags of [Up], the reference
// files and script folders (none present), the templates (in place) and the
// working organisation with the lists of the main window), and the whole
// program up to its main window (offscreen).
//
// Beside them, the bare-read limit: what any start has to read in the same
// database, i.e. one reading of the system tables, the working
// organisation's row and the accounts of its tree. What the start looks for
// at every start is found through indexes, so neither start should grow with
// the number of cases; the aim is the data module's start under 150 ms at
// 200,000 cases.
//
//   bench_startup [--benchmark_filter=...]
//   TAVEN_BENCH_SIZES=10000,200000 overrides the sizes.

#include "CaseGenerator.h"

#include "app/gui/ProgramStart.h"
#include "data/AccountTree.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/SchemaCheck.h"
#include "data/SqlScript.h"
#include "data/Startup.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace taven;

// A program folder with kv.ini and a database of synthetic cases beside it,
// started once (seed rows, one-time steps, templates).
struct BenchFolder {
    QTemporaryDir dir;
    DatabaseLogin login;
    Connection connection;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<SettingsFile> settings;
    std::unique_ptr<TDM> dm;
    QString lpu;
    int cases = 0;

    QString programDir() const { return dir.path() + QLatin1Char('/'); }
};

std::vector<std::unique_ptr<BenchFolder>> folders;

BenchFolder& folderOf(const benchmark::State& state)
{
    return *folders.at(size_t(state.range(0)));
}

void label(benchmark::State& state, const BenchFolder& f)
{
    state.counters["cases"] = f.cases;
}

void BM_DataModuleStart(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    int reads = 0;
    for (auto _ : state) {
        DataModuleStartup startup(*f.dm, *f.settings, f.programDir());
        const StartupResult r = startup.run();
        if (!r.completed) {
            state.SkipWithError(qPrintable(r.error));
            break;
        }
        reads = startup.schema().reads();
    }
    label(state, f);
    state.counters["system_table_reads"] = reads;
    state.counters["messages"] = f.dialogs.shown.size();
}

// The same start a step at a time: the steps that take a noticeable share
// of it, in milliseconds per start (to find what grows with the cases).
void BM_DataModuleStartSteps(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    std::vector<double> nanos(DataModuleStartup::StepCount + 1, 0.0);
    std::int64_t starts = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        DataModuleStartup startup(*f.dm, *f.settings, f.programDir());
        for (int step = 1; step <= DataModuleStartup::StepCount; ++step) {
            timer.start();
            const StartupResult r = startup.run(step, step);
            nanos[size_t(step)] += double(timer.nsecsElapsed());
            if (!r.completed) {
                state.SkipWithError(qPrintable(r.error));
                return;
            }
        }
        ++starts;
    }
    label(state, f);
    double total = 0;
    for (double n : nanos)
        total += n;
    for (int step = 1; step <= DataModuleStartup::StepCount; ++step)
        if (nanos[size_t(step)] >= total / 50)
            state.counters[QStringLiteral("step%1_ms").arg(step, 2, 10, QLatin1Char('0')).toStdString()] =
                nanos[size_t(step)] / 1e6 / double(std::max<std::int64_t>(starts, 1));
}

// The bare-read limit of a start: the system tables once, the working
// organisation, its account tree.
void BM_BareRead(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    const QSqlDatabase db = f.connection.database();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SchemaSnapshot::read(db));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select l.*, k.NAME from LPU_ALL l left join KKAT k on k.KAT = l.LPU_RANG "
                                 "where l.LPU = ?"));
        q.addBindValue(f.lpu);
        q.exec();
        while (q.next())
            benchmark::DoNotOptimize(q.value(0));
        AccountTreeRoots roots = emptyAccountTree();
        fillAccountTree(db, f.lpu, 0, roots);
        benchmark::DoNotOptimize(roots);
    }
    label(state, f);
}

// The whole program: settings, connection, data module, main window with
// its account tree and the first screen of the case list.
void BM_ProgramToMainWindow(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    // The program opens the database on a connection of its own.
    f.dm.reset();
    f.connection.close(true);
    for (auto _ : state) {
        ScriptedUserDialogs dialogs;
        Program program;
        StartOptions options;
        options.programDir = f.dir.path();
        options.dialogs = &dialogs;
        options.splash = false;
        options.showWindow = false;
        if (program.start(options) != StartOutcome::Running) {
            state.SkipWithError(qPrintable(program.connectionError()));
            break;
        }
        QApplication::processEvents();
        benchmark::DoNotOptimize(program.window());
    }
    label(state, f);
    QString error;
    if (f.connection.open(f.login, &error))
        f.dm = std::make_unique<TDM>(f.connection, f.dialogs);
}

void BM_SnapshotOfTheSystemTables(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(SchemaSnapshot::read(f.connection.database()));
    label(state, f);
}

void registerBenchmarks()
{
    for (size_t i = 0; i < folders.size(); ++i) {
        const auto arg = int64_t(i);
        benchmark::RegisterBenchmark("BM_BareRead", BM_BareRead)->Arg(arg)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DataModuleStart", BM_DataModuleStart)->Arg(arg)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_DataModuleStartSteps", BM_DataModuleStartSteps)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_SnapshotOfTheSystemTables", BM_SnapshotOfTheSystemTables)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_ProgramToMainWindow", BM_ProgramToMainWindow)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond);
    }
}

std::unique_ptr<BenchFolder> makeFolder(int cases)
{
    auto f = std::make_unique<BenchFolder>();
    // Durable, as a program folder's database is: every commit waits for the disk.
    bench::GeneratedCases generated;
    if (!bench::openBenchDatabase(f->dir.path(), f->connection, f->login, true)
        || !bench::generateBenchCases(f->connection, cases, generated))
        return nullptr;
    f->cases = generated.cases;
    f->lpu = generated.organisations.value(0, QStringLiteral("001"));

    QFile ini(f->dir.filePath(QStringLiteral("kv.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return nullptr;
    QTextStream out(&ini);
    out << "[Start]\nLpu=" << f->lpu << "\n[DataBase]\nserver_name=" << f->login.serverName << "\n";
    out.flush();
    ini.close();
    f->settings = std::make_unique<SettingsFile>(ini.fileName());
    f->dm = std::make_unique<TDM>(f->connection, f->dialogs);

    // The first start of the installation: seed rows, one-time steps,
    // templates. What is measured is every start after it.
    DataModuleStartup first(*f->dm, *f->settings, f->programDir());
    const StartupResult r = first.run();
    if (!r.completed) {
        std::fprintf(stderr, "first start failed at step %d: %s\n", r.failedStep, qPrintable(r.error));
        return nullptr;
    }
    f->dialogs.clear();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QList<int> sizes{10000, 200000};
    if (qEnvironmentVariableIsSet("TAVEN_BENCH_SIZES")) {
        sizes.clear();
        for (const QString& s : qEnvironmentVariable("TAVEN_BENCH_SIZES").split(QLatin1Char(',')))
            sizes << s.toInt();
    }
    try {
        for (int cases : sizes) {
            auto f = makeFolder(cases);
            if (!f)
                return 1;
            folders.push_back(std::move(f));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }

    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    folders.clear();
    return 0;
}
