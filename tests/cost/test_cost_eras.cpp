// The pricing eras: which era prices a latest discharge, and every era's
// effective rules against a golden file, so that a change to an era shows
// in review: its money, its rule functions by name, and the rows from which
// a rule changes inside it.

#include "cost/CostEras.h"
#include "cost/KsgPipeline.h"
#include "cost/KsgPipeline2021.h"
#include "cost/KsgPipelineBefore2021.h"
#include "cost/KSGCostClass.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// The era up to the day before the next era's first day (not valid: no end).
QString describe(const CostEraRow& e, const QDate& next)
{
    // Builds one text block per era for the golden file. It gives the era's name and first day, or
    // "the beginning" when year is zero. It then names the pipeline and gives the care level rules
    // over the span up to next. The tariff part comes after that.
    QStringList lines;
    lines << QStringLiteral("%1 from %2").arg(QLatin1String(e.name),
                                             e.year ? e.start().toString(QStringLiteral("dd.MM.yyyy"))
                                                    : QStringLiteral("the beginning"));
    // Pipelines are told apart by comparing function pointers with the three known ones. Any other
    // assignment, such as the plain tariff in PlainTariffPipeline.h, prints "its own"; an empty
    // one prints "not built".
    lines << QStringLiteral("  pipeline: %1")
                 .arg(!e.pipeline                    ? QStringLiteral("not built")
                      : e.pipeline == ksgPipeline    ? QStringLiteral("the KSG pipeline")
                      : e.pipeline == ksgPipeline2021 ? QStringLiteral("the KSG pipeline of 2021")
                      : e.pipeline == ksgPipelineBefore2021 ? QStringLiteral("the pipeline before 2021")
                                                     : QStringLiteral("its own"));
    lines << QStringLiteral("  care level: %1").arg(careLevelRulesText(e.rules.careLevel, e.start(), next));
    // An era without tariff rules is priced by the period blocks before 2021. Its text ends here,
    // with at most the before-2021 rules, indented one line at a time.
    if (!e.rules.tariff) {
        lines << QStringLiteral("  tariff: the period blocks before 2021");
        if (e.rules.before2021)
            for (const QString& line : before2021RulesText(*e.rules.before2021).split(QLatin1Char('\n')))
                lines << QStringLiteral("  ") + line;
        return lines.join(QLatin1Char('\n'));
    }
    // Tariff eras list their exemption table by name or "none". Each rate step is shown from its
    // own date, or from the era's start when its year is zero. All level coefficients go on one
    // line as level=koef pairs.
    const TariffRules& t = *e.rules.tariff;
    lines << QStringLiteral("  exemption: %1")
                 .arg(t.exemption ? QLatin1String(costCodeTableName(*t.exemption)) : QLatin1String("none"));
    for (const RateStep& r : t.rates)
        lines << QStringLiteral("  rate %1 from %2")
                     .arg(QLatin1String(r.rate),
                          r.year ? QDate(r.year, r.month, r.day).toString(QStringLiteral("dd.MM.yyyy"))
                                 : QStringLiteral("the era's start"));
    QStringList levels;
    for (const LevelCoefficient& l : t.levels)
        levels << QStringLiteral("%1=%2").arg(QLatin1String(l.level), QLatin1String(l.koef));
    lines << QStringLiteral("  levels: ") + levels.join(QLatin1Char(' '));
    // Pipeline rules are optional. When present, the short stay rules are described over the same
    // span and the rest of the rules follow, indented line by line.
    if (e.rules.pipeline) {
        lines << QStringLiteral("  short stay: %1").arg(shortStayRulesText(e.rules.pipeline->shortStay, e.start(), next));
        for (const QString& line : pipelineRulesText(*e.rules.pipeline).split(QLatin1Char('\n')))
            lines << QStringLiteral("  ") + line;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(CostEras, LatestDischargeChoosesTheEra)
{
    // The first and last day of each era, a date long after the last era starts, and one from
    // 2005; all outside 2021 to 2023 map to the first or last era.
    const struct { int y, m, d; const char* name; } cases[] = {
        {2020, 12, 31, "CalcCostBefore2021"}, {2021, 1, 1, "CalcCost012021"},  {2021, 3, 31, "CalcCost012021"},
        {2021, 4, 1, "CalcCost042021"},       {2021, 12, 31, "CalcCost042021"}, {2022, 1, 1, "CalcCost202201"},
        {2022, 3, 31, "CalcCost202201"},      {2022, 4, 1, "CalcCost202204"},   {2022, 12, 31, "CalcCost202204"},
        {2023, 1, 1, "CalcCost202301"},       {2023, 12, 31, "CalcCost202301"}, {2024, 1, 1, "CalcCost202401"},
        {2026, 5, 17, "CalcCost202401"},      {2005, 1, 1, "CalcCostBefore2021"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(costEraFor(costEras(), QDate(c.y, c.m, c.d)).name, c.name) << c.y << "-" << c.m << "-" << c.d;
    // With no latest discharge at all, the era is the one before 2021.
    EXPECT_STREQ(costEraFor(costEras(), std::nullopt).name, "CalcCostBefore2021");
}

// A rule that changes inside an era does so on its row's first day: a KSG 2
// of list R3 with 5 days is interrupted at 0.8 until 31.03.2023 and at 0.5
// from 01.04.2023, as the interrupted KSG 1 of list R1.
TEST(CostEras, ARuleChangesInsideItsEraOnItsRowsFirstDay)
{
    const struct {
        QDate date;
        const char* ksg1;
        const char* ksg2;
        const char* koef;
    } cases[] = {
        {QDate(2023, 3, 31), "st04.002", "st37.005", "0.8"},
        {QDate(2023, 4, 1), "st04.002", "st37.005", "0.5"},
        {QDate(2023, 3, 31), "st04.002", "st19.038", "1"},  // the exemptions from 01.08.2022 hold
    };
    for (const auto& c : cases) {
        // A minimal case: KSG 1 goes both to ksg1 and to the row, the KSG 2 and the latest
        // discharge come from the table, and rezobr is 101.
        KsgCostCase kc;
        kc.ksg1 = QString::fromLatin1(c.ksg1);
        kc.row.ksg = kc.ksg1;
        kc.row.ksg2 = QString::fromLatin1(c.ksg2);
        kc.rezobr = 101;
        kc.discharge.latest = c.date;
        const CostEraRow& era = costEraFor(costEras(), c.date);
        // Both dates fall in CalcCost202301, so the step from 0.8 to 0.5 comes from a row's first
        // day inside the era, not from an era boundary.
        ASSERT_STREQ(era.name, "CalcCost202301");
        EXPECT_EQ(era.rules.pipeline->interruptedKsg2(kc, 5, false), Decimal::parse(c.koef))
            << c.ksg2 << " " << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(CostEras, EffectiveRulesMatchTheGoldenFile)
{
    const std::span<const CostEraRow> all = costEras();
    QStringList eras;
    // Each era is paired with the next era's start; the last era gets an invalid QDate, which
    // describe treats as having no end.
    for (std::size_t i = 0; i < all.size(); ++i)
        eras << describe(all[i], i + 1 < all.size() ? all[i + 1].start() : QDate());
    // Blocks are separated by a blank line and the whole text ends in a newline, as the golden
    // file must.
    const QString actual = eras.join(QStringLiteral("\n\n")) + QLatin1Char('\n');

    QFile golden(QStringLiteral(TAVEN_SOURCE_DIR "/tests/cost/cost_eras.golden"));
    // When the golden file is missing or differs, the current text is printed so that it can be
    // reviewed and saved as the new golden file.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden file; the rules now read:\n"
                                                  << actual.toStdString();
    EXPECT_EQ(QString::fromUtf8(golden.readAll()), actual) << "the rules now read:\n" << actual.toStdString();
}
