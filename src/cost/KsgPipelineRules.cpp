/*
 * Holds the rule tables of the KSG pricing periods from 2021 to 2024: the code lists of
 * rehabilitation, drug therapy and KSG 2 exemptions, the interrupted-case, comorbidity,
 * drug-therapy and percentage rule functions, and the money of each period as dated rows. Each
 * rule function is paired with its name in a NamedRule, so one object both prices and prints.
 * Within a period, a row of year 0 holds from the period's start and each dated row takes over
 * from its first day. pipelineRules2024 is the full record; every other period copies a built
 * period and overrides only the fields that differ. pipelineRulesText and shortStayRulesText
 * render a period's rules as text for review.
 */
#include "cost/KsgPipelineRules.h"

#include "cost/CoefficientLists.h"
#include "cost/CostSettings.h"
#include "cost/KSGCostClass.h"
#include "cost/KsgPipeline2021.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"

#include <QStringList>

namespace taven {

using ksg::codeRun;

namespace {

// Built once on the first call and shared by lists R, R1, R2 and R3, so a change here reaches all
// four.
const QStringList& rehabSubCodes()
{
    static const QStringList c =
        codeTexts({"st37.001.1", "st37.002.1", "st37.003.1", "st37.001.2", "st37.002.2", "st37.003.2"});
    return c;
}

// The list is taken by value, so the caller's list is left as it was; every copy of each named
// code is removed, and a code that is not present is ignored.
QStringList without(QStringList list, std::initializer_list<const char*> gone)
{
    for (const char* g : gone)
        list.removeAll(QString::fromLatin1(g));
    return list;
}

QStringList rCodes()
{
    return codeTexts({"st37.001", "st37.002", "st37.003"}) + rehabSubCodes() + codeRun(QStringLiteral("st37."), 4, 23) +
           codeTexts({"st36.013", "st36.014", "st36.015", "st36.016"});
}

// Like R but without the st36 codes, and with the st37 run leaving out 8 to 10; R2 and R3 are
// built from it.
QStringList r2Codes()
{
    return codeTexts({"st37.001", "st37.002", "st37.003"}) + rehabSubCodes() + codeRun(QStringLiteral("st37."), 4, 7) +
           codeRun(QStringLiteral("st37."), 11, 23);
}

// A linear search, enough for the short literal sets of result codes below.
bool in(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}

// The KSG 2 codes that ksg2ExemptLater compares against; built once at start-up.
const QString St02001 = QStringLiteral("st02.001");
const QString St19038 = QStringLiteral("st19.038");

// A rehabilitation KSG 1 stayed fewer than its minimum days.
bool belowRehabMinimum(const QString& ksg, int days)
{
    // One row per rehabilitation KSG with its minimum bed days.
    struct Minimum {
        const char* ksg;
        int days;
    };
    static constexpr Minimum minimums[] = {
        {"st37.002.1", 14}, {"st37.002.2", 14}, {"st37.003.1", 20}, {"st37.003.2", 20}, {"st37.006", 12},
        {"st37.007", 18},   {"st37.024", 30},   {"st37.025", 30},   {"st37.026", 30},
    };
    // The first row with the KSG decides; a KSG with no row is never below a minimum. For example
    // st37.003.1 with 19 days is below its 20, but with 20 days it is not.
    for (const Minimum& m : minimums)
        if (ksg == QLatin1String(m.ksg))
            return days < m.days;
    return false;
}

// The three coefficients every interrupted-case rule returns: full payment, 0.5 and 0.8.
const Decimal One{1};
const Decimal Half = Decimal::parse("0.5");
const Decimal EightTenths = Decimal::parse("0.8");

// From 2023: result codes of an interrupted case, or a rehabilitation below
// its minimum days.
bool interruptedCase2023(const KsgCostCase& c, int days)
{
    // Result code 109 is not among them. A case counts as interrupted either by its result or by
    // days alone: st37.006 with 11 days and a result of 101 still counts, because its minimum is
    // 12.
    return in(c.rezobr, {102, 103, 104, 105, 106, 107, 108, 110}) || belowRehabMinimum(c.ksg1, days);
}

// From 01.04.2023 a short rehabilitation of list R1 is paid at 0.5.
Decimal interrupted2024(const KsgCostCase& c, int days, bool surgical)
{
    // A stay of three days or fewer, or a surgical one, is paid in full before the result is
    // looked at. Example: st37.002.1, a sub-code and so on R1, with 9 days and result 101 is below
    // its 14 days, so it is interrupted and gets 0.5; with 12 days it is still interrupted but
    // above 10 days, so it gets 0.8.
    if (days <= 3 || surgical || !interruptedCase2023(c, days))
        return One;
    return interruptedRehabR1().contains(c.ksg1) && days <= 10 ? Half : EightTenths;
}

Decimal interrupted2023(const KsgCostCase& c, int days, bool surgical)
{
    // The same gate as interrupted2024, but every interrupted case gets 0.8 whatever its list.
    return days <= 3 || surgical || !interruptedCase2023(c, days) ? One : EightTenths;
}

Decimal interrupted2022(const KsgCostCase& c, int days, bool surgical)
{
    // Only the result codes count here; the rehabilitation minimums are not checked.
    if (days <= 3 || surgical)
        return One;
    return in(c.rezobr, {102, 105, 106, 107, 110}) ? EightTenths : One;
}

// In 2021 a KSG 2 of more than three days that is not surgical is
// interrupted whatever the result.
Decimal interruptedKsg2of2021(const KsgCostCase&, int days, bool surgical)
{
    // The result code is not read at all: only the day count and the surgical flag decide.
    return days <= 3 || surgical ? One : EightTenths;
}

// The KSG 2 exemptions every period has, and those of the later rules.
bool ksg2Exempt(const KsgCostCase& c, int days, bool surgical)
{
    // A KSG 2 is paid in full for a short stay, a surgical one, or when either KSG 1 or KSG 2 is
    // on list S.
    return days <= 3 || surgical || ksg2FullPaymentS().contains(c.ksg1) || ksg2FullPaymentS().contains(c.ksg2());
}

bool ksg2ExemptLater(const KsgCostCase& c)
{
    // KSG 1 on R2, KSG 2 st19.038, or a delivery KSG 1 (st02.003, st02.004) paired with st02.001
    // as KSG 2.
    return ksg2SideR2().contains(c.ksg1) || c.ksg2() == St19038 ||
           (deliveryKsg().contains(c.ksg1) && c.ksg2() == St02001);
}

// From 01.04.2023 a short rehabilitation of list R3 is paid at 0.5.
Decimal interruptedKsg2of2024(const KsgCostCase& c, int days, bool surgical)
{
    // Both sets of exemptions are checked first; only then does R3 with 10 days or fewer give 0.5.
    // R3 lacks st37.001 to st37.003 themselves, so those plain codes as KSG 2 get 0.8.
    if (ksg2Exempt(c, days, surgical) || ksg2ExemptLater(c))
        return One;
    return ksg2RehabR3().contains(c.ksg2()) && days <= 10 ? Half : EightTenths;
}

// From 01.08.2022 the later exemptions as well.
Decimal interruptedKsg2of082022(const KsgCostCase& c, int days, bool surgical)
{
    // The 2024 exemptions without the half rate: any KSG 2 that is not exempt gets 0.8.
    return ksg2Exempt(c, days, surgical) || ksg2ExemptLater(c) ? One : EightTenths;
}

Decimal interruptedKsg2of2022(const KsgCostCase& c, int days, bool surgical)
{
    // Only the exemptions every period has, so the R2, st19.038 and delivery cases get 0.8 here.
    return ksg2Exempt(c, days, surgical) ? One : EightTenths;
}

bool comorbidityWithCritSop(const KsgCostCase& c)
{
    // From 01.08.2023 a severe comorbidity counts only with a critSop of at least 1 on the case
    // row.
    return c.row.critSop >= 1;
}

bool comorbidityAlways(const KsgCostCase&)
{
    return true;
}

// A prefix match, so any scheme code beginning with the prefix qualifies; an empty scheme list
// never does.
bool hasSchemeLike(const QStringList& schemes, const QString& prefix)
{
    for (const QString& s : schemes)
        if (s.startsWith(prefix))
            return true;
    return false;
}

bool chemo2024(const KsgCostCase& c, int ageYears, const QStringList& schemes)
{
    // The patient must be older than 18, 18 itself not included, with KSG 1 on list C and at least
    // one scheme beginning with "supt".
    return ageYears > 18 && chemoListC().contains(c.ksg1) && hasSchemeLike(schemes, QStringLiteral("supt"));
}

bool chemo2023(const KsgCostCase& c, int ageYears, const QStringList& schemes)
{
    // Schemes that keep a case out of the 2023 share; they are matched exactly, not by prefix.
    static const KsgCodeList excluded{
        "Chemo2023ExcludedSchemes",
        {"sh0926", "sh0926.1", "gibp12", "sh1069", "sh1070", "sh1094", "sh1095", "sh1096", "sh0094", "sh0438", "sh0464",
         "sh0630", "sh0718", "sh0802", "sh0861", "sh0862", "sh0889", "sh0893", "sh0894", "sh0914", "sh0937", "sh0994",
         "sh0995"}};
    // Here a KSG 1 or KSG 2 on list C23 takes the case out, where chemo2024 requires KSG 1 to be
    // on list C.
    if (ageYears <= 18 || chemoListC23().contains(c.ksg1) || chemoListC23().contains(c.ksg2()))
        return false;
    if (!hasSchemeLike(schemes, QStringLiteral("supt")))
        return false;
    // One excluded scheme anywhere in the list is enough to refuse the share, even when a "supt"
    // scheme is present.
    for (const QString& s : schemes)
        if (excluded.contains(s))
            return false;
    return true;
}

Decimal noPercentage(const KsgCostCase&, const CostSiteRules&)
{
    // Returns 100 whatever the case and site.
    return Decimal(100);
}

// The December 2023 uplift of the organisations of DecemberUplift2023Lpu;
// its days are the rows that name it.
Decimal december2023Uplift(const KsgCostCase& c, const CostSiteRules& site)
{
    // Only organisations listed in the site's decemberUplift2023Lpu get the fixed figure; every
    // other one gets 100. The dates of the uplift come from percentageRows2023, not from here.
    if (CostSiteRules::lists(site.decemberUplift2023Lpu, c.key.lpu))
        return Decimal::parse("147.2694");
    return Decimal(100);
}

bool notOnR(const QString& k, const QString&)
{
    // The first two rules test the walked KSG itself against the period's rehabilitation list.
    return !rehabListR().contains(k);
}

bool notOnR22(const QString& k, const QString&)
{
    return !rehabListR22().contains(k);
}

bool mainNotOnRq1(const QString&, const QString& mainKsg)
{
    // These two rules test the case's main KSG instead and ignore the walked one.
    return !rehabListRq1().contains(mainKsg);
}

bool mainNotOn2021List(const QString&, const QString& mainKsg)
{
    return !rehabList2021().contains(mainKsg);
}

// The rule functions by name, each written once.
constexpr NamedRule<StaysWithKsg1Fn> NotOnR{"notOnR", notOnR};
// Each name is what pipelineRulesText prints for the rule, so it should match the function it is
// paired with.
constexpr NamedRule<StaysWithKsg1Fn> NotOnR22{"notOnR22", notOnR22};
constexpr NamedRule<StaysWithKsg1Fn> MainNotOnRq1{"mainNotOnRq1", mainNotOnRq1};
constexpr NamedRule<StaysWithKsg1Fn> MainNotOn2021List{"mainNotOn2021List", mainNotOn2021List};
constexpr NamedRule<InterruptedFn> Interrupted2022{"interrupted2022", interrupted2022};
constexpr NamedRule<InterruptedFn> Interrupted2023{"interrupted2023", interrupted2023};
constexpr NamedRule<InterruptedFn> Interrupted2024{"interrupted2024", interrupted2024};
constexpr NamedRule<InterruptedFn> InterruptedKsg2of2021{"interruptedKsg2of2021", interruptedKsg2of2021};
constexpr NamedRule<InterruptedFn> InterruptedKsg2of2022{"interruptedKsg2of2022", interruptedKsg2of2022};
constexpr NamedRule<InterruptedFn> InterruptedKsg2of082022{"interruptedKsg2of082022", interruptedKsg2of082022};
constexpr NamedRule<InterruptedFn> InterruptedKsg2of2024{"interruptedKsg2of2024", interruptedKsg2of2024};
constexpr NamedRule<ComorbidityFn> ComorbidityAlways{"comorbidityAlways", comorbidityAlways};
constexpr NamedRule<ComorbidityFn> ComorbidityWithCritSop{"comorbidityWithCritSop", comorbidityWithCritSop};
constexpr NamedRule<ChemoShareFn> Chemo2023{"chemo2023", chemo2023};
constexpr NamedRule<ChemoShareFn> Chemo2024{"chemo2024", chemo2024};
constexpr NamedRule<PercentageFn> NoPercentage{"noPercentage", noPercentage};
constexpr NamedRule<PercentageFn> December2023Uplift{"december2023Uplift", december2023Uplift};

// The dated rules: what changes inside a period is a row from its first day.
constexpr RuleStep<InterruptedFn> interruptedRows2021to2022[] = {{0, 0, 0, Interrupted2022}};
// Interrupted2023 holds from the period's start and Interrupted2024 from 01.04.2023. A discharge
// on 31.03.2023 takes interrupted2023; one on 01.04.2023 takes interrupted2024.
constexpr RuleStep<InterruptedFn> interruptedRows2023[] = {{0, 0, 0, Interrupted2023}, {2023, 4, 1, Interrupted2024}};
constexpr RuleStep<InterruptedFn> interruptedRows2024[] = {{0, 0, 0, Interrupted2024}};
constexpr RuleStep<InterruptedFn> interruptedKsg2Rows2021[] = {{0, 0, 0, InterruptedKsg2of2021}};
constexpr RuleStep<InterruptedFn> interruptedKsg2Rows202201[] = {{0, 0, 0, InterruptedKsg2of2022}};
// Within the 2022-04 period the later KSG 2 exemptions start from 01.08.2022.
constexpr RuleStep<InterruptedFn> interruptedKsg2Rows202204[] = {{0, 0, 0, InterruptedKsg2of2022},
                                                                 {2022, 8, 1, InterruptedKsg2of082022}};
constexpr RuleStep<InterruptedFn> interruptedKsg2Rows2023[] = {{0, 0, 0, InterruptedKsg2of082022},
                                                               {2023, 4, 1, InterruptedKsg2of2024}};
constexpr RuleStep<InterruptedFn> interruptedKsg2Rows2024[] = {{0, 0, 0, InterruptedKsg2of2024}};
constexpr RuleStep<ComorbidityFn> comorbidityRowsTo2022[] = {{0, 0, 0, ComorbidityAlways}};
// A comorbidity counts without condition until 31.07.2023 and needs critSop from 01.08.2023; 2024
// keeps the later rule for the whole period.
constexpr RuleStep<ComorbidityFn> comorbidityRows2023[] = {{0, 0, 0, ComorbidityAlways},
                                                           {2023, 8, 1, ComorbidityWithCritSop}};
constexpr RuleStep<ComorbidityFn> comorbidityRows2024[] = {{0, 0, 0, ComorbidityWithCritSop}};
constexpr RuleStep<PercentageFn> noPercentageRows[] = {{0, 0, 0, NoPercentage}};
// The uplift of December 2023 has its window in rows: from 01.12.2023 to 31.12.2023.
constexpr RuleStep<PercentageFn> percentageRows2023[] = {
    {0, 0, 0, NoPercentage}, {2023, 12, 1, December2023Uplift}, {2024, 1, 1, NoPercentage}};

// The money of each period, its rates beside each other: the tariff's rate
// (the base rate × 1.14) and the base rate.
constexpr RateStep tariffRates2021[] = {{0, 0, 0, Rate2021}};
constexpr RateStep baseRates2021[] = {{0, 0, 0, "23456.23"}};
constexpr RateStep tariffRates2022[] = {{0, 0, 0, Rate2022}, {2022, 9, 1, "30305.67"}};
constexpr RateStep baseRates202201[] = {{0, 0, 0, BaseRate2022}};
// The 2022-04 period has a September step of its own, which 2022-01 lacks.
constexpr RateStep baseRates202204[] = {{0, 0, 0, BaseRate2022}, {2022, 9, 1, "26583.92"}};
constexpr RateStep tariffRates2023[] = {{0, 0, 0, "29604.06"}, {2023, 6, 1, "31232.28"}};
constexpr RateStep baseRates2023[] = {{0, 0, 0, "25968.47"}, {2023, 6, 1, "27396.74"}};
constexpr RateStep tariffRates2024[] = {{0, 0, 0, "31955.85"}, {2024, 3, 1, "32330.94"}};
constexpr RateStep baseRates2024[] = {{0, 0, 0, "28031.45"}, {2024, 3, 1, "28360.47"}};

} // namespace

const char* surgicalTableName(SurgicalTable table)
{
    // Every enumerator returns; the throw is reached only by a value outside the enum.
    switch (table) {
    case SurgicalTable::KsgHir2021: return "ksg_hir2021";
    case SurgicalTable::KsgHir2022: return "ksg_hir2022";
    case SurgicalTable::KsgHir2023: return "ksg_hir2023";
    case SurgicalTable::KsgHir2024: return "ksg_hir2024";
    case SurgicalTable::KsgHir: return "ksg_hir";
    }
    throw std::logic_error("surgical table without a name");
}

const KsgCodeList& rehabListR()
{
    // Built once on the first call; the reference stays valid for the rest of the program.
    static const KsgCodeList l{"R", rCodes()};
    return l;
}

const KsgCodeList& rehabListR22()
{
    // R without st37.008 to st37.010.
    static const KsgCodeList l{"R22", without(rCodes(), {"st37.008", "st37.009", "st37.010"})};
    return l;
}

const KsgCodeList& rehabListRq1()
{
    // The st37 run from 1 to 7 and from 11 to 23, plus seven st36 codes.
    static const KsgCodeList l{"Rq1", codeRun(QStringLiteral("st37."), 1, 7) + codeRun(QStringLiteral("st37."), 11, 23) +
                                          codeTexts({"st36.009", "st36.010", "st36.011", "st36.013", "st36.014",
                                                 "st36.015", "st36.016"})};
    return l;
}

const KsgCodeList& interruptedRehabR1()
{
    // R1 has the sub-codes but not st37.001 to st37.003 themselves, so those plain codes never get
    // 0.5 as KSG 1.
    static const KsgCodeList l{"R1", rehabSubCodes() + codeRun(QStringLiteral("st37."), 4, 23)};
    return l;
}

const KsgCodeList& ksg2SideR2()
{
    static const KsgCodeList l{"R2", r2Codes()};
    return l;
}

const KsgCodeList& ksg2RehabR3()
{
    static const KsgCodeList l{"R3", without(r2Codes(), {"st37.001", "st37.002", "st37.003"})};
    return l;
}

const KsgCodeList& chemoListC()
{
    // List C shares st19 84 to 89 and 94 to 102 with C23, then adds st19.144, st19.145 and the run
    // 152 to 162; C23 has 125 to 143 instead.
    static const KsgCodeList l{"C", codeRun(QStringLiteral("st19."), 84, 89) + codeRun(QStringLiteral("st19."), 94, 102) +
                                        codeTexts({"st19.144", "st19.145"}) + codeRun(QStringLiteral("st19."), 152, 162)};
    return l;
}

const KsgCodeList& chemoListC23()
{
    static const KsgCodeList l{"C23", codeRun(QStringLiteral("st19."), 84, 89) +
                                          codeRun(QStringLiteral("st19."), 94, 102) +
                                          codeRun(QStringLiteral("st19."), 125, 143)};
    return l;
}

const KsgCodeList& a26ExceptionList()
{
    static const KsgCodeList l{"A26Exceptions", {"st12.012", "st12.015", "st12.016", "st12.017.1", "st12.017.2",
                                                 "st12.018.1", "st12.018.2", "st12.019"}};
    return l;
}

const KsgCodeList& ksg2FullPaymentS()
{
    // List S: a KSG 1 or KSG 2 on it makes a KSG 2 paid in full in every period.
    static const KsgCodeList l{"S", {"st36.009", "st36.010", "st36.011", "st36.013", "st36.014", "st36.015", "st36.016"}};
    return l;
}

const KsgCodeList& rehabList2021()
{
    // R21: like Rq1 but with st36.016 as its only st36 code.
    static const KsgCodeList l{"R21", codeRun(QStringLiteral("st37."), 1, 7) + codeRun(QStringLiteral("st37."), 11, 23) +
                                          codeTexts({"st36.016"})};
    return l;
}

const KsgCodeList& deliveryKsg()
{
    static const KsgCodeList l{"Delivery", {"st02.003", "st02.004"}};
    return l;
}

const KsgPipelineRules& pipelineRules2024()
{
    // The full record that every other period copies. Designated initializers must follow the
    // declaration order of KsgPipelineRules, so a new field goes here in its declared place.
    static const KsgPipelineRules r{
        .name = "2024",
        .grouper = KsgPeriod::P202401,
        .pregnancyTable = ksg_tables::Grouping202401,
        .surgical = SurgicalTable::KsgHir2024,
        .shortStay = ShortStayRoutine::ShortStay2024,
        .tariff = {CostCodeTable::KsgIskl2023, tariffRates2024, levelTable2021()},
        .baseRates = baseRates2024,
        .staysWithKsg1 = NotOnR,
        .exchangeList = &rehabListR(),
        .geriatricByPrefix = true,
        .interrupted = {interruptedRows2024},
        .interruptedKsg2 = {interruptedKsg2Rows2024},
        .comorbidityCounted = {comorbidityRows2024},
        .rehabShare = true,
        .a26Share = true,
        .chemoShare = Chemo2024,
        .firstMovementForKsg2 = false,
        .st36011Split = true,
        .kslpTermRounded = true,
        .amountRoundedFirst = false,
        .kslpInSpecific = false,
        .fixedKslpRate = std::nullopt,
        .shareWithSpecific = true,
        .shareRoundedFirst = true,
        .shareLevelHalfUp = false,
        .percentage = {noPercentageRows},
        .caseLevel2021 = nullptr,
        .walkTies = WalkTies::MesCode,
        .ksg2DaysOfLastWalked = true,
        .koefRecordOfEmptyKsg2 = false,
    };
    return r;
}

const KsgPipelineRules& pipelineRules2023()
{
    // Built from the 2024 record by copy; only the tariff rates change within the tariff, so the
    // code table and the level table stay those of 2024.
    static const KsgPipelineRules r = [] {
        KsgPipelineRules x = pipelineRules2024();
        x.name = "2023";
        x.grouper = KsgPeriod::P202301;
        x.pregnancyTable = ksg_tables::Grouping202301;
        x.surgical = SurgicalTable::KsgHir2023;
        x.shortStay = ShortStayRoutine::ShortStay2023;
        // Only the rates are replaced, so the 2023 tariff keeps the KsgIskl2023 code table and the
        // 2021 level table of the 2024 record.
        x.tariff.rates = tariffRates2023;
        x.baseRates = baseRates2023;
        x.interrupted = {interruptedRows2023};
        x.interruptedKsg2 = {interruptedKsg2Rows2023};
        x.comorbidityCounted = {comorbidityRows2023};
        x.chemoShare = Chemo2023;
        x.percentage = {percentageRows2023};
        return x;
    }();
    return r;
}

const KsgPipelineRules& pipelineRules202204()
{
    static const KsgPipelineRules r = [] {
        // This period also copies 2024, not 2023, so none of the 2023 overrides carry over; the
        // shares are switched off by hand below.
        KsgPipelineRules x = pipelineRules2024();
        x.name = "2022-04";
        x.grouper = KsgPeriod::P202204;
        x.pregnancyTable = ksg_tables::Grouping202204;
        x.surgical = SurgicalTable::KsgHir2022;
        x.shortStay = ShortStayRoutine::ShortStay2022;
        x.tariff = {CostCodeTable::KsgIskl2022, tariffRates2022, levelTable2022()};
        x.baseRates = baseRates202204;
        x.staysWithKsg1 = NotOnR22;
        x.exchangeList = &rehabListR22();
        x.geriatricByPrefix = false;
        x.interrupted = {interruptedRows2021to2022};
        x.interruptedKsg2 = {interruptedKsg2Rows202204};
        x.comorbidityCounted = {comorbidityRowsTo2022};
        x.rehabShare = false;
        x.a26Share = false;
        // An empty rule turns the drug-therapy share off; pipelineRulesText prints "no" for it.
        x.chemoShare = {};
        x.firstMovementForKsg2 = true;
        x.kslpTermRounded = false;
        x.amountRoundedFirst = true;
        return x;
    }();
    return r;
}

const KsgPipelineRules& pipelineRules202201()
{
    static const KsgPipelineRules r = [] {
        // Copies 2022-04 and keeps its grouper tables, except for the base rates, the KSG 2 rule
        // and the fixed KSLP rate of Rate2022.
        KsgPipelineRules x = pipelineRules202204();
        x.name = "2022-01";
        x.grouper = KsgPeriod::P202201;
        x.pregnancyTable = ksg_tables::Grouping202201;
        x.baseRates = baseRates202201;
        x.staysWithKsg1 = MainNotOnRq1;
        // A null list means this period has no day exchange.
        x.exchangeList = nullptr;
        x.interruptedKsg2 = {interruptedKsg2Rows202201};
        x.fixedKslpRate = Decimal::parse(Rate2022);
        x.shareWithSpecific = false;
        x.koefRecordOfEmptyKsg2 = true;
        return x;
    }();
    return r;
}

// 2021: the walk of 2022 without the day exchange, and the KSLP inside the
// specific coefficient (the money formula's SK), priced at 23456.23.
const KsgPipelineRules& pipelineRules042021()
{
    static const KsgPipelineRules r = [] {
        // Copies 2022-04, so any field not reset here follows 2022-04; the tariff has no code
        // table.
        KsgPipelineRules x = pipelineRules202204();
        x.name = "2021-04";
        x.grouper = KsgPeriod::P012021;
        x.pregnancyTable = ksg_tables::Grouping012021;
        x.surgical = SurgicalTable::KsgHir2021;
        x.shortStay = ShortStayRoutine::ShortStay2021;
        x.tariff = {std::nullopt, tariffRates2021, levelTable2021()};
        x.baseRates = baseRates2021;
        x.staysWithKsg1 = MainNotOn2021List;
        x.exchangeList = nullptr;
        x.interrupted = {interruptedRows2021to2022};
        x.interruptedKsg2 = {interruptedKsg2Rows2021};
        x.chemoShare = {};
        x.amountRoundedFirst = false;
        x.kslpInSpecific = true;
        x.shareWithSpecific = true;
        x.shareRoundedFirst = false;
        x.shareLevelHalfUp = true;
        x.caseLevel2021 = &caseLevelRules042021();
        x.walkTies = WalkTies::Profile;
        x.ksg2DaysOfLastWalked = false;
        x.koefRecordOfEmptyKsg2 = true;
        return x;
    }();
    return r;
}

const KsgPipelineRules& pipelineRules012021()
{
    static const KsgPipelineRules r = [] {
        // Differs from 2021-04 only in the pregnancy table, the st36.011 split and the case-level
        // rules.
        KsgPipelineRules x = pipelineRules042021();
        x.name = "2021-01";
        x.pregnancyTable = ksg_tables::Grouping062019;
        x.st36011Split = false;
        x.caseLevel2021 = &caseLevelRules012021();
        return x;
    }();
    return r;
}

Decimal pipelineBaseRate(const KsgPipelineRules& rules, const QDate& latestDischarge)
{
    // The base rate row in force at the latest discharge of the case.
    return rateAt(rules.baseRates, latestDischarge);
}

QString shortStayRulesText(ShortStayRoutine routine, const QDate& from, const QDate& to)
{
    // The routines from 2023 share the dated shares of a short stay.
    const auto shares = [&] {
        // Called only by the 2023 and 2024 routines; the routines before them print their names
        // alone.
        return rowsText(coef::shortStaySharesFrom2023(), from, to,
                        [](const coef::ShortStayShareStep& s) { return QLatin1String(s.name); });
    };
    switch (routine) {
    case ShortStayRoutine::ShortStay2021: return QStringLiteral("GetShortStayKoef2021");
    case ShortStayRoutine::ShortStay2022: return QStringLiteral("GetShortStayKoef2022");
    case ShortStayRoutine::ShortStay2023: return QStringLiteral("GetShortStayKoef2023: ") + shares();
    case ShortStayRoutine::ShortStay2024: return QStringLiteral("GetShortStayKoef2024: ") + shares();
    }
    // Reached only by a routine value outside the enum.
    throw std::logic_error("short-stay routine without a name");
}

namespace {

// The variants of a dated rule by name: "interrupted2023; from 01.04.2023 interrupted2024".
template <class Fn>
QString ruleText(const DatedRule<Fn>& rule)
{
    return rowsText(rule.steps, QDate(), QDate(), [](const RuleStep<Fn>& s) { return QLatin1String(s.rule.name); });
}

} // namespace

QString pipelineRulesText(const KsgPipelineRules& r)
{
    // One line per rule, joined by newlines; the KSLP share lines appear only in periods without
    // case-level rules of 2021.
    QStringList lines;
    const auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    lines << QStringLiteral("grouper: %1").arg(QLatin1String(grouperClassName(r.grouper)));
    lines << QStringLiteral("pregnancy days: %1").arg(QLatin1String(r.pregnancyTable));
    lines << QStringLiteral("surgical KSGs: %1").arg(QLatin1String(surgicalTableName(r.surgical)));
    // A row of year 0 prints without a date. For example, baseRates202204 prints "base rate" with
    // BaseRate2022 and then "base rate 26583.92 from 01.09.2022".
    for (const RateStep& s : r.baseRates)
        lines << (s.year == 0 ? QStringLiteral("base rate %1").arg(QLatin1String(s.rate))
                              : QStringLiteral("base rate %1 from %2")
                                    .arg(QLatin1String(s.rate),
                                         QDate(s.year, s.month, s.day).toString(QStringLiteral("dd.MM.yyyy"))));
    lines << QStringLiteral("day exchange: %1")
                 .arg(r.exchangeList ? QLatin1String(r.exchangeList->name()) : QLatin1String("none"));
    lines << QStringLiteral("stays with KSG 1 on the main profile or class: %1").arg(QLatin1String(r.staysWithKsg1.name));
    lines << QStringLiteral("interrupted KSG 1: %1").arg(ruleText(r.interrupted));
    lines << QStringLiteral("interrupted KSG 2: %1").arg(ruleText(r.interruptedKsg2));
    if (!r.caseLevel2021) {  // the KSLP shares from 2022
        lines << QStringLiteral("geriatric service by prefix: %1").arg(yes(r.geriatricByPrefix));
        lines << QStringLiteral("shares: rehabilitation %1, A26 %2, drug therapy %3")
                     .arg(yes(r.rehabShare), yes(r.a26Share),
                          r.chemoShare ? QLatin1String(r.chemoShare.name) : QLatin1String("no"));
        lines << QStringLiteral("comorbidity counted: %1").arg(ruleText(r.comorbidityCounted));
        lines << QStringLiteral("percentage: %1").arg(ruleText(r.percentage));
    }
    lines << QStringLiteral("walk ties: %1")
                 .arg(r.walkTies == WalkTies::Profile ? QStringLiteral("lower profile first")
                                                      : QStringLiteral("stored order, by MES code"));
    lines << QStringLiteral("first movement for a KSG 2 without one: %1").arg(yes(r.firstMovementForKsg2));
    lines << QStringLiteral("days of a KSG 2 without a movement: %1")
                 .arg(r.ksg2DaysOfLastWalked ? QStringLiteral("the last walked movement's") : QStringLiteral("none"));
    lines << QStringLiteral("coefficient record of an empty KSG 2: %1").arg(yes(r.koefRecordOfEmptyKsg2));
    lines << QStringLiteral("st36.011 day split: %1").arg(yes(r.st36011Split));
    // The two kinds of KSLP take different settings, so only the settings of the period's kind are
    // printed.
    if (r.kslpInSpecific)
        lines << QStringLiteral("KSLP inside the specific coefficient; amount to 0.0001 first: %1")
                     .arg(yes(r.amountRoundedFirst));
    else
        lines << QStringLiteral("KSLP term rounded: %1; amount to 0.0001 first: %2; share with specific: %3")
                     .arg(yes(r.kslpTermRounded), yes(r.amountRoundedFirst), yes(r.shareWithSpecific));
    lines << QStringLiteral("share amount to 0.0001 first: %1; level share halves up: %2")
                 .arg(yes(r.shareRoundedFirst), yes(r.shareLevelHalfUp));
    if (r.caseLevel2021)
        lines << caseLevelRulesText(*r.caseLevel2021);
    // Only 2022-01 sets a fixed rate among these periods, so the line appears only for it.
    if (r.fixedKslpRate)
        lines << QStringLiteral("fixed KSLP rate %1").arg(r.fixedKslpRate->toText());
    return lines.join(QLatin1Char('\n'));
}

} // namespace taven
