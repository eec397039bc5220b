// Files that carry a total beside their rows, read while another clerk
// reprices a case of the account and commits: the commit lands between the
// reads of one file (or between the files of one package), placed there by
// a hook in the output's own source or steps. Each file reads the account
// as it stood when it began, so its totals agree. Runs embedded and on the
// server pass.

#include "accounts/AccountTypes.h"
#include "exchange/package/DatabasePackageSteps.h"
#include "exchange/package/PackageRun.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange_concurrency/AccountOutputsFixture.h"
#include "platform/dbf/Dbf.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace taven;
using namespace taven::outputtest;

namespace {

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

class OutputsOneState : public AccountOutputs {
protected:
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
};

// Реестр sums its rows, Счет and Справка к реестру read again: the commit
// after the list's last row reaches neither.
TEST_F(OutputsOneState, RegistryWorkbookSheetsAgreeWhenACommitLandsAfterTheList)
{
    const AccountRegistryRequest request = registryRequest();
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
