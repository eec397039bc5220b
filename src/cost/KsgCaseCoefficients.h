#pragma once
// The case-level coefficient routines a KSG cost pipeline calls: age shares,
// specific coefficients, short-stay coefficients and the case look-ups
// (severe comorbidity, combined surgery, the comorbidity list, the age in
// years). The pipeline sees them through this port; the routines themselves
// live with the calculator (KsgCaseCoefficientsOf adapts them), tests put
// their own in.

#include "cost/CostReference.h"
#include "cost/KSGCostClass.h"
#include "cost/KsgPipelineRules.h"
#include "platform/Decimal.h"

#include <QString>

#include <memory>
#include <optional>

namespace taven {

class KsgCaseCoefficients {
public:
    virtual ~KsgCaseCoefficients() = default;

    // GetAgeKoef and GetAgeKoefKsg2: AgeKoef and AgeKoefKsg2 of the
    // calculator, at the case's latest discharge.
    virtual void ageShares(CostReference& reference, KSGCostClass& calculator, const KsgCostCase& c) = 0;
    // GetSpecificKoef and GetSpecificKoefKsg2: SpecificKoef and SpecificKoefKsg2.
    virtual void specificKoefs(CostReference& reference, KSGCostClass& calculator, const KsgCostCase& c) = 0;
    // The short-stay coefficient of KSG 1 (nKsg 1) or KSG 2 by the period's
    // routine, for the days booked to it and its surgical flag.
    virtual Decimal shortStay(CostReference& reference, ShortStayRoutine routine, int nKsg, KSGCostClass& calculator,
                              const KsgCostCase& c, int days, bool surgical) = 0;
    // HasSevereComorbidity with the excluded letters.
    virtual bool hasSevereComorbidity(const KsgCostCase& c, const QString& excludedLetters) = 0;
    // GetCombinedSurgeryKoef.
    virtual Decimal combinedSurgeryKoef(CostReference& reference, const KsgCostCase& c) = 0;
    // IsComorbidityMkb: whether the code is itself on the comorbidity list.
    virtual bool isComorbidityMkb(const QString& mkb) = 0;
    // GetAgeYears: full years of the patient at the latest discharge.
    virtual int ageYears(const KsgCostCase& c) = 0;

    // The look-ups of 2021. GetMainMkb: MainMkb of the calculator.
    virtual QString mainMkb(KSGCostClass& calculator, const KsgCostCase& c) = 0;
    // HasSevereComorbidity012021 without letters, HasSevereComorbidity042021
    // with the KSG's excluded letters.
    virtual bool hasSevereComorbidity2021(const KsgCostCase& c, const std::optional<QString>& excludedLetters) = 0;
    // HasCombinedSurgery2021.
    virtual bool hasCombinedSurgery2021(CostReference& reference, const KsgCostCase& c) = 0;
};

// The calculator's own routines behind the port.
std::shared_ptr<KsgCaseCoefficients> calculatorCoefficients();

} // namespace taven
