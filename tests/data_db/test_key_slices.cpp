// Reading the rows of many keys by set: how keys are cut into slices read as
// ranges, and that a range gives the rows of the keys asked for only.

#include "data/KeySlices.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <vector>

using namespace taven;

namespace {

struct SliceCase {
    const char* name;
    std::vector<qint64> keys;  // sorted, distinct
    std::size_t most;
    std::vector<std::vector<qint64>> slices;
};

std::vector<std::vector<qint64>> cut(const std::vector<qint64>& keys, std::size_t most)
{
    std::vector<std::vector<qint64>> out;
    for (const std::span<const qint64> s : sql::keySlices(keys, most))
        out.emplace_back(s.begin(), s.end());
    return out;
}

} // namespace

TEST(KeySlices, CloseKeysShareARangeAndScatteredOnesStandAlone)
{
    const SliceCase cases[] = {
        {"none", {}, 500, {}},
        {"one key", {42}, 500, {{42}}},
        {"a run", {1, 2, 3, 4, 5}, 500, {{1, 2, 3, 4, 5}}},
        {"a run cut at the most", {1, 2, 3, 4, 5}, 2, {{1, 2}, {3, 4}, {5}}},
        {"every other key", {1, 3, 5, 7}, 500, {{1, 3, 5, 7}}},
        {"scattered", {1, 100, 10000}, 500, {{1}, {100}, {10000}}},
        {"a run after a far key", {1, 50, 51, 52, 53}, 500, {{1}, {50, 51, 52, 53}}},
        {"every fourth key", {1, 5, 9, 13, 17, 21}, 500, {{1, 5, 9}, {13, 17, 21}}},
    };
    for (const SliceCase& c : cases)
        EXPECT_EQ(cut(c.keys, c.most), c.slices) << c.name;
}

TEST(KeySlices, ARangeGivesTheRowsOfTheKeysAskedForOnly)
{
    test::TempDatabase db(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL, N INTEGER);\n"));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    for (int id = 1; id <= 12; ++id)
        for (int n = 1; n <= (id == 4 ? 2 : 1); ++n)
            db.exec(QStringLiteral("INSERT INTO T VALUES (?, ?)"), {id, n});
    db.exec(QStringLiteral("INSERT INTO T VALUES (5000, 1)"));

    // Repeats, any order, a key without rows, keys far apart.
    const std::vector<qint64> keys{9, 2, 4, 2, 11, 5000, 70000};
    QStringList seen;
    sql::forKeySlices(db.db(), QStringLiteral("SELECT ID, N FROM T WHERE %1 ORDER BY ID, N"), QStringLiteral("ID"),
                      keys, [&](const QSqlQuery& q) {
                          seen << QStringLiteral("%1/%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
                      });
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("2/1 4/1 4/2 9/1 11/1 5000/1"));

    // Rows read ahead, and a key not read ahead read alone.
    sql::RowsAhead<int> ahead(db.db(), QStringLiteral("SELECT ID, N FROM T WHERE %1 ORDER BY ID, N"),
                              QStringLiteral("ID"), [](const QSqlQuery& q) { return q.value(1).toInt(); });
    ahead.readAhead(sql::sortedKeys(keys));
    db.exec(QStringLiteral("DELETE FROM T WHERE ID = 4 AND N = 1"));  // what was read ahead is served
    EXPECT_EQ(ahead.rows(4), (std::vector<int>{1, 2}));
    EXPECT_EQ(ahead.rows(3), (std::vector<int>{1}));
    EXPECT_EQ(ahead.rows(70000), std::vector<int>());
    ahead.readAhead({});
    EXPECT_EQ(ahead.rows(4), (std::vector<int>{2}));
}
