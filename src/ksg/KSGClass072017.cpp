#include "ksg/KSGClass072017.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgRuleLookups.h"
#include "ksg/KsgTables.h"

#include <algorithm>

namespace taven {

using namespace ksg;
using F = KsgGroupingRule;

namespace {

const QString kNone = QStringLiteral("0");

bool hasOperation(const KsgGroupingRule& r)
{
    return !r.isNull(F::NomkId) && !r.nomkId.isEmpty();
}

QStringList numbers(int from, int to)
{
    QStringList codes;
    for (int i = from; i <= to; ++i)
        codes << QString::number(i);
    return codes;
}

} // namespace

KsgKernelRules KSGClass072017::kernelRules(const char* table, const QDate& fixedDate, const QString& polytraumaCode,
                                           const QStringList& surgicalFirst, bool obstetricProfiles)
{
    KsgKernelRules r = KsgKernelRules::of2024();
    r.groupingTable = table;
    r.keepBetterDate = fixedDate;
    r.fractionsDate = fixedDate;
    r.kfDate = fixedDate; // no coefficient of these years depends on the case date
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
    r.fallbacks = {KsgFallback::CClass};
    r.congenitalHeartOperations = false;
    r.surgicalFirst = QSet<QString>(surgicalFirst.begin(), surgicalFirst.end());
    r.schemeOverride.clear();
    r.surgicalSt36Override = false;
    r.st36017Override = false;
    r.obstetricKsg = QStringLiteral("2");
    r.obstetricProfiles = obstetricProfiles;
    return r;
}

QStringList KSGClass072017::surgicalFirst2017()
{
    return numbers(307, 315);
}

QStringList KSGClass072017::surgicalFirst2018()
{
    return numbers(325, 331) + numbers(335, 342);
}

KSGClass072017::KSGClass072017(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env,
                     kernelRules(ksg_tables::Grouping072017, QDate(2017, 1, 1), QStringLiteral("220"),
                                 surgicalFirst2017(), true),
                     KsgNumericRules{}, lpu, indef, date, sex)
{
}

KSGClass072017::KSGClass072017(const KsgEnvironment& env, KsgKernelRules rules, KsgNumericRules numeric,
                               const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, std::move(rules), lpu, indef, date, sex), numeric_(numeric)
{
}

// ---------------------------------------------------------------- Execute

void KSGClass072017::Execute()
{
    try {
        prepareRun();
        if (numeric_.scheme && !sh_.isEmpty()) {
            result_.Code = GroupByScheme();
            result_.Kf = GetKf(result_.Code);
        }
        if (!mkb_.isEmpty() && result_.Code == kNone)
            therapeuticStep();
        if (!operations_.isEmpty() && (!numeric_.surgicalOnlyWithoutScheme || result_.Code == kNone))
            surgicalStep();
        if (result_.Code == kNone) {
            orderCandidates();
            result_ = ChooseCandidate();
            if (surgical_.Code == QLatin1String("5"))
                result_ = surgical_;
        }
    } catch (...) {
        result_ = TKsg();
    }
}

void KSGClass072017::prepareRun()
{
    if (!env_.reference || !env_.cases)
        throw KsgDataError(QStringLiteral("No grouping data source"));
    therapeutic_ = TKsg();
    surgical_ = TKsg();
    table();
    loadInputs();
    ageGroup_ = rawAgeGroup_ = GetAgeGroup();
    durationClass_ = GetDurationGroup();
}

void KSGClass072017::loadInputs()
{
    if (!numeric_.wholeStay) {
        LoadOperations();
        if (numeric_.loadsProfile)
            LoadMovement();
        else
            mkb_ = movement_.mkb.isValid() ? rtrimmed(movement_.mkb.toString()) : QString();
        return;
    }

    // The stay: every movement of the case but those of profile 90.
    std::vector<const KsgCaseMovement*> stay;
    for (const KsgCaseMovement& m : caseMovements())
        if (m.prof != QLatin1String("90"))
            stay.push_back(&m);

    operations_.clear();
    QList<int> lists;
    for (const KsgCaseMovement* m : stay)
        if (m->operListId != 0 && !lists.contains(m->operListId))
            lists << m->operListId;
    for (int id : lists)
        operations_ += env_.cases->operations(id);

    // The main diagnosis is that of the latest discharge, then the latest
    // admission, then the greatest code.
    const KsgCaseMovement* last = nullptr;
    for (const KsgCaseMovement* m : stay) {
        if (!last || ksgMainDiagnosisFrom(*last, *m))
            last = m;
    }
    mkb_ = last ? last->mkb : QString();
}

int KSGClass072017::GetDurationGroup()
{
    std::optional<qint64> days;
    if (numeric_.wholeStay) {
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
    const QString prof = movement_.prof.isValid() ? rtrimmed(movement_.prof.toString()) : QString();
    for (const KsgCaseMovement& m : caseMovements()) {
        if (m.prof == QLatin1String("90") || m.prof != prof)
            continue;
        if (m.dateIn.isValid() && m.dateOut.isValid())
            days = days.value_or(0) + m.dateIn.daysTo(m.dateOut);
    }
    return shortStayClass(days);
}

const QStringList& KSGClass072017::secondaryDiagnoses()
{
    if (!numeric_.wholeStay)
        return extraDiagnoses();
    if (!staySecondary_) {
        QStringList diagnoses;
        QList<int> lists;
        for (const KsgCaseMovement& m : caseMovements())
            if (m.prof != QLatin1String("90") && m.mkbListId != 0 && !lists.contains(m.mkbListId))
                lists << m.mkbListId;
        for (int id : lists)
            diagnoses += env_.cases->extraDiagnoses(id);
        staySecondary_ = diagnoses;
    }
    return *staySecondary_;
}

// ---------------------------------------------------------------- therapeutic steps

void KSGClass072017::therapeuticStep()
{
    const int a = ageGroup_;
    const int d = durationClass_;
    QString code = GroupByPolytrauma();
    if (code == kNone)
        code = GroupByDiagnosisSecondary();
    if (code == kNone)
        code = GroupBySecondaryOperation(a);
    if (code == kNone)
        code = GroupByDiagnosis(a, d);
    if (startsWith(mkb_, 'C')) {
        // The whole-stay classes retry only a plain "0", not an undecided cascade.
        const bool retry = numeric_.wholeStay ? code == kNone : noneOrEmpty(code);
        if (retry)
            code = withPseudoDiagnosis(QStringLiteral("C."), [&] { return GroupByDiagnosis(a, d); });
        if (numeric_.cancerFallback && code == kNone)
            code = QStringLiteral("130");
    }
    therapeutic_ = TKsg(code, GetKf(code));
}

QString KSGClass072017::GroupByScheme()
{
    // Exact scheme, no class conditions; the first look-up with a row decides.
    const KsgGroupingTable& t = table();
    const QStringList& extras = secondaryDiagnoses();
    const std::span<const int> own = t.withMkb(mkb_);
    std::vector<int> rows = selectRows(t, own, [&](const Rule& r) {
        return r.is(F::Sh, sh_) && !r.isNull(F::Mkb2) && extras.contains(r.mkb2);
    });
    if (rows.empty())
        rows = selectRows(t, own, [&](const Rule& r) { return r.is(F::Sh, sh_); });
    if (rows.empty())
        rows = selectRows(t, rowsWithNomkId(operations_), [&](const Rule& r) { return r.is(F::Sh, sh_); });
    if (rows.empty() && codeBetween(mkb_, u"C00", u"C80.99"))
        rows = selectRows(t, t.withMkb(QStringLiteral("C00-C80")), [&](const Rule& r) { return r.is(F::Sh, sh_); });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KSGClass072017::GroupByPolytrauma()
{
    QStringList diagnoses = secondaryDiagnoses();
    diagnoses << mkb_;
    const std::vector<int> regions = env_.reference->polytrauma().regions(diagnoses);
    if (regions.size() < 2 || regions[0] != 0)
        return kNone;
    if (regions.size() >= 3 || regions[1] == 7)
        return rules().polytraumaCode;
    return kNone;
}

QString KSGClass072017::GroupByDiagnosisSecondary()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = secondaryDiagnoses();
    const std::vector<int> rows =
        selectRows(t, t.withMkb(mkb_), [&](const Rule& r) { return !r.isNull(F::Mkb2) && extras.contains(r.mkb2); });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KSGClass072017::GroupBySecondaryOperation(int a)
{
    const KsgGroupingTable& t = table();
    QStringList extras = secondaryDiagnoses();
    extras.removeAll(mkb_);
    const std::vector<int> rows = selectRows(t, rowsWithNomkId(operations_), [&](const Rule& r) {
        return r.blank(F::Mkb) && !r.isNull(F::Mkb2) && extras.contains(r.mkb2) && r.age >= a;
    });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KSGClass072017::GroupByDiagnosis(int a, int d)
{
    // The diagnosis cascade of the later years without the further-diagnosis
    // tests; the scheme of 2018 counts only where an empty one is asked for.
    const KsgGroupingTable& t = table();
    const std::span<const int> own = t.withMkb(mkb_);
    const bool scheme = numeric_.scheme;
    auto noScheme = [&](const Rule& r) { return !scheme || r.blank(F::Sh); };

    const std::vector<int> counted = selectRows(t, own, noScheme);
    if (counted.size() == 1) {
        const std::vector<int> fit = selectRows(t, own, [&](const Rule& r) {
            return noScheme(r) && r.blank(F::NomkId) && ageMatches(r.age, a) && sexMatches(r.sex, sex_) &&
                   durationMatches(r.duration, d);
        });
        return fit.size() == 1 ? t.at(fit[0]).ksg : QString();
    }
    if (counted.empty())
        return kNone;

    QString r;
    const std::vector<int> strict = byAge(
        t, selectRows(t, own,
                      [&](const Rule& rule) { return rule.blank(F::NomkId) && strictAgeMatches(rule.age, a); }));
    if (!strict.empty())
        return t.at(strict[0]).ksg;

    const std::vector<int> bySex =
        selectRows(t, own, [&](const Rule& rule) { return rule.blank(F::NomkId) && rule.sex == sex_; });
    if (bySex.size() == 1)
        r = t.at(bySex[0]).ksg;
    if (!bySex.empty())
        return r;

    if (d > 0) {
        const std::span<const int> rows = numeric_.durationUpperCase ? t.withMkb(mkb_.toUpper()) : own;
        const std::vector<int> byDuration =
            selectRows(t, rows, [&](const Rule& rule) { return rule.blank(F::NomkId) && rule.duration == d; });
        if (byDuration.size() == 1)
            r = t.at(byDuration[0]).ksg;
    }

    const std::vector<int> anyClass = selectRows(t, own, zeroClasses);
    const std::vector<int> operationRules = selectRows(t, own, hasOperation);
    if (anyClass.size() == 1) {
        const bool taken = numeric_.singleAnyClassRule ? t.at(anyClass[0]).blank(F::NomkId) : operationRules.empty();
        if (taken)
            return t.at(anyClass[0]).ksg;
    }
    if (operationRules.empty())
        return r;

    QString best = kNone;
    double bestKf = 0.0;
    for (const QString& op : operations_)
        KeepBetterKsg(GroupByOperationDiagnosis(op, mkb_, a, d), best, bestKf);
    if (best != kNone)
        return best;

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
    const std::vector<int> rules = selectRows(t, t.withNomkId(n), [&](const Rule& r) { return r.is(F::Mkb, m); });
    const std::vector<int> counted =
        numeric_.scheme ? selectRows(t, rules, [](const Rule& r) { return r.blank(F::Sh); }) : rules;
    auto any = [&](auto pred) {
        return std::any_of(rules.begin(), rules.end(), [&](int i) { return pred(t.at(i)); });
    };
    const QString found = [&]() -> QString {
        if (counted.size() == 1) {
            const bool fits = any([&](const Rule& r) {
                return ageMatches(r.age, a) && sexMatches(r.sex, sex_) && durationMatches(r.duration, d);
            });
            return fits ? t.at(counted[0]).ksg : kNone;
        }
        if (counted.empty())
            return kNone;
        // An ambiguous pair names no KSG in these years.
        if (any([&](const Rule& r) { return strictAgeMatches(r.age, a); }) ||
            any([&](const Rule& r) { return r.sex == sex_; }))
            return kNone;
        if (d > 0) {
            const std::vector<int> byDuration = selectRows(t, rules, [&](const Rule& r) { return r.duration == d; });
            if (byDuration.size() == 1)
                return t.at(byDuration[0]).ksg;
            if (byDuration.size() > 1)
                return kNone;
        }
        const std::vector<int> anyClass = selectRows(t, rules, zeroClasses);
        return anyClass.size() == 1 ? t.at(anyClass[0]).ksg : kNone;
    }();
    return found.size() >= 4 ? kNone : found;
}

QString KSGClass072017::GroupByOperation(const QString& n, int a, int d)
{
    const KsgGroupingTable& t = table();
    const std::span<const int> rows = t.withNomkId(n);
    const bool cancer = startsWith(mkb_, 'C');
    auto diagnosisRule = [&](const Rule& r) {
        return r.is(F::Mkb, mkb_) || (cancer && r.is(F::Mkb, QStringLiteral("C.")));
    };

    QString result;
    if (rows.size() == 1) {
        const Rule& r = t.at(rows[0]);
        const bool diagnosis = diagnosisRule(r) || (r.blank(F::Mkb) && r.blank(F::Mkb2));
        result = ageMatches(r.age, a) && sexMatches(r.sex, sex_) && durationMatches(r.duration, d) && diagnosis
                     ? r.ksg
                     : kNone;
    } else if (rows.empty()) {
        result = kNone;
    } else {
        result = [&]() -> QString {
            const std::vector<int> strict = byAge(t, selectRows(t, rows, [&](const Rule& r) {
                return r.blank(F::Mkb) && r.blank(F::Mkb2) && strictAgeMatches(r.age, a);
            }));
            if (!strict.empty())
                return t.at(strict[0]).ksg;
            const std::vector<int> bySex =
                selectRows(t, rows, [&](const Rule& r) { return r.blank(F::Mkb) && r.sex == sex_; });
            if (bySex.size() == 1)
                return t.at(bySex[0]).ksg;
            if (bySex.size() > 1)
                return {};
            if (d > 0) {
                const std::vector<int> byDuration = selectRows(t, rows, [&](const Rule& r) {
                    return r.blank(F::Mkb) && r.blank(F::Mkb2) && r.duration == d;
                });
                if (byDuration.size() == 1)
                    return t.at(byDuration[0]).ksg;
                if (byDuration.size() > 1)
                    return {};
            }
            const std::vector<int> anyClass =
                selectRows(t, rows, [&](const Rule& r) { return zeroClasses(r) && r.blank(F::Mkb2); });
            if (anyClass.size() == 1 && t.at(anyClass[0]).blank(F::Mkb))
                return t.at(anyClass[0]).ksg;

            const std::vector<int> diagnosisRules =
                selectRows(t, rows, [&](const Rule& r) { return r.blank(F::Mkb2) && diagnosisRule(r); });
            if (diagnosisRules.empty()) {
                const std::vector<int> single =
                    selectRows(t, rows, [&](const Rule& r) { return zeroClasses(r) && r.blank(F::Mkb); });
                return single.size() == 1 ? t.at(single[0]).ksg : kNone;
            }
            const QString exact = GroupByOperationDiagnosis(n, mkb_, a, d);
            const QString cls = cancer ? GroupByOperationDiagnosis(n, QStringLiteral("C."), a, d) : kNone;
            if (exact == kNone)
                return cls;
            if (cls == kNone)
                return exact;
            // Both at the fixed date of the class; a tie keeps the exact one.
            QString best = exact;
            double bestKf = GetKf(exact);
            KeepBetterKsg(cls, best, bestKf);
            return best;
        }();
    }
    return result.isEmpty() ? kNone : result;
}

QString KSGClass072017::GroupByOperations(int a, int d)
{
    QString best = kNone;
    double bestKf = 0.0;
    for (const QString& op : operations_) {
        const QString cur = GroupByOperation(op, a, d);
        KeepBetterKsg(cur, best, bestKf);
        if (numeric_.operationsToCandidateList)
            appendCandidate(cur);
    }
    return best;
}

} // namespace taven
