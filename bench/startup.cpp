// The start on a database that is already up to date, as at every start of
// an installation, at 10,000, 100,000 and 200,000 cases: the data module's
// start (every structure check, the seed rows, the flags of [Up], the
// reference files and script folders (none present), the templates (in
// place) and the working organisation with the lists of the main window),
// and the whole program up to its main window, shown (offscreen).
//
// Beside them, the floors measured in the same run: for the data module,
// what any start has to read (one reading of the system tables, the working
// organisation's row and the accounts of its tree); for the program, a bare
// window that opens a connection and shows the same first screen of the
// case list in a table, measured between the program's starts. What the
// start looks for at every start is found through indexes, so neither start
// should grow with the number of cases; the aims are the data module's
// start under 150 ms at 200,000 cases and the program within 1.5 times the
// bare window at every size.
//
//   bench_startup [--benchmark_filter=...]
//   TAVEN_BENCH_SIZES=10000,100000,200000 overrides the sizes.

#include "CaseGenerator.h"

#include "app/CaseList.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/Tmainfrm.h"
#include "data/AccountTree.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/SchemaCheck.h"
#include "data/SharedHelpers.h"
#include "data/Sql.h"
#include "data/SqlScript.h"
#include "data/Startup.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>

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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Notes when a window has been painted for the first time.
class FirstPaint : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow())
            painted = true;
        return false;
    }
};

// Shows the window and returns once it is on the screen and painted; what
// the window leaves for when it is idle (the case count of the status bar)
// is not waited for.
void showAndWait(QWidget& window)
{
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!watch.painted && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    window.removeEventFilter(&watch);
}

// The first screen of the case list as the window opens it: the node
// "records without accounts" of the working organisation.
constexpr int kScreenRows = 200;

// The floor of the program's start: a connection, the first screen of the
// same list read into a table, and a window showing it.
double bareWindowMs(const BenchFolder& f)
{
    QElapsedTimer t;
    t.start();
    {
        Connection connection;
        if (!connection.open(f.login))
            return 0;
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        const LpuFilters filters = buildLpuFilters(f.lpu, *f.settings);
        q.exec(casesWithoutAccountSql(pacientFilterText(false, f.lpu, filters)));
        const int columns = q.record().count();
        QStandardItemModel model(0, columns);
        for (int r = 0; r < kScreenRows && q.next(); ++r) {
            QList<QStandardItem*> row;
            for (int c = 0; c < columns; ++c)
                row << new QStandardItem(q.value(c).toString());
            model.appendRow(row);
        }
        q.finish();
        QMainWindow window;
        auto* table = new QTableView(&window);
        table->setModel(&model);
        window.setCentralWidget(table);
        window.resize(1200, 800);
        showAndWait(window);
        connection.close(true);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The whole program: settings, connection, data module, main window with
// its account tree and the first screen of the case list, shown. Each start
// is followed by a bare window (not in the figure), so that both see the
// same state of the machine.
void BM_ProgramToMainWindow(benchmark::State& state)
{
    BenchFolder& f = folderOf(state);
    // The program opens the database on a connection of its own.
    f.dm.reset();
    f.connection.close(true);
    std::vector<double> bare, programMs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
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
            program.window()->resize(1200, 800);
            showAndWait(*program.window());
            programMs.push_back(double(t.nsecsElapsed()) / 1e6);
            state.SetIterationTime(programMs.back() / 1e3);
            QCoreApplication::processEvents();  // what the window does once it is up
            if (!dialogs.shown.isEmpty()) {
                state.SkipWithError(qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
                break;
            }
        }
        bare.push_back(bareWindowMs(f));
    }
    label(state, f);
    if (!bare.empty() && bare.size() == programMs.size()) {
        const double floor = median(bare);
        state.counters["bare_window_ms"] = floor;
        state.counters["median_ms"] = median(programMs);
        state.counters["x_bare_window"] = median(programMs) / floor;
    }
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
            ->UseManualTime()
            ->Iterations(7)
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
    // and the first start of the program, with its one-time steps (the
    // revalidations, the fill-in of the federal codes the generated cases
    // lack)
    f->dm.reset();
    f->connection.close(true);
    {
        ScriptedUserDialogs dialogs;
        Program program;
        StartOptions options;
        options.programDir = f->dir.path();
        options.dialogs = &dialogs;
        options.splash = false;
        options.showWindow = false;
        if (program.start(options) != StartOutcome::Running) {
            std::fprintf(stderr, "first start of the program: %s\n", qPrintable(dialogs.texts().join(QLatin1Char('|'))));
            return nullptr;
        }
    }
    QString error;
    if (!f->connection.open(f->login, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    // The fill-in left an old version of most cases; the engine collects
    // them at the first reading, which an installation is long past.
    sql::scalar(f->connection.database(), QStringLiteral("select count(*) from PACIENT"));
    f->connection.close(true);
    if (!f->connection.open(f->login, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    // the program rewrote kv.ini ([Up] flags): read it anew
    f->settings = std::make_unique<SettingsFile>(QDir(f->dir.path()).filePath(QStringLiteral("kv.ini")));
    f->dm = std::make_unique<TDM>(f->connection, f->dialogs);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QList<int> sizes{10000, 100000, 200000};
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
