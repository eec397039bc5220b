// The registry import of a pair of 10,000 synthetic cases (two stays each,
// a further diagnosis, a service, a KSG, every tenth case with a cancer
// diagnosis; the pair is of type H, whose stays carry no ONK_SL, so no
// oncology stay is imported) into an empty embedded database, case by case
// in savepoints with the summary and validation of every case. Beside it,
// what reading the pair alone costs (read_pair_ms, the floor). Aim: under
// 10 s for the import, a case costing no more at 10,000 than at 1,000
// (ms_per_case).
//
//   bench_registry_import [--benchmark_filter=...]
//   TAVEN_BENCH_CASES sets the number of cases (10,000 by default).

#include "CaseGenerator.h"

#include "data/DM.h"
#include "exchange/registry/RegistryImport.h"
#include "exchange/xml/XmlParser.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace taven;

// Writes a synthetic pair of type H into a temporary folder once, then times importing it into a
// fresh, nearly empty database and, separately, parsing it alone. pairFolder, personsPath and
// caseCount are set by main before the benchmarks are registered and only read by them. Each
// import iteration builds its database untimed, times only the import, and stops unless it
// committed with every case added. readPair then supplies the floor while timing is paused, and
// ms_per_case divides the import time by iterations and cases.
QString pairFolder;
QString personsPath;
int caseCount = 0;

// Lists must be sized before their Items are indexed.
template <typename T>
void sized(XmlList<T>& list, int n)
{
    list.SetSize(n);
}

// File names match those main writes; cases differ only in ID_PAC, policy, document number,
// history number, dates and the cancer diagnosis.
Struct_XML syntheticRegistry(int cases)
{
    Struct_XML r;
    r.Handle.FileName = QStringLiteral("HM630123S63009_24121");
    r.Handle.PersonFileName = QStringLiteral("LM630123S63009_24121");
    r.Handle.VersionForData = QStringLiteral("3.1");
    r.Handle.Data = QStringLiteral("2025-01-15");
    r.SCHET.CODE = QStringLiteral("1");
    r.SCHET.CODE_MO = QStringLiteral("630123");
    r.SCHET.YEAR = QStringLiteral("2024");
    r.SCHET.MONTH = QStringLiteral("12");
    r.SCHET.NSCHET = QStringLiteral("7");
    r.SCHET.DSCHET = QStringLiteral("2025-01-15");
    r.SCHET.PLAT = QStringLiteral("63009");
    sized(r.ZAPS, cases);
    const QDate start(2024, 12, 1);
    for (int i = 0; i < cases; ++i) {
        Struct_XML_ZAP& z = r.ZAPS.Items[i];
        z.N_ZAP = i + 1;
        z.PR_NOV = QStringLiteral("0");
        Struct_XML_PACIENT& p = z.PACIENT;
        p.ID_PAC = QString::number(i + 1);
        p.VPOLIS = QStringLiteral("3");
        // i = 0 gives 635000000000000, fifteen digits.
        p.NPOLIS = QString::number(635000000000000LL + i);  // NUMBER holds 15 characters
        p.SMO_NAM = QStringLiteral("СК Здоровье");
        p.NOVOR = QStringLiteral("0");
        p.FAM = QStringLiteral("Иванов");
        p.IM = QStringLiteral("Иван");
        p.OT = QStringLiteral("Иванович");
        p.W = QStringLiteral("1");
        p.DR = QStringLiteral("1960-05-04");
        p.DOCTYPE = QStringLiteral("14");
        p.DOCSER = QStringLiteral("36 04");
        p.DOCNUM = QString::number(100000 + i);
        Struct_XML_Z_SL& zs = z.Z_SL;
        zs.IDCASE = p.ID_PAC;
        zs.USL_OK = QStringLiteral("1");
        zs.VIDPOM = QStringLiteral("31");
        zs.FOR_POM = QStringLiteral("1");
        zs.LPU = QStringLiteral("630123");
        // Admissions cycle over 20 days: i = 0 and i = 20 both start on 1 December, i = 19 on the
        // 20th and is discharged on the 28th.
        const QDate in = start.addDays(i % 20);
        zs.DATE_Z_1 = in.toString(Qt::ISODate);
        zs.DATE_Z_2 = in.addDays(8).toString(Qt::ISODate);
        zs.RSLT = QStringLiteral("101");
        zs.ISHOD = QStringLiteral("101");
        zs.SOCIAL_C = QStringLiteral("0");
        zs.DIRECT = QStringLiteral("1");
        sized(zs.SL, 2);
        for (int k = 0; k < 2; ++k) {
            Struct_XML_SL& s = zs.SL.Items[k];
            s.SL_ID = k + 1;
            s.PROFIL = QStringLiteral("97");
            s.PROFIL_K = QStringLiteral("29");
            s.NHISTORY = QStringLiteral("%1/24").arg(i + 1);
            // Stay 0 covers days 0 to 4, stay 1 days 4 to 8, ending on DATE_Z_2.
            s.DATE_1 = in.addDays(4 * k).toString(Qt::ISODate);
            s.DATE_2 = in.addDays(4 * k + 4).toString(Qt::ISODate);
            s.KD = QStringLiteral("4");
            // Cases 0, 10, 20 and so on: 1,000 of 10,000.
            s.DS1 = i % 10 == 0 ? QStringLiteral("C34.1") : QStringLiteral("I20.0");
            s.DS_ONK = QStringLiteral("0");
            s.PRVS = QStringLiteral("76");
            s.IDDOKT = QStringLiteral("101");
            sized(s.DS2, 1);
            s.DS2.Items[0] = QStringLiteral("I10");
            sized(s.KSG_KPG, 1);
            s.KSG_KPG.Items[0].N_KSG = QStringLiteral("st13.005");
            s.KSG_KPG.Items[0].VER_KSG = QStringLiteral("2024");
            // Only the second stay has a service, dated on its first day.
            if (k == 1) {
                sized(s.USL, 1);
                s.USL.Items[0].IDSERV = QStringLiteral("1");
                s.USL.Items[0].VID_VME = QStringLiteral("A16.12.004");
                s.USL.Items[0].DATE_IN = s.DATE_1;
                s.USL.Items[0].PRVS = QStringLiteral("76");
            }
            s.CONS.Absent = true;
            s.ONK_SL.Absent = true;
        }
    }
    return r;
}

struct Target {
    QTemporaryDir dir;
    Connection connection;
};

// Returns nullptr if the database cannot be opened; the insert results are not checked.
std::unique_ptr<Target> emptyDatabase()
{
    auto t = std::make_unique<Target>();
    DatabaseLogin login;
    if (!bench::openBenchDatabase(t->dir.path(), t->connection, login))
        return nullptr;
    QSqlQuery q(t->connection.database());
    // The name matches every patient's SMO_NAM, and ID_V020 29 matches every stay's PROFIL_K.
    q.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'СК Здоровье')"));
    q.exec(QStringLiteral("insert into V020_RECODE (PROF_ID, ID_V020) values ('12', 29)"));
    t->connection.commitRestart();
    return t;
}

// Declared ahead so the import benchmark can take its floor.
double readPair();

void BM_RegistryImport(benchmark::State& state)
{
    int added = 0;
    // floor keeps the last reading; timed sums the import over iterations.
    double floor = 0, timed = 0;  // milliseconds
    for (auto _ : state) {
        // Database creation and the data module stay outside the timing.
        state.PauseTiming();
        std::unique_ptr<Target> target = emptyDatabase();
        if (!target) {
            state.SkipWithError("no database");
            return;
        }
        ScriptedUserDialogs dialogs;
        TDM dm(target->connection, dialogs);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        RegistryImport import(dm, dialogs, QStringLiteral("63"));
        // The pair is passed by its persons file; only cases not already present are added.
        const XmlImportOutcome out = import.importPair(personsPath, {}, XmlImportMode::AddOnlyNew);
        timed += double(timer.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        added = out.Info.Added;
        // Dropped while paused, so closing the database is not timed.
        target.reset();
        // A missing commit or any missing case prints the summary and at most three failures, then
        // ends the benchmark.
        if (!out.committed || added != caseCount) {
            std::fprintf(stderr, "import: %s\n", qPrintable(out.infoText()));
            for (const XmlImportFailure& f : out.failures.mid(0, 3))
                std::fprintf(stderr, "  %s\n", qPrintable(f.line()));
            state.SkipWithError("the pair was not imported whole");
            break;
        }
        floor = readPair();
        state.ResumeTiming();
    }
    state.counters["cases"] = added;
    state.counters["read_pair_ms"] = floor;
    // E.g. one iteration of 8,000 ms over 10,000 cases gives 0.8 ms; max keeps a zero count from
    // dividing.
    state.counters["ms_per_case"] = timed / double(state.iterations()) / std::max(1.0, double(added));
}

// The bare read: both files of the pair into the record, nothing written;
// milliseconds.
double readPair()
{
    // One parser reads the persons file, then the data file, closing each document before the
    // next.
    QElapsedTimer timer;
    timer.start();
    TXML_PARSER parser;
    parser.LoadDocument(personsPath);
    parser.ParsePersonsFile();
    parser.CloseDocument();
    parser.LoadDocument(pairFolder + QStringLiteral("/HM630123S63009_24121.xml"));
    benchmark::DoNotOptimize(parser.ParseDataFile());
    parser.CloseDocument();
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ReadPair(benchmark::State& state)
{
    // The returned milliseconds are discarded; the framework times each call itself.
    for (auto _ : state)
        readPair();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    caseCount = bench::benchCaseCount(10000);
    QTemporaryDir folder;
    // The folder lives until main returns, so the pair stays on disk for every benchmark.
    pairFolder = folder.path();
    {
        // Scoped so the record in memory is freed before the benchmarks run.
        TXML_PARSER writer;
        writer.Registry() = syntheticRegistry(caseCount);
        writer.SetFileType(XmlFileTypeH);
        // These names must match the ones readPair and personsPath use.
        if (!writer.WriteDataFile(pairFolder + QStringLiteral("/HM630123S63009_24121.xml")) ||
            !writer.WritePersonsFile(pairFolder + QStringLiteral("/LM630123S63009_24121.xml"))) {
            std::fprintf(stderr, "the pair could not be written\n");
            return 1;
        }
    }
    personsPath = pairFolder + QStringLiteral("/LM630123S63009_24121.xml");
    std::fprintf(stderr, "%d cases; aim: the import under 10 s for 10,000, growing linearly, beside the read of "
                         "the pair\n", caseCount);
    // The import runs once; the read, being cheaper, three times.
    benchmark::RegisterBenchmark("BM_RegistryImport", BM_RegistryImport)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("BM_ReadPair", BM_ReadPair)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
