/*
 * Runs the 2017–2018 order of grouping steps on the grouping kernel: Execute prepares the inputs,
 * lets a scheme decide first where the rules ask for it, then runs the therapeutic and surgical
 * steps, and chooses among candidates only while the result is still "0". The kernel rules given
 * to the constructor switch whole-stay reading, the scheme criterion, the cancer fall-back and
 * details of the table lookups. GroupByDiagnosis and GroupByOperationDiagnosis narrow the rows of
 * the in-memory grouping table through a fixed series of filters and give a KSG, "0" or an empty
 * string.
 */
#include "ksg/KSGClass072017.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgPeriods.h"
#include "ksg/KsgRuleLookups.h"
#include "ksg/KsgTables.h"

#include <algorithm>
#include <stdexcept>

namespace taven {

using namespace ksg;
using F = KsgGroupingRule;

namespace {

// The code of no KSG; Execute and therapeuticStep compare results against it.
const QString kNone = QStringLiteral("0");

bool hasOperation(const KsgGroupingRule& r)
{
    // A rule names an operation only when its NomkId is set and not empty.
    return !r.isNull(F::NomkId) && !r.nomkId.isEmpty();
}

} // namespace

// Delegates to the rules constructor with the P072017 period row.
KSGClass072017::KSGClass072017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P072017).kernel, key, date, sex)
{
}

KSGClass072017::KSGClass072017(const KsgEnvironment& env, KsgKernelRules rules, const CaseKey& key,
                               const QDate& date, int sex)
    : KsgGroupingKernel(env, std::move(rules), key, date, sex)
{
}

// ---------------------------------------------------------------- Execute

void KSGClass072017::Execute()
{
    try {
        prepareRun();
        // With the scheme criterion on and a scheme present, the scheme's KSG and its coefficient
        // become the result, and any code other than "0" skips the therapeutic step.
        if (rules().schemeCriterion && !m_sh.isEmpty()) {
            m_result.Code = GroupByScheme();
            m_result.Kf = GetKf(m_result.Code);
        }
        if (!m_mkb.isEmpty() && m_result.Code == kNone)
            therapeuticStep();
        // The surgical step runs whenever there are operations, unless the rules keep it to runs
        // where the result is still "0".
        if (!m_operations.isEmpty() && (!rules().surgicalOnlyWithoutScheme || m_result.Code == kNone))
            surgicalStep();
        // While the result is still "0", the ordered candidates decide, and a surgical KSG "5"
        // then replaces the choice.
        if (m_result.Code == kNone) {
            orderCandidates();
            m_result = ChooseCandidate();
            if (m_surgical.Code == QLatin1String("5"))
                m_result = m_surgical;
        }
    } catch (const DataError& e) {
        m_result = TKsg();
        m_failure = e.text();
    }
}

void KSGClass072017::prepareRun()
{
    requireEnvironment();
    // A grouper of one movement needs a movement unless its rules read the whole stay.
    if (!m_hasMovement && !rules().wholeStay)
        throw std::logic_error("a grouper of one movement runs on its movement");
    // Both step results are reset so that a repeated Execute does not carry the last run's
    // candidates.
    m_therapeutic = TKsg();
    m_surgical = TKsg();
    table();
    loadInputs();
    // The raw age group starts equal to the age group used by the steps.
    m_ageGroup = m_rawAgeGroup = GetAgeGroup();
    m_durationClass = GetDurationGroup();
}

void KSGClass072017::loadInputs()
{
    // One movement: its operations, then either the profile load or just its right-trimmed
    // diagnosis (empty when unset).
    if (!rules().wholeStay) {
        LoadOperations();
        if (rules().loadsProfile)
            LoadMovement();
        else
            m_mkb = m_movement.mkb.isValid() ? rtrimmed(m_movement.mkb.toString()) : QString();
        return;
    }

    // The stay: every movement of the case but those of profile 90.
    std::vector<const KsgCaseMovement*> stay;
    for (const KsgCaseMovement& m : caseMovements())
        if (m.prof != QLatin1String("90"))
            stay.push_back(&m);

    m_operations.clear();
    QList<int> lists;
    // Each operation list is read once even when several movements share it; id 0 means no list.
    for (const KsgCaseMovement* m : stay)
        if (m->operListId != 0 && !lists.contains(m->operListId))
            lists << m->operListId;
    for (int id : lists)
        m_operations += m_env.cases->operations(id);

    // The main diagnosis is that of the latest discharge, then the latest
    // admission, then the greatest code.
    const KsgCaseMovement* last = nullptr;
    for (const KsgCaseMovement* m : stay) {
        // ksgMainDiagnosisFrom decides whether the movement m takes over from the one kept so far.
        if (!last || ksgMainDiagnosisFrom(*last, *m))
            last = m;
    }
    // A stay with no movement outside profile 90 has no diagnosis.
    m_mkb = last ? last->mkb : QString();
}

int KSGClass072017::GetDurationGroup()
{
    std::optional<qint64> days;
    // Whole stay: earliest admission to latest discharge, skipping profile 90; if either date is
    // missing, days stays empty for shortStayClass.
    if (rules().wholeStay) {
        QDate first, latest;
        for (const KsgCaseMovement& m : caseMovements()) {
            if (m.prof == QLatin1String("90"))
                continue;
            if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
                first = m.dateIn;
            if (m.dateOut.isValid() && (!latest.isValid() || m.dateOut > latest))
                latest = m.dateOut;
        }
        if (first.isValid() && latest.isValid())
            days = first.daysTo(latest);
        return shortStayClass(days);
    }
    // Movements of the same profile as this one, whether or not MovProf is kept.
    const QString prof = m_movement.prof.isValid() ? rtrimmed(m_movement.prof.toString()) : QString();
    // Sums the days of every movement of this movement's trimmed profile, for example 2 and 3 days
    // giving 5; movements lacking a date add nothing, and if none has both, days stays empty.
    for (const KsgCaseMovement& m : caseMovements()) {
        if (m.prof == QLatin1String("90") || m.prof != prof)
            continue;
        if (m.dateIn.isValid() && m.dateOut.isValid())
            days = days.value_or(0) + m.dateIn.daysTo(m.dateOut);
    }
    return shortStayClass(days);
}

// ---------------------------------------------------------------- therapeutic steps

void KSGClass072017::therapeuticStep()
{
    const int a = m_ageGroup;
    const int d = m_durationClass;
    // Each later test runs only while the code is "0"; an empty string from GroupByDiagnosis stops
    // the cascade.
    QString code = GroupByPolytrauma();
    if (code == kNone)
        code = GroupByDiagnosisSecondary();
    if (code == kNone)
        code = GroupBySecondaryOperation(a);
    if (code == kNone)
        code = GroupByDiagnosis(a, d);
    // A cancer diagnosis is grouped again under the pseudo diagnosis "C.".
    if (startsWith(m_mkb, 'C')) {
        // The whole-stay classes retry only a plain "0", not an undecided cascade.
        const bool retry = rules().wholeStay ? code == kNone : noneOrEmpty(code);
        if (retry)
            code = withPseudoDiagnosis(QStringLiteral("C."), [&] { return GroupByDiagnosis(a, d); });
        // "130" is given only when the code is still "0" after the retry.
        if (rules().cancerFallback && code == kNone)
            code = QStringLiteral("130");
    }
    // The therapeutic candidate keeps its code with that code's coefficient.
    m_therapeutic = TKsg(code, GetKf(code));
}

QString KSGClass072017::GroupByDiagnosis(int a, int d)
{
    // The diagnosis cascade of the later years without the further-diagnosis
    // tests; the scheme of 2018 counts only where an empty one is asked for.
    const KsgGroupingTable& t = table();
    const std::span<const int> own = t.withMkb(m_mkb);
    const bool scheme = rules().schemeCriterion;
    // With the scheme criterion on, only rules without a scheme are counted.
    auto noScheme = [&](const Rule& r) { return !scheme || r.blank(F::Sh); };

    const std::vector<int> counted = selectRows(t, own, noScheme);
    // A single counted rule is taken only if exactly one operation-free rule also fits age, sex
    // and duration; otherwise the empty string ends the cascade.
    if (counted.size() == 1) {
        const std::vector<int> fit = selectRows(t, own, [&](const Rule& r) {
            return noScheme(r) && r.blank(F::NomkId) && ageMatches(r.age, a) && sexMatches(r.sex, m_sex) &&
                   durationMatches(r.duration, d);
        });
        return fit.size() == 1 ? t.at(fit[0]).ksg : QString();
    }
    if (counted.empty())
        return kNone;

    QString r;
    // Operation-free rules whose age strictly matches, the first after byAge ordering wins.
    const std::vector<int> strict = byAge(
        t, selectRows(t, own,
                      [&](const Rule& rule) { return rule.blank(F::NomkId) && strictAgeMatches(rule.age, a); }));
    if (!strict.empty())
        return t.at(strict[0]).ksg;

    // Operation-free rules of exactly the case's sex: one gives its KSG, several give the empty
    // string.
    const std::vector<int> bySex =
        selectRows(t, own, [&](const Rule& rule) { return rule.blank(F::NomkId) && rule.sex == m_sex; });
    if (bySex.size() == 1)
        r = t.at(bySex[0]).ksg;
    if (!bySex.empty())
        return r;

    // A single rule of the duration class becomes the fallback r, not yet returned; the rules may
    // look the diagnosis up in upper case here.
    if (d > 0) {
        const std::span<const int> rows = rules().durationLookupUpperCase ? t.withMkb(m_mkb.toUpper()) : own;
        const std::vector<int> byDuration =
            selectRows(t, rows, [&](const Rule& rule) { return rule.blank(F::NomkId) && rule.duration == d; });
        if (byDuration.size() == 1)
            r = t.at(byDuration[0]).ksg;
    }

    const std::vector<int> anyClass = selectRows(t, own, zeroClasses);
    const std::vector<int> operationRules = selectRows(t, own, hasOperation);
    if (anyClass.size() == 1) {
        // The one zeroClasses rule is taken if it has no operation, or, under the other rule set,
        // if the diagnosis has no operation rules at all.
        const bool taken = rules().singleAnyClassRule ? t.at(anyClass[0]).blank(F::NomkId) : operationRules.empty();
        if (taken)
            return t.at(anyClass[0]).ksg;
    }
    // Without operation rules the fallback r is the answer, possibly empty.
    if (operationRules.empty())
        return r;

    // The KSG of the best coefficient over each operation paired with the diagnosis.
    QString best = kNone;
    double bestKf = 0.0;
    for (const QString& op : m_operations)
        KeepBetterKsg(GroupByOperationDiagnosis(op, m_mkb, a, d), best, bestKf);
    if (best != kNone)
        return best;

    // Counted operation-free zeroClasses rules: one gives its KSG, none gives "0", several give
    // the fallback r.
    const std::vector<int> last =
        selectRows(t, own,
                   [&](const Rule& rule) { return noScheme(rule) && rule.blank(F::NomkId) && zeroClasses(rule); });
    if (last.size() == 1)
        return t.at(last[0]).ksg;
    return last.empty() ? kNone : r;
}

// ---------------------------------------------------------------- operation steps

QString KSGClass072017::GroupByOperationDiagnosis(const QString& n, const QString& m, int a, int d)
{
    const KsgGroupingTable& t = table();
    // Rows naming both this operation and this diagnosis.
    const std::vector<int> pair = selectRows(t, t.withNomkId(n), [&](const Rule& r) { return r.is(F::Mkb, m); });
    const std::vector<int> counted =
        rules().schemeCriterion ? selectRows(t, pair, [](const Rule& r) { return r.blank(F::Sh); }) : pair;
    auto any = [&](auto pred) {
        return std::any_of(pair.begin(), pair.end(), [&](int i) { return pred(t.at(i)); });
    };
    const QString found = [&]() -> QString {
        if (counted.size() == 1) {
            // Age, sex and duration are checked on any row of the pair, not only on the counted
            // one.
            const bool fits = any([&](const Rule& r) {
                return ageMatches(r.age, a) && sexMatches(r.sex, m_sex) && durationMatches(r.duration, d);
            });
            return fits ? t.at(counted[0]).ksg : kNone;
        }
        if (counted.empty())
            return kNone;
        // An ambiguous pair names no KSG in these years.
        if (any([&](const Rule& r) { return strictAgeMatches(r.age, a); }) ||
            any([&](const Rule& r) { return r.sex == m_sex; }))
            return kNone;
        // One row of the duration class decides; several make the pair give "0".
        if (d > 0) {
            const std::vector<int> byDuration = selectRows(t, pair, [&](const Rule& r) { return r.duration == d; });
            if (byDuration.size() == 1)
                return t.at(byDuration[0]).ksg;
            if (byDuration.size() > 1)
                return kNone;
        }
        const std::vector<int> anyClass = selectRows(t, pair, zeroClasses);
        return anyClass.size() == 1 ? t.at(anyClass[0]).ksg : kNone;
    }();
    // Codes of four or more characters become "0"; "233" passes.
    return found.size() >= 4 ? kNone : found;
}

} // namespace taven
