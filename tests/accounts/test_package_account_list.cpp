// The package page's account list: the organisation's accounts without the
// emergency ones, captions and comments as stored, in the date order asked.

#include "accounts/PackageAccountList.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

// Four accounts are stored, three of organisation 001 and one of 002. Account 11, with work status
// 4 and marked emergency, must be left out, and so must account 13 of the other organisation, so
// only 10 and 12 come back for 001.
TEST(PackageAccountList, OrganisationsAccountsInTheChosenDateOrder)
{
    test::TempDatabase db(test::schemaTablesScript({QStringLiteral("ACCOUNT")}));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const QString insert =
        QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, COMM1) values (?, ?, ?, ?, ?)");
    db.exec(insert, {12, QDate(2026, 11, 5), QStringLiteral("001"), 5, QStringLiteral("ноябрь")});
    db.exec(insert, {10, QDate(2026, 10, 5), QStringLiteral("001"), 3, QVariant()});
    db.exec(insert, {11, QDate(2026, 10, 20), QStringLiteral("001"), 4, QVariant()}); // emergency
    db.exec(insert, {13, QDate(2026, 9, 1), QStringLiteral("002"), 5, QVariant()});   // another organisation

    // Runs the list for organisation 001 with the given orderpac and keeps only the account
    // numbers, in the order they are returned.
    const auto numbers = [&](int orderpac) {
        std::vector<qint32> out;
        for (const PackageListAccount& a : packageAccountList(db.db(), QStringLiteral("001"), orderpac))
            out.push_back(a.key.number);
        return out;
    };
    // Order 0 is ascending by date, so 10 (5 October) comes before 12 (5 November), and order 1
    // reverses that. Order 7 fixes no order, so its result is sorted first and only the set of
    // accounts is compared.
    EXPECT_EQ(numbers(0), (std::vector<qint32>{10, 12}));
    EXPECT_EQ(numbers(1), (std::vector<qint32>{12, 10}));
    auto unordered = numbers(7);
    std::ranges::sort(unordered);
    EXPECT_EQ(unordered, (std::vector<qint32>{10, 12}));

    const std::vector<PackageListAccount> rows = packageAccountList(db.db(), QStringLiteral("001"), 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].key.date, QDate(2026, 11, 5));
    EXPECT_EQ(rows[1].workStatus, 5);
    // Account 12 has work status 5, which gives this caption, while its comment is COMM1 exactly
    // as stored.
    EXPECT_EQ(rows[1].caption, QStringLiteral("Застрахованные(осн.)"));
    EXPECT_EQ(rows[1].comment, QStringLiteral("ноябрь"));
    // A null COMM1, as on account 10, reads back as an empty comment.
    EXPECT_TRUE(rows[0].comment.isEmpty());
}
