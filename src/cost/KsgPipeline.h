#pragma once
// The KSG cost pipeline from 2022: one engine over the rules of a period
// (KsgPipelineRules.h). It regroups every movement of the case with the
// period's grouper to split the bed days between the stored KSG 1 and KSG 2
// (the stored KSGs never change), links each movement to one of them, builds
// each KSG's tariff, specific, short-stay and interrupted-case coefficients
// and KSLP, and prices the three money parts (KSG 1, KSG 2, dialysis).
//
// The pipelines of 2021 (KsgPipeline2021.h) walk, price a KSG and its
// dialysis part with the pieces below, and have coefficients of their own.
//
// Each part's trail names what made it ("days", "shortStay", "interrupted",
// "kslp", "share", "percentage", "part"), so a price can be read back.

#include "cost/CostEras.h"
#include "cost/KsgBefore2021Source.h"
#include "cost/KsgCaseCoefficients.h"
#include "cost/KsgPipelineRules.h"
#include "cost/KsgPipelineSource.h"
#include "ksg/KsgGrouper.h"
#include "ksg/Walk.h"

#include <QSqlDatabase>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace taven {

// What the pipelines of one run share: the groupers' environment (reference
// tables loaded once), the pipeline's own reads and the coefficient routines.
struct KsgPipelineServices {
    KsgPipelineServices(KsgEnvironment grouping, std::shared_ptr<KsgPipelineSource> source,
                        std::shared_ptr<KsgCaseCoefficients> coefficients, KsgGrouperFactory makeGrouper = {});

    // The groupers of the environment, everything else from the database,
    // with the calculator's coefficient routines.
    static std::shared_ptr<KsgPipelineServices> fromDatabase(KsgEnvironment grouping, const QSqlDatabase& db);

    KsgEnvironment grouping;
    KsgPipelineLookups lookups;
    std::shared_ptr<KsgCaseCoefficients> coefficients;
    KsgGrouperFactory makeGrouper;
    // The reads of the pricing before 2021 (the database's from fromDatabase).
    std::shared_ptr<KsgBefore2021Lookups> before2021;
    // The operations and further diagnoses of the list key 0, which a movement
    // without a list names; read once a run, on first use.
    std::optional<QStringList> keyZeroOperations, keyZeroDiagnoses;
};

// The columns a grouper reads of the movement, as a stored row gives them:
// a NULL keeps its type, so a movement without a scheme or an operation list
// is grouped as having none, as the card and the recount group it.
KsgMovement groupedMovement(const CostMovement& m);

// The groupers' environment for one case: the run's, with the case in memory
// as pricing read it (no second read of its rows).
KsgEnvironment caseGroupingEnvironment(KsgPipelineServices& services, const KsgCostCase& c);

// The period's grouper run on one movement of the case at the date; the
// caller collects its candidates (FoundCodes). A grouper that fails throws
// KsgDataError with its reason: the case is not priced.
std::unique_ptr<KsgGrouper> groupMovement(KsgPipelineServices& services, KsgPeriod period, const KsgEnvironment& env,
                                          const KsgCostCase& c, const QDate& date, const CostMovement& m);

// The movements a walk visits (profile 90 left out), the latest discharge
// first, then the latest admission; ties by the period's rule; a missing
// date last.
std::vector<const CostMovement*> walkOrder(const KsgCostCase& c, WalkTies ties);

// One movement as the walk left it.
struct WalkedMovement {
    const CostMovement* movement = nullptr;
    QString ksg;   // the movement's KSG by the period's grouper, "0" for none
    int days = 0;  // date_out - date_in
    int nKsg = 1;  // the KSG its days are booked to
};

// What the walk gathers for the intensive-care coefficients of one KSG: the
// bed days in the intensive-care profiles, the intensive-therapy mark
// ("IT1"/"IT2" in any case) and the scheme (the last non-empty one walked).
struct KsgWalkSide {
    int icuDays = 0;
    bool intensiveTherapy = false;
    QString scheme;
};

// The walk and the day settlement of one case.
struct KsgDaySplit {
    std::vector<WalkedMovement> movements;  // latest discharge first
    int ksg1Days = 0, ksg2Days = 0;
    QString ksg1Letters, ksg2Letters;  // excluded letters of the comorbidity look-up
    QString mainClass, mainProfile, mainKsg;
    std::array<KsgWalkSide, 2> sides;  // KSG 1, KSG 2
    QStringList ksg1Codes;             // the KSGs of the movements walked on the KSG-1 side
    QStringList candidates;            // every KSG the groupers found, in the order found
};

// The walk over the case's movements (profile 90 left out) and what follows
// it up to the KSLP: the delivery days, the day exchange, the merge into
// KSG 1 of a case without KSG 2, the days of a KSG 2 no movement was booked
// to, the st36.011 split.
KsgDaySplit splitCaseDays(const KsgPipelineRules& rules, KsgPipelineServices& services, const KsgCostCase& c);

// What prices one KSG of the case.
struct KsgPartInputs {
    Money tariff;                  // T: kf × level × rate, held to 0.0001
    Decimal specific{1}, shortStay{1}, interrupted{1};
    Decimal kslp;                  // the KSLP sum of the KSG
    Decimal chemo;                 // the adult drug-therapy share (KSG 1 only)
    std::optional<Decimal> share;  // d of the KSG's SPR_KSG_DOLY row, none without one
    QString kfText, levelText;     // KfText and LevelKoefText, read for a share row
    bool first = true;             // KSG 1
};

// The money part of one KSG by the period's formula, at the base rate and
// the percentage (100 where the period has none); the trail gets SK (where
// the KSLP is inside the specific coefficient), the share and the part.
Money ksgMoneyPart(const KsgPipelineRules& rules, const KsgPartInputs& in, const Decimal& base,
                   const Decimal& percent, CostTrail& trail);

// The money part of KSG 1 (nKsg 1) or KSG 2 of the case at the latest
// discharge: the calculator's specific and short-stay coefficients and
// texts, the KSG's share row; the trail gets the tariff's steps, the days
// and the coefficients first.
struct KsgPartOf {
    int nKsg;
    const KsgTariff& tariff;
    int days;
    Decimal interrupted, kslp, chemo;
};
Money ksgPricedPart(const KsgPipelineRules& rules, CostReference& reference, const KSGCostClass& calculator,
                    const KsgCostCase& c, const KsgPartOf& part, const Decimal& base, const Decimal& percent,
                    CostTrail& trail);

// The coefficients of each KSG's stay, taken the same way from 2021 on, by
// its days and surgical mark (the period's surgical table): the short-stay
// coefficient into the calculator (the period's routine for three days or
// fewer, else 1.0) and the interrupted-case coefficient of the period.
struct KsgStayKoefs {
    std::array<Decimal, 2> interrupted;  // KSG 1, KSG 2
};
KsgStayKoefs ksgStayKoefs(const KsgPipelineRules& rules, KsgPipelineServices& services, CostReference& reference,
                          KSGCostClass& calculator, const KsgCostCase& c, const KsgDaySplit& split);

// Part 3: the dialysis services of every movement of the case, by code and
// date, at the prices valid on the service's date; the trail gets the sum.
Money ksgDialysisPart(KsgPipelineLookups& lookups, const KsgCostCase& c, const std::vector<CaseService>& services,
                      CostTrail& trail);

// Whether the case's KSG 2 gets a coefficient record: a KSG of its own, or
// an empty one (not "0") where the period writes that too.
bool hasKoefRecordOfKsg2(const KsgPipelineRules& rules, const KsgCostCase& c);

// The pipeline of the eras from 2022: the era's pipeline rules over the run's services.
KsgCostOutcome ksgPipeline(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator, const KsgCostCase& c);

} // namespace taven
