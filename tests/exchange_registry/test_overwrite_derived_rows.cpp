// An import that overwrites a priced case, from the XML pair and from the DBF
// set: the rows the old pricing derived from the replaced stays (KSG_MONEY,
// PACMOV_KSG, KOEF_KSG) go with them, and the case carries what the file
// gave until it is priced again. Another case's rows stay, and so do those
// of a case the overwrite refuses, since another clerk holds it.

#include "exchange_registry/FixtureImports.h"

#include "cost/KSGCostClass.h"
#include "cost/KsgCostWriter.h"
#include "data/DM.h"
#include "data/LockWait.h"
#include "exchange/ImportOverwrite.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <tuple>

using namespace taven;

namespace {

using regtest::ImportRun;

// The rows the pricing derived for a case, each led by its table:
// "PACMOV_KSG|21|1|st15.015".
QStringList derivedRows(test::TempDatabase& db, const QVariant& indef)
{
    QStringList out;
    for (const char* select :
         {"select 'KSG_MONEY', ST, MONEY from KSG_MONEY where INDEF = ? order by ST",
          "select 'PACMOV_KSG', ID_PACMOV, N_KSG, KSG from PACMOV_KSG where INDEF = ? order by N_KSG",
          "select 'KOEF_KSG', N_KSG, KSG, K_F_103, VES_KSG_104 from KOEF_KSG where ID_INDEF = ? order by N_KSG"})
        for (const QVariantList& row : db.rows(QString::fromLatin1(select), {indef})) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << v.toString().trimmed();
            out << cells.join(u'|');
        }
    return out;
}

QVariant caseKey(test::TempDatabase& db, const char* nib)
{
    return db.scalar(QStringLiteral("select INDEF from PACIENT where NIB = ?"), {QString::fromLatin1(nib)});
}

double summa(test::TempDatabase& db, const QVariant& indef)
{
    return db.scalar(QStringLiteral("select SUMMA from PACIENT where INDEF = ?"), {indef}).toDouble();
}

// The case priced as the pricing stores it: its three money articles and
// SUMMA, its first movement linked to KSG 1 and any later one to KSG 2, a
// coefficient record per KSG.
void price(test::TempDatabase& db, const char* nib, double ksg1, double ksg2)
{
    KsgCostCase c;
    c.key = {QStringLiteral("123"), caseKey(db, nib).toInt()};
    c.ksg1 = QStringLiteral("st15.015");
    c.row.ksg2 = QStringLiteral("st37.003");
    KsgCostPricing p;
    p.parts = {Money::fromDouble(ksg1), Money::fromDouble(ksg2), Money::whole(100)};
    for (const QVariantList& m :
         db.rows(QStringLiteral("select PK from PACMOV where INDEF = ? order by DATE_IN"), {c.key.indef}))
        p.links.push_back({m[0].toLongLong(), p.links.empty() ? 1 : 2});
    for (const auto& [n, ksg, kf] : {std::tuple{1, c.ksg1, "0.94"}, std::tuple{2, c.ksg2(), "1.53"}}) {
        KoefKsgRecord r;
        r.nKsg = n;
        r.ksg = ksg;
        r.levelKoef = QStringLiteral("1");
        r.kf = QString::fromLatin1(kf);
        p.koef.push_back(r);
    }
    KsgCostWriter(db.db()).write(c, p);
    db.connection().commitRestart();
}

TEST(ImportOverwrite, TheOldPricingsRowsGoWithTheReplacedStaysOfThatCaseOnly)
{
    // The held case is refused after a short wait.
    const std::chrono::milliseconds limit = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    const auto restore = qScopeGuard([&] { setLockWaitLimit(limit); });

    QTemporaryDir dir;
    const std::vector<regtest::FixtureImport> imports = regtest::fixtureImports(dir.path());

    for (const auto& import : imports) {
        SCOPED_TRACE(import.name);
        // With a case the files do not hold.
        regtest::ImportedFixture fixture(import);
        ASSERT_EQ(fixture.imported, 6);
        test::TempDatabase& db = fixture.db;
        ScriptedUserDialogs& dialogs = fixture.dialogs;
        TDM& dm = fixture.dm;

        const QVariant overwritten = caseKey(db, "2/25"), held = caseKey(db, "3/25"), other = caseKey(db, "900/25");
        price(db, "2/25", 24423.7, 39768.0);
        price(db, "3/25", 17151.2, 0);
        price(db, "900/25", 25986.7, 0);
        const QStringList before = derivedRows(db, overwritten);
        // three articles, two links and two records
        ASSERT_EQ(before.size(), 7);
        const QStringList heldBefore = derivedRows(db, held), otherBefore = derivedRows(db, other);
        ASSERT_EQ(heldBefore.size(), 6);
        ASSERT_EQ(otherBefore.size(), 6);
        const QList<QVariantList> oldMovements =
            db.rows(QStringLiteral("select PK from PACMOV where INDEF = ? order by PK"), {overwritten});
        ASSERT_EQ(oldMovements.size(), 2);

        // Another clerk holds case 3/25.
        QString error;
        std::unique_ptr<Connection> clerk = db.openConnection(&error);
        ASSERT_TRUE(clerk) << error.toStdString();
        sql::exec(clerk->database(), QStringLiteral("update PACIENT set INDEF = INDEF where INDEF = ?"), {held});

        const ImportRun run = import.run(dm, dialogs, true);
        clerk->rollbackRestart();
        clerk.reset();
        db.connection().commitRestart();

        EXPECT_EQ(run.written, 5);
        ASSERT_EQ(run.failures.size(), 1) << run.failures.join(u'\n').toStdString();
        EXPECT_TRUE(run.failures[0].contains(QString::fromUtf8(exchange::kImportCaseHeld)))
            << run.failures[0].toStdString();

        // Overwritten in place with new stays, and nothing of its pricing left.
        EXPECT_EQ(caseKey(db, "2/25"), overwritten);
        const QList<QVariantList> movements =
            db.rows(QStringLiteral("select PK from PACMOV where INDEF = ? order by PK"), {overwritten});
        EXPECT_EQ(movements.size(), 2);
        for (const QVariantList& m : movements)
            EXPECT_FALSE(oldMovements.contains(m)) << m[0].toLongLong();
        const QStringList left = derivedRows(db, overwritten);
        EXPECT_TRUE(left.isEmpty()) << left.join(u'\n').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACMOV_KSG where ID_PACMOV in (?, ?)"),
                            {oldMovements[0][0], oldMovements[1][0]})
                      .toInt(),
                  0);
        EXPECT_DOUBLE_EQ(summa(db, overwritten), 0.0);

        // The refused case and the other one keep their pricing whole.
        EXPECT_EQ(derivedRows(db, held).join(u'\n').toStdString(), heldBefore.join(u'\n').toStdString());
        EXPECT_DOUBLE_EQ(summa(db, held), 17251.2);
        EXPECT_EQ(derivedRows(db, other).join(u'\n').toStdString(), otherBefore.join(u'\n').toStdString());
        EXPECT_DOUBLE_EQ(summa(db, other), 26086.7);
    }
}

} // namespace
