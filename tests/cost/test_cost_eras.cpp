// The pricing eras: which era prices a latest discharge, and every era's
// effective rules against a golden file, so that a change to an era shows
// in review.

#include "cost/CostEras.h"
#include "cost/KsgPipeline.h"
#include "cost/KsgPipeline2021.h"
#include "cost/KsgPipelineBefore2021.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString describe(const CostEraRow& e)
{
    QStringList lines;
    lines << QStringLiteral("%1 from %2").arg(QLatin1String(e.name),
                                             e.year ? e.start().toString(QStringLiteral("dd.MM.yyyy"))
                                                    : QStringLiteral("the beginning"));
    lines << QStringLiteral("  pipeline: %1")
                 .arg(!e.pipeline                    ? QStringLiteral("not built")
                      : e.pipeline == ksgPipeline    ? QStringLiteral("the KSG pipeline")
                      : e.pipeline == ksgPipeline2021 ? QStringLiteral("the KSG pipeline of 2021")
                      : e.pipeline == ksgPipelineBefore2021 ? QStringLiteral("the pipeline before 2021")
                                                     : QStringLiteral("its own"));
    const char* level = "";
    switch (e.rules.careLevel) {
    case CareLevelRoutine::FindCareLevel2020: level = "FindCareLevel2020"; break;
    case CareLevelRoutine::FindCareLevel2021: level = "FindCareLevel2021"; break;
    case CareLevelRoutine::FindCareLevel: level = "FindCareLevel"; break;
    }
    lines << QStringLiteral("  care level: %1").arg(QLatin1String(level));
    if (!e.rules.tariff) {
        lines << QStringLiteral("  tariff: the period blocks before 2021");
        if (e.rules.before2021)
            for (const QString& line : before2021RulesText(*e.rules.before2021).split(QLatin1Char('\n')))
                lines << QStringLiteral("  ") + line;
        return lines.join(QLatin1Char('\n'));
    }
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
    if (e.rules.pipeline)
        for (const QString& line : pipelineRulesText(*e.rules.pipeline).split(QLatin1Char('\n')))
            lines << QStringLiteral("  ") + line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(CostEras, LatestDischargeChoosesTheEra)
{
    const struct { int y, m, d; const char* name; } cases[] = {
        {2020, 12, 31, "CalcCostBefore2021"}, {2021, 1, 1, "CalcCost012021"},  {2021, 3, 31, "CalcCost012021"},
        {2021, 4, 1, "CalcCost042021"},       {2021, 12, 31, "CalcCost042021"}, {2022, 1, 1, "CalcCost202201"},
        {2022, 3, 31, "CalcCost202201"},      {2022, 4, 1, "CalcCost202204"},   {2022, 12, 31, "CalcCost202204"},
        {2023, 1, 1, "CalcCost202301"},       {2023, 12, 31, "CalcCost202301"}, {2024, 1, 1, "CalcCost202401"},
        {2026, 5, 17, "CalcCost202401"},      {2005, 1, 1, "CalcCostBefore2021"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(costEraFor(costEras(), QDate(c.y, c.m, c.d)).name, c.name) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_STREQ(costEraFor(costEras(), std::nullopt).name, "CalcCostBefore2021");
}

TEST(CostEras, EffectiveRulesMatchTheGoldenFile)
{
    QStringList eras;
    for (const CostEraRow& e : costEras())
        eras << describe(e);
    const QString actual = eras.join(QStringLiteral("\n\n")) + QLatin1Char('\n');

    QFile golden(QStringLiteral(TAVEN_SOURCE_DIR "/tests/cost/cost_eras.golden"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden file; the rules now read:\n"
                                                  << actual.toStdString();
    EXPECT_EQ(QString::fromUtf8(golden.readAll()), actual) << "the rules now read:\n" << actual.toStdString();
}
