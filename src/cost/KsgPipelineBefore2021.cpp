/*
 * Prices a case under the rules of the eras before 2021. before2021Eras and regroupPeriods each
 * build a static chain of rule sets, where every entry is a copy of the one before it with a few
 * fields changed. ksgPipelineBefore2021 takes the era's rules and, for a case with an indef whose
 * era regroups, runs regroupBefore2021. That call walks the movements, assigns each to KSG 1 or
 * KSG 2, and adds up days, intensive-care days and surgical evidence. The pipeline then drives the
 * KSGCostClass calculator's tariff and coefficient routines and combines the results by the era's
 * formula: product, sum, or sum per KSG. The calculator is shared mutable state, so its Get calls
 * must keep their order.
 */
#include "cost/KsgPipelineBefore2021.h"

#include "cost/CareLevel.h"
#include "cost/CaseCostRoute.h"
#include "cost/CostRounding.h"
#include "platform/DatedRows.h"
#include "cost/KsgPipeline.h"
#include "cost/KsgTariffBefore2021.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace taven {

namespace {

bool hasOwnKsg(const QString& k)
{
    // Both an empty code and "0" mean the movement has no KSG of its own.
    return !k.isEmpty() && k != QLatin1String("0");
}

bool intensiveCare(const QString& prof)
{
    // Profiles 31, 110 and 111 count as intensive care in the walk.
    return prof == QLatin1String("31") || prof == QLatin1String("110") || prof == QLatin1String("111");
}

// The main KSGs whose case sends the other movements to KSG 2.
const KsgCodeList& numericListN()
{
    // The main list of the 2018 periods, checked against the main KSG when a movement is judged as
    // a KSG 2 candidate.
    static const KsgCodeList l{"N", {"325", "326", "327", "328", "329", "330", "331", "335", "336", "337", "338",
                                     "339", "340", "341", "342"}};
    return l;
}

const KsgCodeList& rehabList2019()
{
    static const KsgCodeList l{"R2019", codeTexts({"st37.001", "st37.002", "st37.003", "st37.004", "st37.005",
                                                   "st37.006", "st37.007"}) +
                                            ksg::codeRun(QStringLiteral("st37."), 11, 23) + codeTexts({"st36.016"})};
    return l;
}

const KsgCodeList& delivery2018()
{
    // Delivery KSGs as bare numbers; from 2019 they are st-codes.
    static const KsgCodeList l{"Delivery2018", {"4", "5"}};
    return l;
}

const KsgCodeList& delivery2019()
{
    static const KsgCodeList l{"Delivery2019", {"st02.003", "st02.004"}};
    return l;
}

// The oncology groups of the KSG-combination rule.
const KsgCodeList& comboC012020()
{
    // Group C of the combination rule; its two variants share st19. 27 to 36 and differ in their
    // extra codes.
    static const KsgCodeList l{"C012020",
                               ksg::codeRun(QStringLiteral("st19."), 27, 36) + codeTexts({"st05.011", "st06.001"})};
    return l;
}

const KsgCodeList& comboC032020()
{
    static const KsgCodeList l{"C032020", ksg::codeRun(QStringLiteral("st19."), 27, 36) +
                                              codeTexts({"st19.056", "st19.057", "st19.058"})};
    return l;
}

const KsgCodeList& comboD()
{
    static const KsgCodeList l{"D", ksg::codeRun(QStringLiteral("st19."), 1, 26)};
    return l;
}

const KsgCodeList& comboE()
{
    static const KsgCodeList l{"E", ksg::codeRun(QStringLiteral("st19."), 39, 55)};
    return l;
}

// The regrouping periods from 2018, each the one before it with what changed.
struct RegroupPeriods {
    // Declared in date order, because each period below is copied from the one before it.
    RegroupRules january2018, april2018, january2019, june2019, january2020, march2020;
};

const RegroupPeriods& regroupPeriods()
{
    // Built once on first call. Each later period copies the previous one whole, list pointers
    // included, and changes only the fields set after the copy.
    static const RegroupPeriods periods = [] {
        RegroupPeriods p;
        p.january2018 = {
            .name = "01.2018",
            .grouper = KsgPeriod::P012018,
            .surgical = SurgicalEvidence::Operations,
            .operationTable = ksg_tables::Grouping012018,
            .ksg1OperationCoded = false,
            .classOrList = false,
            .mainList = &numericListN(),
            .intensiveCareToKsg2 = false,
            .deliveryMain = false,
            .pregnancyKsg = "2",
            .deliveryKsgs = &delivery2018(),
            .pregnancyTable = ksg_tables::Grouping012018,
            .writesLinks = false,
            .comboOncology = nullptr,
        };

        // Copies 01.2018 into the struct member and edits it through the reference. Its surgical
        // evidence, main list and delivery list stay those of 01.2018.
        RegroupRules& april2018 = p.april2018 = p.january2018;
        april2018.name = "04.2018";
        april2018.grouper = KsgPeriod::P032018;
        april2018.operationTable = ksg_tables::Grouping032018;
        april2018.ksg1OperationCoded = true;
        april2018.intensiveCareToKsg2 = true;
        april2018.pregnancyTable = ksg_tables::Grouping032018;

        // Inherits intensiveCareToKsg2 from 04.2018. The operation table is dropped because
        // surgical evidence now comes from the list of surgical KSGs.
        RegroupRules& january2019 = p.january2019 = april2018;
        january2019.name = "01.2019";
        january2019.grouper = KsgPeriod::P012019;
        january2019.surgical = SurgicalEvidence::SurgicalKsgList;
        january2019.operationTable = nullptr;
        january2019.ksg1OperationCoded = false;
        january2019.classOrList = true;
        january2019.mainList = &rehabList2019();
        january2019.deliveryMain = true;
        january2019.pregnancyKsg = "st02.001";
        january2019.deliveryKsgs = &delivery2019();
        january2019.pregnancyTable = ksg_tables::Grouping012019;

        // Only the pregnancy table differs from 01.2019.
        RegroupRules& june2019 = p.june2019 = january2019;
        june2019.name = "06.2019";
        june2019.pregnancyTable = ksg_tables::Grouping062019;

        // The first period with a combination list; before it, comboOncology is null and
        // regroupBefore2021 leaves comboKoef alone.
        RegroupRules& january2020 = p.january2020 = june2019;
        january2020.name = "01.2020";
        january2020.grouper = KsgPeriod::P012020;
        january2020.comboOncology = &comboC012020();

        // The first period whose walk links are written to the pricing result.
        RegroupRules& march2020 = p.march2020 = january2020;
        march2020.name = "03.2020";
        march2020.grouper = KsgPeriod::P042020;
        march2020.writesLinks = true;
        march2020.comboOncology = &comboC032020();
        return p;
    }();
    return periods;
}

// Whether the KSG is surgical by the period's evidence: an operation of the
// movement (rehabilitation services left aside) that groups to the KSG, or
// the list of surgical KSGs.
bool surgicalEvidence(const RegroupRules& rules, bool coded, KsgPipelineServices& services,
                      KsgBefore2021Lookups& lookups, const KsgCostCase& c, const CostMovement& m, const QString& ksg)
{
    if (rules.surgical == SurgicalEvidence::SurgicalKsgList)
        return services.lookups.surgical(SurgicalTable::KsgHir, ksg);
    // A list id of 0 means the movement has no operations, so it gives no evidence.
    if (m.operListId == 0)
        return false;
    const KsgGroupingTable& table = services.grouping.reference->groupingTable(rules.operationTable);
    for (const CaseListRow& s : c.serviceLists) {
        // Only rows of this movement's operation list count, and rehabilitation codes are passed
        // over.
        if (s.listId != m.operListId || lookups.listed(ServiceCodeTable::Rehabilitation, s.code))
            continue;
        // When coded is set, as for KSG 1 in 04.2018, a row without a service code is skipped.
        if (coded && s.code.isEmpty())
            continue;
        // One row of the grouping table for the service code that groups to the KSG is enough. The
        // KSG passed in is the case's KSG 1 or KSG 2, not the movement's own.
        for (int row : table.withNomkId(s.code))
            if (table.at(row).is(KsgGroupingRule::Ksg, ksg))
                return true;
    }
    return false;
}

// The pregnancy days before a delivery: kdfact of the case's pregnancy
// movements (profiles 102, 105, 33, six days or more, not admitted on the
// latest admission) once per row of the pregnancy table that groups their
// diagnosis to the pregnancy KSG.
int pregnancyDays(const RegroupRules& rules, KsgPipelineServices& services, const KsgCostCase& c)
{
    QDate latestAdmission;
    for (const CostMovement& m : c.movements)
        if (m.priced() && m.lpu == c.key.lpu && m.dateIn.isValid() &&
            (!latestAdmission.isValid() || m.dateIn > latestAdmission))
            latestAdmission = m.dateIn;
    // Without a priced, dated own movement there is no delivery stay to measure from, so no days
    // move.
    if (!latestAdmission.isValid())
        return 0;
    const KsgGroupingTable& table = services.grouping.reference->groupingTable(rules.pregnancyTable);
    static const QStringList pregnancyProfiles{QStringLiteral("102"), QStringLiteral("105"), QStringLiteral("33")};
    const QString pregnancyKsg = QString::fromLatin1(rules.pregnancyKsg);
    int days = 0;
    for (const CostMovement& m : c.movements) {
        // The stay admitted on the latest admission date is left out, and so is any other movement
        // admitted that same day.
        if (!m.priced() || m.lpu != c.key.lpu || !m.dateIn.isValid() || m.dateIn == latestAdmission)
            continue;
        // A missing kdfact or one under six days does not count.
        if (!m.kdfact || *m.kdfact < 6 || !pregnancyProfiles.contains(m.prof))
            continue;
        // For example, a stay of 8 days whose diagnosis has one matching row adds 8; two matching
        // rows would add 16.
        for (int row : table.withMkb(m.mkb))
            if (table.at(row).is(KsgGroupingRule::Ksg, pregnancyKsg))
                days += *m.kdfact;
    }
    return days;
}

// KsgComboKoef: 1.5 when the case's candidate KSGs valid at the latest
// discharge fall in two oncology groups (or twice in group C).
Decimal comboKoef(const RegroupRules& rules, CostReference& reference, const QSet<QString>& candidates,
                  const QDate& d)
{
    const auto count = [&](const KsgCodeList& list) {
        int n = 0;
        for (const QString& code : candidates)
            if (list.contains(code) && reference.kf(code, d))
                ++n;
        return n;
    };
    // Group C is counted per code, while D and E count at most once each. For example, one C code
    // with one D code gives 1.5, two D codes give 1.0, and D with E gives 1.5.
    const int c = count(*rules.comboOncology);
    const int dd = count(comboD()) > 0 ? 1 : 0;
    const int e = count(comboE()) > 0 ? 1 : 0;
    if (c >= 2 || c + dd >= 2 || c + e >= 2 || dd + e >= 2)
        return Decimal::parse("1.5");
    return Decimal(1);
}

} // namespace

RegroupedCase regroupBefore2021(const RegroupRules& rules, KsgPipelineServices& services,
                                KsgBefore2021Lookups& lookups, CostReference& reference, const KsgCostCase& c)
{
    RegroupedCase r;
    const QDate d = c.discharge.latest.value_or(QDate());
    const KsgEnvironment env = caseGroupingEnvironment(services, c);
    const KsgExclusionRanges& exclusions = services.grouping.reference->exclusionRanges();

    QString mainClass, mainProfile, mainKsg;
    bool exclusionHit = false;
    bool pregnancyDaysMoved = false;
    // Ties are broken by profile. The grouper's found codes of every movement are kept as
    // candidates, whichever KSG the movement joins.
    for (const CostMovement* walked : walkOrder(c, WalkTies::Profile)) {
        const CostMovement& m = *walked;
        const std::unique_ptr<KsgGrouper> g = groupMovement(services, rules.grouper, env, c, d, m);
        r.candidates << g->FoundCodes();
        const QString k = g->GetKSG();
        const QString mkbClass = g->MkbClass();
        const QString prof = g->MovProf();
        const bool delivery = rules.deliveryKsgs->contains(k);

        // The exclusion test runs on each movement until a main one is set. After that it keeps
        // the main movement's value, so an excluded delivery main blocks KSG 2 for the whole walk.
        if (mainClass.isEmpty())
            exclusionHit = exclusions.contains(m.mkb);
        // The main movement is the first that has both a class and a profile, with no exclusion
        // hit, unless the period lets a delivery KSG be main.
        if (mainClass.isEmpty() && mainProfile.isEmpty() && !mkbClass.isEmpty() && !prof.isEmpty() &&
            (!exclusionHit || (rules.deliveryMain && delivery))) {
            mainClass = mkbClass;
            mainProfile = prof;
            mainKsg = k;
        }

        // Until a main movement is found, mainKsg is empty and the list test fails.
        const bool mainListed = rules.mainList->contains(mainKsg);
        // With classOrList, a listed main KSG makes every movement a candidate, the main one
        // included. Without it, a candidate must still differ in profile.
        const bool candidate = rules.classOrList ? (prof != mainProfile && mkbClass != mainClass) || mainListed
                                                 : prof != mainProfile && (mkbClass != mainClass || mainListed);
        // A candidate also needs its own KSG, or, from 04.2018, an intensive-care profile, which
        // can reach KSG 2 without one.
        const bool toKsg2 =
            candidate && !exclusionHit && (hasOwnKsg(k) || (rules.intensiveCareToKsg2 && intensiveCare(prof)));
        const int kdfact = m.kdfact.value_or(0);
        const int days = static_cast<int>(m.days().value_or(0));
        if (toKsg2) {
            // Operation codes are never required here, unlike the KSG 1 branch.
            if (surgicalEvidence(rules, false, services, lookups, c, m, c.ksg2()))
                r.ksg2Surgical = true;
            if (intensiveCare(prof))
                r.ksg2IcuDays += kdfact;
            r.ksg2Days += days;
        } else {
            if (surgicalEvidence(rules, rules.ksg1OperationCoded, services, lookups, c, m, c.ksg1))
                r.ksg1Surgical = true;
            if (intensiveCare(prof)) {
                // Intensive care of a pregnancy stay under a delivery belongs to KSG 2.
                if (!r.ksg1Codes.isEmpty() && k == QLatin1String(rules.pregnancyKsg) && mainClass == QLatin1String("O"))
                    r.ksg2IcuDays += kdfact;
                else
                    r.ksg1IcuDays += kdfact;
            }
            // A movement without a day count adds 0.
            r.ksg1Days += days;
            r.ksg1Codes << k;
        }
        // Every walked movement is linked, whichever KSG took it.
        r.links.push_back({m.key, toKsg2 ? 2 : 1});

        // Once a case, however many deliveries it has.
        if (delivery && mainClass == QLatin1String("O") && !pregnancyDaysMoved) {
            // Computed from all the case's movements at the first delivery movement, then moved
            // from KSG 1 to KSG 2.
            const int moved = pregnancyDays(rules, services, c);
            r.ksg2Days += moved;
            r.ksg1Days -= moved;
            pregnancyDaysMoved = true;
        }
    }

    if (rules.comboOncology)
        r.comboKoef = comboKoef(rules, reference, QSet<QString>(r.candidates.begin(), r.candidates.end()) +
                                                      QSet<QString>(r.ksg1Codes.begin(), r.ksg1Codes.end()),
                                d);
    return r;
}

namespace {

const Decimal One{1};
const Decimal KslpCap = Decimal::parse("1.8");

// n / d to 0.0001, an exact half to the even neighbour.
Decimal ratio4(qint64 n, qint64 d)
{
    // For example, n = 1 and d = 3 give 3333 rest 1, so 0.3333. An exact half goes to the even
    // neighbour: n = 3, d = 20000 gives q = 1 rest 10000, which rounds up to 0.0002. The callers
    // pass d = 4 × base, that is 120 or 180.
    const qint64 scaled = n * 10000;
    qint64 q = scaled / d;
    const qint64 rest = scaled % d;
    if (2 * rest > d || (2 * rest == d && q % 2 != 0))
        ++q;
    return Decimal(q) * Decimal::parse("0.0001");
}

Decimal capped(const Decimal& kslp)
{
    // Capped at 1.8 by all three formulas.
    return kslp > KslpCap ? KslpCap : kslp;
}

// The KSGs of long stays, by era.
const KsgCodeList& longStay2015()
{
    static const KsgCodeList l{"LongStay2015", {"32", "91", "92", "112", "113", "192", "232"}};
    return l;
}

const KsgCodeList& longStay2016()
{
    static const KsgCodeList l{"LongStay2016", {"44", "45", "105", "106", "142", "143", "216", "260", "261", "279"}};
    return l;
}

const KsgCodeList& longStay012017()
{
    static const KsgCodeList l{"LongStay012017",
                               {"44", "45", "105", "106", "107", "148", "149", "220", "266", "267", "285"}};
    return l;
}

const KsgCodeList& longStay072017()
{
    static const KsgCodeList l{"LongStay072017", {"44", "45", "106", "107", "148", "149", "220", "266", "267", "285"}};
    return l;
}

const KsgCodeList& longStay2018()
{
    static const KsgCodeList l{"LongStay2018", {"45", "46", "108", "109", "161", "162", "233", "279", "280", "298"}};
    return l;
}

const KsgCodeList& longStay2019()
{
    static const KsgCodeList l{"LongStay2019", {"st10.001", "st10.002", "st17.002", "st17.003", "st29.007", "st32.006",
                                                "st32.007", "st33.007"}};
    return l;
}

// The KSGs whose intensive-care coefficient is 1, from 2018 and from June 2019.
const KsgCodeList& reanimationExcluded2018()
{
    // Mixes bare numbers and st-codes.
    static const KsgCodeList l{"Z2018", {"22", "62", "220", "299", "321", "322", "323", "324", "st04.006", "st12.007",
                                         "st27.013", "st33.008", "st36.008", "st36.009", "st36.010"}};
    return l;
}

const KsgCodeList& reanimationExcluded062019()
{
    static const KsgCodeList l{"Z062019", {"st04.006", "st12.007", "st12.013", "st27.013", "st33.008", "st36.008",
                                           "st36.009", "st36.010", "st36.011", "st12.013.1", "st12.013.2",
                                           "st12.013.3"}};
    return l;
}

// Interrupted cases paid in full: list I (2018 and 2019) and list I2.
const KsgCodeList& interruptedFullI()
{
    static const KsgCodeList l{"I", codeTexts({"2", "3", "4", "5", "11", "12", "16", "71", "86", "99", "146", "147",
                                               "148", "149", "150", "151", "152", "153", "154", "155", "157", "159",
                                               "167", "168", "172", "173", "174", "198", "219", "271", "301", "314",
                                               "316", "320"})};
    return l;
}

const KsgCodeList& interruptedFullI2()
{
    using ksg::codeRun;
    static const KsgCodeList l{
        "I2",
        codeTexts({"st02.003", "st02.004", "st02.010", "st02.011", "st02.012", "st02.013"}) +
            codeRun(QStringLiteral("st09."), 1, 10) + codeRun(QStringLiteral("st10."), 1, 7) +
            codeTexts({"st13.002", "st13.003", "st13.005", "st13.007", "st14.001", "st14.002", "st14.003", "st15.015",
                       "st15.016"}) +
            codeRun(QStringLiteral("st16."), 7, 11) + codeTexts({"st18.002"}) + codeRun(QStringLiteral("st19."), 1, 26) +
            codeTexts({"st19.038"}) + codeRun(QStringLiteral("st20."), 5, 10) + codeRun(QStringLiteral("st21."), 1, 6) +
            codeTexts({"st24.004"}) + codeRun(QStringLiteral("st25."), 4, 12) + codeTexts({"st27.007", "st27.009"}) +
            codeRun(QStringLiteral("st28."), 2, 5) + codeRun(QStringLiteral("st29."), 8, 13) +
            codeRun(QStringLiteral("st30."), 6, 15) + codeRun(QStringLiteral("st31."), 2, 10) +
            codeTexts({"st31.015", "st31.019"}) + codeRun(QStringLiteral("st32."), 1, 18) +
            codeRun(QStringLiteral("st34."), 2, 5) +
            codeTexts({"st36.009", "st36.010", "st36.011", "st12.008.2", "st12.009.2"})};
    return l;
}

const KsgCodeList& childOncologyBand()
{
    // The same three codes as the 2021 adolescent list.
    static const KsgCodeList l{"Oncology12To18", {"st08.001", "st08.002", "st08.003"}};
    return l;
}

const KsgCodeList& infectionFull()
{
    static const KsgCodeList l{"InfectionFull", {"st12.013.1", "st12.013.2"}};
    return l;
}

const KsgCodeList& infectionOwn()
{
    static const KsgCodeList l{"InfectionOwn", {"st12.013.1", "st12.013.2", "st12.008.1", "st12.008.2", "st12.008.3",
                                                "st12.009.1", "st12.009.2", "st12.009.3", "st23.004.1", "st36.004.1"}};
    return l;
}

// A date strictly after the 12th birthday and strictly before the 18th.
bool aged12To18(const QDate& birth, const QDate& at)
{
    return birth.isValid() && at.isValid() && at > birth.addMonths(144) && at < birth.addMonths(216);
}

// The case's accompanying diagnoses of the movements that pass the filter.
template <typename Filter>
bool hasListedDiagnosis(const KsgCostCase& c, Filter movementPasses, const QStringList& codes)
{
    // Only movements with a diagnosis list that pass the filter are searched. Codes are trimmed
    // and upper-cased and then matched in full, so " r54 " matches R54 but "R54.0" does not.
    for (const CostMovement& m : c.movements) {
        if (m.mkbListId == 0 || !movementPasses(m))
            continue;
        for (const CaseListRow& row : c.diagnosisLists)
            if (row.listId == m.mkbListId && codes.contains(row.code.trimmed().toUpper()))
                return true;
    }
    return false;
}

// The infection share of a KSG from 2018 (COVID-19 diagnoses U07.1, U07.2).
Decimal infectionKoef(const QString& ksg, bool infection)
{
    // The full list gives 1.5 whether or not an infection diagnosis was found. Other KSGs get 1.1
    // only when one was found and they are outside the own list; own-list KSGs otherwise get 1.0.
    if (infectionFull().contains(ksg))
        return Decimal::parse("1.5");
    if (!infectionOwn().contains(ksg) && infection)
        return Decimal::parse("1.1");
    return One;
}

bool comorbidityMainExcluded(const QString& mkb, bool from2018)
{
    static const QStringList prefixes{QStringLiteral("E10"), QStringLiteral("E11"), QStringLiteral("E12"),
                                      QStringLiteral("E13"), QStringLiteral("E14"), QStringLiteral("G80")};
    // Matched by prefix, so "E11.9" and "G80.0" are both excluded; Z20.6 is excluded only under
    // the rule of 2018.
    for (const QString& p : prefixes)
        if (mkb.startsWith(p))
            return true;
    return from2018 && mkb.startsWith(QLatin1String("Z20.6"));
}

} // namespace

std::span<const Before2021Era> before2021Eras()
{
    using F = Before2021Formula;
    using L = LongStayRule;
    using I = InterruptedRule;
    using Y = YearRule;
    using T = ServiceCodeTable;
    using R = Before2021Rules;
    // Each era is the one before it with what changed on its first day.
    static const auto eras = [] {
        // Period pointers refer into the static from regroupPeriods, so they stay valid for the
        // program's life.
        const RegroupPeriods& g = regroupPeriods();
        std::vector<Before2021Era> all;
        R rules;
        // Each call changes the captured rules in place and then pushes a copy, so an era carries
        // every change made before it.
        const auto from = [&](int year, int month, int day, auto change) {
            change(rules);
            all.push_back({year, month, day, rules});
        };
        // The zero-dated first entry holds the default-constructed rules unchanged.
        from(0, 0, 0, [](R&) {});
        from(2015, 7, 1, [](R& r) { r.longStay = L::Steps; r.longStayList = &longStay2015(); });
        from(2016, 1, 1, [](R& r) { r.formula = F::Sum; r.longStayList = &longStay2016(); });
        from(2017, 1, 1, [](R& r) {
            r.longStayList = &longStay012017(); r.comorbidity = Y::Of2017; r.surgery = Y::Of2017;
        });
        from(2017, 5, 1, [](R& r) { r.geriatric = true; });
        from(2017, 7, 1, [](R& r) { r.longStay = L::Formula; r.longStayList = &longStay072017(); });
        // The per-KSG formula, regrouping, repeat table and reanimation exclusion list all start
        // here. The geriatric coefficient of May 2017 is switched off again.
        from(2018, 1, 1, [&](R& r) {
            r.formula = F::PerKsg; r.regroup = &g.january2018; r.longStayList = &longStay2018();
            r.repeatTable = T::RepeatedService; r.reanimationExcluded = &reanimationExcluded2018();
            r.interrupted = I::ListsIAndI2; r.comorbidity = Y::Of2018; r.geriatric = false;
        });
        from(2018, 4, 1, [&](R& r) { r.regroup = &g.april2018; });
        from(2019, 1, 1, [&](R& r) { r.regroup = &g.january2019; r.longStayList = &longStay2019(); r.prm = true; });
        from(2019, 6, 1, [&](R& r) { r.regroup = &g.june2019; r.reanimationExcluded = &reanimationExcluded062019(); });
        from(2020, 1, 1, [&](R& r) {
            r.regroup = &g.january2020; r.interrupted = I::ListI2; r.surgery = Y::Of2020; r.senility = true;
        });
        from(2020, 3, 1, [&](R& r) { r.regroup = &g.march2020; r.adolescentOncology = true; });
        from(2020, 4, 1, [](R& r) { r.longStayDroppedForE = true; });
        return all;
    }();
    return eras;
}

Decimal longStayKoefOf(const Before2021Rules& rules, const QString& ksg, qint64 days)
{
    // From 2015-07 the rule is Steps; from 2017-07 it is the formula.
    if (rules.longStay == LongStayRule::None)
        return One;
    const bool listed = rules.longStayList && rules.longStayList->contains(ksg);
    if (rules.longStay == LongStayRule::Steps) {
        // More than 1000 days gives 1.0 under Steps.
        if (days > 1000)
            return One;
        struct Step {
            int days;
            const char* koef;
        };
        static const Step listedSteps[] = {{80, "1.2"}, {110, "1.4"}, {150, "1.6"}, {180, "1.8"}};
        static const Step otherSteps[] = {{50, "1.2"}, {70, "1.4"}, {100, "1.6"}, {120, "1.8"}};
        Decimal k = One;
        // The highest step reached wins. For example, a listed KSG gets 1.2 at 80 days and 1.4 at
        // 115, and an unlisted one gets 1.8 at 120 days.
        for (const Step& s : listed ? std::span<const Step>(listedSteps) : std::span<const Step>(otherSteps))
            if (days >= s.days)
                k = Decimal::parse(s.koef);
        return k;
    }
    const int base = listed ? 45 : 30;
    if (days <= base)
        return One;
    // For example, a listed KSG at 60 days gives 1 + ratio4(15, 180) = 1.0833, and an unlisted one
    // at 45 days gives 1 + 15/120 = 1.125.
    return One + ratio4(days - base, 4 * base);
}

Decimal interruptedKoefOf(const Before2021Rules& rules, const QString& ksg1, int days, bool surgical, int rezobr)
{
    static const int interruptedResults[] = {102, 105, 106, 107, 110};
    // Three days or fewer, surgical evidence, or an outcome code outside the list all give 1.0.
    if (days <= 3 || surgical || std::find(std::begin(interruptedResults), std::end(interruptedResults), rezobr) ==
                                     std::end(interruptedResults))
        return One;
    bool inFull = true;
    switch (rules.interrupted) {
    case InterruptedRule::PaidInFull: break;
    case InterruptedRule::ListsIAndI2: inFull = interruptedFullI().contains(ksg1) || interruptedFullI2().contains(ksg1); break;
    case InterruptedRule::ListI2: inFull = interruptedFullI2().contains(ksg1); break;
    }
    // Under PaidInFull every interrupted case stays at 1.0; under the list rules a KSG on none of
    // its lists gets 0.8.
    return inFull ? One : Decimal::parse("0.8");
}

QString before2021RulesText(const Before2021Rules& r)
{
    QStringList lines;
    const auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    // Uses the list's own name, or "none" for a null pointer.
    const auto listName = [](const KsgCodeList* l) { return l ? QLatin1String(l->name()) : QLatin1String("none"); };
    const auto year = [](YearRule y) {
        switch (y) {
        case YearRule::None: return QStringLiteral("none");
        case YearRule::Of2017: return QStringLiteral("of 2017");
        case YearRule::Of2018: return QStringLiteral("of 2018");
        case YearRule::Of2020: return QStringLiteral("of 2020");
        }
        return QString();
    };
    switch (r.formula) {
    case Before2021Formula::Product: lines << QStringLiteral("formula: the product of the coefficients"); break;
    case Before2021Formula::Sum: lines << QStringLiteral("formula: the sum of the excesses, KSG 1 only"); break;
    case Before2021Formula::PerKsg: lines << QStringLiteral("formula: a sum per KSG, coefficient records"); break;
    }
    // Regrouping details are printed only for eras that have a regrouping period.
    if (const RegroupRules* g = r.regroup) {
        lines << QStringLiteral("regrouping %1: grouper %2, pregnancy days %3, movement links written: %4")
                     .arg(QLatin1String(g->name), QLatin1String(grouperClassName(g->grouper)),
                          QLatin1String(g->pregnancyTable), yes(g->writesLinks));
        lines << QStringLiteral("  surgical evidence: %1; KSG 2 candidate by %2 of the main list %3")
                     .arg(g->surgical == SurgicalEvidence::Operations
                              ? QStringLiteral("operations of %1").arg(QLatin1String(g->operationTable))
                              : QStringLiteral("the list of surgical KSGs"),
                          g->classOrList ? QStringLiteral("class or") : QStringLiteral("class and"),
                          listName(g->mainList));
        lines << QStringLiteral("  combination list: %1").arg(listName(g->comboOncology));
    } else {
        lines << QStringLiteral("regrouping: none");
    }
    lines << QStringLiteral("long stay: %1, list %2, dropped for group E: %3")
                 .arg(r.longStay == LongStayRule::None    ? QStringLiteral("none")
                      : r.longStay == LongStayRule::Steps ? QStringLiteral("steps of days")
                                                          : QStringLiteral("the formula"),
                      listName(r.longStayList), yes(r.longStayDroppedForE));
    lines << QStringLiteral("repeated services: %1")
                 .arg(r.repeatTable == ServiceCodeTable::RepeatedService ? QStringLiteral("ksg_odnotip")
                                                                         : QStringLiteral("ksg_odnotip2017"));
    lines << QStringLiteral("intensive care 1 for: %1").arg(listName(r.reanimationExcluded));
    lines << QStringLiteral("interrupted cases in full: %1")
                 .arg(r.interrupted == InterruptedRule::PaidInFull    ? QStringLiteral("all")
                      : r.interrupted == InterruptedRule::ListsIAndI2 ? QStringLiteral("lists I and I2")
                                                                      : QStringLiteral("list I2"));
    lines << QStringLiteral("comorbidity: %1; combined surgery: %2").arg(year(r.comorbidity), year(r.surgery));
    lines << QStringLiteral("geriatric: %1; senility: %2; oncology aged 12 to 18: %3; pr_m: %4")
                 .arg(yes(r.geriatric), yes(r.senility), yes(r.adolescentOncology), yes(r.prm));
    return lines.join(QLatin1Char('\n'));
}

KsgCostOutcome ksgPipelineBefore2021(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                                     const KsgCostCase& c)
{
    // Throws instead of returning notPriced, since missing rules or services cannot be handled per
    // case.
    if (!run.pipeline || !run.pipeline->before2021 || !era.rules.before2021)
        throw std::logic_error("the KSG pricing before 2021 needs its era's rules, the run's services and reads");
    const Before2021Rules& e = *era.rules.before2021;
    const bool perKsg = e.formula == Before2021Formula::PerKsg;
    KsgPipelineServices& sv = *run.pipeline;
    KsgBefore2021Lookups& lookups = *sv.before2021;
    CostReference& ref = run.reference;

    const QDate d = c.discharge.latest.value_or(QDate());
    const QString& ksg1 = c.ksg1;
    RegroupedCase r;
    QString ksg2;  // none before 2018
    // Cases with indef 0 skip regrouping, so KSG 2 stays empty and every coefficient is judged on
    // KSG 1.
    const RegroupRules* rules = c.key.indef != 0 ? e.regroup : nullptr;
    if (rules) {
        r = regroupBefore2021(*rules, sv, lookups, ref, c);
        ksg2 = c.ksg2();
    }
    // True for an empty KSG 2 and for "0" alike.
    const bool noKsg2 = !hasOwnKsg(ksg2);
    // Folds KSG 2's days and intensive-care days into KSG 1 when there is no own KSG 2. It zeroes
    // KSG 2's totals, so the second call adds nothing.
    const auto mergeKsg2 = [&] {
        if (!noKsg2)
            return;
        r.ksg1IcuDays += r.ksg2IcuDays;
        r.ksg1Days += r.ksg2Days;
        r.ksg2IcuDays = 0;
        r.ksg2Days = 0;
    };
    // The default comboKoef of RegroupedCase is used when the period has no combination list or
    // the case was not regrouped.
    calculator.KsgComboKoef = r.comboKoef;

    Decimal age12 = One, age12Ksg2 = One, repeated = One, longStay = One, longStay2 = One;
    if (c.key.indef != 0) {
        if (e.adolescentOncology) {
            // KSG 1 is aged at the latest discharge, and KSG 2 at the latest discharge of the
            // case's own movements.
            if (childOncologyBand().contains(ksg1) && aged12To18(c.row.birthDate, d))
                age12 = Decimal::parse("1.4");
            if (childOncologyBand().contains(ksg2)) {
                QDate mm;
                for (const CostMovement& m : c.movements)
                    if (m.lpu == c.key.lpu && m.dateOut.isValid() && (!mm.isValid() || m.dateOut > mm))
                        mm = m.dateOut;
                if (aged12To18(c.row.birthDate, mm))
                    age12Ksg2 = Decimal::parse("1.4");
            }
        }
        QHash<QString, int> given;
        for (const CaseListRow& s : c.serviceLists)
            if (lookups.listed(e.repeatTable, s.code) && ++given[s.code] > 1)
                repeated = Decimal::parse("1.25");
        // Total case days for the eras that price KSG 1 alone; the per-KSG formula recomputes it
        // from the walk's split days.
        longStay = longStayKoefOf(e, ksg1, c.discharge.totalDays);
        if (perKsg) {
            mergeKsg2();
            longStay = longStayKoefOf(e, ksg1, r.ksg1Days);
            longStay2 = longStayKoefOf(e, ksg2, r.ksg2Days);
            if (e.longStayDroppedForE) {
                // From 2020-04, a group E KSG loses its long-stay coefficient; the check is made
                // for each KSG separately.
                if (comboE().contains(ksg1))
                    longStay = One;
                if (comboE().contains(ksg2))
                    longStay2 = One;
            }
        }
        calculator.SetIndef(c.key.indef);
    }

    // The calculator's routines read the case row's discharge date.
    const QDate outDate = c.row.outDate;
    // The calculator's routines need the row's discharge date, so a case without one is not
    // priced.
    if (!outDate.isValid())
        return KsgCostOutcome::notPriced(QStringLiteral("У случая %1 нет даты выписки").arg(c.key.indef));
    MoneyParts parts;
    calculator.setCareLevels(FindCareLevel2020(ref, careLevelCase2020(c, outDate)));
    // A case with no care level found is not priced, and the reason is taken from the reference.
    if (calculator.CareLevel == QLatin1String(NoCareLevel))
        return KsgCostOutcome::notPriced(noCareLevelReason(ref, c.key.lpu, outDate));
    TariffBefore2021Reads reads{ref, lookups, c.row.ksg2};
    // Either tariff look-up can refuse the case; its failure text becomes the notPriced reason.
    if (const auto failure = GetTariffBefore2021(reads, calculator, ksg1, parts, outDate))
        return KsgCostOutcome::notPriced(*failure);
    if (const auto failure = GetTariffBefore2021Ksg2(reads, calculator, ksg2, parts, outDate))
        return KsgCostOutcome::notPriced(*failure);
    // The unscaled tariffs are kept for the trails before the parts are multiplied below.
    const MoneyParts tariffs = parts;

    calculator.GetAgeKoef(ref, c, ksg1, outDate);
    calculator.GetAgeKoefKsg2(ref, c, ksg2, outDate);
    // Must run before the reanimation routines, so that intensive-care days of a case without KSG
    // 2 count on KSG 1.
    mergeKsg2();
    calculator.GetReanimationKoef(ref, c, outDate);
    calculator.GetReanimationKoefKsg1(ref, r.ksg1IcuDays, outDate);
    calculator.GetReanimationKoefKsg2(ref, r.ksg2IcuDays, outDate);
    calculator.GetSpecificKoef(ksg1, outDate);
    calculator.GetSpecificKoefKsg2(ksg2, outDate);
    // Reset so a previous case's value cannot survive when a routine below sets nothing.
    calculator.ShortStayKoef = One;
    calculator.ShortStayKoefKsg2 = One;
    calculator.GetShortStayKoef2020(ksg1, r.ksg1Days, outDate, r.ksg1Surgical ? 1 : 0);
    calculator.GetShortStayKoef2020Ksg2(ksg2, r.ksg2Days, outDate, r.ksg2Surgical ? 1 : 0);

    // Judged on KSG 1's days and surgical flag; only the per-KSG formula uses it.
    const Decimal interrupted = interruptedKoefOf(e, ksg1, r.ksg1Days, r.ksg1Surgical, c.rezobr);
    Decimal comorbidity = One;
    if (e.comorbidity != YearRule::None) {
        calculator.GetMainMkb(c);
        const bool from2018 = e.comorbidity == YearRule::Of2018;
        // A main diagnosis shorter than three characters gives no comorbidity coefficient. The
        // year rule selects which severe-comorbidity test is applied.
        if (calculator.MainMkb.size() >= 3 && !comorbidityMainExcluded(calculator.MainMkb, from2018) &&
            (from2018 ? KSGCostClass::HasSevereComorbidity2018(c) : KSGCostClass::HasSevereComorbidity2017(c)))
            comorbidity = Decimal::parse("1.1");
    }
    Decimal senility = One;
    // R54 on a profile 116 movement raises the senility coefficient, except on KSG st38.001.
    if (e.senility && ksg1 != QLatin1String("st38.001") &&
        hasListedDiagnosis(c, [](const CostMovement& m) { return m.prof == QLatin1String("116"); },
                           {QStringLiteral("R54")}))
        senility = Decimal::parse("1.2");
    Decimal surgery = One;
    if ((e.surgery == YearRule::Of2017 && KSGCostClass::HasCombinedSurgery2017(ref, c)) ||
        (e.surgery == YearRule::Of2020 && KSGCostClass::HasCombinedSurgery2020(ref, c)))
        surgery = Decimal::parse("1.2");
    Decimal geriatric = One;
    // Needs the row's geriatric flag and an own profile 116 movement with at least one day.
    if (e.geriatric && c.row.geria == 1 &&
        std::any_of(c.movements.begin(), c.movements.end(), [&](const CostMovement& m) {
            return m.lpu == c.key.lpu && m.prof == QLatin1String("116") && m.kdfact.value_or(0) >= 1;
        }))
        geriatric = Decimal::parse("1.2");

    KsgCostPricing p;
    const auto trail = [&](int part, const Money& tariff, const Decimal& longStayKoef, const Decimal& kslp,
                           const Decimal& caseKoef) {
        CostTrail& t = p.trails[static_cast<std::size_t>(part)];
        t.add(QStringLiteral("tariff"), Decimal::fromMoney(tariff));
        t.add(QStringLiteral("longStay"), longStayKoef);
        t.add(QStringLiteral("kslp"), kslp);
        t.add(QStringLiteral("caseKoef"), caseKoef);
    };
    // Held to four decimals before the cent, as every money part.
    const auto priced = [](const Money& part, const Decimal& koef) {
        return cost::round2(cost::r4(Decimal::fromMoney(part) * koef));
    };

    const Decimal combo = calculator.KsgComboKoef;
    if (perKsg) {
        // Every era with the per-KSG formula also sets a reanimation exclusion list, so the
        // pointer is set here.
        const KsgCodeList& z = *e.reanimationExcluded;
        if (z.contains(ksg1))
            calculator.ReanimationKoefKsg1 = One;
        if (z.contains(ksg2))
            calculator.ReanimationKoefKsg2 = One;
        const bool infection = hasListedDiagnosis(
            c, [&](const CostMovement& m) { return m.lpu == c.key.lpu && m.priced(); },
            {QStringLiteral("U07.2"), QStringLiteral("U07.1")});
        const Decimal extra = infectionKoef(ksg1, infection);
        const Decimal extra2 = infectionKoef(ksg2, infection);
        const Decimal prm = e.prm && c.row.prM == 1 ? Decimal::parse("1.05") : One;
        // Worked example: age 1.0, reanimation 1.2, repeated 1.25 and prm 1.05 give 1.0 + 0.2 +
        // 0.25 + 0.05 = 1.5.
        const Decimal kslp = capped(calculator.AgeKoef + (calculator.ReanimationKoefKsg1 - One) + (repeated - One) +
                                    (comorbidity - One) + (surgery - One) + (combo - One) + (age12 - One) +
                                    (prm - One) + (extra - One) + (senility - One));
        // The long-stay excess is added outside the cap. For example, long stay 1.0833, KSLP 1.2
        // and specific 1.1 give 1.28330 × 1.1, held as 1.4116.
        Decimal caseKoef = cost::r4((longStay - One + kslp) * calculator.SpecificKoef);
        caseKoef = cost::r4(caseKoef * calculator.ShortStayKoef * interrupted);
        // Zero values from the KSG 2 routines are read as 1.0, so a case without KSG 2 does not
        // zero its own KSLP.
        if (calculator.AgeKoefKsg2.isZero())
            calculator.AgeKoefKsg2 = One;
        if (calculator.SpecificKoefKsg2.isZero())
            calculator.SpecificKoefKsg2 = One;
        // KSG 2 takes no repeated, comorbidity, surgery or combination coefficient and no
        // interrupted coefficient.
        const Decimal kslp2 = capped(calculator.AgeKoefKsg2 + (calculator.ReanimationKoefKsg2 - One) + (prm - One) +
                                     (age12Ksg2 - One) + (senility - One) + (extra2 - One));
        Decimal caseKoef2 = cost::r4((longStay2 - One + kslp2) * calculator.SpecificKoefKsg2);
        caseKoef2 = cost::r4(caseKoef2 * calculator.ShortStayKoefKsg2);

        const auto record = [&](int nKsg, const QString& ksg, const Decimal& kskp) {
            p.koef.push_back(calculator.koefRecord(
                nKsg, ksg, {interrupted, kskp, repeated, comorbidity, surgery, geriatric, prm}));
        };
        record(1, ksg1, longStay);
        // An empty KSG 2 still gets its record; only "0" is left without one.
        if (ksg2 != QLatin1String("0"))  // an empty KSG 2 still gets its record
            record(2, ksg2, longStay2);
        trail(0, tariffs.ksg1, longStay, kslp, caseKoef);
        // The KSG 2 trail is written even when the case has no KSG 2.
        trail(1, tariffs.ksg2, longStay2, kslp2, caseKoef2);
        parts.ksg1 = priced(parts.ksg1, caseKoef);
        parts.ksg2 = priced(parts.ksg2, caseKoef2);
    } else if (e.formula == Before2021Formula::Sum) {
        // Comorbidity, surgery and the geriatric coefficient are 1 where the era has none.
        const Decimal kslp = capped(calculator.AgeKoef + (calculator.ReanimationKoef - One) + (repeated - One) +
                                    (comorbidity - One) + (surgery - One) + (geriatric - One));
        const Decimal caseKoef = cost::r4((longStay - One + kslp) * calculator.SpecificKoef);
        trail(0, tariffs.ksg1, longStay, kslp, caseKoef);
        parts.ksg1 = priced(parts.ksg1, caseKoef);
        // Under the sum formula the KSG 2 part is only rounded, never scaled.
        parts.ksg2 = priced(parts.ksg2, One);
    } else {
        // The long-stay coefficient is inside the product and under the cap. For example, 1.1 ×
        // 1.2 × 1.4 = 1.848 is capped to 1.8.
        const Decimal kslp = capped(calculator.AgeKoef * calculator.ReanimationKoef * longStay);
        const Decimal caseKoef = calculator.SpecificKoef * kslp;
        trail(0, tariffs.ksg1, longStay, kslp, caseKoef);
        parts.ksg1 = priced(parts.ksg1, caseKoef);
        // The product formula scales the supplement from the tariff itself, so no dialysis part is
        // added below.
        parts.ksg2 = priced(parts.ksg2, caseKoef);
        parts.supplement = priced(parts.supplement, caseKoef);
    }
    // The sum and per-KSG formulas add the dialysis part on top of the supplement.
    if (e.formula != Before2021Formula::Product)
        parts.supplement += ksgDialysisPart(sv.lookups, c, sv.lookups.source().services(c.key.indef), p.trails[2]);

    p.parts = parts;
    // Movement links are rebuilt at every pricing: the walk's, where the
    // period writes them; a case without KSG 2 has every movement on KSG 1.
    if (rules && rules->writesLinks) {
        p.links = r.links;
        if (noKsg2)
            for (MovementLink& l : p.links)
                l.nKsg = 1;
    }
    p.candidates = r.candidates;
    // Coefficient records are written only under the per-KSG formula, the only one that fills
    // them.
    p.writesKoef = perKsg;
    p.log = calculator.LogLines;
    return KsgCostOutcome::priced(std::move(p));
}

} // namespace taven
