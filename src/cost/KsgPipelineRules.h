#pragma once
// The rules of the KSG cost pipelines from 2021: one record per period, read
// by the one pipeline engine (KsgPipeline.h). A period is its tables, its
// lists, its money and a few small named predicates; everything else is
// shared. A predicate that changes inside the period is a dated rule: rows
// from their first day, the one in force at the case's latest discharge
// deciding.

#include "platform/DatedRows.h"
#include "cost/KsgCodeList.h"
#include "cost/KsgTariff.h"
#include "ksg/KsgPeriods.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace taven {

struct KsgCostCase;
struct CostSiteRules;
struct CaseLevelRules2021;

// How the walk orders movements of the same discharge and admission: the
// stored order walked back (by MES code, from 2022), or the lower profile
// first (2021 and before).
enum class WalkTies { MesCode, Profile };

// Which short-stay routines price the period's short stays.
enum class ShortStayRoutine { ShortStay2021, ShortStay2022, ShortStay2023, ShortStay2024 };

// The routine by name ("GetShortStayKoef2023") with its rules in force from
// `from` up to the day before `to` (not valid: no end), for review.
QString shortStayRulesText(ShortStayRoutine routine, const QDate& from, const QDate& to);

// A rule function of a period under its name; the period's rules text
// prints the name, so that a changed rule shows in review.
template <class Fn>
struct NamedRule {
    const char* name = nullptr;
    Fn* fn = nullptr;  // null: the period has no such rule

    template <class... Args>
    decltype(auto) operator()(Args&&... args) const
    {
        return fn(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return fn != nullptr; }
    bool operator==(std::nullptr_t) const { return fn == nullptr; }
};

// A variant of a rule in force from its first day (year 0: from the
// period's start) up to the next row's.
template <class Fn>
struct RuleStep {
    int year, month, day;
    NamedRule<Fn> rule;
};

// A rule of the case that may change inside its period: its variants in date
// order, the one in force at the case's latest discharge deciding.
template <class Fn>
struct DatedRule {
    std::span<const RuleStep<Fn>> steps;

    const NamedRule<Fn>& at(const QDate& latestDischarge) const { return rowAt(steps, latestDischarge).rule; }
    template <class Case, class... Args>
    decltype(auto) operator()(const Case& c, Args&&... args) const
    {
        return at(c.discharge.latest.value_or(QDate()))(c, std::forward<Args>(args)...);
    }
};

using StaysWithKsg1Fn = bool(const QString& k, const QString& mainKsg);
using InterruptedFn = Decimal(const KsgCostCase& c, int days, bool surgical);
using ComorbidityFn = bool(const KsgCostCase& c);
using ChemoShareFn = bool(const KsgCostCase& c, int ageYears, const QStringList& schemes);
using PercentageFn = Decimal(const KsgCostCase& c, const CostSiteRules& site);

// The surgical-KSG table of a period (a constant of the code).
enum class SurgicalTable { KsgHir2021, KsgHir2022, KsgHir2023, KsgHir2024, KsgHir /* before 2021 */ };
const char* surgicalTableName(SurgicalTable table);

// What the walk and the pricing read about the movements' days, shares and
// money, for one period. The periods of 2021 use the walk, the money formula
// and the dialysis part of this record, and their own case-level
// coefficients (caseLevel2021, KsgPipeline2021.h).
struct KsgPipelineRules {
    const char* name;                 // "2024", "2023", "2022-04", "2022-01"
    KsgPeriod grouper;                // the grouper that regroups every movement
    const char* pregnancyTable;       // the grouping table whose st02.001 diagnoses are pregnancy days
    SurgicalTable surgical;
    ShortStayRoutine shortStay;
    // The period's money, its rates beside each other: the tariff (whose
    // rate is the base rate × 1.14) and the base rate of the KSLP and the
    // shares.
    TariffRules tariff;
    std::span<const RateStep> baseRates;

    // Walk, rule 5.1: whether a movement of the main movement's profile or
    // class stays with KSG 1; k is the movement's KSG, mainKsg the main
    // movement's.
    NamedRule<StaysWithKsg1Fn> staysWithKsg1;
    // After the walk: the day counts are exchanged when KSG 1 is on this
    // list (none: no exchange).
    const KsgCodeList* exchangeList;
    // The geriatric service: codes beginning with the two service codes, or
    // the codes themselves.
    bool geriatricByPrefix;
    // The interrupted-case coefficients of KSG 1 and KSG 2.
    DatedRule<InterruptedFn> interrupted;
    DatedRule<InterruptedFn> interruptedKsg2;
    // Whether the severe-comorbidity shares are counted for the case.
    DatedRule<ComorbidityFn> comorbidityCounted;
    bool rehabShare;   // RehabShare of the case flag reab
    bool a26Share;     // the share of the A26 service pair
    // The adult drug-therapy share; none in the period without a function.
    NamedRule<ChemoShareFn> chemoShare;
    // A stored KSG 2 with no movement of its own gets the case's first movement.
    bool firstMovementForKsg2;
    // st36.011 with a KSG 2 that has no day: the first movement is KSG 2's.
    bool st36011Split;

    // Money. Without a share row: whether the KSLP term is rounded to 0.0001
    // on its own, and whether the whole amount is rounded to 0.0001 before
    // the cent.
    bool kslpTermRounded;
    bool amountRoundedFirst;
    // 2021: the KSLP multiplies the specific coefficient (SK, to 0.0001)
    // and adds no term of its own.
    bool kslpInSpecific;
    // The rate of the KSLP and of the tariff without a share row when it is
    // a fixed figure, not the base rate × 1.14.
    std::optional<Decimal> fixedKslpRate;
    // With a share row, whether the specific coefficient multiplies the
    // level share.
    bool shareWithSpecific;
    // With a share row, whether the amount is rounded to 0.0001 before the
    // cent, and whether the level share's 0.0001 takes a half up (else to even).
    bool shareRoundedFirst;
    bool shareLevelHalfUp;
    // The percentage of the money parts 1 and 2 (100 where none).
    DatedRule<PercentageFn> percentage;
    // The case-level coefficients of 2021; null from 2022.
    const CaseLevelRules2021* caseLevel2021;

    WalkTies walkTies = WalkTies::MesCode;
    // A stored KSG 2 that no movement carries is priced for the days of the
    // movement the walk ended on (else for none).
    bool ksg2DaysOfLastWalked = true;
    // An empty KSG 2 (not "0") gets its coefficient record too.
    bool koefRecordOfEmptyKsg2 = false;
};

const KsgPipelineRules& pipelineRules2024();
const KsgPipelineRules& pipelineRules2023();
const KsgPipelineRules& pipelineRules202204();
const KsgPipelineRules& pipelineRules202201();
const KsgPipelineRules& pipelineRules042021();
const KsgPipelineRules& pipelineRules012021();

// The base rate of the period at the latest discharge.
Decimal pipelineBaseRate(const KsgPipelineRules& rules, const QDate& latestDischarge);

// The period's effective rules as text, for review: every row of its dated
// rules, by name.
QString pipelineRulesText(const KsgPipelineRules& rules);

// The lists of the pipelines (codes compared as whole texts).
const KsgCodeList& rehabListR();          // rehabilitation list R
const KsgCodeList& rehabListR22();        // R without st37.008 to st37.010
const KsgCodeList& rehabListRq1();        // the main-movement list of January to March 2022
const KsgCodeList& interruptedRehabR1();  // R1: KSG 1 interrupted at 0.5
const KsgCodeList& ksg2SideR2();          // R2: KSG 1 that spares KSG 2 the interrupted coefficient
const KsgCodeList& ksg2RehabR3();         // R3: KSG 2 interrupted at 0.5
const KsgCodeList& chemoListC();          // C: adult drug therapy, 2024
const KsgCodeList& chemoListC23();        // C23: no adult drug-therapy share in 2023
const KsgCodeList& a26ExceptionList();
const KsgCodeList& ksg2FullPaymentS();    // st36.009 to st36.016 without st36.012
const KsgCodeList& deliveryKsg();         // st02.003, st02.004
const KsgCodeList& rehabList2021();       // st37.001 to st37.007, st37.011 to st37.023, st36.016

} // namespace taven
