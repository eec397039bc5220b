#pragma once
// The KSG cost pipeline of the latest discharges before 2021. A regrouping
// stage runs the grouper of the discharge period on every movement (from
// 2018) only to split the bed days, intensive-care days and surgical
// evidence between the stored KSG 1 and KSG 2 (PACIENT.KSG2), and from 2020
// to find the KSG-combination coefficient; the pricing stage then builds the
// tariffs (KsgTariffBefore2021.h) and combines the coefficients by the rules
// of the discharge year. Periods are rows of rules, years are rules records.

#include "cost/CostEras.h"
#include "cost/KsgBefore2021Source.h"
#include "cost/KsgCodeList.h"
#include "ksg/KsgPeriods.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QStringList>

#include <span>
#include <vector>

namespace taven {

struct KsgPipelineServices;

// How a period finds that a KSG is surgical: by an operation of the
// movement that groups to it, or by the list of surgical KSGs.
enum class SurgicalEvidence { Operations, SurgicalKsgList };

// The regrouping rules of one period of latest discharges.
struct RegroupRules {
    const char* name;
    KsgPeriod grouper;
    SurgicalEvidence surgical;
    const char* operationTable;  // the grouping table of the operation evidence
    bool ksg1OperationCoded;     // KSG 1's evidence needs a grouping row with an operation code
    // KSG-2 candidate: false: another profile, and another class or a main
    // KSG on the list; true: another profile and another class, or a main
    // KSG on the list.
    bool classOrList;
    const KsgCodeList* mainList;
    bool intensiveCareToKsg2;  // a candidate of an intensive-care profile goes to KSG 2 without a KSG
    bool deliveryMain;         // a delivery KSG makes a main movement despite an excluded diagnosis
    const char* pregnancyKsg;
    const KsgCodeList* deliveryKsgs;
    const char* pregnancyTable;
    bool writesLinks;                     // PACMOV_KSG rows for the movements without one
    const KsgCodeList* comboOncology;     // list C of the combination rule; null: no rule
};

// How the coefficients of a case make its price.
enum class Before2021Formula {
    Product,  // age × intensive care × long stay, capped, times the specific coefficient
    Sum,      // the excesses over 1 summed and capped; KSG 1 only
    PerKsg,   // KSG 1 and KSG 2 each by a sum of its own, a coefficient record per KSG
};

// The long-stay coefficient: none, steps of days, or the formula by days.
enum class LongStayRule { None, Steps, Formula };

// Which interrupted cases are paid in full: all, or those on lists I and I2,
// or on list I2.
enum class InterruptedRule { PaidInFull, ListsIAndI2, ListI2 };

// The rule of a coefficient that changed with the year it came from.
enum class YearRule { None, Of2017, Of2018, Of2020 };

// What the pricing before 2021 does at the latest discharges of one era.
struct Before2021Rules {
    Before2021Formula formula = Before2021Formula::Product;
    const RegroupRules* regroup = nullptr;  // null: the stored KSGs are not regrouped
    LongStayRule longStay = LongStayRule::None;
    const KsgCodeList* longStayList = nullptr;  // the KSGs of long stays, 45 days where others have 30
    bool longStayDroppedForE = false;           // a KSG of oncology group E has no long-stay coefficient
    ServiceCodeTable repeatTable = ServiceCodeTable::RepeatedService2017;
    const KsgCodeList* reanimationExcluded = nullptr;  // KSGs of intensive-care coefficient 1 (PerKsg)
    InterruptedRule interrupted = InterruptedRule::PaidInFull;
    YearRule comorbidity = YearRule::None;  // the severe comorbidity coefficient (Of2017, Of2018)
    YearRule surgery = YearRule::None;      // the combined surgery coefficient (Of2017, Of2020)
    bool geriatric = false;                 // the geriatric coefficient of 2017
    bool senility = false;                  // R54 in a geriatric movement
    bool adolescentOncology = false;        // oncology of a patient aged 12 to 18
    bool prm = false;                       // the case flag pr_m
};

// A dated era before 2021: its first latest discharge (none for the first)
// and its rules.
struct Before2021Era {
    int year, month, day;
    Before2021Rules rules;
};

// The eras before 2021 in date order, rows of the pricing era table.
std::span<const Before2021Era> before2021Eras();

// The era's rules as text, for review.
QString before2021RulesText(const Before2021Rules& rules);

// What the regrouping hands to the pricing stage.
struct RegroupedCase {
    int ksg1Days = 0, ksg2Days = 0;
    int ksg1IcuDays = 0, ksg2IcuDays = 0;
    bool ksg1Surgical = false, ksg2Surgical = false;
    QStringList ksg1Codes;            // the KSGs of the movements booked to KSG 1
    std::vector<MovementLink> links;  // every walked movement and its KSG (stored only where the period writes links)
    QStringList candidates;           // every KSG the groupers found, in the order found
    Decimal comboKoef{1};             // KsgComboKoef
};

RegroupedCase regroupBefore2021(const RegroupRules& rules, KsgPipelineServices& services, KsgBefore2021Lookups& lookups,
                                CostReference& reference, const KsgCostCase& c);

// The long-stay coefficient of a KSG for a number of bed days under the
// rules of its era: 1 before 01.07.2015, steps of days to 30.06.2017, a
// formula from then on.
Decimal longStayKoefOf(const Before2021Rules& rules, const QString& ksg, qint64 days);

// The interrupted-case coefficient of KSG 1 under the rules of its era.
Decimal interruptedKoefOf(const Before2021Rules& rules, const QString& ksg1, int days, bool surgical, int rezobr);

// The pipeline of the era before 2021.
KsgCostOutcome ksgPipelineBefore2021(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                                     const KsgCostCase& c);

} // namespace taven
