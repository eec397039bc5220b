// The period table as a whole: every period's effective kernel and walk rules
// printed and compared with the committed file periods.golden, so that a
// change to any period shows in review.

#include "ksg/KsgPeriods.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace taven;

namespace {

const QString kGolden = QStringLiteral(TAVEN_SOURCE_DIR "/tests/ksg/periods.golden");

} // namespace

TEST(KsgPeriodTable, RulesMatchTheGoldenFile)
{
    const QByteArray printed = ksgPeriodRulesText().toUtf8();
    if (qEnvironmentVariableIsSet("TAVEN_UPDATE_GOLDEN")) {
        QFile out(kGolden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << kGolden.toStdString();
        out.write(printed);
        return;
    }
    QFile in(kGolden);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << kGolden.toStdString();
    const QByteArray golden = in.readAll();
    if (golden == printed)
        return;
    // The first line that differs, then how to take the change over.
    const QList<QByteArray> a = golden.split('\n');
    const QList<QByteArray> b = printed.split('\n');
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    ADD_FAILURE() << "The period rules differ from tests/ksg/periods.golden at line " << i + 1 << ":\n  file:    "
                  << (i < a.size() ? a[i].toStdString() : "(end)") << "\n  printed: "
                  << (i < b.size() ? b[i].toStdString() : "(end)")
                  << "\nIf the change is intended, regenerate the file and commit it with the change:\n"
                     "  TAVEN_UPDATE_GOLDEN=1 ./tests/test_ksg --gtest_filter=KsgPeriodTable.RulesMatchTheGoldenFile";
}

TEST(KsgPeriodTable, EveryGrouperPeriodHasItsRowAndClass)
{
    const std::vector<KsgPeriodRow>& table = ksgPeriodTable();
    ASSERT_FALSE(table.empty());
    EXPECT_FALSE(table.front().from.isValid()); // the legacy grouper from the earliest date
    for (size_t i = 1; i + 1 < table.size(); ++i)
        EXPECT_LT(table[i].from, table[i + 1].from) << table[i].name;
    for (const KsgPeriodRow& row : table) {
        // Each row is found by its period and names the class it makes.
        EXPECT_EQ(ksgPeriodRow(row.period).name, std::string(row.name)) << row.name;
        EXPECT_EQ(row.make != nullptr, row.period != KsgPeriod::None) << row.name;
        // The kernel's groupers carry their rules; the groupers of 2015 and before do not.
        const bool ownGrouper = row.period == KsgPeriod::Legacy || row.period == KsgPeriod::P2015 ||
                                row.period == KsgPeriod::P052015 || row.period == KsgPeriod::None;
        EXPECT_EQ(row.kernel.has_value(), !ownGrouper) << row.name;
    }
}
