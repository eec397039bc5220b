#pragma once
// The fixture account of the registry tests with the outputs that carry a
// total beside their rows (the registry workbook, the XML pair), the hook
// that places another clerk's commit between the pair's reads, and that
// clerk's repricing of case 1.

#include "accounts/AccountRegistry.h"
#include "accounts/RegistryForm.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "exchange/registry/RegistryExportSource.h"
#include "exchange_registry/RegistryFixtureScript.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/Workbook.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace taven::outputtest {

inline const QString kLpu = QStringLiteral("123");
inline const AccountKey kAccount{7, QDate(2025, 1, 15)};
inline constexpr double kAccountTotal = 477221.3;  // the fixture's cases
inline constexpr double kRepricing = 1000.0;       // what a repricing adds to case 1

// The amount in the last numeric cell of the row whose first cell starts
// with the label; NaN when no row has it.
inline double rowTotal(const Worksheet& sheet, const QString& label)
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

inline WorkbookTotals workbookTotals(const QString& path)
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

inline XmlTotals xmlTotals(const QString& dataFile)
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

// The fixture account in a database of its own, the registry template in a
// program folder, and a second connection: the other clerk.
class AccountOutputs : public ::testing::Test {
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

    // Reprices case 1 on the connection: its total and its stay's money
    // both grow. Commits nothing.
    static void repriceOn(const QSqlDatabase& connection)
    {
        sql::exec(connection, QStringLiteral("update PACIENT set SUMMA = SUMMA + ? where LPU = ? and INDEF = 1"),
                  {kRepricing, kLpu});
        sql::exec(connection,
                  QStringLiteral("update PACMOV set SUMMA = SUMMA + ?, ST1 = ST1 + ? where LPU = ? and INDEF = 1"),
                  {kRepricing, kRepricing, kLpu});
    }

    // The other clerk reprices case 1 and commits.
    void reprice()
    {
        ++repricings;
        repriceOn(other->database());
        other->commitRestart();
    }

    // The account's registry workbook for the package, into temp/.
    AccountRegistryRequest registryRequest() const
    {
        AccountRegistryRequest request;
        request.account = kAccount;
        request.kind = 1;
        request.variant = 1;
        request.templatePath = program + QStringLiteral("reports/report_sod.xlsx");
        request.forPackage = true;
        request.folder = program + QStringLiteral("temp");
        return request;
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    const QString program = db.folder() + QStringLiteral("/prog/");
    IniFile settings{program + QStringLiteral("kv.ini")};
    std::unique_ptr<Connection> other;
    int repricings = 0;
};

} // namespace taven::outputtest
