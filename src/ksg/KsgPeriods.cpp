/*
 * Builds the table of grouping periods and answers questions about it. Each row holds a period,
 * its first discharge date, the grouper class name, a factory, optional kernel rules and walk
 * rules. The kernel and walk rule builders form chains: each one copies another period's rules and
 * changes a few fields, so a change in one builder reaches every builder made from it. The table
 * is built once, on the first call to ksgPeriodTable, and every lookup, the factory and the text
 * dump read that same table.
 */
#include "ksg/KsgPeriods.h"

#include "ksg/KSGClass.h"
#include "ksg/KSGClass012017.h"
#include "ksg/KSGClass012018.h"
#include "ksg/KSGClass012019.h"
#include "ksg/KSGClass012020.h"
#include "ksg/KSGClass012021.h"
#include "ksg/KSGClass032017.h"
#include "ksg/KSGClass032018.h"
#include "ksg/KSGClass042020.h"
#include "ksg/KSGClass052015.h"
#include "ksg/KSGClass072017.h"
#include "ksg/KSGClass072021.h"
#include "ksg/KSGClass2015.h"
#include "ksg/KSGClass202201.h"
#include "ksg/KSGClass202204.h"
#include "ksg/KSGClass202301.h"
#include "ksg/KSGClass202401.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"
#include "platform/DatedRows.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace taven {

using ksg::codeRun;
using ksg::setOf;
using P = KsgPeriod;

namespace {

// ---------------------------------------------------------------- code lists

QStringList rehabSubCodes()
{
    // Six sub-codes. They appear both in the 2024 kernel sets and in the rehabilitation sets of
    // walk202204, which keeps those lists in step.
    return {"st37.001.1", "st37.002.1", "st37.003.1", "st37.001.2", "st37.002.2", "st37.003.2"};
}

// Decimal strings from `from` to `to`, both ends included; it gives an empty list when `from` is
// greater than `to`. Example: numbers(307, 315) gives nine codes, "307" through "315".
QStringList numbers(int from, int to)
{
    QStringList codes;
    for (int i = from; i <= to; ++i)
        codes << QString::number(i);
    return codes;
}

// ---------------------------------------------------------------- kernel rules

KsgKernelRules rules2024()
{
    // A default-built KsgKernelRules already holds the 2024 switches. Only the table, the weighing
    // dates, the young-adult day, the fallbacks and the two code sets need setting here.
    KsgKernelRules r;
    r.groupingTable = ksg_tables::Grouping202401;
    r.keepBetterDate = QDate(2024, 1, 1);
    r.fractionsDate = QDate(2024, 1, 1);
    r.youngAdultRuleAfter = QDate(2022, 9, 1);
    // The therapeutic step tries these in this order. The 2024 list has neither D00_D09_D0 nor
    // Q20_Q28.
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::D00_D09, KsgFallback::C81_C96,
                   KsgFallback::D45_D47, KsgFallback::CClass,  KsgFallback::IClass};
    // The st37 runs leave 8 to 10 out, and st36 runs 9 to 11 and 13 to 16 are added.
    // schemeOverride below takes the whole st37 run 1 to 23 but none of st36 9 to 11.
    r.surgicalFirst = setOf(rehabSubCodes() + codeRun("st37.", 1, 7) + codeRun("st37.", 11, 23) +
                            codeRun("st36.", 9, 11) + codeRun("st36.", 13, 16));
    r.schemeOverride = setOf(rehabSubCodes() + codeRun("st37.", 1, 23) + codeRun("st36.", 13, 16));
    return r;
}

KsgKernelRules rules2023()
{
    // Built on 2024. Whatever is changed here also reaches rules202204 and rules202201, because
    // they are built from this one.
    KsgKernelRules r = rules2024();
    r.groupingTable = ksg_tables::Grouping202301;
    r.keepBetterDate = r.fractionsDate = QDate(2023, 1, 1);
    r.mkb3 = KsgKernelRules::Mkb3::NotInCascades;
    r.onkoOperLpuException = false;
    // With this off, the last look-up of the scheme cascade that finds no rule no longer keeps the
    // earlier result.
    r.schemeCascadeKeepsWhenNoRule = false;
    return r;
}

KsgKernelRules rules202204()
{
    KsgKernelRules r = rules2023();
    r.groupingTable = ksg_tables::Grouping202204;
    r.keepBetterDate = r.fractionsDate = QDate(2022, 4, 1);
    // This carries down to rules202201, which does not set it again.
    r.skipSuptSchemes = false;
    return r;
}

KsgKernelRules rules202201()
{
    KsgKernelRules r = rules202204();
    r.groupingTable = ksg_tables::Grouping202201;
    // Only keepBetterDate moves back, so in this period KeepBetterKsg and GroupByFractions weigh
    // coefficients on different days.
    r.keepBetterDate = QDate(2022, 1, 1); // fractions stay at 01.04.2022
    r.youngAdults = false;
    // An invalid date means the A25.30.014 rule never applies. Together with youngAdults off, the
    // age groups run 1 to 6.
    r.youngAdultRuleAfter = QDate();
    // The same as in 2024, but without rehabSubCodes and without st36 9 to 11. That matches
    // surgicalSt36Override being off just below.
    r.surgicalFirst = setOf(codeRun("st37.", 1, 7) + codeRun("st37.", 11, 23) + codeRun("st36.", 13, 16));
    r.schemeOverride = setOf(codeRun("st37.", 1, 23) + codeRun("st36.", 13, 16));
    r.surgicalSt36Override = false;
    return r;
}

// What 2019 to 2021 share: age groups 1 to 6 without the young-adult rule,
// no mkb3, every operation looked up, "supt" schemes tried, polytrauma
// first, the therapeutic KSG merged without exceptions, the twenty
// rehabilitation KSGs first, no st36 overrides, the older scheme cascade.
KsgKernelRules rules2019To2021()
{
    // Built on 2024, not on 2022, so every switch not reset here keeps its 2024 value. Each caller
    // still sets its own table and dates.
    KsgKernelRules r = rules2024();
    r.youngAdults = false;
    r.youngAdultRuleAfter = QDate();
    r.mkb3 = KsgKernelRules::Mkb3::Ignored;
    r.onkoOperLpuException = false;
    r.schemeCascadeKeepsWhenNoRule = false;
    r.skipSuptSchemes = false;
    r.polytraumaFirst = true;
    r.mergeExceptions = false;
    r.surgicalFirst = setOf(codeRun("st37.", 1, 7) + codeRun("st37.", 11, 23));
    r.surgicalSt36Override = false;
    r.st36017Override = false;
    // The periods of 2019 and 2020 keep FirstFound; only rules072021 replaces it.
    r.schemeCascade = KsgKernelRules::SchemeCascade::FirstFound;
    return r;
}

KsgKernelRules rules072021()
{
    KsgKernelRules r = rules2019To2021();
    r.groupingTable = ksg_tables::Grouping072021;
    // kfDate is not set and stays invalid. Unlike rules012021, this period reads coefficients at
    // each case's own date.
    r.keepBetterDate = r.fractionsDate = QDate(2021, 1, 1); // GetKf at the case date
    r.schemeOverride = setOf(codeRun("st37.", 1, 18));
    r.schemeCascade = KsgKernelRules::SchemeCascade::SingleWithAge;
    return r;
}

KsgKernelRules rules012021()
{
    KsgKernelRules r = rules2019To2021();
    r.groupingTable = ksg_tables::Grouping012021;
    // every coefficient of the period is the one of 01.01.2021
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2021, 1, 1);
    r.excludeSt19038 = false;
    r.secondarySchemeTest = false;
    r.schemeOverride = setOf(codeRun("st37.", 1, 18));
    return r;
}

// 2019 and 2020 on top of 2019 to 2021: two duration classes, no scheme
// cascade of the diagnosis, no operation walk for heart defects, the older
// further-diagnosis steps and the age-ordered operation look-up without sh.
KsgKernelRules rules2019To2020()
{
    // Builds on the shared 2019 to 2021 rules. Both rules042020 and rules012020 start from here
    // and then differ in table, dates and fallbacks.
    KsgKernelRules r = rules2019To2021();
    r.duration = KsgKernelRules::Duration::ShortStay;
    r.durationByIDiagnosis = false;
    r.durationByHaemRanges = false;
    r.excludeSt19038 = false;
    r.iRulesInOperation = false;
    r.secondarySchemeTest = false;
    r.congenitalHeartOperations = false;
    r.schemeOverride = setOf(codeRun("st37.", 1, 23));
    r.schemeCovidCodes = false;
    r.extraClassC = false;
    r.diagnosisSecondaryFirstRow = true;
    r.operationStrictIgnoresSh = true;
    return r;
}

KsgKernelRules rules042020()
{
    // Turns back on durationByIDiagnosis and iRulesInOperation, which rules2019To2020 switched
    // off. durationByHaemRanges stays off.
    KsgKernelRules r = rules2019To2020();
    r.groupingTable = ksg_tables::Grouping042020;
    // operation KSGs weighed as of the start of the tables, coefficients read
    // as of their May revision
    r.keepBetterDate = r.fractionsDate = QDate(2020, 3, 1);
    // The only period whose kfDate differs from its weighing dates.
    r.kfDate = QDate(2020, 5, 1);
    r.durationByIDiagnosis = true;
    r.iRulesInOperation = true;
    // Q20_Q28 and D00_D09_D0 come after the class fallbacks. D00_D09 is tried only from the second
    // place, before any C81 to C96 or D45 to D47 range.
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::D00_D09, KsgFallback::CClass,
                   KsgFallback::IClass,  KsgFallback::Q20_Q28, KsgFallback::D00_D09_D0};
    return r;
}

KsgKernelRules rules012020()
{
    KsgKernelRules r = rules2019To2020();
    r.groupingTable = ksg_tables::Grouping012020;
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2020, 1, 1);
    // Like rules042020, but without D00_D09, so a D00 to D09 diagnosis is tried only through the
    // D0 fallback, at the end.
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::CClass, KsgFallback::IClass, KsgFallback::Q20_Q28,
                   KsgFallback::D00_D09_D0};
    r.schemeIgnoringCase = false;
    return r;
}

KsgKernelRules rules012019()
{
    KsgKernelRules r = rules2019To2020();
    r.groupingTable = ksg_tables::Grouping012019;
    // The only period with a second table: for a CaseDate from laterTableFrom on, the kernel uses
    // Grouping062019. groupingTablesOf returns both tables for it.
    r.laterGroupingTable = ksg_tables::Grouping062019;
    r.laterTableFrom = QDate(2019, 6, 1);
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2019, 1, 1);
    r.iRulesInOperationDiagnosis = false;
    // A failed read of the operations considered is not shown to the user in this period.
    r.operationReadFailureShown = false;
    r.durationLookupUpperCase = true;
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::CClass, KsgFallback::D00_D09_D0};
    r.schemeInDiagnosisSecondary = false;
    r.schemeIgnoringCase = false;
    return r;
}

// The numeric KSGs of 2017 and 2018: the kernel's steps where they agree,
// the family's own order of steps (KSGClass072017) where not.
KsgKernelRules rulesNumeric(const char* table, const QString& polytraumaCode, const QStringList& surgicalFirst)
{
    // Starts from 2024 and resets almost every switch. The five numeric rows differ only in the
    // three arguments and in the few fields their callers change.
    KsgKernelRules r = rules2024();
    r.groupingTable = table;
    r.keepBetterDate = r.fractionsDate = QDate(2017, 1, 1);
    r.kfDate = QDate(2017, 1, 1); // no coefficient of these years depends on the case date
    r.youngAdults = false;
    r.youngAdultRuleAfter = QDate();
    r.duration = KsgKernelRules::Duration::ShortStay;
    r.durationByIDiagnosis = false;
    r.durationByHaemRanges = false;
    r.mkb3 = KsgKernelRules::Mkb3::Ignored;
    r.onkoOperLpuException = false;
    r.operationReadFailureShown = false;
    r.durationLookupUpperCase = true;
    r.skipSuptSchemes = false;
    r.excludeSt19038 = false;
    r.iRulesInOperationDiagnosis = false;
    r.iRulesInOperation = false;
    r.st38Rule = false;
    r.polytraumaFirst = true;
    r.polytraumaCode = polytraumaCode;
    r.secondarySchemeTest = false;
    r.mergeExceptions = false;
    // Only the "C." pseudo-diagnosis is tried when no therapeutic KSG is found.
    r.fallbacks = {KsgFallback::CClass};
    r.congenitalHeartOperations = false;
    r.surgicalFirst = setOf(surgicalFirst);
    // Cleared, so no scheme KSG replaces the result's code in these periods.
    r.schemeOverride.clear();
    r.surgicalSt36Override = false;
    r.st36017Override = false;
    // In the numeric tables the second KSG of a delivery case is a number too.
    r.obstetricKsg = QStringLiteral("2");
    r.schemeCascade = KsgKernelRules::SchemeCascade::Of2018;
    r.schemeCovidCodes = false;
    r.extraClassC = false;
    r.diagnosisSecondaryFirstRow = true;
    r.schemeInDiagnosisSecondary = false;
    r.operationStrictIgnoresSh = true;
    r.operationsToCandidateList = false;
    // With schemeCriterion and loadsProfile off, the movement's sh takes no part and MkbClass,
    // MovProf and Sh stay unfilled. rules032018 turns both back on.
    r.schemeCriterion = false;
    r.loadsProfile = false;
    return r;
}

KsgKernelRules rules072017()
{
    // The rulesNumeric rules as they are, with no further changes.
    return rulesNumeric(ksg_tables::Grouping072017, QStringLiteral("220"), numbers(307, 315));
}

KsgKernelRules rules032017()
{
    // rules012017 is built from this, so it also groups the whole stay and gets the cancer
    // fallback.
    KsgKernelRules r = rulesNumeric(ksg_tables::Grouping032017, QStringLiteral("220"), numbers(307, 315));
    r.wholeStay = true;
    r.cancerFallback = true;
    return r;
}

KsgKernelRules rules012017()
{
    // Only the table, the case of the duration look-up, the single any-class rule and the
    // obstetric profile limit differ from March 2017.
    KsgKernelRules r = rules032017();
    r.groupingTable = ksg_tables::Grouping2017;
    r.durationLookupUpperCase = false;
    r.singleAnyClassRule = true;
    r.obstetricProfiles = false;
    return r;
}

KsgKernelRules rules032018()
{
    // Seven codes from 325 to 331 and eight from 335 to 342, skipping 332 to 334.
    // rehabilitation2018 gives the walk the same fifteen codes.
    KsgKernelRules r = rulesNumeric(ksg_tables::Grouping032018, QStringLiteral("233"),
                                    numbers(325, 331) + numbers(335, 342));
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2018, 1, 1);
    // Turns back on three switches that rulesNumeric turned off, so the 2018 tables use sh,
    // profiles and the candidate list.
    r.schemeCriterion = true;
    r.operationsToCandidateList = true;
    r.loadsProfile = true;
    return r;
}

KsgKernelRules rules012018()
{
    KsgKernelRules r = rules032018();
    r.groupingTable = ksg_tables::Grouping012018;
    // The surgical step runs only when the scheme step found nothing.
    r.surgicalOnlyWithoutScheme = true;
    return r;
}

// ---------------------------------------------------------------- walk rules

QSet<QString> rehabilitation2018()
{
    // The same numbers as the surgicalFirst set of rules032018. The two lists are written out
    // separately, so a change must be made in both.
    return setOf(numbers(325, 331) + numbers(335, 342));
}

QSet<QString> rehabilitation2019()
{
    // The st37 runs 1 to 7 and 11 to 23, plus st36.016. From 2022 on, walk2022 receives this as
    // the batch set.
    return setOf(codeRun("st37.", 1, 7) + codeRun("st37.", 11, 23) + QStringList{"st36.016"});
}

// Delivery codes for the walks: the numeric pair for 2017 and 2018, the st02 pair from walk2019
// on.
const QSet<QString> kNumericDelivery = {QStringLiteral("4"), QStringLiteral("5")};
const QSet<QString> kDelivery = {QStringLiteral("st02.003"), QStringLiteral("st02.004")};

// The default walk with only wholeStay set. It is the starting point for the legacy, 2015 and
// early 2017 walks.
KsgWalkRules wholeStay()
{
    KsgWalkRules w;
    w.wholeStay = true;
    return w;
}

KsgWalkRules walk072017()
{
    KsgWalkRules w;
    w.order = KsgWalkRules::Order::Stored;
    w.deliveryCodes = kNumericDelivery;
    w.final = KsgWalkRules::Final::FirstListOnly;
    // A chained assignment gives the batch and the card the same split kind.
    w.batch.split.kind = w.card.split.kind = KsgSplitRules::Kind::AllFirst;
    return w;
}

KsgWalkRules walk2018()
{
    KsgWalkRules w;
    w.order = KsgWalkRules::Order::LatestDischarge;
    w.deliveryCodes = kNumericDelivery;
    w.final = KsgWalkRules::Final::SecondList;
    w.batch.split.kind = KsgSplitRules::Kind::Profile2018;
    w.batch.split.rehabilitation = rehabilitation2018();
    // The copy comes after every batch setting, so the card starts equal to the batch and then
    // differs only in secondMayEqualKsg.
    w.card = w.batch;
    // the card compares no second KSG with the KSG before March 2020
    w.card.secondMayEqualKsg = true;
    return w;
}

KsgWalkRules walk012018()
{
    KsgWalkRules w = walk2018();
    // With this, in January 2018 the batch also lets the second KSG equal the KSG.
    w.batch.secondMayEqualKsg = true;
    // the card takes a delivery second KSG only when there is one
    w.card.obstetricEvenNone = false;
    return w;
}

KsgWalkRules walk2019()
{
    // Changes the delivery codes, split kind and rehabilitation set for both batch and card. The
    // order, the final list and the card difference are kept from walk2018.
    KsgWalkRules w = walk2018();
    w.deliveryCodes = kDelivery;
    w.batch.split.kind = w.card.split.kind = KsgSplitRules::Kind::ProfileOrClass;
    w.batch.split.rehabilitation = w.card.split.rehabilitation = rehabilitation2019();
    return w;
}

KsgWalkRules walk012020()
{
    KsgWalkRules w = walk2019();
    w.drugSchemes = true;
    return w;
}

KsgWalkRules walk042020()
{
    KsgWalkRules w = walk012020();
    // Only March 2020 turns these on. walk012021 is built from walk012020, so none of these reach
    // it.
    w.covidSubCodes = true;
    w.final = KsgWalkRules::Final::OncologyRule;
    w.withoutBaseCodes = true;
    w.card.drugSchemeFallback = true;
    w.card.covid = {.pcrPrpnTest = true, .oneCodeAfterWalk = true};
    w.card.obstetricEvenNone = false;
    // Reverses the card difference that walk2018 set.
    w.card.secondMayEqualKsg = false;
    return w;
}

KsgWalkRules walk012021()
{
    // Built on walk012020, not walk042020. covidSubCodes, withoutBaseCodes and card.covid
    // therefore keep walk012020's values.
    KsgWalkRules w = walk012020();
    w.final = KsgWalkRules::Final::OncologyRule;
    w.batch.drugSchemeFallback = w.card.drugSchemeFallback = true;
    w.card.obstetricEvenNone = false;
    w.card.secondMayEqualKsg = false;
    w.card.pairedTherapySecond = true;
    return w;
}

KsgWalkRules walk072021()
{
    KsgWalkRules w = walk012021();
    // The only change from January 2021. walk2022 starts from this one.
    w.order = KsgWalkRules::Order::LatestFirst;
    return w;
}

// From 2022 on the batch and the card keep scheme and paired therapy codes
// out of the first list each in its own way.
KsgWalkRules walk2022(const QSet<QString>& batchRehabilitation, const QSet<QString>& cardRehabilitation,
                      bool pairedTherapy)
{
    // Drug schemes and their fallback are turned off again from 2022 on.
    KsgWalkRules w = walk072021();
    w.drugSchemes = false;
    w.batch.drugSchemeFallback = w.card.drugSchemeFallback = false;
    // st36 13 to 15 and 9 to 11 bar the batch's leading KSG. st36.016 is added to the movement
    // bar.
    const QSet<QString> schemes = setOf(codeRun("st36.", 13, 15) + codeRun("st36.", 9, 11));
    const QSet<QString> paired = setOf(codeRun("st36.", 9, 11));
    w.batch.split.rehabilitation = batchRehabilitation;
    w.batch.split.leadingBars = schemes;
    w.batch.split.movementBars = schemes + QSet<QString>{QStringLiteral("st36.016")};
    w.card.split.rehabilitation = cardRehabilitation;
    // The card bars paired codes only when pairedTherapy is set. Example: walk202201 passes false,
    // so its card has no leading bars and its movement bars are st36 13 to 16.
    w.card.split.leadingBars = pairedTherapy ? paired : QSet<QString>();
    w.card.split.movementBars = setOf(codeRun("st36.", 13, 16)) + (pairedTherapy ? paired : QSet<QString>());
    w.card.split.leadingKsgJoins = true;
    return w;
}

KsgWalkRules walk202201()
{
    // The card's rehabilitation set is the kernel's schemeOverride set of 2022. The batch keeps
    // the 2019 set.
    return walk2022(rehabilitation2019(), setOf(codeRun("st37.", 1, 23) + codeRun("st36.", 13, 16)), false);
}

KsgWalkRules walk202204()
{
    // Both rehabilitation sets take the six sub-codes, and paired therapy is turned on for the
    // card.
    KsgWalkRules w = walk2022(rehabilitation2019() + setOf(rehabSubCodes()),
                              setOf(codeRun("st37.", 1, 23) + codeRun("st36.", 13, 16) + rehabSubCodes()), true);
    // Set from April 2022 on. walk2023, and through it the 2024 row, inherit it.
    w.promoteBeforeWalk = true;
    return w;
}

KsgWalkRules walk2023()
{
    KsgWalkRules w = walk202204();
    // st37 24 to 26 join both rehabilitation sets. The 2024 row reuses this walk unchanged.
    const QSet<QString> more = setOf(codeRun("st37.", 24, 26));
    w.batch.split.rehabilitation += more;
    w.card.split.rehabilitation += more;
    return w;
}

KsgWalkRules noGrouper()
{
    // The default walk, used for the rows that have no grouper.
    return KsgWalkRules();
}

// The factory for the rows: it builds the row's grouper class from the four arguments. Each row
// takes the address of its own instantiation.
template <class G>
std::unique_ptr<KsgGrouper> make(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
{
    return std::make_unique<G>(env, key, date, sex);
}

std::unique_ptr<KsgGrouper> makeLegacy(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
{
    // the grouper before 2015 groups at the case's stored date; without one there is nothing to group by
    if (!date.isValid())
        return nullptr;
    return std::make_unique<KsgLegacyGrouper>(env, key, date, sex);
}

std::vector<KsgPeriodRow> buildTable()
{
    // The legacy walk promotes nothing and groups at the stored discharge.
    KsgWalkRules legacy = wholeStay();
    legacy.promotes = false;
    legacy.atStoredDischarge = true;
    KsgWalkRules wholeStay2017 = wholeStay();
    // Both 2017 whole-stay rows get the whole-stay obstetric card and the numeric delivery codes.
    wholeStay2017.card.wholeStayObstetric = true;
    wholeStay2017.deliveryCodes = kNumericDelivery;
    KsgWalkRules stay2015 = wholeStay();

    // Rows are listed by start date, with the undated Legacy row first. Rows whose class does not
    // run on the kernel have nullopt kernel rules. The two None rows have no factory and no name:
    // one from 2016 until 2017, and one from 2025 on.
    std::vector<KsgPeriodRow> t = {
        {P::Legacy, QDate(), "KSGClass", &makeLegacy, std::nullopt, legacy},
        {P::P2015, QDate(2015, 1, 1), "KSGClass2015", &make<KSGClass2015>, std::nullopt, stay2015},
        {P::P052015, QDate(2015, 5, 1), "KSGClass052015", &make<KSGClass052015>, std::nullopt, stay2015},
        {P::None, QDate(2016, 1, 1), "", nullptr, std::nullopt, noGrouper()},
        {P::P012017, QDate(2017, 1, 1), "KSGClass012017", &make<KSGClass012017>, rules012017(), wholeStay2017},
        {P::P032017, QDate(2017, 3, 1), "KSGClass032017", &make<KSGClass032017>, rules032017(), wholeStay2017},
        {P::P072017, QDate(2017, 7, 1), "KSGClass072017", &make<KSGClass072017>, rules072017(), walk072017()},
        {P::P012018, QDate(2018, 1, 1), "KSGClass012018", &make<KSGClass012018>, rules012018(), walk012018()},
        {P::P032018, QDate(2018, 4, 1), "KSGClass032018", &make<KSGClass032018>, rules032018(), walk2018()},
        {P::P012019, QDate(2019, 1, 1), "KSGClass012019", &make<KSGClass012019>, rules012019(), walk2019()},
        {P::P012020, QDate(2020, 1, 1), "KSGClass012020", &make<KSGClass012020>, rules012020(), walk012020()},
        {P::P042020, QDate(2020, 3, 1), "KSGClass042020", &make<KSGClass042020>, rules042020(), walk042020()},
        {P::P012021, QDate(2021, 1, 1), "KSGClass012021", &make<KSGClass012021>, rules012021(), walk012021()},
        {P::P072021, QDate(2021, 7, 1), "KSGClass072021", &make<KSGClass072021>, rules072021(), walk072021()},
        {P::P202201, QDate(2022, 1, 1), "KSGClass202201", &make<KSGClass202201>, rules202201(), walk202201()},
        {P::P202204, QDate(2022, 4, 1), "KSGClass202204", &make<KSGClass202204>, rules202204(), walk202204()},
        {P::P202301, QDate(2023, 1, 1), "KSGClass202301", &make<KSGClass202301>, rules2023(), walk2023()},
        {P::P202401, QDate(2024, 1, 1), "KSGClass202401", &make<KSGClass202401>, rules2024(), walk2023()},
        {P::None, QDate(2025, 1, 1), "", nullptr, std::nullopt, noGrouper()},
    };
    // The card never moves a second KSG into an empty KSG. A KSG the user
    // typed gives KSG2 the second-KSG box from 2015 on, and stays itself
    // until the end of 2020.
    for (KsgPeriodRow& row : t) {
        // These are written over every row after the table is built, so any card.promotes a walk
        // builder set is lost.
        row.walk.card.promotes = false;
        // Example: the Legacy row has no start date, so typedSecondKsg is false for it. P012021
        // starts on 01.01.2021, which is not earlier, so its typedKsgStays is false, while
        // P042020's is true.
        row.walk.card.typedSecondKsg = row.from.isValid();
        row.walk.card.typedKsgStays = row.from.isValid() && row.from < QDate(2021, 1, 1);
    }
    return t;
}

} // namespace

KsgKernelRules KsgKernelRules::of2024()
{
    // Reads the 2024 row instead of calling rules2024, so it always matches the table. The
    // dereference relies on that row having kernel rules.
    return *ksgPeriodRow(P::P202401).kernel;
}

const std::vector<KsgPeriodRow>& ksgPeriodTable()
{
    // Built on the first call. The language makes the initialization of a function-local static
    // happen once, even under concurrent calls.
    static const std::vector<KsgPeriodRow> table = buildTable();
    return table;
}

const KsgPeriodRow& ksgPeriodRow(KsgPeriod period)
{
    // A linear search that returns the first match. P::None appears twice, so this gives the 2016
    // row, and grouperClassName(None) gives "".
    for (const KsgPeriodRow& row : ksgPeriodTable())
        if (row.period == period)
            return row;
    // Reached only for a period with no row in the table.
    throw std::logic_error("no row of the grouping period table");
}

const KsgPeriodRow& ksgPeriodRowFor(const QDate& discharge)
{
    // Passes the whole table as a span to rowAt along with the discharge date.
    return rowAt(std::span<const KsgPeriodRow>(ksgPeriodTable()), discharge);
}

KsgPeriod grouperPeriodFor(const QDate& discharge)
{
    // Without a discharge date there is nothing to group by: the case keeps
    // its stored KSG instead of being grouped on the zero date.
    if (!discharge.isValid())
        return P::None;
    return ksgPeriodRowFor(discharge).period;
}

const char* grouperClassName(KsgPeriod period)
{
    return ksgPeriodRow(period).name;
}

std::vector<const char*> groupingTablesOf(KsgPeriod period)
{
    // The 2015 rows carry no kernel rules, so their table is named here.
    if (period == P::P2015 || period == P::P052015)
        return {ksg_tables::Grouping2015};
    // Up to two tables. Rows without kernel rules, or without a table name, give an empty vector;
    // P012019 gives two.
    const std::optional<KsgKernelRules>& kernel = ksgPeriodRow(period).kernel;
    std::vector<const char*> tables;
    if (kernel && kernel->groupingTable)
        tables.push_back(kernel->groupingTable);
    if (kernel && kernel->laterGroupingTable)
        tables.push_back(kernel->laterGroupingTable);
    return tables;
}

std::unique_ptr<KsgGrouper> createGrouper(KsgPeriod period, const KsgEnvironment& env, const CaseKey& key,
                                          const QDate& date, int sex)
{
    const KsgPeriodRow& row = ksgPeriodRow(period);
    // The None rows have no factory and give null. makeLegacy also gives null when the date is
    // invalid.
    return row.make ? row.make(env, key, date, sex) : nullptr;
}

// ---------------------------------------------------------------- the rules as text

namespace {

// Builds the text: headings at column 0, sections indented by two spaces in front of their own
// text, lines indented by four spaces unless told otherwise.
class RulesText {
public:
    void heading(const QString& text) { m_out += text + QLatin1Char('\n'); }
    void section(const QString& name) { m_out += QStringLiteral("  ") + name + QLatin1Char('\n'); }
    void line(const char* name, const QString& value, int indent = 4)
    {
        m_out += QString(indent, QLatin1Char(' ')) + QLatin1String(name) + QStringLiteral(": ") + value +
                QLatin1Char('\n');
    }
    // Each overload turns its value into text and passes it to the QString overload.
    void line(const char* name, bool value, int indent = 4) { line(name, yesNo(value), indent); }
    void line(const char* name, const QDate& value, int indent = 4) { line(name, date(value), indent); }
    void line(const char* name, const QSet<QString>& value, int indent = 4) { line(name, codes(value), indent); }
    void line(const char* name, const char* value, int indent = 4)
    {
        // A null table name prints as "-".
        line(name, value ? QString::fromLatin1(value) : QStringLiteral("-"), indent);
    }
    const QString& text() const { return m_out; }

    static QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }
    static QString date(const QDate& value)
    {
        // An invalid date prints as "-".
        return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("-");
    }
    static QString codes(const QSet<QString>& value)
    {
        // A QSet has no order, so the codes are sorted to keep the dump the same from run to run.
        // An empty set prints as "-".
        QStringList sorted(value.begin(), value.end());
        sorted.sort();
        return sorted.isEmpty() ? QStringLiteral("-") : sorted.join(QLatin1Char(' '));
    }

private:
    QString m_out;
};

const char* fallbackName(KsgFallback f)
{
    // Every enumerator has a case. "?" is returned only for a value outside the enum.
    switch (f) {
    case KsgFallback::C00_C80: return "C00-C80";
    case KsgFallback::D00_D09: return "D00-D09";
    case KsgFallback::D00_D09_D0: return "D00-D09 (D0)";
    case KsgFallback::C81_C96: return "C81-C96";
    case KsgFallback::D45_D47: return "D45-D47";
    case KsgFallback::CClass: return "C.";
    case KsgFallback::IClass: return "I.";
    case KsgFallback::Q20_Q28: return "Q20-Q28";
    }
    return "?";
}

void kernelText(RulesText& t, const KsgKernelRules& r)
{
    using K = KsgKernelRules;
    t.line("groupingTable", r.groupingTable);
    t.line("laterGroupingTable", r.laterGroupingTable);
    t.line("laterTableFrom", r.laterTableFrom);
    t.line("keepBetterDate", r.keepBetterDate);
    t.line("fractionsDate", r.fractionsDate);
    // An invalid kfDate means the case date, so it is spelled out instead of printing "-".
    t.line("kfDate", r.kfDate.isValid() ? RulesText::date(r.kfDate) : QStringLiteral("case date"));
    t.line("youngAdults", r.youngAdults);
    t.line("youngAdultRuleAfter", r.youngAdultRuleAfter);
    t.line("duration", r.duration == K::Duration::FourClasses ? "four classes" : "short stay");
    t.line("durationByIDiagnosis", r.durationByIDiagnosis);
    t.line("durationByHaemRanges", r.durationByHaemRanges);
    t.line("mkb3", r.mkb3 == K::Mkb3::Tested ? "tested" : r.mkb3 == K::Mkb3::NotInCascades ? "not in cascades" : "ignored");
    t.line("onkoOperLpuException", r.onkoOperLpuException);
    t.line("operationReadFailureShown", r.operationReadFailureShown);
    t.line("durationLookupUpperCase", r.durationLookupUpperCase);
    t.line("schemeCascadeKeepsWhenNoRule", r.schemeCascadeKeepsWhenNoRule);
    t.line("skipSuptSchemes", r.skipSuptSchemes);
    t.line("excludeSt19038", r.excludeSt19038);
    t.line("iRulesInOperationDiagnosis", r.iRulesInOperationDiagnosis);
    t.line("iRulesInOperation", r.iRulesInOperation);
    t.line("st38Rule", r.st38Rule);
    t.line("polytraumaFirst", r.polytraumaFirst);
    t.line("polytraumaCode", r.polytraumaCode);
    t.line("secondarySchemeTest", r.secondarySchemeTest);
    t.line("mergeExceptions", r.mergeExceptions);
    QStringList fallbacks;
    for (KsgFallback f : r.fallbacks)
        fallbacks << QString::fromLatin1(fallbackName(f));
    t.line("fallbacks", fallbacks.isEmpty() ? QStringLiteral("-") : fallbacks.join(QStringLiteral(", ")));
    t.line("congenitalHeartOperations", r.congenitalHeartOperations);
    t.line("surgicalFirst", r.surgicalFirst);
    t.line("schemeOverride", r.schemeOverride);
    t.line("surgicalSt36Override", r.surgicalSt36Override);
    t.line("st36017Override", r.st36017Override);
    t.line("obstetricKsg", r.obstetricKsg);
    t.line("obstetricProfiles", r.obstetricProfiles);
    // Indexed by the enumerator's underlying value, so these names must stay in the order of
    // SchemeCascade: Of2022, SingleWithAge, FirstFound, Of2018.
    const char* cascades[] = {"of 2022", "single with age", "first found", "of 2018"};
    t.line("schemeCascade", cascades[static_cast<int>(r.schemeCascade)]);
    t.line("schemeIgnoringCase", r.schemeIgnoringCase);
    t.line("schemeCovidCodes", r.schemeCovidCodes);
    t.line("extraClassC", r.extraClassC);
    t.line("diagnosisSecondaryFirstRow", r.diagnosisSecondaryFirstRow);
    t.line("schemeInDiagnosisSecondary", r.schemeInDiagnosisSecondary);
    t.line("operationStrictIgnoresSh", r.operationStrictIgnoresSh);
    t.line("operationsToCandidateList", r.operationsToCandidateList);
    t.line("wholeStay", r.wholeStay);
    t.line("schemeCriterion", r.schemeCriterion);
    t.line("surgicalOnlyWithoutScheme", r.surgicalOnlyWithoutScheme);
    t.line("loadsProfile", r.loadsProfile);
    t.line("cancerFallback", r.cancerFallback);
    t.line("singleAnyClassRule", r.singleAnyClassRule);
}

void callerText(RulesText& t, const KsgCallerWalkRules& r)
{
    // Indexed by the value of split.kind, so the names must stay in the enum's order.
    const char* kinds[] = {"all first", "profile 2018", "profile or class"};
    // An indent of six places these lines under their batch or card subsection.
    t.line("promotes", r.promotes, 6);
    t.line("split", kinds[static_cast<int>(r.split.kind)], 6);
    t.line("rehabilitation", r.split.rehabilitation, 6);
    t.line("leadingBars", r.split.leadingBars, 6);
    t.line("movementBars", r.split.movementBars, 6);
    t.line("leadingKsgJoins", r.split.leadingKsgJoins, 6);
    t.line("drugSchemeFallback", r.drugSchemeFallback, 6);
    t.line("covid.pcrPrpnTest", r.covid.pcrPrpnTest, 6);
    t.line("covid.oneCodeAfterWalk", r.covid.oneCodeAfterWalk, 6);
    t.line("wholeStayObstetric", r.wholeStayObstetric, 6);
    t.line("obstetricEvenNone", r.obstetricEvenNone, 6);
    t.line("secondMayEqualKsg", r.secondMayEqualKsg, 6);
    t.line("pairedTherapySecond", r.pairedTherapySecond, 6);
    t.line("typedSecondKsg", r.typedSecondKsg, 6);
    t.line("typedKsgStays", r.typedKsgStays, 6);
}

void walkText(RulesText& t, const KsgWalkRules& w)
{
    // Indexed by the enumerator values of order and final; the names must follow the enums' order.
    const char* orders[] = {"stored", "latest discharge", "latest first"};
    const char* finals[] = {"first list only", "second list", "oncology rule"};
    t.line("wholeStay", w.wholeStay);
    t.line("atStoredDischarge", w.atStoredDischarge);
    t.line("promotes", w.promotes);
    t.line("promoteBeforeWalk", w.promoteBeforeWalk);
    t.line("order", orders[static_cast<int>(w.order)]);
    t.line("deliveryCodes", w.deliveryCodes);
    t.line("drugSchemes", w.drugSchemes);
    t.line("covidSubCodes", w.covidSubCodes);
    t.line("final", finals[static_cast<int>(w.final)]);
    t.line("withoutBaseCodes", w.withoutBaseCodes);
    // section adds two spaces to the text's own two, so "batch" starts at column four, under the
    // walk's lines.
    t.section(QStringLiteral("  batch"));
    callerText(t, w.batch);
    t.section(QStringLiteral("  card"));
    callerText(t, w.card);
}

} // namespace

QString ksgPeriodRulesText()
{
    RulesText t;
    for (const KsgPeriodRow& row : ksgPeriodTable()) {
        // `*row.name` tests for an empty name, which is true of the None rows. The Legacy row has
        // no start date and prints "the earliest date".
        t.heading(QStringLiteral("%1 from %2")
                      .arg(*row.name ? QString::fromLatin1(row.name) : QStringLiteral("(no grouper)"),
                           row.from.isValid() ? RulesText::date(row.from) : QStringLiteral("the earliest date")));
        t.section(QStringLiteral("kernel"));
        // Without kernel rules, a row with a factory (Legacy and the 2015 rows) prints "its own
        // grouper", and a None row prints "none".
        if (row.kernel)
            kernelText(t, *row.kernel);
        else
            t.line("rules", row.make ? "its own grouper, not on the kernel" : "none");
        t.section(QStringLiteral("walk"));
        walkText(t, row.walk);
    }
    return t.text();
}

} // namespace taven
