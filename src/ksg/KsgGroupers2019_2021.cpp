/*
 * Sets the kernel switches for the 2019 to 2021 groupers and, for 2019 and 2020, replaces four
 * kernel look-ups with their older forms. ksgRulesOf2019To2021 starts from the 2024 rules and
 * turns later features off, and rulesOf2019To2020 adds its own switches on top of that. The
 * overrides read the kernel's table, further diagnoses, main diagnosis, scheme and operation list.
 * Each filters rows with selectRows and returns the first matching KSG code, or "0" when nothing
 * matches. The Shape given at construction chooses between exact and case-insensitive scheme
 * tests.
 */
#include "ksg/KsgGroupers2019_2021.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgRuleLookups.h"

#include <algorithm>

namespace taven {

using namespace ksg;
using F = KsgGroupingRule;

namespace {

// The result for no KSG found. It has the kernel's value, so the kernel's comparisons against its
// own constant also hold for codes returned from here.
const QString kNone = QStringLiteral("0");

} // namespace

KsgKernelRules ksgRulesOf2019To2021()
{
    // Every switch that is not set below keeps its 2024 value.
    KsgKernelRules r = KsgKernelRules::of2024();
    r.youngAdults = false;
    r.youngAdultRuleAfter = QDate();
    r.mkb3 = KsgKernelRules::Mkb3::Ignored;
    r.onkoOperLpuException = false;
    r.schemeCascadeKeepsWhenNoRule = false;
    r.skipSuptSchemes = false;
    r.polytraumaFirst = true;
    r.mergeExceptions = false;
    // Two runs of st37 codes, 1 to 7 and 11 to 23, which makes twenty in all. orderCandidates puts
    // the surgical KSG first whenever it is one of these.
    r.surgicalFirst = setOf(codeRun(QStringLiteral("st37."), 1, 7) + codeRun(QStringLiteral("st37."), 11, 23));
    r.surgicalSt36Override = false;
    r.st36017Override = false;
    return r;
}

KsgKernelRules KsgGrouper2019_2020::rulesOf2019To2020()
{
    // Builds on the shared 2019 to 2021 switches, so only what differs in 2019 and 2020 is set
    // here.
    KsgKernelRules r = ksgRulesOf2019To2021();
    // With ShortStay, GetDurationGroup uses shortStayClass instead of the four-class split.
    r.duration = KsgKernelRules::Duration::ShortStay;
    r.durationByIDiagnosis = false;
    r.durationByHaemRanges = false;
    r.excludeSt19038 = false;
    r.iRulesInOperation = false;
    r.secondarySchemeTest = false;
    r.congenitalHeartOperations = false;
    // finalOverrides sets the result code to the scheme's KSG whenever that KSG is one of these
    // st37 codes.
    r.schemeOverride = setOf(codeRun(QStringLiteral("st37."), 1, 23));
    return r;
}

KsgGrouper2019_2020::KsgGrouper2019_2020(const KsgEnvironment& env, KsgKernelRules rules, Shape shape,
                                         const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, std::move(rules), lpu, indef, date, sex), shape_(shape)
{
}

// Four look-ups in order, each returning at once on a hit: the diagnosis with the exact scheme and
// a matching further diagnosis, the diagnosis with the scheme, the operations with the scheme and
// no fraction band, and then the C00-C80 pseudo-diagnosis. Only the operation look-up needs a
// single rule; two or more give an empty code.
QString KsgGrouper2019_2020::GroupByScheme()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    auto laterScheme = [&](const Rule& r) {
        // schemeIgnoringCase relaxes only the later look-ups; the first look-up always compares sh
        // exactly.
        return shape_.schemeIgnoringCase ? r.isIgnoringCase(F::Sh, sh_) : r.is(F::Sh, sh_);
    };

    std::vector<int> rows = selectRows(t, t.withMkb(mkb_), [&](const Rule& r) {
        return r.is(F::Sh, sh_) && !r.isNull(F::Mkb2) && extras.contains(r.mkb2);
    });
    if (!rows.empty())
        return t.at(rows[0]).ksg;
    rows = selectRows(t, t.withMkb(mkb_), laterScheme);
    if (!rows.empty())
        return t.at(rows[0]).ksg;
    rows = selectRows(t, rowsWithNomkId(operations_),
                  [&](const Rule& r) { return laterScheme(r) && r.blank(F::Frakcii); });
    if (rows.size() == 1)
        return t.at(rows[0]).ksg;
    if (rows.size() > 1)
        return {};
    // Only a diagnosis from C00 to C80.99 reaches the pseudo-diagnosis look-up; any other
    // diagnosis stops here with kNone.
    if (!codeBetween(mkb_, u"C00", u"C80.99"))
        return kNone;
    rows = selectRows(t, t.withMkb(QStringLiteral("C00-C80")), laterScheme);
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KsgGrouper2019_2020::GroupByDiagnosisSecondary()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    // The first matching row decides even when several match, with no preference for rules whose
    // operation was performed.
    const std::vector<int> rows = selectRows(t, t.withMkb(mkb_), [&](const Rule& r) {
        return !r.isNull(F::Mkb2) && extras.contains(r.mkb2) &&
               (!shape_.schemeInDiagnosisSecondary || r.is(F::Sh, sh_));
    });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KsgGrouper2019_2020::GroupBySecondaryOperation(int a)
{
    const KsgGroupingTable& t = table();
    QStringList extras = extraDiagnoses();
    // The main diagnosis is removed, so a rule whose mkb2 equals the main diagnosis does not count
    // as a secondary match.
    extras.removeAll(mkb_);
    const std::vector<int> rows = selectRows(t, rowsWithNomkId(operations_), [&](const Rule& r) {
        // The rule's age must be at least the case's age group; for example, a rule with age 3
        // matches age groups up to 3.
        return r.blank(F::Mkb) && !r.isNull(F::Mkb2) && extras.contains(r.mkb2) && r.age >= a;
    });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KsgGrouper2019_2020::GroupByOperation(const QString& n, int a, int d)
{
    // The age-ordered look-up of an operation with several rules asks
    // nothing of sh here; when it finds no rule, the kernel's look-up (which
    // wants an empty sh) finds none either and goes on as these years do.
    const KsgGroupingTable& t = table();
    // Only operations with two or more rules take this older path; one rule or none goes straight
    // to the kernel.
    const std::span<const int> rows = t.withNomkId(n);
    if (rows.size() >= 2) {
        std::vector<int> strict = selectRows(t, rows, [&](const Rule& r) {
            return r.blank(F::Mkb) && r.blank(F::Mkb2) && strictAgeMatches(r.age, a);
        });
        // Sorted by rule age with table order kept among equal ages, so the rule with the lowest
        // age value wins.
        std::stable_sort(strict.begin(), strict.end(), [&t](int x, int y) { return t.at(x).age < t.at(y).age; });
        if (!strict.empty()) {
            const QString& ksg = t.at(strict[0]).ksg;
            // An empty KSG on the winning rule still decides: it becomes kNone instead of falling
            // through to the kernel.
            return ksg.isEmpty() ? kNone : ksg;
        }
    }
    return KsgGroupingKernel::GroupByOperation(n, a, d);
}

} // namespace taven
