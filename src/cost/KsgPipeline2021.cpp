/*
 * Prices one case under the case-level rules of 2021. ksgPipeline2021 splits the case's days
 * between KSG 1 and KSG 2, gathers each KSG's case-level coefficients, folds them into a KSLP with
 * kslp2021, then prices each KSG with ksgPricedPart and adds the dialysis supplement. The era's
 * CaseLevelRules2021 decides which coefficients are live. The KSGCostClass calculator is shared
 * state: this code writes its combination and reanimation coefficients and reads the age and
 * specific coefficients that coef.ageShares and coef.specificKoefs put there. Those calls must
 * therefore run before the KSLPs are summed.
 */
#include "cost/KsgPipeline2021.h"

#include "cost/CostRounding.h"
#include "ksg/KsgClasses.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace taven {

using ksg::codeRun;

namespace {

const Decimal One{1};
// Compared by value with each side's interrupted coefficient in afterChemoCount; only this reduced
// value can be restored to 1.0.
const Decimal EightTenths = Decimal::parse("0.8");
// Serves both as the long-stay coefficient above 150 days and as the ceiling of every KSLP.
const Decimal KslpCap = Decimal::parse("1.8");

// KSGs whose reanimation coefficient stays 1.0 however many intensive-care days the side has.
const KsgCodeList& reanimationExempt()
{
    static const KsgCodeList l{"ReanimationExempt2021",
                               {"st04.006", "st12.007", "st12.013", "st27.013", "st33.008", "st36.008", "st36.009",
                                "st36.010", "st36.011"}};
    return l;
}

// The oncology groups of the KSG combination; A is also the list of the
// drug-therapy KSGs whose complete scheme is never interrupted.
const KsgCodeList& oncologyA()
{
    // Built by codeRun over the st19. codes numbered 62 to 74; groups B and C below are built the
    // same way over their own ranges.
    static const KsgCodeList l{"OncologyA2021", codeRun(QStringLiteral("st19."), 62, 74)};
    return l;
}

const KsgCodeList& oncologyB()
{
    static const KsgCodeList l{"OncologyB2021", codeRun(QStringLiteral("st19."), 1, 26)};
    return l;
}

// Group C; a KSG 2 of it also drops the long-stay coefficients.
const KsgCodeList& oncologyC()
{
    static const KsgCodeList l{"OncologyC2021", codeRun(QStringLiteral("st19."), 75, 89)};
    return l;
}

const KsgCodeList& adolescentKsg()
{
    static const KsgCodeList l{"Adolescent2021", {"st08.001", "st08.002", "st08.003"}};
    return l;
}

// Drug registry codes; any one of them given on five or more days earns the antimicrobial
// coefficient.
const KsgCodeList& antimicrobialDrugs()
{
    static const KsgCodeList l{"Antimicrobial2021",
                               {"1312", "2319", "713", "2027", "2025", "706", "2318", "2317", "2320", "2074", "1394",
                                "839", "2707", "2307", "2253", "1791", "55", "553", "1129", "1444", "2221", "2489",
                                "192", "202"}};
    return l;
}

// A main diagnosis of these classes (first three characters) or Z20.6 takes
// no severe-comorbidity coefficient in January to March.
bool mainDiagnosisAllowsComorbidity(const QString& mkb)
{
    static const QStringList excluded{QStringLiteral("E10"), QStringLiteral("E11"), QStringLiteral("E12"),
                                      QStringLiteral("E13"), QStringLiteral("E14"), QStringLiteral("G35"),
                                      QStringLiteral("G80")};
    // A code shorter than three characters, an empty one included, allows nothing. For example,
    // "E11.9" is refused by its class "E11", "Z20.6" by its first five characters, and "J18.1"
    // passes.
    return mkb.size() >= 3 && !excluded.contains(mkb.left(3)) && mkb.left(5) != QLatin1String("Z20.6");
}

// The latest discharge of the case's own movements, profile 90 included.
QDate latestOwnDischarge(const KsgCostCase& c)
{
    // Movements of other LPUs are skipped. With no dated own movement the result is an invalid
    // date, which makes adolescentKoef2021 return 1.0.
    QDate latest;
    for (const CostMovement& m : c.movements)
        if (m.lpu == c.key.lpu && m.dateOut.isValid() && (!latest.isValid() || m.dateOut > latest))
            latest = m.dateOut;
    return latest;
}

// 1.3 when a listed service occurs more than once among the case's services.
Decimal sameTypeKoef(KsgPipelineLookups& lookups, const std::vector<CaseService>& services)
{
    // The loop returns at the second occurrence of a listed code. A repeated code that sameType
    // does not list keeps the scan going. The result is a flat 1.3 however many repeats there are.
    QHash<QString, int> counts;
    for (const CaseService& s : services)
        if (++counts[s.code] > 1 && lookups.sameType(s.code))
            return Decimal::parse("1.3");
    return One;
}

// Whether the scheme's drugs were given on as many days as the scheme has;
// a scheme that is not an "sh" drug scheme counts nothing and so is complete.
bool chemoComplete(KsgPipelineSource& source, const KsgCostCase& c, const QString& scheme)
{
    // Only "sh" schemes are counted; sh9001 and sh9002 count as complete without a look-up.
    if (!scheme.startsWith(QLatin1String("sh")) || scheme == QLatin1String("sh9001") ||
        scheme == QLatin1String("sh9002"))
        return true;
    return source.chemoCount(c.key, scheme).complete();
}

// The interrupted-case coefficient of a drug-therapy KSG returns to 1.0 when
// its scheme was given in full.
Decimal afterChemoCount(KsgPipelineSource& source, const KsgCostCase& c, const Decimal& koef, const QString& ksg,
                        const KsgWalkSide& side)
{
    // Everything else passes through unchanged: a coefficient other than 0.8, a side without a
    // scheme, or a KSG outside group A.
    if (koef == EightTenths && !side.scheme.isEmpty() && oncologyA().contains(ksg) &&
        chemoComplete(source, c, side.scheme))
        return One;
    return koef;
}

Decimal antimicrobialKoef(KsgPipelineSource& source, const KsgCostCase& c)
{
    // Only a flag of exactly 1 opens the look-up. The first listed drug with at least five days
    // gives 1.5, so four days of a listed drug give nothing.
    if (c.row.amicrob != 1)
        return One;
    for (const auto& [regnum, days] : source.drugDays(c.key))
        if (days >= 5 && antimicrobialDrugs().contains(regnum))
            return Decimal::parse("1.5");
    return One;
}

Decimal flagKoef(int flag, const char* koef)
{
    // Any flag value other than 1, including 0 and 2, gives 1.0.
    return flag == 1 ? Decimal::parse(koef) : One;
}

} // namespace

const CaseLevelRules2021& caseLevelRules012021()
{
    // The first rule set turns on combination, adolescent and reanimation; the second, below,
    // reverses each of the five flags.
    static const CaseLevelRules2021 r{true, true, true, false, false};
    return r;
}

const CaseLevelRules2021& caseLevelRules042021()
{
    static const CaseLevelRules2021 r{false, false, false, true, true};
    return r;
}

QString caseLevelRulesText(const CaseLevelRules2021& r)
{
    const auto yes = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
    // Prints the five flags in the struct's member order, each as yes or no.
    return QStringLiteral("coefficients of 2021: combination %1, adolescent %2, reanimation %3, "
                          "severe comorbidity per KSG %4, immuno/post/amicrob %5")
        .arg(yes(r.combination), yes(r.adolescent), yes(r.reanimation), yes(r.severePerKsg), yes(r.caseFlags));
}

Decimal longStayKoef2021(int days)
{
    // For example, 151 days give 1.8, 150 and 70 days give 1.5, and 69 days give 1.0.
    if (days > 150)
        return KslpCap;
    return days >= 70 ? Decimal::parse("1.5") : One;
}

Decimal adolescentKoef2021(const QDate& birthDate, const QDate& date)
{
    if (!birthDate.isValid() || !date.isValid())
        return One;
    // Both bounds are strict. On the 12th birthday itself the result is 1.0 and on the next day
    // 1.4; on the 18th birthday it is 1.0 again.
    return date > birthDate.addMonths(144) && date < birthDate.addMonths(216) ? Decimal::parse("1.4") : One;
}

Decimal reanimationKoef2021(const QString& ksg, const KsgWalkSide& side)
{
    // Exactly three intensive-care days still give 1.0; four give 1.2, or 1.3 with the
    // intensive-therapy mark.
    if (side.icuDays <= 3 || reanimationExempt().contains(ksg))
        return One;
    return Decimal::parse(side.intensiveTherapy ? "1.3" : "1.2");
}

Decimal ksgCombinationKoef2021(CostReference& reference, const QStringList& candidates, const QDate& date)
{
    // Only codes with a reference row at the date count. The set also drops a code listed twice,
    // so "two of group A" means two distinct codes.
    QSet<QString> valid;
    for (const QString& k : candidates)
        if (reference.kf(k, date))
            valid.insert(k);
    const auto count = [&](const KsgCodeList& group) {
        return std::count_if(valid.begin(), valid.end(), [&](const QString& k) { return group.contains(k); });
    };
    const auto a = count(oncologyA()), b = count(oncologyB()), c = count(oncologyC());
    const int groups = (a > 0) + (b > 0) + (c > 0);
    // For example, {st19.062, st19.070} gives a = 2 and 1.5, and {st19.062, st19.001} spans two
    // groups and gives 1.5. {st19.001, st19.002} gives b = 2 but only one group, so the result is
    // 1.0.
    return a >= 2 || groups >= 2 ? Decimal::parse("1.5") : One;
}

Decimal kslp2021(const Decimal& age, std::initializer_list<Decimal> coefficients)
{
    // Worked example: age 1.0 with reanimation 1.2 and combination 1.5 gives 1.0 + 0.2 + 0.5 =
    // 1.7. Adding a severe 1.5 makes 2.2, which is capped to 1.8. A coefficient below 1.0 lowers
    // the sum, and an empty list returns the age coefficient, capped.
    Decimal kslp = age;
    for (const Decimal& k : coefficients)
        kslp += k - One;
    return std::min(kslp, KslpCap);
}

KsgCostOutcome ksgPipeline2021(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                               const KsgCostCase& c)
{
    // Without the era's 2021 rules or the run's services the case cannot be priced, so this throws
    // instead of returning notPriced.
    if (!era.rules.pipeline || !era.rules.pipeline->caseLevel2021 || !run.pipeline)
        throw std::logic_error("the KSG cost pipeline of 2021 needs its period's rules and the run's services");
    const KsgPipelineRules& rules = *era.rules.pipeline;
    const CaseLevelRules2021& level = *rules.caseLevel2021;
    KsgPipelineServices& sv = *run.pipeline;
    KsgPipelineSource& source = sv.lookups.source();
    KsgCaseCoefficients& coef = *sv.coefficients;
    // A case without a latest discharge gets an invalid date here, and the adolescent coefficient
    // of KSG 1 is then 1.0.
    const QDate date = c.discharge.latest.value_or(QDate());

    const KsgDaySplit split = splitCaseDays(rules, sv, c);
    const std::vector<CaseService> services = source.services(c.key.indef);

    // The candidates are scored together with KSG 1's own codes, and the result is written to the
    // calculator, where kslp1 reads it.
    if (level.combination)
        calculator.KsgComboKoef = ksgCombinationKoef2021(
            run.reference, split.ksg1Codes + split.candidates, date);
    const auto adolescent = [&](const QString& ksg, const QDate& at) {
        return level.adolescent && adolescentKsg().contains(ksg) ? adolescentKoef2021(c.row.birthDate, at) : One;
    };
    const Decimal adolescent1 = adolescent(c.ksg1, date);
    // KSG 2 is aged at the case's latest own discharge, while KSG 1 is aged at the discharge date
    // above.
    const Decimal adolescent2 = adolescent(c.ksg2(), latestOwnDischarge(c));
    const Decimal sameType = sameTypeKoef(sv.lookups, services);
    // A group C code on KSG 2 drops the long-stay coefficient of both KSGs, not only that of KSG
    // 2.
    const bool longStayDropped = oncologyC().contains(c.ksg2());
    const Decimal long1 = longStayDropped ? One : longStayKoef2021(split.ksg1Days);
    const Decimal long2 = longStayDropped ? One : longStayKoef2021(split.ksg2Days);

    const EraTariffs tariffs = eraTariffs(run, era, calculator, c);
    // An unpriced case returns here, before the calculator's age and reanimation fields are
    // touched.
    if (!tariffs.priced())
        return KsgCostOutcome::notPriced(tariffs.reason);

    coef.ageShares(run.reference, calculator, c);
    // A zero age share of KSG 2 would make kslp2 start from 0, so it is read as 1.0.
    if (calculator.AgeKoefKsg2 == Decimal())
        calculator.AgeKoefKsg2 = One;
    calculator.ReanimationKoefKsg1 = level.reanimation ? reanimationKoef2021(c.ksg1, split.sides[0]) : One;
    calculator.ReanimationKoefKsg2 = level.reanimation ? reanimationKoef2021(c.ksg2(), split.sides[1]) : One;
    coef.specificKoefs(run.reference, calculator, c);
    const KsgStayKoefs stay = ksgStayKoefs(rules, sv, run.reference, calculator, c, split);
    // ksgStayKoefs gives each side's interrupted coefficient; a group A drug scheme given in full
    // then lifts a 0.8 back to 1.0.
    const Decimal interrupted1 = afterChemoCount(source, c, stay.interrupted[0], c.ksg1, split.sides[0]);
    const Decimal interrupted2 = afterChemoCount(source, c, stay.interrupted[1], c.ksg2(), split.sides[1]);

    const Decimal severeKoef = Decimal::parse("1.5");
    Decimal severe1 = One, severe2 = One;
    // In per-KSG mode each KSG is judged by its own letters. Otherwise one decision covers both
    // KSGs, and only when the main diagnosis allows it.
    if (level.severePerKsg) {
        severe1 = coef.hasSevereComorbidity2021(c, split.ksg1Letters) ? severeKoef : One;
        severe2 = coef.hasSevereComorbidity2021(c, split.ksg2Letters) ? severeKoef : One;
    } else if (mainDiagnosisAllowsComorbidity(coef.mainMkb(calculator, c)) &&
               coef.hasSevereComorbidity2021(c, std::nullopt)) {
        severe1 = severe2 = severeKoef;
    }
    const Decimal surgery = coef.hasCombinedSurgery2021(run.reference, c) ? Decimal::parse("1.3") : One;
    const Decimal prm = flagKoef(c.row.prM, "1.2");
    const Decimal immuno = level.caseFlags ? flagKoef(c.row.immuno, "1.2") : One;
    const Decimal post = level.caseFlags ? flagKoef(c.row.post, "1.2") : One;
    const Decimal amicrob = level.caseFlags ? antimicrobialKoef(source, c) : One;

    // Same-type, surgery and combination enter only KSG 1's KSLP; the remaining coefficients enter
    // both.
    const Decimal kslp1 = kslp2021(calculator.AgeKoef, {calculator.ReanimationKoefKsg1, sameType, severe1, surgery,
                                                       calculator.KsgComboKoef, adolescent1, prm, long1, immuno, post,
                                                       amicrob});
    const Decimal kslp2 = kslp2021(calculator.AgeKoefKsg2, {calculator.ReanimationKoefKsg2, prm, adolescent2, long2,
                                                           severe2, immuno, post, amicrob});

    KsgCostPricing p;
    const Decimal base = pipelineBaseRate(rules, date);
    const Decimal percent(100);
    // Each part receives its KSG number, tariff, days, interrupted coefficient and KSLP, with an
    // empty Decimal in the last slot.
    p.parts.ksg1 = ksgPricedPart(rules, run.reference, calculator, c,
                                 {1, *tariffs.ksg1, split.ksg1Days, interrupted1, kslp1, Decimal()}, base, percent,
                                 p.trails[0]);
    // Without a KSG 2 on the row, that part keeps its default value.
    if (c.row.hasKsg2())
        p.parts.ksg2 = ksgPricedPart(rules, run.reference, calculator, c,
                                     {2, *tariffs.ksg2, split.ksg2Days, interrupted2, kslp2, Decimal()}, base,
                                     percent, p.trails[1]);
    // The dialysis supplement is priced for every case and traced in the third trail.
    p.parts.supplement = ksgDialysisPart(sv.lookups, c, services, p.trails[2]);

    for (const WalkedMovement& w : split.movements)
        p.links.push_back({w.movement->key, w.nKsg});
    p.candidates = split.candidates;
    p.koef.push_back(calculator.koefRecord(1, c.ksg1, {interrupted1, long1, sameType, severe1, surgery, One, prm}));
    // KSG 2 "0" has no row; an empty KSG 2 has one with an empty code.
    if (hasKoefRecordOfKsg2(rules, c))
        p.koef.push_back(
            calculator.koefRecord(2, c.ksg2(), {interrupted2, long2, sameType, severe2, surgery, One, prm}));
    // The calculator's log lines go out with the pricing.
    p.log = calculator.LogLines;
    return KsgCostOutcome::priced(std::move(p));
}

} // namespace taven
