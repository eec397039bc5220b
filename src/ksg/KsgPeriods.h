#pragma once
// The grouping periods: one constant table holds, per period, the first
// discharge day it serves, the name of its grouper class, the factory of the
// grouper, the rules of the grouping kernel and the rules of the movement
// walk. Everything that changes with the discharge date is read from here.

#include "ksg/KsgGroupingKernel.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace taven {

enum class KsgPeriod {
    None,      // no grouper: the case keeps its stored KSG
    Legacy,    // KSGClass, before 2015
    P2015,     // KSGClass2015
    P052015,   // KSGClass052015
    P012017,   // KSGClass012017
    P032017,   // KSGClass032017
    P072017,   // KSGClass072017
    P012018,   // KSGClass012018
    P032018,   // KSGClass032018
    P012019,   // KSGClass012019
    P012020,   // KSGClass012020
    P042020,   // KSGClass042020
    P012021,   // KSGClass012021
    P072021,   // KSGClass072021
    P202201,   // KSGClass202201
    P202204,   // KSGClass202204
    P202301,   // KSGClass202301
    P202401,   // KSGClass202401
};

// Which movement goes to the first-KSG list and which to the second.
struct KsgSplitRules {
    enum class Kind {
        AllFirst,       // every movement's KSG is a first-KSG candidate; no leading movement
        Profile2018,    // same profile; or same class under a lead outside `rehabilitation`
        ProfileOrClass, // same profile or class, under a lead outside `rehabilitation` and `leadingBars`,
                        // for a movement KSG outside `movementBars`
    };
    Kind kind = Kind::ProfileOrClass;
    QSet<QString> rehabilitation;   // leading KSGs that send the other movements to the second list
    QSet<QString> leadingBars;      // further leading KSGs that do so
    QSet<QString> movementBars;     // a movement with one of these KSGs stays out of the first list
    bool leadingKsgJoins = false;   // a movement with the leading movement's own KSG always joins the first list
};

// The COVID-19 sub-codes of a base code (March to December 2020).
struct KsgCovidRules {
    bool pcrPrpnTest = false;    // the scheme "PCR+Prpn" counts as a test of the ".1" codes
    bool oneCodeAfterWalk = false; // on the second list st12.013 and st12.013.0 bring one code, not two
};

// Where the two callers of the walk differ: the batch recount (and whoever
// regroups single cases) and the case card's save.
struct KsgCallerWalkRules {
    bool promotes = true;                 // a second KSG moves into an empty ("0") KSG
    KsgSplitRules split;
    bool drugSchemeFallback = false;      // a drug-scheme KSG still "st36.003" becomes "st36.003.018"
    KsgCovidRules covid;
    bool wholeStayObstetric = false;      // a whole stay gets its delivery second KSG, else "0"
    bool obstetricEvenNone = true;        // a delivery takes the obstetric second KSG also when it is "0"
    bool secondMayEqualKsg = false;       // a second KSG equal to the KSG stays
    bool pairedTherapySecond = false;     // a paired therapy KSG of several movements takes the best other first-list code as second
    bool typedSecondKsg = false;          // a KSG the user typed: KSG2 takes the second-KSG box
    bool typedKsgStays = false;           // ... and the typed KSG stays, no grouper runs
};

struct KsgWalkRules {
    bool wholeStay = false;        // one grouper for the whole stay
    bool atStoredDischarge = false; // the grouper groups at the case's stored OUT_DATE, not at the discharge
                                    // date that chose the period
    bool promotes = true;          // the promotion applies in this period (for the callers that promote)
    bool promoteBeforeWalk = false;

    enum class Order {
        Stored,          // as the database returns them
        LatestDischarge, // date_out desc, date_in desc, prof
        LatestFirst,     // date_out, date_in, mesl desc, walked from the last row back
    };
    Order order = Order::Stored;

    QSet<QString> deliveryCodes;   // KSGs whose movement asks for the obstetric second KSG
    bool drugSchemes = false;      // the drug-scheme rule of an "st36.003" result
    bool covidSubCodes = false;    // the COVID-19 sub-codes on both lists
    enum class Final {
        FirstListOnly,    // KSG from the first list (also an empty one); KSG2 the delivery second KSG or "0"
        SecondList,       // KSG2 from the delivery, else the second list, else "0"
        OncologyRule,     // ... and without a second list the st19.038 rule
    };
    Final final = Final::SecondList;
    bool withoutBaseCodes = false; // the choices leave the COVID-19 base codes out

    KsgCallerWalkRules batch, card;
};

class KsgGrouper;
struct KsgEnvironment;

using KsgGrouperMaker = std::unique_ptr<KsgGrouper> (*)(const KsgEnvironment& env, const CaseKey& key,
                                                         const QDate& date, int sex);

struct KsgPeriodRow {
    KsgPeriod period = KsgPeriod::None;
    QDate from;                   // first discharge day; the row holds up to the next row's day
    const char* name = "";        // class name of the grouper ("KSGClass202401")
    KsgGrouperMaker make = nullptr;          // null: no grouper
    std::optional<KsgKernelRules> kernel;    // none for the groupers that do not stand on the kernel
    KsgWalkRules walk;
};

// The rows in the order of time: the legacy grouper (from no date), then
// 01.01.2015 and on; a discharge on or after the last row's day (01.01.2025)
// has no grouper.
const std::vector<KsgPeriodRow>& ksgPeriodTable();
const KsgPeriodRow& ksgPeriodRow(KsgPeriod period);

// The row of a discharge date (each period is a half-open interval); a
// missing date has the row of the earliest date.
const KsgPeriodRow& ksgPeriodRowFor(const QDate& discharge);

// The grouper of a discharge date (the case card's table). A missing date
// has none: the case keeps its KSG, and the caller notes the case.
KsgPeriod grouperPeriodFor(const QDate& discharge);

// The class name of the period's grouper ("KSGClass202401"); "" for None.
const char* grouperClassName(KsgPeriod period);

// The grouping tables the period's grouper reads its rules from (ksg/KsgTables.h);
// none for the legacy grouper and for None.
std::vector<const char*> groupingTablesOf(KsgPeriod period);

// The grouper of the period for one movement (or stay): case key, reference
// date and sex. Null for None and for the legacy period without a date.
std::unique_ptr<KsgGrouper> createGrouper(KsgPeriod period, const KsgEnvironment& env, const CaseKey& key,
                                          const QDate& date, int sex);

// Every period's effective rules as text, one line a rule, for review.
QString ksgPeriodRulesText();

} // namespace taven
