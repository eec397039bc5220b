// The case cost sheet: the cells of its template, the route of a case not in
// an account, and that the pricing it shows is not kept, nor holds the case
// while its failure box is up.

#include "app/CaseCostSheet.h"
#include "data/DataError.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/workbook/ReportTemplates.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/ReportWorkbook.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Prices a case with 1234.5 (the KSG route also as the KSG engine's total,
// with two candidate KSGs), or leaves a KSG case not priced.
class PricingEngines : public CaseCostEngines {
public:
    explicit PricingEngines(TempDatabase& db) : m_db(db) {}
    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override
    {
        routes << QString::fromLatin1(routeName(route));
        if (failKsg && route == CaseCostRoute::Ksg) {
            if (writeBeforeFailing)  // as an engine that fails halfway
                m_db.exec("update pacient set summa = 0 where indef = ? and lpu = ?", {c.key.indef, c.key.lpu});
            return CaseCostOutcome::failed(QStringLiteral("нет уровня"));
        }
        m_db.exec("update pacient set summa = 1234.5 where indef = ? and lpu = ?", {c.key.indef, c.key.lpu});
        CaseCostOutcome priced;
        if (route == CaseCostRoute::Ksg) {
            priced.ksgTotal = ksgTotal;
            priced.ksgCandidates = {QStringLiteral("st04.002"), QStringLiteral("st12.016")};
        }
        return priced;
    }
    QStringList routes;
    bool failKsg = false;
    bool writeBeforeFailing = false;
    Money ksgTotal = *Money::fromText(u"1234.5");

private:
    TempDatabase& m_db;
};

// The recorded dialogs; while a box is up, what the test puts there.
class BoxDialogs : public ScriptedUserDialogs {
public:
    void message(const QString& text, MessageKind kind = MessageKind::Information, const QString& title = {}) override
    {
        ScriptedUserDialogs::message(text, kind, title);
        if (whileShown)
            whileShown(text);
    }
    std::function<void(const QString&)> whileShown;
};

class CaseCostSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // The program's own starter of the sheet.
        prepareReportFolders(dir.path());
    }
    void patient(int indef, QDate out, const char* vmp, int otkaz, QVariant account)
    {
        db.exec("insert into pacient (lpu, indef, nib, sur_name, first_name, last_name, bdate, out_date, vmp, otkaz, "
                "summa, account, ac_date) values ('001', ?, ?, 'Иванов', 'Иван', 'Иванович', ?, ?, ?, ?, 500.25, ?, ?)",
                {indef, QStringLiteral("N%1").arg(indef), QDate(1950, 3, 4), out, vmp, otkaz, account,
                 account.isNull() ? QVariant() : QVariant(QDate(2024, 6, 30))});
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out) values ('001', ?, ?, '20', ?, ?)",
                {indef, indef * 10 + 1, out.addDays(-3), out});
        db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out) values ('001', ?, ?, '20', ?, ?)",
                {indef, indef * 10, out.addDays(-9), out.addDays(-3)});
    }
    bool fill(int indef)
    {
        CaseCostSheetRequest r;
        r.key = {QStringLiteral("001"), indef};
        r.regionLpuPrefix = QStringLiteral("63");
        r.today = QDate(2024, 7, 1);
        return fillCaseCostSheet(db.connection(), engines, dialogs, book, r);
    }
    CellValue cell(const char* address)
    {
        const CellRef a = *parseCellRef(QString::fromLatin1(address));
        return book.cellValue(a.row, a.column);
    }
    double summa(int indef) { return db.scalar("select summa from pacient where indef = ?", {indef}).toDouble(); }

    TempDatabase db;
    QTemporaryDir dir;
    BoxDialogs dialogs;
    ReportWorkbook book{dir.path(), dialogs};
    PricingEngines engines{db};
};

} // namespace

TEST_F(CaseCostSheetTest, CellsOfACaseInAnAccountWithItsStoredCost)
{
    patient(1, QDate(2024, 6, 15), "99", 1, 42);
    ASSERT_TRUE(fill(1));
    EXPECT_TRUE(engines.routes.isEmpty());
    EXPECT_EQ(cell("A11").toString(), QStringLiteral("N1"));
    EXPECT_EQ(cell("B24").toString(), QStringLiteral("Иванов Иван Иванович"));
    EXPECT_EQ(cell("R9").date(), QDate(1950, 3, 4));
    EXPECT_EQ(cell("F12").date(), QDate(2024, 6, 15));
    EXPECT_EQ(cell("C12").date(), QDate(2024, 6, 6));  // the first admission
    EXPECT_EQ(cell("E13"), CellValue(63001));
    EXPECT_EQ(cell("S22").date(), QDate(2024, 7, 1));
    EXPECT_EQ(cell("B29").toString(), QStringLiteral("Отказ от госпитализиции: Неотложная медицинская помощь"));
    EXPECT_EQ(cell("R29"), CellValue(500.25));
    EXPECT_EQ(cell("Q29").toString(), QStringLiteral("Стоимость, руб.:"));
}

// The price is shown but not kept: the report leaves the case as it was.
TEST_F(CaseCostSheetTest, ACaseOutsideAccountsIsPricedForTheSheetOnly)
{
    const struct {
        QDate out;
        const char* vmp;
        int otkaz;
        const char* route;
    } rows[] = {
        {{2024, 6, 15}, "", 0, "CalcKsgCost"},
        {{2024, 6, 15}, "99", 0, "CalcVmpCost"},
        {{2024, 6, 15}, "99", 1, "CalcMesCost"},
        {{2014, 3, 31}, "", 0, "CalcMesCost"},
    };
    int indef = 1;
    for (const auto& r : rows) {
        patient(indef, r.out, r.vmp, r.otkaz, QVariant());
        ASSERT_TRUE(fill(indef));
        EXPECT_EQ(engines.routes.last(), QLatin1String(r.route));
        EXPECT_EQ(cell("R29"), CellValue(1234.5)) << r.route;
        EXPECT_DOUBLE_EQ(summa(indef), 500.25) << r.route;
        ++indef;
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CaseCostSheetTest, AKsgFailureIsShownAndTheStoredCostStays)
{
    engines.failKsg = true;
    patient(1, QDate(2024, 6, 15), "", 0, QVariant());
    ASSERT_TRUE(fill(1));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(QStringLiteral("Ошибка расчёта КСГ")));
    EXPECT_EQ(cell("R29"), CellValue(500.25));
}

// The failure box waits until the trial pricing is undone: while it is up,
// another clerk can save the case.
TEST_F(CaseCostSheetTest, TheKsgFailureBoxLetsAnotherClerkSaveTheCase)
{
    engines.failKsg = true;
    engines.writeBeforeFailing = true;
    patient(1, QDate(2024, 6, 15), "", 0, QVariant());
    db.connection().commitRestart();
    const std::chrono::milliseconds saved = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    QString otherWrote = QStringLiteral("the box never came");
    dialogs.whileShown = [&](const QString& text) {
        if (!text.startsWith(QString::fromUtf8(KsgCostFailedMessage)))
            return;
        const std::unique_ptr<Connection> other = db.openConnection(&otherWrote);
        if (!other)
            return;
        try {
            sql::exec(other->database(), QStringLiteral("update pacient set sur_name = 'Петров' where indef = 1"));
            other->commitRestart();
            otherWrote = QStringLiteral("written");
        } catch (const DataError& e) {
            otherWrote = e.text();
        }
    };
    const bool filled = fill(1);
    setLockWaitLimit(saved);

    ASSERT_TRUE(filled);
    EXPECT_EQ(otherWrote.toStdString(), "written");
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_DOUBLE_EQ(summa(1), 500.25);
}

TEST_F(CaseCostSheetTest, AMissingCaseOpensNothing)
{
    EXPECT_FALSE(fill(404));
    EXPECT_FALSE(book.isOpen());
}

// The sheet shows the KSG engine's total, not the case's stored cost; a
// total of 0 shows the stored cost, and one sheet's total does not reach the
// next.
TEST_F(CaseCostSheetTest, TheKsgEnginesTotalIsShown)
{
    engines.ksgTotal = *Money::fromText(u"777.7");
    patient(1, QDate(2024, 6, 15), "", 0, QVariant());
    ASSERT_TRUE(fill(1));
    EXPECT_EQ(cell("R29"), CellValue(777.7));

    engines.ksgTotal = Money();
    patient(2, QDate(2024, 6, 15), "", 0, QVariant());
    ASSERT_TRUE(fill(2));
    EXPECT_EQ(cell("R29"), CellValue(1234.5));

    patient(3, QDate(2024, 6, 15), "99", 1, 42);
    ASSERT_TRUE(fill(3));
    EXPECT_EQ(cell("R29"), CellValue(500.25));
}
