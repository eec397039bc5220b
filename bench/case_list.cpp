// The case list of the main window (app/CaseList), opened on the node
// "records without accounts" of the largest organisation, at 10,000 and at
// 100,000 synthetic cases: its first screen of 200 rows beside the bare read
// of the same 200 rows by a plain forward-only query, in the same run. The
// list reads rows on demand and does not count them on opening, so the
// first screen should stay within about twice the bare read at both sizes.
// The count it shows afterwards is measured apart.
//
// Then the memory: a child process (this program with --measure-memory)
// opens the database as the program does, reads a whole list to its end
// (every case of the largest organisation, then every case of the database)
// and reports its resident memory; the organisation's list is also held as a
// QVariant per value, as the list held its rows before, for comparison.
//
//   bench_case_list [--benchmark_filter=...]
//   TAVEN_BENCH_SIZES=10000,100000 (the default) sets the sizes.

#include "CaseGenerator.h"

#include "app/CaseList.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/SharedHelpers.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace taven;

constexpr int kScreenRows = 200;

struct BenchDatabase {
    QTemporaryDir dir;
    QString path;
    Connection connection;
    bench::GeneratedCases cases;
};

std::vector<std::unique_ptr<BenchDatabase>> databases;

QString organisationFilter(const QString& lpu)
{
    const LpuFilters filters = buildLpuFilters(lpu, [](const QString&) { return QStringLiteral("error"); });
    return pacientFilterText(false, lpu, filters);
}

// The statement of the node "records without accounts" as the main window
// builds it (no sort chosen).
QString caseListSql(const QString& lpu) { return casesWithoutAccountSql(organisationFilter(lpu)) + QStringLiteral(" "); }

// Every case of the database.
QString everyCaseSql() { return QStringLiteral("select * from pacient"); }

double bareReadMs(const QSqlDatabase& db, const QString& sql)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.exec(sql);
    const int columns = q.record().count();
    for (int r = 0; r < kScreenRows && q.next(); ++r)
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
    q.finish();
    return double(t.nsecsElapsed()) / 1e6;
}

double medianBareReadMs(const QSqlDatabase& db, const QString& sql)
{
    std::vector<double> runs;
    for (int i = 0; i < 25; ++i)
        runs.push_back(bareReadMs(db, sql));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void BM_BareRead200(benchmark::State& state, BenchDatabase* db)
{
    const QString sql = caseListSql(db->cases.organisations.value(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(bareReadMs(db->connection.database(), sql));
    state.counters["cases"] = db->cases.cases;
}

void BM_CaseListFirstScreen(benchmark::State& state, BenchDatabase* db)
{
    const QString sql = caseListSql(db->cases.organisations.value(0));
    const QSqlDatabase sqlDb = db->connection.database();
    const double bare = medianBareReadMs(sqlDb, sql);
    CaseList list(sqlDb);
    QElapsedTimer t;
    qint64 ns = 0;
    for (auto _ : state) {
        t.start();
        list.open(sql, std::nullopt, kScreenRows);
        for (int r = 0; r < list.rowCount(); ++r)
            for (int c = 0; c < list.columnCount(); ++c)
                benchmark::DoNotOptimize(list.value(r, c));
        ns += t.nsecsElapsed();
        list.close();
    }
    const double ms = double(ns) / 1e6 / double(state.iterations());
    state.counters["cases"] = db->cases.cases;
    state.counters["rows"] = kScreenRows;
    state.counters["bare_read_ms"] = bare;
    state.counters["x_bare_read"] = ms / bare;
}

// What the status bar's count costs once the list is on screen.
void BM_CaseListCount(benchmark::State& state, BenchDatabase* db)
{
    const QString sql = caseListSql(db->cases.organisations.value(0));
    CaseList list(db->connection.database());
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.open(sql, std::nullopt, kScreenRows);
        state.ResumeTiming();
        count = list.totalCount();
        state.PauseTiming();
        list.close();
        state.ResumeTiming();
    }
    state.counters["cases"] = db->cases.cases;
    state.counters["listed"] = count;
}

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The child: the database opened as the program opens it (connection and
// data module), then a whole list read to its end, as the grid reads it when
// scrolled to the last row. With "variants" the rows are held as the list held
// them before, a QVariant per value, for comparison.
int measureMemory(const QString& path, const QString& lpu, bool variants)
{
    Connection connection;
    DatabaseLogin login;
    login.serverName = path;
    QString error;
    if (!connection.open(login, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    ScriptedUserDialogs dialogs;
    TDM dm(connection, dialogs);
    const QString sql = lpu.isEmpty() ? everyCaseSql() : allCasesSql(organisationFilter(lpu));
    const long before = residentKb();
    QElapsedTimer t;
    t.start();
    int rows = 0;
    QList<QVector<QVariant>> held;
    CaseList list(connection.database());
    if (variants) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        q.exec(sql);
        const int columns = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = q.value(c);
            held.push_back(std::move(row));
        }
        rows = int(held.size());
    } else {
        list.open(sql, std::nullopt, kScreenRows);
        while (list.canFetchMore())
            list.fetchMore(kScreenRows);  // as the grid scrolls
        rows = list.rowCount();
    }
    const qint64 ms = t.elapsed();
    malloc_trim(0);
    const long after = residentKb();
    std::printf("rows=%d rss_before_kb=%ld rss_after_kb=%ld list_kb=%ld read_ms=%lld\n", rows, before, after,
                after - before, static_cast<long long>(ms));
    return 0;
}

void reportMemory(const BenchDatabase& db, const QString& lpu, bool variants)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--measure-memory"), db.path, lpu.isEmpty() ? QStringLiteral("all") : lpu,
                 variants ? QStringLiteral("variants") : QStringLiteral("compact")});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::fprintf(stderr, "memory measurement failed\n");
        return;
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    long rss = 0, list = 0;
    int rows = 0;
    for (const QByteArray& part : out.split(' ')) {
        if (part.startsWith("rss_after_kb="))
            rss = part.mid(13).toLong();
        else if (part.startsWith("list_kb="))
            list = part.mid(8).toLong();
        else if (part.startsWith("rows="))
            rows = part.mid(5).toInt();
    }
    std::printf("%-34s %7d rows  resident %6.1f MB  rows held %6.1f MB  (%s)\n",
                qPrintable((lpu.isEmpty() ? QStringLiteral("every case") : QStringLiteral("organisation ") + lpu)
                           + (variants ? QStringLiteral(", QVariant rows") : QStringLiteral(", case list"))),
                rows, double(rss) / 1024.0, double(list) / 1024.0, out.constData());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--measure-memory") == 0)
        return measureMemory(QString::fromLocal8Bit(argv[2]),
                             std::strcmp(argv[3], "all") == 0 ? QString() : QString::fromLatin1(argv[3]),
                             std::strcmp(argv[4], "variants") == 0);
    benchmark::Initialize(&argc, argv);

    for (const int size : bench::benchSizes()) {
        auto db = std::make_unique<BenchDatabase>();
        DatabaseLogin login;
        if (!bench::openBenchDatabase(db->dir.path(), db->connection, login) ||
            !bench::generateBenchCases(db->connection, size, db->cases))
            return 1;
        db->path = login.serverName;
        BenchDatabase* d = db.get();
        const std::string suffix = "/cases:" + std::to_string(size);
        benchmark::RegisterBenchmark(("BM_BareRead200" + suffix).c_str(), BM_BareRead200, d)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_CaseListFirstScreen" + suffix).c_str(), BM_CaseListFirstScreen, d)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_CaseListCount" + suffix).c_str(), BM_CaseListCount, d)
            ->Unit(benchmark::kMillisecond);
        databases.push_back(std::move(db));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!databases.empty()) {
        // the child opens the file itself: this process lets it go first
        BenchDatabase& largest = *databases.back();
        largest.connection.close(true);
        std::printf("\nWhole lists read to their end (as scrolled to the last row), %d cases in the database; "
                    "aim under 80 MB resident:\n",
                    largest.cases.cases);
        const QString lpu = largest.cases.organisations.value(0);
        reportMemory(largest, lpu, false);
        reportMemory(largest, lpu, true);
        reportMemory(largest, QString(), false);
    }
    databases.clear();
    return 0;
}
