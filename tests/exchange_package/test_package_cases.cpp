// The cases a package takes from the database: only the account's own, in
// key order, so the first case's insurer (which names the archive) does not
// change between runs.

#include "exchange/package/DatabasePackageSteps.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::exchange;

TEST(PackageCaseIds, TheAccountsCasesInKeyOrder)
{
    test::TempDatabase db(test::schemaTablesScript({QStringLiteral("PACIENT")}));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const char* insert = "insert into PACIENT (lpu, indef, company, account, ac_date) values (?, ?, ?, ?, ?)";
    const QDate date(2026, 12, 5);
    // Stored out of key order; one case of another account, one of another day,
    // one of another organisation.
    db.exec(QString::fromLatin1(insert), {QStringLiteral("001"), 30, 9, 17, date});
    db.exec(QString::fromLatin1(insert), {QStringLiteral("001"), 10, 5, 17, date});
    db.exec(QString::fromLatin1(insert), {QStringLiteral("001"), 20, 9, 17, date});
    db.exec(QString::fromLatin1(insert), {QStringLiteral("001"), 5, 1, 18, date});
    db.exec(QString::fromLatin1(insert), {QStringLiteral("001"), 6, 1, 17, date.addDays(-1)});
    db.exec(QString::fromLatin1(insert), {QStringLiteral("002"), 7, 1, 17, date});

    const PackageAccount account{17, date, QStringLiteral("Застрахованные(осн.)"), 5};
    EXPECT_EQ(packageCaseIds(db.db(), QStringLiteral("001"), account), (std::vector<qint64>{10, 20, 30}));
}
