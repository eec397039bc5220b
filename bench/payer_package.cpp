// The payer package of one account of 10,000 synthetic cases (two movements
// each with a KSG): the DBF set, the registry workbook and the XML pair
// written into the export folder and zipped, as the batch dialog's package
// page makes it. Beside it the floors, measured in the same run on the very
// files the package wrote: the bare read of the account's rows, libxml2
// saving the trees of the XML pair, shapelib writing the records of the DBF
// set, and zlib deflating the files at the archive's level. Aim: the package
// within 1.5 times the sum of the floors (ratio).
//
//   bench_payer_package [--benchmark_filter=...]
//   TAVEN_BENCH_CASES=10000 (the default) sets the number of cases.

#include "CaseGenerator.h"
#include "ExportAccount.h"
#include "ShapelibFloor.h"

#include "accounts/AccountTypes.h"
#include "accounts/PackageAccountList.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/dbf/DbfSetLayout.h"
#include "exchange/package/DatabasePackageSteps.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/ReportTemplates.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {

using namespace taven;
using namespace taven::exchange;

// Measures the payer package of one generated account against floors taken on the files that
// package wrote. main builds a temporary program folder, database, settings file and the single
// account, then publishes them through g_bench for the run. Each iteration runs the package
// through TimedSteps, which wraps the database steps and adds each step's time to its own sum. In
// the paused part it checks the report, runs the four floors on the export folder and deletes the
// archives. The counters divide every sum by the iteration count and derive the zip share and the
// ratio.
struct Bench {
    QTemporaryDir dir;
    Connection connection;
    // prepare appends "reports/..." and "kv.ini" directly onto this path, so the slash must stay.
    QString program;  // with a trailing "/"
    QString packages;
    std::unique_ptr<SettingsFile> settings;
    // Copied from the single account packageAccountList returns; prepare fails if there is not
    // exactly one.
    PackageAccount account;
    // Set by main before prepare, which passes it to writeExportAccount.
    int cases = 0;
};
// Points at main's Bench only while the benchmarks run; the benchmark functions dereference it
// unchecked.
Bench* g_bench = nullptr;

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Adds the elapsed milliseconds to ms instead of assigning them, so several calls of one step
// within a package sum, and returns the step's result unchanged.
template <typename Step>
auto timed(double& ms, Step step)
{
    QElapsedTimer t;
    t.start();
    auto result = step();
    ms += msSince(t);
    return result;
}

// The steps of the database, each timed.
class TimedSteps : public PackageSteps {
public:
    // Holds a reference, so the wrapped steps must outlive this object.
    explicit TimedSteps(PackageSteps& inner) : m_inner(inner) {}
    DbfExportResult dbfSet(const PackageAccount& a) override { return timed(dbf, [&] { return m_inner.dbfSet(a); }); }
    bool registryWorkbook(const PackageAccount& a, const RegistryKindRow& k) override
    {
        return timed(workbook, [&] { return m_inner.registryWorkbook(a, k); });
    }
    bool xmlPair(const PackageAccount& a) override { return timed(xml, [&] { return m_inner.xmlPair(a); }); }

    // Start at zero per object; one TimedSteps is built per iteration, so each holds one package
    // run.
    double dbf = 0, workbook = 0, xml = 0;

private:
    PackageSteps& m_inner;
};

// The account's rows, every column, read by set.
double readAccountRows()
{
    QElapsedTimer t;
    t.start();
    const QSqlDatabase db = g_bench->connection.database();
    const QString ofAccount = QStringLiteral("p.ACCOUNT = ? and p.AC_DATE = ? and p.LPU = ?");
    // Bound positionally to the three placeholders of ofAccount in the order number, date,
    // organisation.
    const QVariantList values{g_bench->account.key.number, g_bench->account.key.date, bench::kExportLpu};
    // Reading every column through value makes the driver convert it; DoNotOptimize keeps the loop
    // from being dropped.
    for (const QString& text :
         {QStringLiteral("select p.* from PACIENT p where %1"),
          QStringLiteral("select m.* from PACIENT p join PACMOV m on m.INDEF = p.INDEF and m.LPU = p.LPU where %1"),
          QStringLiteral("select k.* from PACIENT p join PACMOV_KSG k on k.INDEF = p.INDEF where %1"),
          QStringLiteral("select i.* from PACIENT p join PACINO i on i.INDEF = p.INDEF and i.LPU = p.LPU where %1")}) {
        QSqlQuery q = sql::run(db, text.arg(ofAccount), values);
        while (q.next())
            for (int i = 0, n = q.record().count(); i < n; ++i)
                benchmark::DoNotOptimize(q.value(i));
    }
    return msSince(t);
}

// Not recursive; the suffix test ignores case, so ".XML" and ".xml" both match.
QStringList filesOf(const QString& folder, const QString& suffix)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            files << path;
    }
    return files;
}

// libxml2 saving the trees of the pair the package wrote.
double saveXmlTrees(const QString& folder, const QString& out)
{
    double ms = 0;
    for (const QString& path : filesOf(folder, QStringLiteral(".xml"))) {
        // Parsing stays outside the timer, so only the save counts; NOBLANKS drops whitespace so
        // the save indents afresh.
        xmlDocPtr doc = xmlReadFile(QFile::encodeName(path).constData(), nullptr, XML_PARSE_NOBLANKS);
        QElapsedTimer t;
        t.start();
        // Every XML file is saved to the same name, so the times add up while only the last file
        // remains.
        xmlSaveFormatFileEnc(QFile::encodeName(out + QStringLiteral("/libxml2.xml")).constData(), doc,
                             "windows-1251", 1);
        ms += msSince(t);
        xmlFreeDoc(doc);
    }
    return ms;
}

// shapelib writing the records of the set the package wrote.
double writeDbfRecords(const QString& folder, const QString& out)
{
    QStringList names;
    for (const QString& path : filesOf(folder, QStringLiteral(".dbf")))
        names << QFileInfo(path).fileName();
    // Tables are read from the export folder by file name and written into out; the helper returns
    // the writing time.
    return bench::writeRawTables(bench::readRawTables(folder, names), out);
}

// zlib deflating every file of the export folder at the archive's level.
double deflateFiles(const QString& folder)
{
    std::vector<QByteArray> files;
    // Every file counts here, whatever its suffix; files that fail to open are skipped.
    for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files.push_back(f.readAll());
    }
    // All files are read before the timer starts, so only compression is measured.
    QElapsedTimer t;
    t.start();
    for (const QByteArray& bytes : files) {
        // compressBound gives the worst-case size, so the buffer always suffices; compress2 then
        // sets size to the packed length.
        uLongf size = compressBound(uLong(bytes.size()));
        QByteArray packed(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
                  uLong(bytes.size()), 9);
        benchmark::DoNotOptimize(size);
    }
    return msSince(t);
}

void BM_PayerPackage(benchmark::State& state)
{
    // The data module and setup are built once and shared by every iteration.
    ScriptedUserDialogs dialogs;
    TDM dm(g_bench->connection, dialogs);
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), bench::kExportLpu);
    dm.sets.LPUWork.open();
    DatabasePackageSetup setup;
    setup.programDir = g_bench->program;
    setup.programVersion = QStringLiteral("8.9.2022.0");
    setup.workingLpu = bench::kExportLpu;
    setup.setCodes = {bench::kExportLpu};
    setup.regionCode = QStringLiteral("63");
    double package = 0, dbf = 0, workbook = 0, xml = 0;
    double read = 0, libxml2 = 0, shapelib = 0, deflate = 0;
    for (auto _ : state) {
        // Rebuilt each iteration so TimedSteps' sums start from zero.
        DatabasePackageSteps database(dm, dialogs, *g_bench->settings, setup);
        TimedSteps steps(database);
        PackageRunSettings run;
        run.lpu = bench::kExportLpu;
        run.exportFolder = database.exportFolder();
        run.packageFolder = g_bench->packages;
        QElapsedTimer t;
        t.start();
        // Only this call is inside the package time; the three step times are part of it.
        const QString report = runPayerPackage({g_bench->account}, steps, run, dialogs);
        package += msSince(t);
        // Pausing keeps the checks, floors and clean-up out of the framework's own timing.
        state.PauseTiming();
        // A report without the success prefix ends the benchmark with the report text as its
        // error.
        if (!report.startsWith(QStringLiteral("Пакет по счету"))) {
            state.SkipWithError(report.toStdString().c_str());
            break;
        }
        dbf += steps.dbf;
        workbook += steps.workbook;
        xml += steps.xml;
        // Scratch output for the floors, removed when the iteration ends.
        QTemporaryDir out;
        read += readAccountRows();
        libxml2 += saveXmlTrees(run.exportFolder, out.path());
        shapelib += writeDbfRecords(run.exportFolder, out.path());
        deflate += deflateFiles(run.exportFolder);
        // Removing the archives leaves the packages folder empty for the next run.
        for (const QString& archive : QDir(g_bench->packages).entryList(QDir::Files))
            QFile::remove(QDir(g_bench->packages).filePath(archive));
        state.ResumeTiming();
    }
    // At least 1 so the divisions stay defined.
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double floors = (read + libxml2 + shapelib + deflate) / n;
    state.counters["package_ms"] = package / n;
    state.counters["dbf_ms"] = dbf / n;
    state.counters["workbook_ms"] = workbook / n;
    state.counters["xml_ms"] = xml / n;
    // Whatever lies outside the three steps, e.g. package 900, dbf 300, workbook 200, xml 250
    // gives zip 150.
    state.counters["zip_ms"] = (package - dbf - workbook - xml) / n;
    state.counters["floor_read_ms"] = read / n;
    state.counters["floor_libxml2_ms"] = libxml2 / n;
    state.counters["floor_shapelib_ms"] = shapelib / n;
    state.counters["floor_deflate_ms"] = deflate / n;
    state.counters["floors_ms"] = floors;
    // Package per run over the summed floors, e.g. 900 / 600 = 1.5, the edge of the aim; 0 when no
    // floor was measured.
    state.counters["ratio"] = floors > 0 ? package / n / floors : 0;
}
BENCHMARK(BM_PayerPackage)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs in order: database and account, organisation row committed, folders, report template,
// settings, then the account lookup; any failure returns false.
bool prepare(Bench& b)
{
    DatabaseLogin login;
    if (!bench::openBenchDatabase(b.dir.path(), b.connection, login)
        || !bench::writeExportAccount(b.connection, b.cases, 5))
        return false;
    sql::exec(b.connection.database(),
              QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values (?, 1, 'Больница')"),
              {bench::kExportLpu});
    b.connection.commitRestart();
    b.program = b.dir.filePath(QStringLiteral("prog/"));
    b.packages = b.dir.filePath(QStringLiteral("packages"));
    if (!QDir().mkpath(b.program) || !QDir().mkpath(b.packages))
        return false;
    // The template is written into the reports folder these calls set up.
    prepareReportFolders(b.program);
    writeBuiltinTemplate(QStringLiteral("rcdata_1"), b.program + QStringLiteral("reports/report_sod.xlsx"));
    b.settings = std::make_unique<SettingsFile>(b.program + QStringLiteral("kv.ini"));
    b.settings->write(kv::SiteRegionCode, QStringLiteral("63"));
    b.settings->write(kv::StartLpu, bench::kExportLpu);
    // The account is found as the program lists it, rather than built by hand.
    const std::vector<PackageListAccount> accounts = packageAccountList(b.connection.database(), bench::kExportLpu, 0);
    if (accounts.size() != 1)
        return false;
    b.account = {accounts[0].key, accounts[0].caption, accounts[0].workStatus};
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Bench b;
    // Set before prepare, which writes that many cases.
    b.cases = bench::benchCaseCount(10000);
    QElapsedTimer t;
    t.start();
    try {
        if (!prepare(b)) {
            std::fprintf(stderr, "set-up failed\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "set-up: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "account of %d cases written in %.1f s; aim: the package within 1.5 times the sum of "
                         "its floors (ratio)\n",
                 b.cases, double(t.elapsed()) / 1000.0);
    // Cleared after Shutdown, before Bench is destroyed.
    g_bench = &b;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench = nullptr;
    return 0;
}
