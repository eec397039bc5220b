// What the statistics browser shows beside its grids: the status of the
// current case, the colour of its row, the bars of "Все записи" and the
// organisations offered the curation document.

#include "batch/StatBrowser.h"
#include "platform/IniFile.h"
#include "support/StatisticsFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// caseRowColour takes the account number, the account date and the validation code. A null or zero
// account with code 0 gives Green, and code 3 without an account gives Red. Account 12 with a date
// stays Black even under code 3, so a dated account outweighs the error. An account without a
// date, or a date without an account, falls back to Default.
TEST(StatBrowser, RowColourByAccountAndValidationCode)
{
    const QVariant none;
    const QDate date(2020, 2, 1);
    EXPECT_EQ(caseRowColour(none, none, 0), CaseRowColour::Green);
    EXPECT_EQ(caseRowColour(0, none, 0), CaseRowColour::Green);
    EXPECT_EQ(caseRowColour(none, none, 3), CaseRowColour::Red);
    EXPECT_EQ(caseRowColour(12, date, 3), CaseRowColour::Black);
    EXPECT_EQ(caseRowColour(12, none, 0), CaseRowColour::Default);
    EXPECT_EQ(caseRowColour(none, date, 0), CaseRowColour::Default);
}

TEST(StatBrowser, CurationDocumentOnlyForTheSitesOrganisations)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("kv.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // CurationReportLpu lists the organisation codes separated by a comma and a space.
    f.write("[SiteRules]\nCurationReportLpu=111, 126\n");
    f.close();
    IniFile ini(f.fileName());
    EXPECT_TRUE(offersCurationDocument(ini, QStringLiteral("126")));
    EXPECT_TRUE(offersCurationDocument(ini, QStringLiteral("111")));
    EXPECT_FALSE(offersCurationDocument(ini, QStringLiteral("001")));
    // '12' is a prefix of the listed '126' yet is refused, so a code must match a whole entry.
    EXPECT_FALSE(offersCurationDocument(ini, QStringLiteral("12")));
    // none.ini is never written, so the key is absent and no organisation is offered the document.
    IniFile empty(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_FALSE(offersCurationDocument(empty, QStringLiteral("126")));
}

class StatBrowserOverDatabase : public ::testing::Test {
protected:
    // Every test of this fixture reads the cases seeded here; an invalid database stops the test
    // before seeding.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        test::seedStatisticsCases(db);
    }
    test::TempDatabase db;
};

TEST_F(StatBrowserOverDatabase, StatusOfTheCurrentCase)
{
    const QVariant none;
    // With an account the text names its number and its date as dd.MM.yyyy, although code 3 alone
    // would be an error.
    EXPECT_EQ(caseStatusText(db.connection(), 12, QDate(2020, 2, 1), 3),
              QStringLiteral("Запись включена в счет №12 от 01.02.2020"));
    // Without an account the code decides: 0 reads as no errors, 3 as its error text, and 99 as
    // the message that the error table or the kind of error is missing.
    EXPECT_EQ(caseStatusText(db.connection(), none, none, 0), QStringLiteral("Ошибок нет"));
    EXPECT_EQ(caseStatusText(db.connection(), none, none, 3), QStringLiteral("Неверный полис"));
    EXPECT_EQ(caseStatusText(db.connection(), none, none, 99),
              QStringLiteral("Отсутствует таблица ошибок или вид ошибки"));
}

TEST_F(StatBrowserOverDatabase, BarsOfAllRecords)
{
    const StatBars b = allRecordsBars(db.connection(), QStringLiteral("001"));
    // The strings are compared exactly: count, sum and days put a space before the colon and two
    // after it, articles 1 and 2 two after it, articles 9, 10 and 14 one.
    EXPECT_EQ(b.count, QStringLiteral("Количество записей :  4"));
    EXPECT_EQ(b.money, QStringLiteral("На сумму :  650.00"));
    EXPECT_EQ(b.days, QStringLiteral("Кол-во койко-дней :  46"));
    EXPECT_EQ(b.art1, QStringLiteral("Статья 1:  65.00"));
    EXPECT_EQ(b.art2, QStringLiteral("Статья 2:  32.50"));
    EXPECT_EQ(b.art9, QStringLiteral("Статья 9: 7.50"));
    EXPECT_EQ(b.art10, QStringLiteral("Статья 10: 12.25"));
    EXPECT_EQ(b.art14, QStringLiteral("Статья 14: 17.25"));

    // An organisation with no cases still gets every caption, filled with 0 and 0.00.
    const StatBars empty = allRecordsBars(db.connection(), QStringLiteral("777"));
    EXPECT_EQ(empty.count, QStringLiteral("Количество записей :  0"));
    EXPECT_EQ(empty.money, QStringLiteral("На сумму :  0.00"));
    EXPECT_EQ(empty.days, QStringLiteral("Кол-во койко-дней :  0"));
    EXPECT_EQ(empty.art9, QStringLiteral("Статья 9: 0.00"));
}

TEST_F(StatBrowserOverDatabase, BarsOfASelection)
{
    SelectionRequest r;
    r.movementCriteria << Criterion{QStringLiteral("Код врача = D1"), QStringLiteral("DR_CODE")};
    // The selection keeps organisation 001's cases of doctor D1. Its captions differ from the
    // all-records ones: no space before the colon, and 'К-дней' for the days. Articles 1 and 2 are
    // a tenth and a twentieth of the sum, as in the all-records bars: 27.00 and 13.50 of 270.00.
    const StatBars b = selectionBars(db.connection(), buildSelectionSql(r, QStringLiteral("001")), 3);
    EXPECT_EQ(b.count, QStringLiteral("Количество записей: 3"));
    EXPECT_EQ(b.money, QStringLiteral("На сумму: 270.00"));
    EXPECT_EQ(b.days, QStringLiteral("К-дней: 39"));
    EXPECT_EQ(b.art9, QStringLiteral("Статья 9: 3.00"));
    EXPECT_EQ(b.art10, QStringLiteral("Статья 10: 4.75"));
    EXPECT_EQ(b.art14, QStringLiteral("Статья 14: 6.75"));
    EXPECT_EQ(b.art1, QStringLiteral("Статья 1: 27.00"));
    EXPECT_EQ(b.art2, QStringLiteral("Статья 2: 13.50"));
}

} // namespace
