#pragma once
// The KSG cost pipelines of 2021. They walk, split the days, link the
// movements, price a KSG and its dialysis part as the pipelines from 2022 do
// (KsgPipeline.h, over the period's KsgPipelineRules), with the case-level
// coefficients of 2021: each coefficient's excess over 1 is added to the age
// coefficient, the sum (the KSLP) is capped at 1.8 and multiplies the
// specific coefficient.

#include "cost/CostEras.h"
#include "cost/KsgPipeline.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace taven {

// What only one of the two pipelines of 2021 does.
struct CaseLevelRules2021 {
    bool combination;   // the KSG-combination coefficient of the oncology groups
    bool adolescent;    // 1.4 for st08.001 to st08.003 between 12 and 18 years
    bool reanimation;   // from the intensive-care days and the intensive-therapy mark
    bool severePerKsg;  // severe comorbidity per KSG by its letters; else one, by the main diagnosis
    bool caseFlags;     // immuno, post and amicrob of the case row
};

const CaseLevelRules2021& caseLevelRules012021();
const CaseLevelRules2021& caseLevelRules042021();
QString caseLevelRulesText(const CaseLevelRules2021& rules);

// Long stay: 70 to 150 days 1.5, more than 150 days 1.8, else 1.0.
Decimal longStayKoef2021(int days);

// The adolescent coefficient of st08.001 to st08.003: 1.4 when the date is
// strictly between 144 and 216 calendar months after the birth date.
Decimal adolescentKoef2021(const QDate& birthDate, const QDate& date);

// The reanimation coefficient of a KSG: 1.0 up to 3 intensive-care days or
// for a KSG of the exemption list, else 1.3 with the intensive-therapy mark
// and 1.2 without.
Decimal reanimationKoef2021(const QString& ksg, const KsgWalkSide& side);

// The KSG-combination coefficient: 1.5 when the candidates valid at the date
// (SPR_KSG rows) hold two of group A, or fall in two of the groups A, B, C.
Decimal ksgCombinationKoef2021(CostReference& reference, const QStringList& candidates, const QDate& date);

// The KSLP: the age coefficient plus each coefficient's excess over 1.0,
// capped at 1.8.
Decimal kslp2021(const Decimal& age, std::initializer_list<Decimal> coefficients);

// The pipeline of the eras of 2021.
KsgCostOutcome ksgPipeline2021(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                               const KsgCostCase& c);

} // namespace taven
