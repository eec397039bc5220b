// The reference rows of pricing: read once per run, looked up by their
// validity dates, the database's numbers taken as the texts they show.

#include "cost/CostReference.h"
#include "support/TestDatabase.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

namespace {

// Counts how often each table is asked for.
class CountingSource : public MemoryCostReferenceSource {
public:
    // Each override counts the call and then hands it on to the memory source, so the test can see
    // how often each table is fetched.
    int ksgReads = 0, listReads = 0;
    std::vector<KsgKfRow> ksgRows() override
    {
        ++ksgReads;
        return MemoryCostReferenceSource::ksgRows();
    }
    QStringList codes(CostCodeTable table) override
    {
        ++listReads;
        return MemoryCostReferenceSource::codes(table);
    }
};

} // namespace

TEST(CostReference, RowsAreValidFromTheirFirstToTheirLastDayAndReadOnce)
{
    auto source = std::make_shared<CountingSource>();
    // Two consecutive years for st04.002, then a third row with the same dates as the second, then
    // a row with no end date.
    source->addKf(t("st04.002"), "1.5", QDate(2023, 1, 1), QDate(2023, 12, 31));
    source->addKf(t("st04.002"), "1.6", QDate(2024, 1, 1), QDate(2024, 12, 31));
    source->addKf(t("st04.002"), "9", QDate(2024, 1, 1), QDate(2024, 12, 31));  // a later row of the same dates
    source->addKf(t("st04.003"), "2", QDate(2024, 1, 1), QDate());                // no end: never valid
    source->lists[CostCodeTable::KsgIskl2023] = {t("st36.001")};
    CostReference ref(source);

    // The first and last day of each row, plus the days just outside both; a null kf means no row
    // is expected.
    const struct { int y, m, d; const char* kf; } cases[] = {
        {2022, 12, 31, nullptr}, {2023, 1, 1, "1.5"}, {2023, 12, 31, "1.5"}, {2024, 1, 1, "1.6"},
        {2024, 12, 31, "1.6"},   {2025, 1, 1, nullptr},
    };
    for (const auto& c : cases) {
        // The key with a trailing blank still finds the row, and for 2024 the earlier row "1.6"
        // wins over the later "9".
        const KsgKfRow* row = ref.kf(t("st04.002 "), QDate(c.y, c.m, c.d));
        EXPECT_EQ(row ? row->kfText : QString(), c.kf ? t(c.kf) : QString()) << c.y << "-" << c.m << "-" << c.d;
    }
    // The row with no end date is never valid, and an invalid date finds no row at all.
    EXPECT_EQ(ref.kf(t("st04.003"), QDate(2024, 6, 1)), nullptr);
    EXPECT_EQ(ref.kf(t("st04.002"), QDate()), nullptr);
    EXPECT_TRUE(ref.listed(CostCodeTable::KsgIskl2023, t("st36.001")));
    EXPECT_FALSE(ref.listed(CostCodeTable::KsgIskl2023, t("st36.002")));
    EXPECT_FALSE(ref.listed(CostCodeTable::KsgIskl2022, t("st36.001")));
    // After all these lookups the KSG rows were fetched once. The codes were fetched twice, once
    // for each of the two tables asked about, although KsgIskl2023 was queried twice.
    EXPECT_EQ(source->ksgReads, 1);
    EXPECT_EQ(source->listReads, 2);  // each table once
}

TEST(CostReference, TheDatabaseTablesReadAsTypedRows)
{
    TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const QDate b(2024, 1, 1), e(2024, 12, 31);
    // The stored key carries a trailing blank and kf is numeric. Both the text "0.89" and the
    // Decimal are expected from it.
    db.exec("insert into spr_ksg (ksg, kf, date_begin, date_end) values ('st04.002 ', 0.89, ?, ?)", {b, e});
    db.exec("insert into spr_ksg_doly (ksg, doly, date_begin, date_end) values ('st36.001', 0.3, ?, ?)", {b, e});
    // The levels are kept as stored. The null lvl_covid reads as an empty QString, and lvl_app
    // reads as the integer 15.
    db.exec("insert into spr_ksg_lpu_levels (lpu, date_begin, date_end, lvl, lvl_akush, lvl_covid, lvl_zno, lvl_app) "
            "values ('001', ?, ?, ' 2,1 ', '3', null, '', 15)",
            {b, e});
    db.exec("insert into spr_ksg_lpu_levels_prof (lpu, prof, date_begin, date_end, lvl) values ('001', '20', ?, ?, "
            "'1.3')",
            {b, e});
    db.exec("insert into ksg_iskl2022 (ksg) values ('st12.015')");
    CostReference ref(std::make_shared<SqlCostReferenceSource>(db.db()));

    const QDate d(2024, 6, 1);
    const KsgKfRow* kf = ref.kf(t("st04.002"), d);
    ASSERT_NE(kf, nullptr);
    EXPECT_EQ(kf->kfText, t("0.89"));
    EXPECT_EQ(kf->kf, Decimal::parse("0.89"));
    const KsgShareRow* share = ref.share(t("st36.001"), d);
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->doly, Decimal::parse("0.3"));
    const LpuLevelRow* level = ref.level(t("001"), d);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->lvl, t(" 2,1 "));  // as stored: the level rules normalise it
    EXPECT_EQ(level->lvlAkush, t("3"));
    EXPECT_EQ(level->lvlCovid, QString());
    EXPECT_EQ(level->lvlApp, 15);
    const LpuProfileLevelRow* profile = ref.profileLevel(t("001"), t("20"), d);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->lvl, t("1.3"));
    // No profile row exists for profile 34, so the lookup gives null.
    EXPECT_EQ(ref.profileLevel(t("001"), t("34"), d), nullptr);
    // Code lists are kept per table: st12.015 is listed only in the table where it was inserted.
    EXPECT_TRUE(ref.listed(CostCodeTable::KsgIskl2022, t("st12.015")));
    EXPECT_FALSE(ref.listed(CostCodeTable::KsgIskl2023, t("st12.015")));
}
