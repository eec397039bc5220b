#pragma once
// The calculator of one priced case and the typed inputs of a pipeline.
//
// KSGCostClass holds what the coefficient routines compute for the case and
// the pipeline combines; one is made per priced case and dropped with it, so
// nothing passes from one case to the next. Its members keep the names the
// pricing rules give them. Organisation rules read CaseLpu, the organisation
// of the case (never the working organisation).

#include "cost/CareLevel.h"
#include "cost/CostCaseSource.h"
#include "cost/KsgCostTypes.h"
#include "cost/KsgTariff.h"
#include "platform/Decimal.h"

#include <QString>

#include <vector>

namespace taven {

// One case as the engine hands it to a pipeline.
struct KsgCostCase {
    int indef = 0;
    QString lpu;             // the case's organisation
    QString ksg1;            // the stored KSG the engine was called with
    int rezobr = 0;
    CostCaseRow row;         // the PACIENT row; KSG 2 is row.ksg2
    std::vector<CostMovement> movements;  // every movement of the case key, any organisation and profile
    CaseDischarge discharge; // latest discharge and total days, profile 90 left out

    const QString& ksg2() const { return row.ksg2; }
};

struct KSGCostClass {
    explicit KSGCostClass(QString caseLpu) : CaseLpu(std::move(caseLpu)) {}

    void SetIndef(int indef) { Indef = indef; }
    void setCareLevels(const CareLevels& levels);
    // KfText (when the KSG has an SPR_KSG row) and LevelKoefText, or their
    // KSG-2 twins for nKsg 2.
    void setTariffTexts(int nKsg, const KsgTariff& tariff);
    // The KOEF_KSG record of KSG 1 or 2 with what the calculator holds: the
    // texts, specific, age, reanimation and short-stay coefficients and the
    // KSG-combination coefficient. The pipeline adds the columns of its era.
    KoefKsgRecord koefRecord(int nKsg, const QString& ksg) const;

    int Indef = 0;
    QString CareLevel;
    QString CaseLpu;
    QString MainMkb;
    Decimal AgeKoef{1};
    Decimal AgeKoefKsg2;
    Decimal ReanimationKoef{1};
    Decimal ReanimationKoefKsg1;
    Decimal ReanimationKoefKsg2;
    Decimal SpecificKoef{1};
    Decimal SpecificKoefKsg2;
    Decimal ShortStayKoef;
    Decimal ShortStayKoefKsg2;
    QString CareLevelKsg2;
    QString KfText;
    QString KfTextKsg2;
    QString LevelKoefText;
    QString LevelKoefTextKsg2;
    // The KSG-combination coefficient of the case (1, or 1.5 by the
    // combination rule of the periods that have one).
    Decimal KsgComboKoef{1};
};

} // namespace taven
