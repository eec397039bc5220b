// Files that carry a total beside their rows, read while another clerk
// reprices a case of the account and commits: the commit lands between the
// reads of one file (or between the files of one package), placed there by
// a hook in the output's own source or steps. Each file reads the account
// as it stood when it began, so its totals agree. Runs embedded and on the
// server pass.

#include "accounts/AccountRegistry.h"
#include "accounts/AccountTypes.h"
#include "accounts/RegistryForm.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/package/DatabasePackageSteps.h"
#include "exchange/package/PackageRun.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/dbf/Dbf.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace taven;

namespace {

const QString kLpu = QStringLiteral("123");
const AccountKey kAccount{7, QDate(2025, 1, 15)};
const double kAccountTotal = 477221.3;  // the fixture's cases
const double kRepricing = 1000.0;       // what the other clerk adds to case 1

// The amount in the last numeric cell of the row whose first cell starts
// with the label; NaN when no row has it.
double rowTotal(const Worksheet& sheet, const QString& label)
{
    for (int row = 1; row <= 300; ++row) {
        if (!sheet.value(row, 1).toString().trimmed().startsWith(label))
            continue;
        for (int column = 30; column >= 2; --column)
            if (sheet.value(row, column).kind() == CellValue::Kind::Number)
                return sheet.value(row, column).number();
    }
    return std::nan("");
}

struct WorkbookTotals {
    double list = 0, invoice = 0, certificate = 0;
};

WorkbookTotals workbookTotals(const QString& path)
{
    const Workbook book = Workbook::open(path);
    EXPECT_EQ(book.sheetNames(), QStringList({QStringLiteral("Реестр"), QStringLiteral("Счет"),
                                              QStringLiteral("Справка к реестру")}));
    return {rowTotal(book.sheet(1), QStringLiteral("Итого по страховой компании")),
            rowTotal(book.sheet(2), QStringLiteral("ВСЕГО")), rowTotal(book.sheet(3), QStringLiteral("ИТОГО"))};
}

// A finished case of the data file: its SUMV and the SUM_M of its stays.
struct XmlCase {
    double sumv = 0;
    double stays = 0;
};

struct XmlTotals {
    double summav = 0;
    std::vector<XmlCase> cases;
};

XmlTotals xmlTotals(const QString& dataFile)
{
    QFile f(dataFile);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << dataFile.toStdString();
    const QString text = decodeText(f.readAll(), CodePage::Windows1251);
    XmlTotals out;
    const QRegularExpression summav(QStringLiteral("<SUMMAV>([^<]*)</SUMMAV>"));
    out.summav = summav.match(text).captured(1).toDouble();
    const QRegularExpression zsl(QStringLiteral("<Z_SL>(.*?)</Z_SL>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression sumv(QStringLiteral("<SUMV>([^<]*)</SUMV>"));
    const QRegularExpression sumM(QStringLiteral("<SUM_M>([^<]*)</SUM_M>"));
    for (auto z = zsl.globalMatch(text); z.hasNext();) {
        const QString block = z.next().captured(1);
        XmlCase c;
        c.sumv = sumv.match(block).captured(1).toDouble();
        for (auto m = sumM.globalMatch(block); m.hasNext();)
            c.stays += m.next().captured(1).toDouble();
        out.cases.push_back(c);
    }
    return out;
}

// The XML pair's reads, with the other clerk's commit placed after the
// cases (PACIENT.SUMMA) and before the stays (PACMOV.SUMMA).
class SourceWithACommitAfterTheCases : public SqlRegistryExportSource {
public:
    SourceWithACommitAfterTheCases(QSqlDatabase db, std::function<void()> meanwhile)
        : SqlRegistryExportSource(std::move(db)), m_meanwhile(std::move(meanwhile))
    {
    }
    std::vector<RegCase> cases(const QStringList& organisations, const AccountKey& account) override
    {
        std::vector<RegCase> rows = SqlRegistryExportSource::cases(organisations, account);
        m_meanwhile();
        return rows;
    }

private:
    std::function<void()> m_meanwhile;
};

// The payer package's writers, with the other clerk's commit placed after
// the DBF set and after the workbook.
class StepsWithACommitBetween : public exchange::PackageSteps {
public:
    StepsWithACommitBetween(exchange::PackageSteps& steps, std::function<void()> meanwhile)
        : m_steps(steps), m_meanwhile(std::move(meanwhile))
    {
    }
    exchange::DbfExportResult dbfSet(const exchange::PackageAccount& account) override
    {
        const exchange::DbfExportResult r = m_steps.dbfSet(account);
        m_meanwhile();
        return r;
    }
    bool registryWorkbook(const exchange::PackageAccount& account, const RegistryKindRow& kind) override
    {
        const bool ok = m_steps.registryWorkbook(account, kind);
        m_meanwhile();
        return ok;
    }
    bool xmlPair(const exchange::PackageAccount& account) override { return m_steps.xmlPair(account); }
    void oneState(const std::function<void()>& writers) override { m_steps.oneState(writers); }

private:
    exchange::PackageSteps& m_steps;
    std::function<void()> m_meanwhile;
};

class OutputsOneState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        regtest::loadFixture(db);
        db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('123', 1, 'Больница')"));
        // The DBF set carries the stays' money by article.
        db.exec(QStringLiteral("update PACMOV set ST1 = SUMMA"));
        db.connection().commitRestart();
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), kLpu);
        dm.sets.LPUWork.open();
        ASSERT_TRUE(QDir().mkpath(program));
        prepareReportFolders(program);
        writeBuiltinTemplate(QStringLiteral("rcdata_1"), program + QStringLiteral("reports/report_sod.xlsx"));
        state().ProgramDir = program;
        QString error;
        other = db.openConnection(&error);
        ASSERT_TRUE(other) << error.toStdString();
    }

    // The other clerk reprices case 1 and commits: its total and its stay's
    // money both grow.
    void reprice()
    {
        ++repricings;
        sql::exec(other->database(), QStringLiteral("update PACIENT set SUMMA = SUMMA + ? where LPU = ? and INDEF = 1"),
                  {kRepricing, kLpu});
        sql::exec(other->database(),
                  QStringLiteral("update PACMOV set SUMMA = SUMMA + ?, ST1 = ST1 + ? where LPU = ? and INDEF = 1"),
                  {kRepricing, kRepricing, kLpu});
        other->commitRestart();
    }

    static void expectCasesAddUp(const XmlTotals& xml)
    {
        ASSERT_EQ(xml.cases.size(), 6u);
        double sum = 0;
        for (const XmlCase& c : xml.cases) {
            if (c.stays != 0) {
                EXPECT_NEAR(c.sumv, c.stays, 0.005);
            }
            sum += c.sumv;
        }
        EXPECT_NEAR(xml.summav, sum, 0.005);
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    const QString program = db.folder() + QStringLiteral("/prog/");
    IniFile settings{program + QStringLiteral("kv.ini")};
    std::unique_ptr<Connection> other;
    int repricings = 0;
};

// Реестр sums its rows, Счет and Справка к реестру read again: the commit
// after the list's last row reaches neither.
TEST_F(OutputsOneState, RegistryWorkbookSheetsAgreeWhenACommitLandsAfterTheList)
{
    AccountRegistryRequest request;
    request.account = kAccount;
    request.kind = 1;
    request.variant = 1;
    request.templatePath = program + QStringLiteral("reports/report_sod.xlsx");
    request.forPackage = true;
    request.folder = program + QStringLiteral("temp");
    const RegistryProgress afterTheList = [this](int done, int total) {
        if (done == total && repricings == 0)
            reprice();
    };
    const QString path = runAccountRegistry(dm, dialogs, settings, request, afterTheList);
    ASSERT_FALSE(path.isEmpty()) << dialogs.texts().join(u'|').toStdString();
    ASSERT_EQ(repricings, 1);

    const WorkbookTotals totals = workbookTotals(path);
    EXPECT_NEAR(totals.list, kAccountTotal, 0.005);
    EXPECT_NEAR(totals.invoice, kAccountTotal, 0.005);
    EXPECT_NEAR(totals.certificate, kAccountTotal, 0.005);
    // The next workbook sees the repricing.
    const QString next = runAccountRegistry(dm, dialogs, settings, request);
    EXPECT_NEAR(workbookTotals(next).invoice, kAccountTotal + kRepricing, 0.005);
}

// Each Z_SL's SUMV (PACIENT.SUMMA) and its stays' SUM_M (PACMOV.SUMMA) come
// from two statements; the commit lands between them.
TEST_F(OutputsOneState, XmlPairCaseSumsEqualTheirStaysWhenACommitLandsBetweenTheReads)
{
    SourceWithACommitAfterTheCases source(db.db(), [this] {
        if (repricings == 0)
            reprice();
    });
    AccountXmlExport exporter(source, QStringLiteral("63"), {kLpu}, &dialogs);
    const QString folder = db.folder() + QStringLiteral("/xml");
    ASSERT_TRUE(QDir().mkpath(folder));
    const AccountXmlOutcome written = exporter.WriteAccountXml(regtest::fixtureAccount(), folder);
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    ASSERT_EQ(repricings, 1);

    const XmlTotals xml = xmlTotals(written.dataPath);
    expectCasesAddUp(xml);
    EXPECT_NEAR(xml.summav, kAccountTotal, 0.005);
}

// The DBF set, the workbook and the XML pair of one account: a commit after
// the set and another after the workbook.
TEST_F(OutputsOneState, PayerPackageFilesCarryOneTotalWhenCommitsLandBetweenThem)
{
    exchange::DatabasePackageSetup setup;
    setup.programDir = program;
    setup.programVersion = QStringLiteral("8.9.2022.0");
    setup.workingLpu = kLpu;
    setup.setCodes = {kLpu};
    setup.regionCode = QStringLiteral("63");
    exchange::DatabasePackageSteps writers(dm, dialogs, settings, setup);
    StepsWithACommitBetween steps(writers, [this] { reprice(); });

    exchange::PackageRunSettings run;
    run.lpu = kLpu;
    run.exportFolder = writers.exportFolder();
    run.packageFolder = db.folder() + QStringLiteral("/packages");
    const QString report = exchange::runPayerPackage({{kAccount, QStringLiteral("Застрахованные(ЗНО.)"), 105}}, steps,
                                                     run, dialogs);
    ASSERT_TRUE(report.startsWith(QStringLiteral("Пакет по счету №7 от 15.01.2025 сохранен в "))) << report.toStdString();
    ASSERT_EQ(repricings, 2);

    const QDir exported(run.exportFolder);
    dbf::DbfReader demand(exported.filePath(QStringLiteral("demand.dbf")));
    ASSERT_TRUE(demand.next());
    const double dbfTotal = demand.value(QStringLiteral("account_s")).toDouble();
    const QStringList books = exported.entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    ASSERT_EQ(books.size(), 1);
    const WorkbookTotals workbook = workbookTotals(exported.filePath(books.first()));
    QString dataFile;  // the one with the account, not the persons file
    for (const QString& name : exported.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
        QFile f(exported.filePath(name));
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains("<SCHET>"))
            dataFile = f.fileName();
    }
    ASSERT_FALSE(dataFile.isEmpty());
    const XmlTotals xml = xmlTotals(dataFile);

    EXPECT_NEAR(dbfTotal, kAccountTotal, 0.005);
    EXPECT_NEAR(workbook.list, kAccountTotal, 0.005);
    EXPECT_NEAR(workbook.invoice, kAccountTotal, 0.005);
    EXPECT_NEAR(workbook.certificate, kAccountTotal, 0.005);
    EXPECT_NEAR(xml.summav, kAccountTotal, 0.005);
    expectCasesAddUp(xml);
}

} // namespace
