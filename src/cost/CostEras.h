#pragma once
// The pricing eras of KSG cases: which pipeline prices a case, chosen by its
// latest discharge, and the rules record of each era. Everything that changes
// with the discharge date is a field of an era's rules, and what changes
// inside an era is a dated row of such a field (DatedRows.h), found by the
// same lookup as the era; a pipeline is one engine over those rules, never a
// copy per period.
//
// An era whose pipeline is not built yet (pipeline null) prices nothing:
// the engine reports its cases as not priced. The eras from 2022 price by the
// one KSG pipeline over their rules (KsgPipeline.h), those of 2021 by the same
// walk and money over theirs, with the coefficients of 2021 (KsgPipeline2021.h).

#include "cost/CareLevel.h"
#include "cost/CostReference.h"
#include "cost/CostSettings.h"
#include "cost/KSGCostClass.h"
#include "cost/KsgCostTypes.h"
#include "cost/KsgPipelineRules.h"
#include "cost/KsgTariff.h"

#include <QDate>

#include <optional>
#include <span>

namespace taven {

enum class CostEra {
    Before2021,  // CalcCostBefore2021: before 01.01.2021, and a case without a dated movement
    P012021,     // CalcCost012021
    P042021,     // CalcCost042021
    P202201,     // CalcCost202201
    P202204,     // CalcCost202204
    P202301,     // CalcCost202301
    P202401,     // CalcCost202401, also every later discharge
};

enum class CareLevelRoutine { FindCareLevel2020, FindCareLevel2021, FindCareLevel };

struct Before2021Rules;

struct CostEraRules {
    CareLevelRoutine careLevel;
    // From 2021 the pipeline's money and rules (the tariff is the pipeline
    // record's, beside its base rates); the older tariffs have period blocks
    // of their own.
    const TariffRules* tariff = nullptr;
    const KsgPipelineRules* pipeline = nullptr;
    const Before2021Rules* before2021 = nullptr;  // the rules of the pipeline before 2021
};

// The level routine's rules in force from `from` up to the day before `to`
// (not valid: no end), for review.
QString careLevelRulesText(CareLevelRoutine routine, const QDate& from, const QDate& to);

struct CostEraRow;
struct KsgPipelineServices;

// What a pipeline works with during one run: the reference rows, loaded once,
// and the settings.
struct KsgCostRun {
    CostReference& reference;
    CostSiteRules siteRules;
    KsgPipelineServices* pipeline = nullptr;  // the groupers and reads of the pipelines from 2021
};

// A pipeline prices one case of its era. A case it cannot price comes back
// as not priced with the reason; a failed read throws DataError (the engine
// reports it for the case); a missing source is a programming error.
using KsgCostPipeline = KsgCostOutcome (*)(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                                           const KsgCostCase& c);

struct CostEraRow {
    CostEra era;
    int year, month, day;  // the era's first latest discharge; 0 for the first era
    const char* name;      // the pipeline's name
    CostEraRules rules;
    KsgCostPipeline pipeline;  // null: not built yet

    QDate start() const { return year == 0 ? QDate() : QDate(year, month, day); }
};

// The eras in date order.
std::span<const CostEraRow> costEras();

// The era of a latest discharge: the last whose start is not after it; the
// first era for a case without one.
const CostEraRow& costEraFor(std::span<const CostEraRow> eras, const std::optional<QDate>& latestDischarge);

// What FindCareLevel2020 reads of the case, at the date.
CareLevelCase2020 careLevelCase2020(const KsgCostCase& c, const QDate& date);

// The level texts of the case's KSGs by the era's level routine, at the
// latest discharge.
CareLevels eraCareLevels(KsgCostRun& run, const CostEraRow& era, const KsgCostCase& c);

// The tariff of a KSG by the era's tariff rules at the latest discharge
// (eras from 2021).
TariffOutcome eraTariff(KsgCostRun& run, const CostEraRow& era, const KsgCostCase& c, const QString& ksg,
                        const QString& levelText);

// Why a case of the organisation is not priced for want of its level of
// care at the date; the reason names the table, and says when the table
// holds no row at all for the date.
QString noCareLevelReason(CostReference& reference, const QString& lpu, const QDate& date);

// Why a KSG without a coefficient at the date is not priced when SPR_KSG
// holds no row at all for that date (a tariff of 0 would be no price);
// none when it holds some.
std::optional<QString> emptyKfTableReason(CostReference& reference, const QDate& date);

// The gate of every pipeline from 2021: the level texts of both KSGs into
// the calculator, then the tariffs of both (their texts into the calculator
// as well). Not priced when the case's organisation has no level at the
// latest discharge, when a KSG needs a level coefficient its level text
// does not have, or when SPR_KSG holds nothing for the date.
struct EraTariffs {
    std::optional<KsgTariff> ksg1, ksg2;  // both, or neither
    QString reason;
    bool priced() const { return ksg1.has_value(); }
};
EraTariffs eraTariffs(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator, const KsgCostCase& c);

} // namespace taven
