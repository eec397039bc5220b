// The starter's KSG coefficients as earlier versions wrote them, open-ended
// (31.12.3000) where their 2022 copy ends: a start ends them on 31.12.2022
// while SPR_KSG holds exactly the starter's rows, and leaves a table that
// the fund's file, a script or a hand edit changed as it is.

#include "StartupSupport.h"

#include "data/StarterReference.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// The set's file as an earlier version took it in: the ends of 2022 open.
QByteArray earlierStarterKsg()
{
    QByteArray csv = starterReferenceFile(QStringLiteral("SPR_KSG"));
    csv.replace(",2022-12-31\n", ",3000-12-31\n");
    return csv;
}

class StarterKsgEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(env.isValid()) << env.db.error().toStdString();
        env.backupStandsIn = true;
    }
    void takeIn(const QByteArray& csv)
    {
        QString error;
        ASSERT_TRUE(importReferenceCsv(env.db.connection(), QStringLiteral("SPR_KSG"), csv, &error))
            << error.toStdString();
    }
    int endingOn(const QDate& end)
    {
        return env.db.scalar(QStringLiteral("select count(*) from SPR_KSG where DATE_END = ?"), {end}).toInt();
    }
    QList<QVariantList> rows()
    {
        return env.db.rows(QStringLiteral("select KSG, NAME, KF, KSG_GROUP, DATE_BEGIN, DATE_END from SPR_KSG "
                                          "order by KSG, DATE_BEGIN, DATE_END"));
    }

    StartupEnvironment env{schemaScript()};
};

TEST_F(StarterKsgEnds, TheStarterRowsAnEarlierVersionLeftOpenEndWith2022)
{
    takeIn(earlierStarterKsg());
    ASSERT_EQ(endingOn(QDate(3000, 12, 31)), 584);
    const StartupResult r = env.run();
    ASSERT_TRUE(r.completed) << r.failedStep << ": " << r.error.toStdString();
    EXPECT_EQ(endingOn(QDate(3000, 12, 31)), 0);
    EXPECT_EQ(endingOn(QDate(2022, 12, 31)), 584);
    EXPECT_EQ(env.db.rows(QStringLiteral("select DATE_END from SPR_KSG where KSG = 'st23.004' order by DATE_BEGIN")),
              (QList<QVariantList>{{QDate(2021, 12, 31)}, {QDate(2022, 12, 31)}}));
    // Now the table is the set's file itself.
    takeIn(starterReferenceFile(QStringLiteral("SPR_KSG")));
    const QList<QVariantList> asFile = rows();
    EXPECT_TRUE(env.run().completed);
    EXPECT_EQ(rows(), asFile);
}

TEST_F(StarterKsgEnds, ATableThatIsNotTheStartersStaysAsItIs)
{
    // The fund's coefficient for one code, or one row more: not the starter's table.
    QByteArray changed = earlierStarterKsg();
    changed.replace("st23.004,\"Пневмония, плеврит, другие болезни плевры\",1.28,",
                    "st23.004,\"Пневмония, плеврит, другие болезни плевры\",1.31,");
    QByteArray added = earlierStarterKsg() + "st99.001,Новая,1.5,,2023-01-01,3000-12-31\n";
    for (const QByteArray& csv : {changed, added}) {
        takeIn(csv);
        const QList<QVariantList> before = rows();
        ASSERT_TRUE(env.run().completed);
        EXPECT_EQ(rows(), before);
    }
}

} // namespace
