/*
 * Builds the dated table of pricing eras and runs the era steps: choosing the era by the latest
 * discharge, getting care levels through the era's level routine, and fetching both KSG tariffs.
 * Eras before 2021 come as one row per dated rule set, all on one pipeline; the later eras follow
 * with their own pipelines and tariff rules. eraTariffs first sets the calculator's case key and
 * levels. It stops at the first missing level, empty coefficient table or missing tariff and
 * returns the reason text.
 */
#include "cost/CostEras.h"

#include "platform/DatedRows.h"
#include "cost/KsgPipeline.h"
#include "cost/KsgPipeline2021.h"
#include "cost/KsgPipelineBefore2021.h"

#include <stdexcept>
#include <vector>

namespace taven {

namespace {

// The rules of an era from 2021: its level routine and its pipeline's record.
CostEraRules rulesFrom2021(CareLevelRoutine level, const KsgPipelineRules& pipeline)
{
    // From 2021, an era's tariff rules are the ones inside its pipeline record; the fourth member,
    // which the earlier eras use, stays unset.
    return {level, &pipeline.tariff, &pipeline};
}

} // namespace

std::span<const CostEraRow> costEras()
{
    using L = CareLevelRoutine;
    static const CostEraRow later[] = {
        {CostEra::P012021, 2021, 1, 1, "CalcCost012021", rulesFrom2021(L::FindCareLevel2021, pipelineRules012021()),
         ksgPipeline2021},
        {CostEra::P042021, 2021, 4, 1, "CalcCost042021", rulesFrom2021(L::FindCareLevel2021, pipelineRules042021()),
         ksgPipeline2021},
        {CostEra::P202201, 2022, 1, 1, "CalcCost202201", rulesFrom2021(L::FindCareLevel, pipelineRules202201()),
         ksgPipeline},
        {CostEra::P202204, 2022, 4, 1, "CalcCost202204", rulesFrom2021(L::FindCareLevel, pipelineRules202204()),
         ksgPipeline},
        {CostEra::P202301, 2023, 1, 1, "CalcCost202301", rulesFrom2021(L::FindCareLevel, pipelineRules2023()),
         ksgPipeline},
        {CostEra::P202401, 2024, 1, 1, "CalcCost202401", rulesFrom2021(L::FindCareLevel, pipelineRules2024()),
         ksgPipeline},
    };
    // The eras before 2021 are dated rows of their own rules, one pipeline over them.
    static const std::vector<CostEraRow> rows = [] {
        // Built once on the first call: the earlier eras' rows, with the later table appended
        // after them.
        std::vector<CostEraRow> all;
        // These rows carry no tariff rules, so eraTariff throws logic_error if it is called with
        // one of them.
        for (const Before2021Era& e : before2021Eras())
            all.push_back({CostEra::Before2021, e.year, e.month, e.day, "CalcCostBefore2021",
                           {CareLevelRoutine::FindCareLevel2020, nullptr, nullptr, &e.rules},
                           ksgPipelineBefore2021});
        all.insert(all.end(), std::begin(later), std::end(later));
        return all;
    }();
    return rows;
}

const CostEraRow& costEraFor(std::span<const CostEraRow> eras, const std::optional<QDate>& latestDischarge)
{
    // A case with no discharge date looks up the era of an invalid date.
    return rowAt(eras, latestDischarge.value_or(QDate()));
}

QString careLevelRulesText(CareLevelRoutine routine, const QDate& from, const QDate& to)
{
    const auto name = [](const auto& step) { return QLatin1String(step.name); };
    switch (routine) {
    case CareLevelRoutine::FindCareLevel: return rowsText(careLevelSteps(), from, to, name);
    // This routine has no dated steps to list, only its name.
    case CareLevelRoutine::FindCareLevel2021: return QStringLiteral("FindCareLevel2021");
    case CareLevelRoutine::FindCareLevel2020: return rowsText(careLevelSteps2020(), from, to, name);
    }
    // Reached only by an enum value outside the three cases.
    throw std::logic_error("unknown level routine");
}

CareLevelCase2020 careLevelCase2020(const KsgCostCase& c, const QDate& date)
{
    CareLevelCase2020 l;
    l.lpu = c.key.lpu;
    l.ksg = c.row.ksg;
    l.ksg2 = c.row.ksg2;
    l.date = date;
    // The movement of the case's organisation discharged last, any profile.
    for (const CostMovement& m : c.movements)
        if (m.lpu == c.key.lpu.trimmed())
            l.latestProfile = m.prof;
    // Movements come ordered by date_out, so the last match above holds the profile of the latest
    // discharge.
    return l;
}

CareLevels eraCareLevels(KsgCostRun& run, const CostEraRow& era, const KsgCostCase& c)
{
    // A case with no dated movement gets its levels for an invalid date.
    const QDate date = c.discharge.latest.value_or(QDate());
    switch (era.rules.careLevel) {
    case CareLevelRoutine::FindCareLevel:
        return FindCareLevel(run.reference, c.key.lpu, c.ksg1, c.ksg2(), date, run.siteRules.st24Level32Lpu);
    case CareLevelRoutine::FindCareLevel2021:
        return FindCareLevel2021(run.reference, c.key.lpu, c.ksg1, c.ksg2(), date);
    case CareLevelRoutine::FindCareLevel2020:
        return FindCareLevel2020(run.reference, careLevelCase2020(c, date));
    }
    throw std::logic_error("unknown level routine");
}

TariffOutcome eraTariff(KsgCostRun& run, const CostEraRow& era, const KsgCostCase& c, const QString& ksg,
                        const QString& levelText)
{
    if (!era.rules.tariff)
        throw std::logic_error("era without the tariff of 2021 on");
    return ksgTariff(run.reference, *era.rules.tariff, ksg, levelText, c.discharge.latest.value_or(QDate()));
}

namespace {

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

QString noCareLevelReason(CostReference& reference, const QString& lpu, const QDate& date)
{
    // The reason says whether the level table has any row at all on that date.
    return QStringLiteral("Нет уровня оказания медицинской помощи организации %1 на %2 (%3)")
        .arg(lpu, dateText(date),
             reference.anyLevel(date) ? QStringLiteral("таблица SPR_KSG_LPU_LEVELS")
                                      : QStringLiteral("таблица SPR_KSG_LPU_LEVELS пуста на эту дату"));
}

std::optional<QString> emptyKfTableReason(CostReference& reference, const QDate& date)
{
    if (reference.anyKf(date))
        return std::nullopt;
    return QStringLiteral("Нет коэффициентов КСГ на %1 (таблица SPR_KSG пуста на эту дату)").arg(dateText(date));
}

EraTariffs eraTariffs(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator, const KsgCostCase& c)
{
    const QDate date = c.discharge.latest.value_or(QDate());
    calculator.SetIndef(c.key.indef);
    calculator.setCareLevels(eraCareLevels(run, era, c));
    // A case whose organisation has no level stops before any tariff is read.
    if (calculator.CareLevel == QLatin1String(NoCareLevel))
        return {std::nullopt, std::nullopt, noCareLevelReason(run.reference, c.key.lpu, date)};
    // A missing coefficient for KSG 1 stops the case only when the whole table is empty on that
    // date; otherwise the tariff lookup goes on.
    if (!run.reference.kf(c.ksg1, date))
        if (const auto empty = emptyKfTableReason(run.reference, date))
            return {std::nullopt, std::nullopt, *empty};
    TariffOutcome t1 = eraTariff(run, era, c, c.ksg1, calculator.CareLevel);
    if (!t1.tariff)
        return {std::nullopt, std::nullopt, t1.reason};
    // KSG 2 is looked up with its own level text; either failure returns the reason with both
    // tariffs empty.
    TariffOutcome t2 = eraTariff(run, era, c, c.ksg2(), calculator.CareLevelKsg2);
    if (!t2.tariff)
        return {std::nullopt, std::nullopt, t2.reason};
    // The tariff texts are written only after both tariffs are found, so a failing case leaves
    // them as they were.
    calculator.setTariffTexts(1, *t1.tariff);
    calculator.setTariffTexts(2, *t2.tariff);
    return {std::move(t1.tariff), std::move(t2.tariff), QString()};
}

} // namespace taven
