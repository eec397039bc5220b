/*
 * Prices one KSG case from 2022 on. splitCaseDays regroups each priced movement with the period's
 * grouper over an environment built from the case in memory, books each movement's days to KSG 1
 * or KSG 2, then settles the split by the period's rules. ksgPipeline reads the case's services
 * and the era tariffs (returning notPriced without them), and fills the calculator's age, specific
 * and short-stay coefficients, which ksgPricedPart later reads, so the parts are priced last. It
 * sums each KSG's KSLP and prices KSG 1, KSG 2 when the case has one, and the dialysis supplement,
 * each into its own trail. The run's KsgPipelineServices is shared: it caches the key-0 operation
 * and diagnosis lists on first use for every later case.
 */
#include "cost/KsgPipeline.h"

#include "cost/CostRounding.h"
#include "ksg/KsgError.h"
#include "ksg/KsgPeriods.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace taven {

namespace {

const QString St02001 = QStringLiteral("st02.001");
const QString St36011 = QStringLiteral("st36.011");

// An invalid QDate when the discharge has no latest date; every pricing date of the case
// (grouping, share row, base rate) comes from here.
QDate latestOf(const KsgCostCase& c)
{
    return c.discharge.latest.value_or(QDate());
}

// Compared as exact text, so a profile stored with padding or leading zeros does not match.
bool intensiveCareProfile(const QString& prof)
{
    return prof == QLatin1String("31") || prof == QLatin1String("110") || prof == QLatin1String("111");
}

// Both empty and "0" mean the grouper found no KSG; such a movement stays on KSG 1 unless its
// profile is an intensive-care one.
bool hasOwnKsg(const QString& k)
{
    return !k.isEmpty() && k != QLatin1String("0");
}

// KSG 2 "0" is none; an empty one is not "0" (the day exchange asks so).
bool notZero(const QString& k)
{
    return k != QLatin1String("0");
}

bool ofCaseLpu(const CostMovement& m, const KsgCostCase& c)
{
    return m.lpu == c.key.lpu;
}

// Whether a diagnosis has a row of the grouping table with the KSG.
bool groupsTo(const KsgGroupingTable& table, const QString& mkb, const QString& ksg)
{
    // Only the table rows indexed under the diagnosis are checked; the first row whose KSG column
    // is the code answers true.
    for (int row : table.withMkb(mkb))
        if (table.at(row).is(KsgGroupingRule::Ksg, ksg))
            return true;
    return false;
}

// from is floored at 0 but to gets all the days, so the total can grow: from 3, to 0, days 5 gives
// from 0, to 5.
void takeDays(int& from, int& to, int days)
{
    from = std::max(0, from - days);
    to += days;
}

// Pregnancy movements before a delivery: of the case's organisation, not
// admitted on the latest admission, of a pregnancy profile, with six bed days
// or more and a diagnosis that groups to st02.001. Their days go to KSG 2
// once per case, and only the days the walk booked to KSG 1.
void movePregnancyDays(const KsgPipelineRules& rules, KsgPipelineServices& services, const KsgCostCase& c,
                       KsgDaySplit& s)
{
    // The latest admission among priced movements of the case's organisation; without a valid one
    // nothing moves.
    QDate latestAdmission;
    for (const CostMovement& m : c.movements)
        if (m.priced() && ofCaseLpu(m, c) && m.dateIn.isValid() && (!latestAdmission.isValid() || m.dateIn > latestAdmission))
            latestAdmission = m.dateIn;
    if (!latestAdmission.isValid())
        return;
    const KsgGroupingTable& table = services.grouping.reference->groupingTable(rules.pregnancyTable);
    static const QStringList pregnancyProfiles{QStringLiteral("102"), QStringLiteral("105"), QStringLiteral("33")};
    for (WalkedMovement& w : s.movements) {
        const CostMovement& m = *w.movement;
        // Only movements still booked to KSG 1 qualify, and every movement admitted on the latest
        // admission date is skipped, not just one.
        if (w.nKsg != 1 || !ofCaseLpu(m, c) || !m.dateIn.isValid() || m.dateIn == latestAdmission)
            continue;
        // A missing kdfact fails the six-day test.
        if (!m.kdfact || *m.kdfact < 6 || !pregnancyProfiles.contains(m.prof) || !groupsTo(table, m.mkb, St02001))
            continue;
        takeDays(s.ksg1Days, s.ksg2Days, w.days);
        w.nKsg = 2;
    }
}

// A stored KSG 2 the walk booked no day to takes the movements whose own KSG
// it is, as long as KSG 1 keeps a movement.
void daysOfCarriedKsg2(const KsgCostCase& c, KsgDaySplit& s)
{
    // Carriers are KSG-1 movements whose own grouped KSG is the stored KSG 2.
    std::vector<WalkedMovement*> carriers;
    for (WalkedMovement& w : s.movements)
        if (w.ksg == c.ksg2() && w.nKsg == 1)
            carriers.push_back(&w);
    const auto onKsg1 = std::count_if(s.movements.begin(), s.movements.end(),
                                      [](const WalkedMovement& w) { return w.nKsg == 1; });
    // Nothing moves when the carriers are all of KSG 1's movements: two KSG-1 movements that both
    // carry KSG 2 give 2 >= 2 and return, while one carrier among three moves.
    if (carriers.empty() || std::ssize(carriers) >= onKsg1)
        return;
    for (WalkedMovement* w : carriers) {
        takeDays(s.ksg1Days, s.ksg2Days, w->days);
        w->nKsg = 2;
    }
}

// st36.011 with a KSG 2 and no day of its own: the first movement of the
// case's organisation (profile 90 left out) is KSG 2's.
void splitSt36011(const KsgCostCase& c, KsgDaySplit& s)
{
    std::vector<const CostMovement*> rows;
    for (const CostMovement& m : c.movements)
        if (m.priced() && ofCaseLpu(m, c))
            rows.push_back(&m);
    // A single movement of the organisation cannot be split.
    if (rows.size() < 2)
        return;
    // Earliest admission first, then earliest discharge; stable, so full ties keep the case's
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const CostMovement* a, const CostMovement* b) {
        if (a->dateIn != b->dateIn)
            return ksgDateBefore(a->dateIn, b->dateIn);
        return ksgDateBefore(a->dateOut, b->dateOut);
    });
    // The caller runs this only with KSG 2 at 0 days, so KSG 2 gets exactly the first stay's days:
    // KSG 1 at 10 and a first stay of 4 give 6 and 4.
    const int first = static_cast<int>(rows.front()->days().value_or(0));
    s.ksg1Days = std::max(0, s.ksg1Days - first);
    s.ksg2Days = first;
    for (WalkedMovement& w : s.movements)
        if (w.movement == rows.front())
            w.nKsg = 2;
}

} // namespace

// A list key of 0 becomes NULL here, while caseGroupingEnvironment still registers list 0 with the
// rows read for it.
KsgMovement groupedMovement(const CostMovement& m)
{
    const auto text = [](const QString& v) {
        return v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
    };
    const auto key = [](int v) { return v == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(v); };
    KsgMovement g;
    g.mkb = text(m.mkb);
    g.prof = text(m.prof);
    g.sh = text(m.sh);
    g.operListId = key(m.operListId);
    g.mkbListId = key(m.mkbListId);
    g.onkSlList = key(m.onkSlList);
    return g;
}

// Both the pipeline source and the lookups before 2021 read the same connection.
std::shared_ptr<KsgPipelineServices> KsgPipelineServices::fromDatabase(KsgEnvironment grouping, const QSqlDatabase& db)
{
    auto services = std::make_shared<KsgPipelineServices>(
        std::move(grouping), std::make_shared<SqlKsgPipelineSource>(db), calculatorCoefficients());
    services->before2021 = std::make_shared<KsgBefore2021Lookups>(std::make_shared<SqlKsgBefore2021Source>(db));
    return services;
}

KsgPipelineServices::KsgPipelineServices(KsgEnvironment g, std::shared_ptr<KsgPipelineSource> source,
                                         std::shared_ptr<KsgCaseCoefficients> c, KsgGrouperFactory make)
    : grouping(std::move(g)), lookups(std::move(source)), coefficients(std::move(c)), makeGrouper(std::move(make))
{
    // Missing grouping data or coefficient routines are refused at construction; an empty factory
    // falls back to createGrouper.
    if (!grouping.reference || !grouping.cases || !coefficients)
        throw std::logic_error("the KSG cost pipeline needs grouping data, a case source and the coefficient routines");
    if (!makeGrouper)
        makeGrouper = createGrouper;
}

KsgEnvironment caseGroupingEnvironment(KsgPipelineServices& services, const KsgCostCase& c)
{
    KsgCaseSource& rest = *services.grouping.cases;
    // The case's own KsgCaseData over the run's case source, filled below from the rows pricing
    // already holds.
    auto data = std::make_shared<KsgCaseData>(c.key, rest);
    data->birth = c.row.birthDate;
    for (const CostMovement& m : c.movements) {
        KsgStoredMovement s;
        s.lpu = m.lpu;
        s.mesl = m.mesl;
        s.meslNull = m.mesl.isEmpty();
        s.row = {m.prof, m.mkb, m.dateIn, m.dateOut, m.kdfact, m.operListId, m.mkbListId};
        s.columns = groupedMovement(m);
        data->stored.push_back(std::move(s));
        // A list the movements name holds no rows unless some were read.
        data->operationLists.insert(m.operListId, {});
        data->diagnosisLists.insert(m.mkbListId, {});
    }
    // Read from the case source on the first case of the run, then reused for every later case.
    if (!services.keyZeroOperations)
        services.keyZeroOperations = rest.operations(0);
    if (!services.keyZeroDiagnoses)
        services.keyZeroDiagnoses = rest.extraDiagnoses(0);
    // insert replaces any empty list the loop registered for a movement with key 0.
    data->operationLists.insert(0, *services.keyZeroOperations);
    data->diagnosisLists.insert(0, *services.keyZeroDiagnoses);
    // Rows of list 0 are skipped so the key-0 lists stay as read; other codes are appended,
    // duplicates kept.
    for (const CaseListRow& r : c.serviceLists)
        if (r.listId != 0)
            data->operationLists[r.listId] << r.code;
    for (const CaseListRow& r : c.diagnosisLists)
        if (r.listId != 0)
            data->diagnosisLists[r.listId] << r.code;

    // A copy of the run's environment with only the case source replaced; the reference tables are
    // shared.
    KsgEnvironment env = services.grouping;
    env.cases = std::move(data);
    return env;
}

std::unique_ptr<KsgGrouper> groupMovement(KsgPipelineServices& services, KsgPeriod period, const KsgEnvironment& env,
                                          const KsgCostCase& c, const QDate& date, const CostMovement& m)
{
    std::unique_ptr<KsgGrouper> g = services.makeGrouper(period, env, c.key, date, c.row.sex);
    // A period with no grouper is a setup fault, thrown as logic_error rather than a data error.
    if (!g)
        throw std::logic_error("no grouper for the pricing period");
    g->setMovement(groupedMovement(m));
    g->Execute();
    // A grouper's failure is no KSG "0" here: the days it would split are unknown.
    if (!g->Failure().isEmpty())
        throw KsgDataError(QStringLiteral("КСГ движения %1 (диагноз %2) не определена: %3")
                               .arg(m.key)
                               .arg(m.mkb, g->Failure()));
    return g;
}

std::vector<const CostMovement*> walkOrder(const KsgCostCase& c, WalkTies ties)
{
    std::vector<const CostMovement*> walk;
    for (const CostMovement& m : c.movements)
        if (m.priced())
            walk.push_back(&m);
    // The stored order is assumed sorted by discharge, admission and MES code descending;
    // reversing it walks it from its end.
    if (ties == WalkTies::MesCode) {
        // The stored order (discharge, admission, MES code descending) from its end.
        std::reverse(walk.begin(), walk.end());
        return walk;
    }
    // A valid date sorts before an invalid one; two invalid dates are equal here, leaving the
    // decision to the next key.
    const auto later = [](const QDate& a, const QDate& b) {
        if (a.isValid() != b.isValid())
            return a.isValid();
        return a > b;
    };
    std::stable_sort(walk.begin(), walk.end(), [&](const CostMovement* a, const CostMovement* b) {
        if (a->dateOut != b->dateOut)
            return later(a->dateOut, b->dateOut);
        if (a->dateIn != b->dateIn)
            return later(a->dateIn, b->dateIn);
        // The last tie-break compares profiles as text, ascending.
        return a->prof < b->prof;
    });
    return walk;
}

KsgDaySplit splitCaseDays(const KsgPipelineRules& rules, KsgPipelineServices& services, const KsgCostCase& c)
{
    KsgDaySplit s;
    const QDate date = latestOf(c);
    const KsgEnvironment env = caseGroupingEnvironment(services, c);
    const KsgExclusionRanges& exclusions = services.grouping.reference->exclusionRanges();

    bool exclusionHit = false;
    bool ksg1Booked = false;
    bool deliveryUnderO = false;
    for (const CostMovement* walked : walkOrder(c, rules.walkTies)) {
        const CostMovement& m = *walked;
        const std::unique_ptr<KsgGrouper> g = groupMovement(services, rules.grouper, env, c, date, m);
        s.candidates << g->FoundCodes();
        const QString k = g->GetKSG();
        const QString mkbClass = g->MkbClass();
        const QString prof = g->MovProf();
        const bool delivery = deliveryKsg().contains(k);

        // Once the main class is set, exclusionHit stops changing: it stays false, or stays true
        // when a delivery KSG made an excluded diagnosis the main movement, which keeps every
        // later movement on KSG 1.
        if (s.mainClass.isEmpty())
            exclusionHit = exclusions.contains(m.mkb);
        // The first walked movement (latest discharge) with a class and a profile becomes the main
        // one, unless its diagnosis is excluded and its KSG is not a delivery KSG.
        if (s.mainClass.isEmpty() && !mkbClass.isEmpty() && !prof.isEmpty() && (!exclusionHit || delivery)) {
            s.mainClass = mkbClass;
            s.mainProfile = prof;
            s.mainKsg = k;
        }

        // Each movement starts on KSG 1 with m.days() (0 when unknown).
        WalkedMovement w{&m, k, static_cast<int>(m.days().value_or(0)), 1};
        // On KSG 1: same main profile or class and a KSG the rules keep with the main KSG, an
        // exclusion hit, or no own KSG outside intensive care. The ICU test reads the grouper's
        // profile, while the icuDays sum below reads the stored profile.
        const bool onKsg1 = ((prof == s.mainProfile || mkbClass == s.mainClass) && rules.staysWithKsg1(k, s.mainKsg)) ||
                            exclusionHit ||
                            !(hasOwnKsg(k) || intensiveCareProfile(prof));
        const bool comorbidityMkb = services.coefficients->isComorbidityMkb(g->Mkb());
        // A second st02.001 stay on the KSG-1 side belongs to KSG 2 and is linked to it.
        const bool pregnancy = onKsg1 && ksg1Booked && k == St02001;
        if (!onKsg1 || pregnancy)
            w.nKsg = 2;
        (w.nKsg == 1 ? s.ksg1Days : s.ksg2Days) += w.days;
        // Letters are appended as they come, so a class can appear more than once.
        if (comorbidityMkb)
            (w.nKsg == 1 ? s.ksg1Letters : s.ksg2Letters) += mkbClass;
        // ksg1Booked is set only after a KSG-1 movement, so the first st02.001 on the KSG-1 side
        // keeps KSG 1.
        if (onKsg1) {
            ksg1Booked = true;
            s.ksg1Codes << k;
        }
        // Intensive care of a pregnancy stay counts for KSG 2 only under an
        // obstetric main movement; its mark and scheme stay with KSG 1.
        KsgWalkSide& side = s.sides[onKsg1 ? 0 : 1];
        const bool icuOnKsg2 = !onKsg1 || (pregnancy && s.mainClass == QLatin1String("O"));
        // Intensive-care days count kdfact, not the walked days.
        if (intensiveCareProfile(m.prof))
            s.sides[icuOnKsg2 ? 1 : 0].icuDays += m.kdfact.value_or(0);
        if (m.sh.compare(QLatin1String("IT1"), Qt::CaseInsensitive) == 0 ||
            m.sh.compare(QLatin1String("IT2"), Qt::CaseInsensitive) == 0)
            side.intensiveTherapy = true;
        if (!m.sh.isEmpty())
            side.scheme = m.sh;
        // Set only when a delivery KSG is walked after the main class became O.
        if (delivery && s.mainClass == QLatin1String("O"))
            deliveryUnderO = true;
        s.movements.push_back(w);
    }

    if (deliveryUnderO)
        movePregnancyDays(rules, services, c, s);
    // Swaps only the day totals; links, letters and sides stay where the walk put them.
    if (notZero(c.ksg2()) && rules.exchangeList && rules.exchangeList->contains(c.ksg1))
        std::swap(s.ksg1Days, s.ksg2Days);
    // Without a stored KSG 2 everything merges into KSG 1 and every link is reset to 1, before any
    // of the KSG-2 settlements below.
    if (!c.row.hasKsg2()) {
        s.ksg1Days += s.ksg2Days;
        s.ksg2Days = 0;
        s.ksg1Letters += s.ksg2Letters;
        s.ksg2Letters.clear();
        KsgWalkSide& first = s.sides[0];
        const KsgWalkSide second = std::exchange(s.sides[1], KsgWalkSide());
        first.icuDays += second.icuDays;
        first.intensiveTherapy = first.intensiveTherapy || second.intensiveTherapy;
        if (first.scheme.isEmpty())
            first.scheme = second.scheme;
        for (WalkedMovement& w : s.movements)
            w.nKsg = 1;
        return s;
    }
    // A KSG 2 with no days first takes its carriers, then, for st36.011 where the period splits
    // it, the first stay.
    if (s.ksg2Days == 0)
        daysOfCarriedKsg2(c, s);
    if (rules.st36011Split && s.ksg2Days == 0 && c.ksg1.toLower() == St36011)
        splitSt36011(c, s);
    const bool ksg2Linked = std::any_of(s.movements.begin(), s.movements.end(),
                                        [](const WalkedMovement& w) { return w.nKsg == 2; });
    // Any link to KSG 2 ends the settlement; so does a case with no priced movement.
    if (ksg2Linked || s.movements.empty())
        return s;
    // A KSG 2 that no movement carries (the card holds it, the walk gave it
    // to none) is priced for the stay the walk ended on; KSG 1 keeps its days.
    if (rules.ksg2DaysOfLastWalked)
        s.ksg2Days = s.movements.back().days;
    // Only the link changes here; the days stay as set above.
    if (rules.firstMovementForKsg2 && s.movements.size() > 1 &&
        c.ksg2().startsWith(QLatin1String("ST"), Qt::CaseInsensitive))
        s.movements.back().nKsg = 2;
    return s;
}

namespace {

const Decimal Zero;
const Decimal One{1};
const Decimal Uplift114 = Decimal::parse("1.14");

// Every listed service code that occurs more than once among the services
// of the case adds the value of each of its kinds once.
Decimal repeatShare(KsgPipelineLookups& lookups, const std::vector<CaseService>& services)
{
    QHash<QString, int> counts;
    for (const CaseService& s : services)
        ++counts[s.code];
    Decimal share;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > 1)
            for (int kind : lookups.repeatKinds(it.key()))
                share += kslpStateShare(kind);
    return share;
}

bool hasService(const std::vector<CaseService>& services, const QStringList& codes, bool byPrefix)
{
    // With byPrefix a service matches any code it starts with, else only an equal code.
    for (const CaseService& s : services)
        for (const QString& code : codes)
            if (byPrefix ? s.code.startsWith(code) : s.code == code)
                return true;
    return false;
}

bool hasGeriatricService(const std::vector<CaseService>& services, bool byPrefix)
{
    static const QStringList codes{QStringLiteral("B01.007.001"), QStringLiteral("B01.007.002")};
    return hasService(services, codes, byPrefix);
}

bool hasA26Pair(const std::vector<CaseService>& services)
{
    static const QStringList first{
        QStringLiteral("A26.08.019.003"), QStringLiteral("A26.08.019.002"), QStringLiteral("A26.08.019"),
        QStringLiteral("A26.08.019.001"), QStringLiteral("A26.08.038.001"), QStringLiteral("A26.08.038.002"),
        QStringLiteral("A26.08.038.003"), QStringLiteral("A26.08.072"),     QStringLiteral("A26.08.073"),
        QStringLiteral("A26.09.019.001"), QStringLiteral("A26.09.019.002"), QStringLiteral("A26.09.019.003"),
        QStringLiteral("A26.09.036.001"), QStringLiteral("A26.09.036.002"), QStringLiteral("A26.09.036.003"),
        QStringLiteral("A26.09.083"),     QStringLiteral("A26.09.084")};
    static const QStringList second{QStringLiteral("A26.08.027"), QStringLiteral("A26.08.027.001")};
    // Both lists must match, each by exact code.
    return hasService(services, first, false) && hasService(services, second, false);
}

} // namespace

Money ksgDialysisPart(KsgPipelineLookups& lookups, const KsgCostCase& c, const std::vector<CaseService>& services,
                      CostTrail& trail)
{
    // Services are grouped by their list; those of a list no movement names are never priced.
    QHash<int, std::vector<const CaseService*>> byList;
    for (const CaseService& s : services)
        byList[s.listId].push_back(&s);
    // Counts per code and date; a list named by two movements counts its services twice.
    std::map<std::pair<QString, QDate>, int> groups;
    for (const CostMovement& m : c.movements)
        if (m.operListId != 0)
            for (const CaseService* s : byList.value(m.operListId))
                ++groups[{s->code, s->date}];
    Decimal sum;
    // Each price the lookup returns for that code and date is multiplied by the count: three
    // services at 100 add 300.
    for (const auto& [key, count] : groups)
        for (const Decimal& price : lookups.dialysisPrices(key.first, key.second))
            sum += price * Decimal(count);
    // The trail keeps the unrounded sum; the part is its Money conversion.
    trail.add(QStringLiteral("dialysis"), sum);
    return sum.toMoney();
}

namespace {

Decimal numberOf(const QString& text)
{
    // Text that does not parse counts as 0.
    return Decimal::fromText(text).value_or(Zero);
}

std::optional<Decimal> shareOf(CostReference& reference, const QString& ksg, const QDate& date)
{
    if (const KsgShareRow* row = reference.share(ksg, date))
        return row->doly;
    return std::nullopt;
}

} // namespace

KsgStayKoefs ksgStayKoefs(const KsgPipelineRules& rules, KsgPipelineServices& services, CostReference& reference,
                          KSGCostClass& calculator, const KsgCostCase& c, const KsgDaySplit& split)
{
    KsgCaseCoefficients& coef = *services.coefficients;
    const int days[] = {split.ksg1Days, split.ksg2Days};
    KsgStayKoefs k;
    // The loop runs for KSG 2 even when the case has none, then with its 0 days after the merge.
    for (int n : {1, 2}) {
        const bool surgical = services.lookups.surgical(rules.surgical, n == 1 ? c.ksg1 : c.ksg2());
        const int d = days[n - 1];
        (n == 1 ? calculator.ShortStayKoef : calculator.ShortStayKoefKsg2) =
            d > 3 ? One : coef.shortStay(reference, rules.shortStay, n, calculator, c, d, surgical);
        k.interrupted[n - 1] = n == 1 ? rules.interrupted(c, d, surgical) : rules.interruptedKsg2(c, d, surgical);
    }
    return k;
}

Money ksgMoneyPart(const KsgPipelineRules& r, const KsgPartInputs& given, const Decimal& base, const Decimal& percent,
                   CostTrail& trail)
{
    using cost::r4;
    KsgPartInputs in = given;
    // The KSLP is folded into the specific coefficient, rounded to four places, and no longer
    // added as a term.
    if (r.kslpInSpecific) {
        in.specific = r4(in.specific * in.kslp);
        in.kslp = Zero;
        trail.add(QStringLiteral("sk"), in.specific);
    }
    const Decimal factor = in.shortStay * in.interrupted;
    const Decimal chemoTerm = r4(base * in.chemo);
    Decimal amount;
    // Without a share row: (tariff × specific + KSLP term + chemo term) × percent / 100 ×
    // short-stay × interrupted. Tariff 10000, specific 1, KSLP and chemo 0, percent 100 and
    // factors 1 give 10000.00.
    if (!in.share) {
        // A period's fixed KSLP rate overrides base × 1.14.
        const Decimal kslpRate = r.fixedKslpRate.value_or(base * Uplift114);
        Decimal kslpTerm = kslpRate * in.kslp;
        // Only KSG 1's KSLP term is rounded first.
        if (in.first && r.kslpTermRounded)
            kslpTerm = r4(kslpTerm);
        amount = (Decimal::fromMoney(in.tariff) * in.specific + kslpTerm + chemoTerm) * percent *
                 Decimal::parse("0.01") * factor;
        if (r.amountRoundedFirst)
            amount = r4(amount);
    } else {
        const Decimal d = *in.share;
        trail.add(QStringLiteral("share"), d);
        // With a share row d: d 0.5, level 1, specific 1 gives 0.5 × 1 × 1 × 1.14 = 0.57; kf 1 at
        // base 20000 gives a = 20000 × (0.5 + 0.57) = 21400.
        const Decimal level = d * numberOf(in.levelText) * (r.shareWithSpecific ? in.specific : One) * Uplift114;
        const Decimal levelShare = r.shareLevelHalfUp ? cost::r4HalfUp(level) : r4(level);
        const Decimal a = numberOf(in.kfText) * base * ((One - d) + levelShare);
        Decimal v = (a + r4(in.kslp * base * Uplift114) + chemoTerm) * factor;
        if (r.shareRoundedFirst)
            v = r4(v);
        amount = v * percent * Decimal::parse("0.01");
    }
    // The part is rounded to two places once, whichever formula ran.
    const Money part = cost::round2(amount);
    trail.add(QStringLiteral("part"), Decimal::fromMoney(part));
    return part;
}

Money ksgPricedPart(const KsgPipelineRules& rules, CostReference& reference, const KSGCostClass& calculator,
                    const KsgCostCase& c, const KsgPartOf& part, const Decimal& base, const Decimal& percent,
                    CostTrail& trail)
{
    const bool first = part.nKsg == 1;
    KsgPartInputs in{part.tariff.tariff,
                     first ? calculator.SpecificKoef : calculator.SpecificKoefKsg2,
                     first ? calculator.ShortStayKoef : calculator.ShortStayKoefKsg2,
                     part.interrupted,
                     part.kslp,
                     part.chemo,
                     shareOf(reference, first ? c.ksg1 : c.ksg2(), latestOf(c)),
                     first ? calculator.KfText : calculator.KfTextKsg2,
                     first ? calculator.LevelKoefText : calculator.LevelKoefTextKsg2,
                     first};
    part.tariff.addTo(trail);
    trail.add(QStringLiteral("days"), Decimal(part.days));
    trail.add(QStringLiteral("specific"), in.specific);
    trail.add(QStringLiteral("shortStay"), in.shortStay);
    trail.add(QStringLiteral("interrupted"), in.interrupted);
    trail.add(QStringLiteral("kslp"), in.kslp);
    trail.add(QStringLiteral("base"), base);
    trail.add(QStringLiteral("percentage"), percent);
    // Chemo goes on KSG 1's trail only, matching the zero chemo of KSG 2's part.
    if (first)
        trail.add(QStringLiteral("chemo"), in.chemo);
    return ksgMoneyPart(rules, in, base, percent, trail);
}

bool hasKoefRecordOfKsg2(const KsgPipelineRules& rules, const KsgCostCase& c)
{
    // An empty KSG 2 is not "0", so it gets a record under koefRecordOfEmptyKsg2.
    return c.row.hasKsg2() || (rules.koefRecordOfEmptyKsg2 && c.ksg2() != QLatin1String("0"));
}

KsgCostOutcome ksgPipeline(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator, const KsgCostCase& c)
{
    if (!era.rules.pipeline || !run.pipeline)
        throw std::logic_error("the KSG cost pipeline needs its period's rules and the run's services");
    const KsgPipelineRules& rules = *era.rules.pipeline;
    KsgPipelineServices& sv = *run.pipeline;
    KsgCaseCoefficients& coef = *sv.coefficients;
    const QDate date = latestOf(c);

    // The split runs before tariffs, so a grouper failure throws even for a case whose era has no
    // tariff.
    const KsgDaySplit split = splitCaseDays(rules, sv, c);
    const std::vector<CaseService> services = sv.lookups.source().services(c.key.indef);
    const Decimal repeat = repeatShare(sv.lookups, services);

    const EraTariffs tariffs = eraTariffs(run, era, calculator, c);
    if (!tariffs.priced())
        return KsgCostOutcome::notPriced(tariffs.reason);

    coef.ageShares(run.reference, calculator, c);
    // Without a geriatric service both KSGs' age coefficients are zeroed.
    if (calculator.AgeKoef > Zero && !hasGeriatricService(services, rules.geriatricByPrefix)) {
        calculator.AgeKoef = Zero;
        calculator.AgeKoefKsg2 = Zero;
    }
    coef.specificKoefs(run.reference, calculator, c);
    const KsgStayKoefs stay = ksgStayKoefs(rules, sv, run.reference, calculator, c, split);
    const Decimal& interrupted1 = stay.interrupted[0];
    const Decimal& interrupted2 = stay.interrupted[1];

    const Decimal severe = Decimal::parse("0.6");
    Decimal comorbid1, comorbid2;
    // Each KSG gets 0.6 only when its own walked letters show a severe comorbidity.
    if (rules.comorbidityCounted(c)) {
        comorbid1 = coef.hasSevereComorbidity(c, split.ksg1Letters) ? severe : Zero;
        comorbid2 = coef.hasSevereComorbidity(c, split.ksg2Letters) ? severe : Zero;
    }
    const Decimal surgery = cost::r4(coef.combinedSurgeryKoef(run.reference, c));
    Decimal prm;
    // 0.6 when a movement of the case's organisation has profil 18 or 12, else 0.2.
    if (c.row.prM == 1) {
        const bool childProfile = std::any_of(c.movements.begin(), c.movements.end(), [&](const CostMovement& m) {
            return ofCaseLpu(m, c) && (m.profil == 18 || m.profil == 12);
        });
        prm = Decimal::parse(childProfile ? "0.6" : "0.2");
    }
    const Decimal rehab = rules.rehabShare && c.row.reab == 1 ? Decimal::parse("0.15") : Zero;
    const Decimal post = c.row.post == 1 ? Decimal::parse("0.2") : Zero;
    Decimal chemo;
    if (rules.chemoShare) {
        const int age = coef.ageYears(c);
        // Adults only: the chemo share needs an age above 18 and the period's rule over the case's
        // drug schemes.
        if (age > 18 && rules.chemoShare(c, age, sv.lookups.source().drugSchemes(c.key.indef)))
            chemo = Decimal::parse("0.63");
    }
    // 0.05 only when neither stored KSG is on the exception list and both A26 groups occur among
    // the services.
    const Decimal a26 = rules.a26Share && !a26ExceptionList().contains(c.ksg1) &&
                                !a26ExceptionList().contains(c.ksg2()) && hasA26Pair(services)
                            ? Decimal::parse("0.05")
                            : Zero;
    const Decimal kslp1 = calculator.AgeKoef + repeat + comorbid1 + surgery + prm + post + rehab + a26;
    // KSG 2's KSLP leaves out the repeat, surgery, rehabilitation and A26 shares.
    const Decimal kslp2 = calculator.AgeKoefKsg2 + prm + comorbid2 + post;

    KsgCostPricing p;
    const Decimal base = pipelineBaseRate(rules, date);
    const Decimal percent = rules.percentage(c, run.siteRules);
    p.parts.ksg1 = ksgPricedPart(rules, run.reference, calculator, c,
                                 {1, *tariffs.ksg1, split.ksg1Days, interrupted1, kslp1, chemo}, base, percent,
                                 p.trails[0]);
    // Without KSG 2 its part keeps its default value.
    if (c.row.hasKsg2())
        p.parts.ksg2 = ksgPricedPart(rules, run.reference, calculator, c,
                                     {2, *tariffs.ksg2, split.ksg2Days, interrupted2, kslp2, Zero}, base, percent,
                                     p.trails[1]);
    // Dialysis is always priced, into the third trail.
    p.parts.supplement = ksgDialysisPart(sv.lookups, c, services, p.trails[2]);

    for (const WalkedMovement& w : split.movements)
        p.links.push_back({w.movement->key, w.nKsg});
    p.candidates = split.candidates;
    // The records take repeat and surgery for both KSGs, although only kslp1 adds them.
    p.koef.push_back(calculator.koefRecord(1, c.ksg1, {interrupted1, One, repeat, comorbid1, surgery, One, prm}));
    if (hasKoefRecordOfKsg2(rules, c))
        p.koef.push_back(calculator.koefRecord(2, c.ksg2(), {interrupted2, Zero, repeat, comorbid2, surgery, One, prm}));
    return KsgCostOutcome::priced(std::move(p));
}

} // namespace taven
