/*
 * Groups one movement into a KSG. Execute prepares the inputs, runs the scheme, therapeutic
 * (diagnosis) and surgical (operation) look-ups, orders the two resulting candidates, lets
 * chooseCandidate pick one and then applies the final overrides. Each look-up narrows the grouping
 * table through an index (by diagnosis, scheme, operation or KSG) and a predicate. It yields a KSG
 * code, kNone, or an empty string when rules tie. The KsgKernelRules in m_rules switch steps per
 * period, and subclasses replace the virtual look-ups. The table, the case movements and the
 * further diagnoses are loaded once and cached. m_sh, m_result and the candidate list are shared
 * state that the steps read and update in a fixed order.
 */
#include "ksg/KsgGroupingKernel.h"

#include "ksg/KsgCandidateChoice.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgRuleLookups.h"
#include "ksg/KsgTables.h"
#include "platform/UserDialogs.h"

#include <algorithm>
#include <stdexcept>

namespace taven {

using namespace ksg;
using F = KsgGroupingRule;

namespace {

// The result for no KSG found. The steps compare against it to decide whether to go on to the next
// look-up.
const QString kNone = QStringLiteral("0");

// Counts distinct KSG codes over the rows, so several rules that lead to the same KSG still count
// as one decision. For example, rows giving st01.001, st01.001 and st02.002 count 2.
int distinctKsgCount(const KsgGroupingTable& t, const std::vector<int>& rows)
{
    QSet<QString> codes;
    for (int i : rows)
        codes.insert(t.at(i).ksg);
    return static_cast<int>(codes.size());
}

// Row numbers of both, in stored order, each once.
std::vector<int> merged(const std::vector<int>& a, std::span<const int> b, std::span<const int> c = {})
{
    std::vector<int> out(a);
    out.insert(out.end(), b.begin(), b.end());
    out.insert(out.end(), c.begin(), c.end());
    // Sorting and then removing duplicates leaves row numbers ascending, which is table order with
    // each row once. For example, {5,2} and {2,9} give {2,5,9}.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

// Only stores the rules; nothing is read until Execute runs.
KsgGroupingKernel::KsgGroupingKernel(const KsgEnvironment& env, KsgKernelRules rules, const CaseKey& key,
                                     const QDate& date, int sex)
    : KsgGrouper(env, key, date, sex), m_rules(std::move(rules))
{
}

// ---------------------------------------------------------------- Execute

void KsgGroupingKernel::Execute()
{
    // The order matters. prepareRun fills the diagnosis, scheme, age and duration that every later
    // step reads. schemeStep seeds m_result, which therapeuticStep may raise. orderCandidates
    // needs both the therapeutic and the surgical KSG.
    try {
        prepareRun();
        schemeStep();
        // When LoadMovement cleared the diagnosis, the therapeutic step is skipped and
        // m_therapeutic stays as prepareRun reset it.
        if (!m_mkb.isEmpty())
            therapeuticStep();
        if (!m_operations.isEmpty())
            surgicalStep();
        orderCandidates();
        m_result = ChooseCandidate();
        // st02.004 as the surgical KSG replaces whatever ChooseCandidate picked.
        if (m_surgical.Code == QLatin1String("st02.004"))
            m_result = m_surgical;
        // Runs last so that the scheme and st36 overrides win over the chosen candidate.
        finalOverrides();
    } catch (const DataError& e) {
        // Data the run cannot group by: the protocol's "0", the reason for the caller.
        m_result = TKsg();
        m_failure = e.text();
    }
}

void KsgGroupingKernel::prepareRun()
{
    requireEnvironment();
    // A logic_error is not caught by Execute's DataError handler, so it reaches the caller.
    if (!m_hasMovement)
        throw std::logic_error("a grouper of one movement runs on its movement");
    // Reset so that a second Execute does not carry over the KSGs of the previous run.
    m_therapeutic = TKsg();
    m_surgical = TKsg();
    // table() chooses and caches the table on first use; later runs keep the cached table.
    m_table = &table();
    LoadOperations();
    LoadMovement();
    const int g = GetAgeGroup();
    // The unfolded group is kept because GroupByOperation's young-adult test needs group 7 before
    // any folding.
    m_rawAgeGroup = g;
    m_ageGroup = m_rules.youngAdults ? foldAgeGroup(g) : g;
    // Runs after LoadMovement because it compares each movement's profile and diagnosis with
    // m_movProf and m_mkb.
    m_durationClass = GetDurationGroup();
}

void KsgGroupingKernel::schemeStep()
{
    if (m_sh.isEmpty())
        return;
    m_result.Code = GroupByScheme();
    // The coefficient is stored with the code because the later steps compare against m_result.Kf.
    m_result.Kf = GetKf(m_result.Code);
    if (!noneOrEmpty(m_result.Code))
        appendCandidate(m_result.Code);

    // Only a movement with a drug-scheme list goes on to try further schemes.
    const QVariant& onkKey = m_movement.onkSlList;
    if (onkKey.isNull() || onkKey.toString().isEmpty())
        return;
    // The scheme whose KSG wins stays the movement's scheme for the rest of
    // the run (the final overrides look it up again), not the last one tried.
    QString winner = m_sh;
    // Each further scheme regroups with m_sh set to it. A result is dropped only when the kept Kf
    // is strictly higher, so a tie goes to the later scheme: with kept 1.2 and new 1.2, the new
    // scheme becomes the winner.
    for (const QString& scheme : m_env.cases->drugSchemes(ksgListKey(onkKey))) {
        // Empty schemes are skipped, and so are supt schemes when skipSuptSchemes is on.
        if (scheme.isEmpty() || (m_rules.skipSuptSchemes && scheme.startsWith(QLatin1String("supt"))))
            continue;
        const TKsg kept = m_result;
        m_sh = scheme;
        m_result.Code = GroupByScheme();
        m_result.Kf = GetKf(m_result.Code);
        // Every tried scheme's KSG goes to appendCandidate, even one that then loses on its
        // coefficient.
        if (!noneOrEmpty(m_result.Code))
            appendCandidate(m_result.Code);
        if (kept.Kf > m_result.Kf)
            m_result = kept;
        else
            winner = scheme;
    }
    m_sh = winner;
}

void KsgGroupingKernel::therapeuticStep()
{
    const int a = m_ageGroup;
    const int d = m_durationClass;
    QString code = kNone;

    // Priority order: polytrauma, then a further-diagnosis rule, then a secondary-operation rule,
    // then the main diagnosis cascade. The first result that is not kNone wins.
    if (m_rules.polytraumaFirst)
        code = GroupByPolytrauma();
    if (code == kNone) {
        code = GroupByDiagnosisSecondary();
        // With st38Rule on, st38.001 stands only for movement profile 116; for any other profile
        // the search goes on.
        if (m_rules.st38Rule && code == QLatin1String("st38.001") && m_movProf != QLatin1String("116"))
            code = kNone;
        if (code == kNone)
            code = GroupBySecondaryOperation(a);
        if (code == kNone) {
            // With secondarySchemeTest on and a scheme KSG already found, the diagnosis cascade
            // runs only when the diagnosis-restricted scheme look-up disagrees with m_result. When
            // they agree, code stays kNone and the scheme result stands.
            if (!m_rules.secondarySchemeTest || noneOrEmpty(m_result.Code))
                code = GroupByDiagnosis(a, d);
            else if (GroupBySchemeSecondary() != m_result.Code)
                code = GroupByDiagnosis(a, d);
        }
    }

    // Radiotherapy fractions compete with the scheme result.
    const QString f = GroupByFractions(m_rules.fractionsDate);
    if (!noneOrEmpty(f)) {
        appendCandidate(f);
        if (m_result.Code == kNone) {
            // Only the code is set here; the merge below rereads GetKf(m_result.Code) before it
            // compares.
            m_result.Code = f;
        } else {
            const double k = GetKf(f);
            if (k > m_result.Kf)
                m_result = TKsg(f, k);
        }
    }

    // Fallbacks run in the period's order until one yields a code. A fallback that was tried may
    // still leave kNone or an empty string, and then the next fallback runs.
    for (KsgFallback fallback : m_rules.fallbacks) {
        if (!noneOrEmpty(code))
            break;
        bool tried = false;
        const QString found = therapeuticFallback(fallback, a, d, tried);
        if (tried)
            code = found;
    }

    // Congenital heart defects: the operations decide, whatever was found.
    if (m_rules.congenitalHeartOperations && startsWith(m_mkb, 'Q') && codeBetween(m_mkb, u"Q20", u"Q28.99")) {
        const QStringList operations = consideredOperations();
        code = withPseudoDiagnosis(QStringLiteral("Q20-Q28"), [&] {
            QString c = code;
            for (const QString& op : operations)
                c = GroupByOperationDiagnosis(op, QStringLiteral("Q20-Q28"), a, d);
            if (noneOrEmpty(c))
                c = GroupByDiagnosis(a, d);
            return c;
        });
        // Outside the pseudo-diagnosis, the movement's own diagnosis gets a last try.
        if (noneOrEmpty(code))
            code = GroupByDiagnosis(a, d);
    }

    if (!noneOrEmpty(code)) {
        appendCandidate(code);
        if (m_result.Code == kNone) {
            m_result.Code = code;
        } else {
            // Refreshes m_result.Kf, because the fraction branch may have set its code without a
            // coefficient.
            const double k = GetKf(code);
            m_result.Kf = GetKf(m_result.Code);
            // With mergeExceptions on, st36.012 never displaces the current result, and a current
            // st19.105 is never displaced.
            const bool barred = m_rules.mergeExceptions && (code == QLatin1String("st36.012") ||
                                                           m_result.Code == QLatin1String("st19.105"));
            if (k > m_result.Kf && !barred)
                m_result = TKsg(code, k);
        }
    }
    // m_therapeutic carries the merged result, scheme KSG included, for orderCandidates to
    // compare. code is used only when nothing was merged into m_result.
    if (m_result.Code != kNone)
        code = m_result.Code;
    m_therapeutic = TKsg(code, GetKf(code));
}

QString KsgGroupingKernel::therapeuticFallback(KsgFallback fallback, int a, int d, bool& tried)
{
    // tried tells the caller whether the diagnosis fell within the fallback's class; only then
    // does the returned code replace the current one.
    tried = true;
    const QString& m = m_mkb;
    auto diagnosis = [&](const char* pseudo) {
        return withPseudoDiagnosis(QString::fromLatin1(pseudo), [&] { return GroupByDiagnosis(a, d); });
    };
    // The scheme fallbacks run the diagnosis cascade with the movement's scheme, and the others
    // run it with no scheme.
    auto scheme = [&](const char* pseudo) {
        const QString s = m_sh;
        return withPseudoDiagnosis(QString::fromLatin1(pseudo), [&] { return GroupByDiagnosisScheme(a, d, s); });
    };
    switch (fallback) {
    case KsgFallback::C00_C80:
        if (startsWith(m, 'C') && secondDigit(m) <= 8 && codeBetween(m, u"C00", u"C80.99"))
            return diagnosis("C00-C80");
        break;
    case KsgFallback::D00_D09:
        if (startsWith(m, 'D') && secondDigit(m) <= 8 && codeBetween(m, u"D00", u"D09.99"))
            return diagnosis("D00-D09");
        break;
    // A looser test than D00_D09: any D diagnosis whose second digit is 0, with no range check.
    case KsgFallback::D00_D09_D0:
        if (startsWith(m, 'D') && secondDigit(m) == 0)
            return diagnosis("D00-D09");
        break;
    case KsgFallback::C81_C96:
        if (startsWith(m, 'C') && codeBetween(m, u"C81", u"C96.99"))
            return scheme("C81-C96");
        break;
    case KsgFallback::D45_D47:
        if (startsWith(m, 'D') && codeBetween(m, u"D45", u"D47.99"))
            return scheme("D45-D47");
        break;
    case KsgFallback::CClass:
        if (startsWith(m, 'C'))
            return diagnosis("C.");
        break;
    case KsgFallback::IClass:
        if (startsWith(m, 'I') && secondDigit(m) <= 8)
            return diagnosis("I.");
        break;
    case KsgFallback::Q20_Q28:
        if (startsWith(m, 'Q') && secondDigit(m) <= 8 && codeBetween(m, u"Q20", u"Q28.99"))
            return diagnosis("Q20-Q28");
        break;
    }
    // No class matched, so the caller keeps its current code.
    tried = false;
    return {};
}

void KsgGroupingKernel::surgicalStep()
{
    // GroupByOperations keeps the operation KSG with the highest coefficient.
    m_surgical.Code = GroupByOperations(m_ageGroup, m_durationClass);
    m_surgical.Kf = GetKf(m_surgical.Code);
}

void KsgGroupingKernel::orderCandidates()
{
    m_candidates.clear();
    // Surgical goes first when its KSG is in surgicalFirst or when its Kf is at least the
    // therapeutic Kf, so ties favour surgical: 0.9 against 0.9 puts surgical first.
    if (m_rules.surgicalFirst.contains(m_surgical.Code) || m_therapeutic.Kf <= m_surgical.Kf) {
        AddCandidate(m_surgical);
        AddCandidate(m_therapeutic);
    } else {
        AddCandidate(m_therapeutic);
        AddCandidate(m_surgical);
    }
}

void KsgGroupingKernel::finalOverrides()
{
    // Reruns the scheme look-up with m_sh as schemeStep left it, that is the winning scheme. An
    // empty result skips every override, the st36 one included.
    const QString s = GroupByScheme();
    if (s.isEmpty())
        return;
    // Only the code is replaced; Kf stays that of the chosen candidate.
    if (m_rules.schemeOverride.contains(s))
        m_result.Code = s;
    // Codes st36 9 to 11, built once on the first call.
    static const QSet<QString> st36 = setOf(codeRun(QStringLiteral("st36."), 9, 11));
    if (m_rules.surgicalSt36Override && st36.contains(m_surgical.Code))
        m_result.Code = m_surgical.Code;
    // Unlike the other overrides, this one also sets Kf.
    if (m_rules.st36017Override && s == QLatin1String("st36.017") && m_result.Code == QLatin1String("st24.002"))
        m_result = TKsg(s, GetKf(s));
}

// ---------------------------------------------------------------- inputs

const KsgGroupingTable& KsgGroupingKernel::table()
{
    if (!m_table) {
        requireEnvironment();
        // The later table is used only when the rules name one and the case date falls on or after
        // laterTableFrom. An invalid date on either side keeps the period's table.
        const bool later = m_rules.laterGroupingTable && m_rules.laterTableFrom.isValid() &&
                           m_caseDate.isValid() && m_caseDate >= m_rules.laterTableFrom;
        m_table = &m_env.reference->groupingTable(later ? m_rules.laterGroupingTable : m_rules.groupingTable);
    }
    return *m_table;
}

void KsgGroupingKernel::LoadMovement()
{
    // An invalid diagnosis clears m_mkb, which makes Execute skip the therapeutic step.
    if (!m_movement.mkb.isValid()) {
        m_mkb.clear();
        m_mkbClass.clear();
        return;
    }
    m_mkb = rtrimmed(m_movement.mkb.toString());
    m_mkbClass = m_mkb.left(1);
    // A missing profile or scheme also clears the diagnosis, so the therapeutic step is skipped.
    // m_movProf and m_sh are then not read from this movement.
    if (!m_movement.prof.isValid() || !m_movement.sh.isValid()) {
        m_mkb.clear();
        m_mkbClass.clear();
        return;
    }
    m_movProf = rtrimmed(m_movement.prof.toString());
    m_sh = rtrimmed(m_movement.sh.toString());
}

void KsgGroupingKernel::LoadOperations()
{
    if (!m_movement.operListId.isValid())
        throw KsgDataError(QStringLiteral("The movement to group has no operation list column"));
    m_operations = m_env.cases->operations(ksgListKey(m_movement.operListId));
}

const std::vector<KsgCaseMovement>& KsgGroupingKernel::caseMovements()
{
    // Loaded once per grouper from the case key; every later call returns the cached list.
    if (!m_caseMovements) {
        requireEnvironment();
        m_caseMovements = m_env.cases->movements(m_key);
    }
    return *m_caseMovements;
}

const QStringList& KsgGroupingKernel::extraDiagnoses()
{
    if (!m_extraDiagnoses) {
        // Without wholeStay, only this movement's list is read. With wholeStay, the lists of every
        // movement are read, except profile 90 and id 0, each list once. They are joined in
        // movement order, so a diagnosis on two lists appears twice.
        if (!m_rules.wholeStay) {
            m_extraDiagnoses = m_env.cases->extraDiagnoses(ksgListKey(m_movement.mkbListId));
        } else {
            QStringList diagnoses;
            QList<int> lists;
            for (const KsgCaseMovement& m : caseMovements())
                if (m.prof != QLatin1String("90") && m.mkbListId != 0 && !lists.contains(m.mkbListId))
                    lists << m.mkbListId;
            for (int id : lists)
                diagnoses += m_env.cases->extraDiagnoses(id);
            m_extraDiagnoses = diagnoses;
        }
    }
    return *m_extraDiagnoses;
}

int KsgGroupingKernel::GetAgeGroup()
{
    QDate first;
    // The age group is taken at the earliest valid admission date. With no valid date, first stays
    // invalid and is passed to ageGroup as it is.
    for (const KsgCaseMovement& m : caseMovements())
        if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
            first = m.dateIn;
    return ageGroup(first, m_env.cases->birthDate(m_key), m_rules.youngAdults);
}

int KsgGroupingKernel::GetDurationGroup()
{
    const bool haem = m_rules.durationByHaemRanges &&
                      (codeBetween(m_mkb, u"D45", u"D47.99") || codeBetween(m_mkb, u"C81", u"C96.99"));
    // The I-class switch and the haematology ranges extend the sum to movements under other
    // profiles that have the same diagnosis.
    const bool byDiagnosis = (m_rules.durationByIDiagnosis && m_mkbClass == QLatin1String("I")) || haem;
    // Stays empty when no counted movement has both dates, and reaches the class functions empty.
    std::optional<qint64> days;
    for (const KsgCaseMovement& m : caseMovements()) {
        if (m.prof == QLatin1String("90"))
            continue;
        if (m.prof != m_movProf && !(byDiagnosis && m.mkb == m_mkb))
            continue;
        // Days add across movements, so 3 and 4 give 7. A same-day movement adds 0 but still makes
        // days non-empty.
        if (m.dateIn.isValid() && m.dateOut.isValid())
            days = days.value_or(0) + m.dateIn.daysTo(m.dateOut);
    }
    return m_rules.duration == KsgKernelRules::Duration::FourClasses ? durationClass(days) : shortStayClass(days);
}

QStringList KsgGroupingKernel::consideredOperations()
{
    // Starts from this movement's operations. For an I-class diagnosis it adds the operations of
    // every movement with the same diagnosis, profile 90 excluded.
    QStringList codes;
    try {
        codes = m_operations;
        if (m_mkbClass == QLatin1String("I"))
            for (const KsgCaseMovement& m : caseMovements())
                if (m.prof != QLatin1String("90") && m.mkb == m_mkb)
                    codes += m_env.cases->operations(m.operListId);
    } catch (const KsgDataError& e) {
        // By default a read failure propagates. With operationReadFailureShown it is shown to the
        // user when dialogs exist, and no operations are considered.
        if (!m_rules.operationReadFailureShown)
            throw;
        if (m_env.dialogs)
            m_env.dialogs->message(e.text(), MessageKind::Error);
        return {};
    }
    // Duplicates arise when this movement's own list is read again through caseMovements.
    codes.removeDuplicates();
    return codes;
}

// ---------------------------------------------------------------- coefficients and choice

double KsgGroupingKernel::GetKf(const QString& code)
{
    // The period's fixed kfDate takes precedence over the case date. A code with no coefficient
    // gets 0.
    const QDate at = m_rules.kfDate.isValid() ? m_rules.kfDate : m_caseDate;
    return m_env.reference->coefficients().kfAt(code, at).value_or(0.0);
}

void KsgGroupingKernel::KeepBetterKsg(const QString& code, QString& best, double& bestKf)
{
    if (code == best)
        return;
    // Reads coefficients at keepBetterDate, not at GetKf's date. A code with no coefficient there
    // is never kept, and a tie keeps the earlier best.
    const std::optional<double> kf = m_env.reference->coefficients().kfAt(code, m_rules.keepBetterDate);
    if (kf && *kf > bestKf) {
        best = code;
        bestKf = *kf;
    }
}

int KsgGroupingKernel::IndexOfCandidate(const QString& code) const
{
    return ksg::indexOfCandidate(m_candidates, code);
}

TKsg KsgGroupingKernel::ChooseCandidate()
{
    return ksg::chooseCandidate(m_candidates, *m_env.reference, m_caseDate);
}

// ---------------------------------------------------------------- rule tests

bool KsgGroupingKernel::mkb3Free(const Rule& r, bool cascade) const
{
    // Tested needs a blank mkb3, NotInCascades lets cascade callers pass any mkb3, and Ignored
    // passes every rule.
    switch (m_rules.mkb3) {
    case KsgKernelRules::Mkb3::Tested: return r.blank(F::Mkb3);
    case KsgKernelRules::Mkb3::NotInCascades: return cascade || r.blank(F::Mkb3);
    case KsgKernelRules::Mkb3::Ignored: return true;
    }
    return true;
}

bool KsgGroupingKernel::extraMatch(const Rule& r, const QStringList& extras) const
{
    // A null mkb2 never matches. With extraClassC, the pseudo-code C. matches any further
    // diagnosis that starts with C.
    if (r.isNull(F::Mkb2))
        return false;
    if (m_rules.extraClassC && r.mkb2 == QLatin1String("C."))
        return std::any_of(extras.begin(), extras.end(), [](const QString& e) { return startsWith(e, 'C'); });
    return extras.contains(r.mkb2);
}

std::vector<int> KsgGroupingKernel::rowsWithNomkId(const QStringList& codes)
{
    std::vector<int> rows;
    // Merging after each code keeps rows in table order with no duplicates, so rows[0] is the
    // earliest table row whatever the operation order.
    for (const QString& code : codes)
        rows = merged(rows, table().withNomkId(code));
    return rows;
}

QString KsgGroupingKernel::applyCovidSchemes(const QString& found) const
{
    // Lower-cased so that RB3COV and rb3cov map alike; these schemes replace whatever KSG was
    // found.
    const QString s = m_sh.toLower();
    if (s == QLatin1String("rb3cov"))
        return QStringLiteral("st37.021");
    if (s == QLatin1String("rb4cov"))
        return QStringLiteral("st37.022");
    if (s == QLatin1String("rb5cov"))
        return QStringLiteral("st37.023");
    return found;
}

// ---------------------------------------------------------------- scheme steps

QString KsgGroupingKernel::GroupByScheme()
{
    // Only the Of2022 cascade goes on below; every other setting uses its own cascade.
    if (m_rules.schemeCascade == KsgKernelRules::SchemeCascade::Of2018)
        return schemeCascadeOf2018();
    if (m_rules.schemeCascade != KsgKernelRules::SchemeCascade::Of2022)
        return olderSchemeCascade();

    // Every look-up goes through the rules of its diagnosis and scheme, so
    // that the step does not grow with the table.
    const KsgGroupingTable& t = table();
    const int a = m_ageGroup;
    const QStringList& extras = extraDiagnoses();
    // A look-up decides when all its rows lead to one KSG, even through several rules.
    auto found = [&](const std::vector<int>& rows) { return distinctKsgCount(t, rows) == 1; };
    auto bySchemeWithExtra = [&](const Rule& r) {
        return ageMatches(r.age, a) && r.blank(F::NomkId) && r.is(F::Sh, m_sh) && extraMatch(r, extras);
    };

    // First: the diagnosis's rules with the exact scheme, no operation, the right age and a
    // matching further diagnosis. Then the same for rules with no diagnosis.
    std::vector<int> rows = selectRows(t, t.withMkbAndShWithoutOperation(m_mkb, m_sh), bySchemeWithExtra);
    if (found(rows))
        return applyCovidSchemes(t.at(rows[0]).ksg);
    rows = selectRows(t, t.withMkbAndShWithoutOperation(QString(), m_sh), bySchemeWithExtra);
    if (found(rows))
        return applyCovidSchemes(t.at(rows[0]).ksg);

    auto diagnosisOrNone = [&](const Rule& r) {
        return r.is(F::Mkb, m_mkb) || (r.blank(F::Mkb) && r.blank(F::Mkb2) && mkb3Free(r, false));
    };
    // Rules of the diagnosis or of none, with the scheme compared ignoring case. merged keeps
    // table order, so rows[0] is the first table row.
    const std::vector<int> ownOrNone = merged({}, t.withMkbAndShWithoutOperationIgnoringCase(m_mkb, m_sh),
                                              t.withMkbAndShWithoutOperationIgnoringCase(QString(), m_sh));
    rows = selectRows(t, ownOrNone,
                      [&](const Rule& r) { return ageMatches(r.age, a) && r.blank(F::NomkId) && diagnosisOrNone(r); });
    if (found(rows))
        return applyCovidSchemes(t.at(rows[0]).ksg);

    const bool cancer = codeBetween(m_mkb, u"C00", u"C80.99");
    const QString range = cancer ? QStringLiteral("C00-C80")
                          : codeBetween(m_mkb, u"D00", u"D09.99") ? QStringLiteral("D00-D09") : QString();
    if (!range.isEmpty()) {
        rows = selectRows(t, t.withMkbAndShWithoutOperationIgnoringCase(range, m_sh), [&](const Rule& r) {
            return ageMatches(r.age, a) && r.blank(F::NomkId) && r.isIgnoringCase(F::Sh, m_sh);
        });
        if (found(rows))
            return applyCovidSchemes(t.at(rows[0]).ksg);
    }

    // Operation rules of the diagnosis or of none, with the scheme and no fraction band.
    const std::vector<int> byOperation = selectRows(t, rowsWithNomkId(m_operations), [&](const Rule& r) {
        return ageMatches(r.age, a) && diagnosisOrNone(r) && r.isIgnoringCase(F::Sh, m_sh) && r.blank(F::Frakcii);
    });
    const int kinds = distinctKsgCount(t, byOperation);
    QString result;
    if (kinds == 1) {
        result = t.at(byOperation[0]).ksg;
    } else if (kinds == 0) {
        result = kNone;
        if (cancer) {
            rows = selectRows(t, t.withMkbAndShIgnoringCase(QStringLiteral("C00-C80"), m_sh),
                          [&](const Rule& r) { return ageMatches(r.age, a) && r.isIgnoringCase(F::Sh, m_sh); });
            if (!rows.empty())
                result = t.at(rows[0]).ksg;
        }
    } else {
        // Operations lead to several KSGs: narrowed to rules of the exact diagnosis. If still
        // ambiguous, result stays empty.
        rows = selectRows(t, byOperation, [&](const Rule& r) { return r.is(F::Mkb, m_mkb); });
        if (found(rows))
            result = t.at(rows[0]).ksg;
    }
    return applyCovidSchemes(result);
}

QString KsgGroupingKernel::olderSchemeCascade()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    const int a = m_ageGroup;
    // July 2021 asks for exactly one rule and for the age condition; the
    // years before take the first rule found.
    const bool single = m_rules.schemeCascade == KsgKernelRules::SchemeCascade::SingleWithAge;
    // In SingleWithAge mode every look-up also tests the age group, and it decides only with
    // exactly one row. Otherwise the first row of any non-empty look-up decides. With two matching
    // rows, the older mode takes the first KSG, while single mode goes on to the next look-up.
    auto select = [&](const auto& rows, auto pred) {
        std::vector<int> out;
        for (int i : rows)
            if ((!single || ageMatches(t.at(i).age, a)) && pred(t.at(i)))
                out.push_back(i);
        return out;
    };
    auto decides = [&](const std::vector<int>& rows) { return single ? rows.size() == 1 : !rows.empty(); };
    auto covid = [&](const QString& found) { return m_rules.schemeCovidCodes ? applyCovidSchemes(found) : found; };
    auto scheme = [&](const Rule& r) {
        return m_rules.schemeIgnoringCase ? r.isIgnoringCase(F::Sh, m_sh) : r.is(F::Sh, m_sh);
    };

    std::vector<int> rows =
        select(t.withMkb(m_mkb), [&](const Rule& r) { return r.is(F::Sh, m_sh) && extraMatch(r, extras); });
    if (decides(rows))
        return covid(t.at(rows[0]).ksg);
    rows = select(t.withMkb(m_mkb), [&](const Rule& r) { return (!single || r.blank(F::NomkId)) && scheme(r); });
    if (decides(rows))
        return covid(t.at(rows[0]).ksg);

    const std::vector<int> byOperation =
        select(rowsWithNomkId(m_operations), [&](const Rule& r) { return scheme(r) && r.blank(F::Frakcii); });
    QString found;
    // One operation rule decides in every mode. Several decide only in single mode, and only
    // through a single rule of the exact diagnosis; otherwise found stays empty.
    if (byOperation.size() == 1) {
        found = t.at(byOperation[0]).ksg;
    } else if (byOperation.empty()) {
        found = kNone;
        if (codeBetween(m_mkb, u"C00", u"C80.99")) {
            const QString c00 = QStringLiteral("C00-C80");
            const std::span<const int> ofScheme =
                m_rules.schemeIgnoringCase ? t.withMkbAndShIgnoringCase(c00, m_sh) : t.withMkbAndSh(c00, m_sh);
            rows = select(ofScheme, scheme);
            if (!rows.empty())
                found = t.at(rows[0]).ksg;
        }
    } else if (single) {
        rows = select(byOperation, [&](const Rule& r) { return r.is(F::Mkb, m_mkb); });
        if (rows.size() == 1)
            found = t.at(rows[0]).ksg;
    }
    return covid(found);
}

QString KsgGroupingKernel::schemeCascadeOf2018()
{
    // The exact scheme, no class conditions; the first look-up with a rule decides.
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    const std::span<const int> own = t.withMkb(m_mkb);
    auto scheme = [&](const Rule& r) { return r.is(F::Sh, m_sh); };
    // Goes from the narrowest look-up to the widest: further diagnosis, diagnosis, operations,
    // then C00-C80. Age, sex and fraction columns are not tested.
    std::vector<int> rows = selectRows(t, own, [&](const Rule& r) { return scheme(r) && extraMatch(r, extras); });
    if (rows.empty())
        rows = selectRows(t, own, scheme);
    if (rows.empty())
        rows = selectRows(t, rowsWithNomkId(m_operations), scheme);
    if (rows.empty() && codeBetween(m_mkb, u"C00", u"C80.99"))
        rows = selectRows(t, t.withMkbAndSh(QStringLiteral("C00-C80"), m_sh), scheme);
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KsgGroupingKernel::GroupBySchemeSecondary()
{
    const KsgGroupingTable& t = table();
    const int a = m_ageGroup;
    const QStringList& extras = extraDiagnoses();
    const std::span<const int> own = t.withMkb(m_mkb);

    std::vector<int> rows = selectRows(t, own, [&](const Rule& r) {
        return ageMatches(r.age, a) && extraMatch(r, extras) && r.is(F::Sh, m_sh);
    });
    // The first two look-ups need exactly one row and otherwise go on. Several rows in the
    // operation look-up leave the result empty.
    if (rows.size() == 1)
        return applyCovidSchemes(t.at(rows[0]).ksg);
    rows = selectRows(t, own, [&](const Rule& r) {
        return ageMatches(r.age, a) && r.isNull(F::NomkId) && r.isIgnoringCase(F::Sh, m_sh);
    });
    if (rows.size() == 1)
        return applyCovidSchemes(t.at(rows[0]).ksg);
    rows = selectRows(t, own, [&](const Rule& r) {
        return ageMatches(r.age, a) && !r.isNull(F::NomkId) && m_operations.contains(r.nomkId) &&
               r.isIgnoringCase(F::Sh, m_sh) && r.blank(F::Frakcii);
    });
    if (rows.size() == 1)
        return applyCovidSchemes(t.at(rows[0]).ksg);
    QString result;
    if (rows.empty()) {
        result = kNone;
        if (codeBetween(m_mkb, u"C00", u"C80.99")) {
            rows = selectRows(t, t.withMkbAndShIgnoringCase(QStringLiteral("C00-C80"), m_sh),
                          [&](const Rule& r) { return ageMatches(r.age, a) && r.isIgnoringCase(F::Sh, m_sh); });
            if (!rows.empty())
                result = t.at(rows[0]).ksg;
        }
    }
    return applyCovidSchemes(result);
}

// ---------------------------------------------------------------- diagnosis steps

QString KsgGroupingKernel::GroupByDiagnosisSecondary()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    const std::vector<int> rows = selectRows(t, t.withMkb(m_mkb), [&](const Rule& r) {
        return extraMatch(r, extras) && (!m_rules.schemeInDiagnosisSecondary || r.is(F::Sh, m_sh));
    });
    // With diagnosisSecondaryFirstRow set, the first row decides. Otherwise, among two or more
    // rows, a rule whose operation was performed is preferred, falling back to the first row.
    if (m_rules.diagnosisSecondaryFirstRow)
        return rows.empty() ? kNone : t.at(rows[0]).ksg;
    if (rows.size() < 2)
        return rows.empty() ? kNone : t.at(rows[0]).ksg;
    const std::vector<int> withOperation = selectRows(t, rows, [&](const Rule& r) {
        return !r.isNull(F::NomkId) && m_operations.contains(r.nomkId);
    });
    return t.at(withOperation.empty() ? rows[0] : withOperation[0]).ksg;
}

QString KsgGroupingKernel::GroupBySecondaryOperation(int a)
{
    const KsgGroupingTable& t = table();
    QStringList extras = extraDiagnoses();
    extras.removeAll(m_mkb);
    const std::vector<int> rows = selectRows(t, rowsWithNomkId(m_operations), [&](const Rule& r) {
        // The age comparison is on raw values: a rule of age 3 matches age groups up to 3.
        return r.blank(F::Mkb) && extraMatch(r, extras) && r.age >= a;
    });
    return rows.empty() ? kNone : t.at(rows[0]).ksg;
}

QString KsgGroupingKernel::GroupByPolytrauma()
{
    QStringList diagnoses = extraDiagnoses();
    // The main diagnosis joins the further diagnoses before they are mapped to regions.
    diagnoses << m_mkb;
    const std::vector<int> regions = m_env.reference->polytrauma().regions(diagnoses);
    // Needs at least two regions with 0 first. Then three or more, or 7 in second place, give
    // polytraumaCode: {0,7} and {0,3,5} qualify, {0,3} does not.
    if (regions.size() < 2 || regions[0] != 0)
        return kNone;
    if (regions.size() >= 3 || regions[1] == 7)
        return m_rules.polytraumaCode;
    return kNone;
}

QString KsgGroupingKernel::GroupByDiagnosis(int a, int d)
{
    return diagnosisCascade(a, d, nullptr);
}

QString KsgGroupingKernel::GroupByDiagnosisScheme(int a, int d, const QString& scheme)
{
    // Only the scheme variant goes through the covid mapping.
    return applyCovidSchemes(diagnosisCascade(a, d, &scheme));
}

QString KsgGroupingKernel::diagnosisCascade(int a, int d, const QString* scheme)
{
    const KsgGroupingTable& t = table();
    const bool withScheme = scheme != nullptr;
    // Every look-up below asks for the scheme (or for none), so the rules of
    // the diagnosis and scheme are all it reads: the pseudo-diagnoses
    // ("C00-C80", "C.") have many rules, most of them of other schemes.
    const QString schemeKey = withScheme ? *scheme : QString();
    const std::span<const int> own = t.withMkbAndSh(m_mkb, schemeKey);
    // The look-ups of rules without an operation read only those.
    const std::span<const int> ownWithoutOperation = t.withMkbAndShWithoutOperation(m_mkb, schemeKey);
    auto schemeOk = [&](const Rule& r) { return withScheme ? r.is(F::Sh, *scheme) : r.blank(F::Sh); };
    // Every rule looked at: no further diagnosis, the scheme (or none).
    auto base = [&](const Rule& r) { return r.blank(F::Mkb2) && mkb3Free(r, true) && schemeOk(r); };
    // The scheme cascade also asks the age condition of its later look-ups.
    auto ageIf = [&](const Rule& r) { return !withScheme || ageMatches(r.age, a); };

    // First counts the rules of the diagnosis and scheme, ignoring age, sex and duration. Exactly
    // one rule must then fit the case's classes, or the result is empty; no rule gives kNone.
    const RowCount counted = countRows(t, own, [&](const Rule& r) {
        return r.blank(F::Mkb2) && schemeOk(r) && (!withScheme || mkb3Free(r, true));
    });
    if (counted.count == 1) {
        const std::vector<int> fit = selectRows(t, ownWithoutOperation, [&](const Rule& r) {
            return base(r) && r.blank(F::NomkId) && ageMatches(r.age, a) && sexMatches(r.sex, m_sex) &&
                   durationMatches(r.duration, d);
        });
        return fit.size() == 1 ? t.at(fit[0]).ksg : QString();
    }
    if (counted.count == 0)
        return kNone;

    QString r;
    // With several rules, strict-age rules come first in byAge order. The scheme cascade also
    // requires the exact duration class here.
    const std::vector<int> strict = byAge(t, selectRows(t, ownWithoutOperation, [&](const Rule& rule) {
        return base(rule) && rule.blank(F::NomkId) && strictAgeMatches(rule.age, a) &&
               (!withScheme || rule.duration == d);
    }));
    if (!strict.empty())
        return t.at(strict[0]).ksg;

    const std::vector<int> bySex = selectRows(t, ownWithoutOperation, [&](const Rule& rule) {
        return base(rule) && rule.blank(F::NomkId) && rule.sex == m_sex && ageIf(rule);
    });
    // A single sex-specific rule sets r. Any sex-specific rule ends the cascade, and several leave
    // r empty.
    if (bySex.size() == 1)
        r = t.at(bySex[0]).ksg;
    if (!bySex.empty())
        return r;

    // Duration class 0 skips this look-up. A single duration rule only sets r, which the later
    // steps can still override.
    if (d > 0) {
        const std::span<const int> rows = m_rules.durationLookupUpperCase
                                              ? t.withMkbAndShWithoutOperation(m_mkb.toUpper(), schemeKey)
                                              : ownWithoutOperation;
        const std::vector<int> byDuration = selectRows(t, rows, [&](const Rule& rule) {
            return base(rule) && rule.blank(F::NomkId) && rule.duration == d && ageIf(rule);
        });
        if (byDuration.size() == 1)
            r = t.at(byDuration[0]).ksg;
    }

    const RowCount anyClass =
        countRows(t, own, [&](const Rule& rule) { return base(rule) && zeroClasses(rule) && ageIf(rule); });
    auto operationRule = [&](const Rule& rule) {
        return base(rule) && !rule.isNull(F::NomkId) && !rule.nomkId.isEmpty() && ageIf(rule);
    };
    const bool withOperation = countRows(t, own, operationRule, 1).count > 0;
    // A single class-free rule decides only when the diagnosis has no operation rules.
    if (anyClass.count == 1 && !withOperation)
        return t.at(anyClass.first).ksg;

    const bool iRules = m_rules.iRulesInOperationDiagnosis && m_mkbClass == QLatin1String("I");
    const bool iOperationRule =
        iRules && countRows(t, t.withMkbAndSh(QStringLiteral("I."), schemeKey), operationRule, 1).count > 0;
    // With no operation rules for the diagnosis or for I., r is the answer, possibly empty.
    if (!withOperation && !iOperationRule)
        return r;

    static const QSet<QString> onkoPseudo = {QStringLiteral("C00-C80"), QStringLiteral("C97"),
                                             QStringLiteral("D00-D09")};
    // For the oncology pseudo-diagnoses outside the scheme cascade, an organisation missing from
    // onkoOperLpu looks up no operations. cur then stays kNone, and so does best.
    const bool skipOperations = !withScheme && m_rules.onkoOperLpuException && onkoPseudo.contains(m_mkb) &&
                                !m_env.onkoOperLpu.contains(m_key.lpu);
    QString best = kNone;
    double bestKf = 0.0;
    QString cur = kNone;
    // Across all considered operations, the KSG with the highest coefficient at keepBetterDate
    // wins.
    for (const QString& op : consideredOperations()) {
        if (!skipOperations)
            cur = GroupByOperationDiagnosis(op, m_mkb, a, d);
        KeepBetterKsg(cur, best, bestKf);
    }
    if (best != kNone)
        return best;

    const RowCount last = countRows(t, ownWithoutOperation, [&](const Rule& rule) {
        return base(rule) && rule.blank(F::NomkId) && zeroClasses(rule);
    });
    if (last.count == 1)
        return t.at(last.first).ksg;
    // With no class-free rule left the result is kNone, unless the scheme cascade keeps r under
    // schemeCascadeKeepsWhenNoRule. Several such rules also keep r.
    if (last.count == 0 && !(withScheme && m_rules.schemeCascadeKeepsWhenNoRule))
        return kNone;
    return r;
}

QString KsgGroupingKernel::GroupByFractions(const QDate& date)
{
    const std::optional<int> count = m_env.cases->fractions(ksgListKey(m_movement.onkSlList));
    // No fraction count, or a count of zero, means no radiotherapy KSG.
    if (!count || *count <= 0)
        return kNone;
    const QString band = fractionBand(*count);
    const KsgGroupingTable& t = table();
    QString best;
    double bestKf = 0.0;
    // For each operation it tries the rules of its fraction band and scheme, then the band without
    // a scheme, then st19.041 without a scheme. Only a single rule counts. The highest coefficient
    // at date wins, and an empty string comes back when no operation qualifies.
    for (const QString& op : m_operations) {
        const std::span<const int> rows = t.withNomkId(op);
        std::vector<int> found =
            selectRows(t, rows, [&](const Rule& r) { return r.is(F::Frakcii, band) && r.is(F::Sh, m_sh); });
        if (found.empty())
            found = selectRows(t, rows, [&](const Rule& r) { return r.is(F::Frakcii, band) && r.blank(F::Sh); });
        if (found.empty())
            found = selectRows(
                t, rows, [&](const Rule& r) { return r.is(F::Ksg, QStringLiteral("st19.041")) && r.blank(F::Sh); });
        if (found.size() != 1)
            continue;
        const QString& ksg = t.at(found[0]).ksg;
        const std::optional<double> kf = m_env.reference->coefficients().kfAt(ksg, date);
        if (kf && *kf > bestKf) {
            best = ksg;
            bestKf = *kf;
        }
    }
    return best;
}

// ---------------------------------------------------------------- operation steps

QString KsgGroupingKernel::GroupByOperationDiagnosis(const QString& n, const QString& m, int a, int d)
{
    const KsgGroupingTable& t = table();
    const bool iRules = m_rules.iRulesInOperationDiagnosis && startsWith(m_mkb, 'I');
    const std::vector<int> rules = selectRows(t, t.withNomkId(n), [&](const Rule& r) {
        if (m_rules.excludeSt19038 && (r.isNull(F::Ksg) || r.ksg == QLatin1String("st19.038")))
            return false;
        return r.is(F::Mkb, m) || (iRules && r.is(F::Mkb, QStringLiteral("I.")));
    });
    const std::vector<int> plain = selectRows(t, rules, [](const Rule& r) { return r.blank(F::Sh); });
    // A single scheme-free rule decides when any of the operation's rules, not necessarily that
    // one, fits the age, sex and duration.
    if (plain.size() == 1) {
        const bool fits = std::any_of(rules.begin(), rules.end(), [&](int i) {
            const Rule& r = t.at(i);
            return ageMatches(r.age, a) && sexMatches(r.sex, m_sex) && durationMatches(r.duration, d);
        });
        return fits ? t.at(plain[0]).ksg : kNone;
    }
    if (plain.empty())
        return kNone;
    auto any = [&](auto pred) { return std::any_of(rules.begin(), rules.end(), [&](int i) { return pred(t.at(i)); }); };
    // With several scheme-free rules, the fixed strings 6000, 5000 or 4000 come back for a
    // strict-age match, an exact-sex match or several duration matches. Callers then pass them on
    // like any other code.
    if (any([&](const Rule& r) { return strictAgeMatches(r.age, a); }))
        return QStringLiteral("6000");
    if (any([&](const Rule& r) { return r.sex == m_sex; }))
        return QStringLiteral("5000");
    if (d > 0) {
        const std::vector<int> byDuration = selectRows(t, rules, [&](const Rule& r) { return r.duration == d; });
        if (byDuration.size() == 1)
            return t.at(byDuration[0]).ksg;
        if (byDuration.size() > 1)
            return QStringLiteral("4000");
    }
    const std::vector<int> anyClass =
        selectRows(t, rules, [](const Rule& r) { return r.duration == 0 && r.sex == 0 && r.age == 0; });
    return anyClass.size() == 1 ? t.at(anyClass[0]).ksg : kNone;
}

QString KsgGroupingKernel::GroupByOperation(const QString& n, int a, int d)
{
    const KsgGroupingTable& t = table();
    const std::span<const int> rows = t.withNomkId(n);
    const bool cancer = startsWith(m_mkb, 'C');

    QString result;
    // A single rule must fit age, sex and duration, and its diagnosis must be exact, C. for a C
    // diagnosis, or none; otherwise kNone.
    if (rows.size() == 1) {
        const Rule& r = t.at(rows[0]);
        const bool diagnosis = r.is(F::Mkb, m_mkb) || (r.is(F::Mkb, QStringLiteral("C.")) && cancer) ||
                               (r.blank(F::Mkb) && r.blank(F::Mkb2) && mkb3Free(r, true));
        result = ageMatches(r.age, a) && sexMatches(r.sex, m_sex) && durationMatches(r.duration, d) && diagnosis
                     ? r.ksg
                     : kNone;
    } else if (rows.empty()) {
        result = kNone;
    } else {
        result = [&]() -> QString {
            const std::vector<int> strict = byAge(t, selectRows(t, rows, [&](const Rule& r) {
                // operationStrictIgnoresSh lets rules with a scheme count in the strict-age step.
                return r.blank(F::Mkb) && r.blank(F::Mkb2) && (m_rules.operationStrictIgnoresSh || r.blank(F::Sh)) &&
                       strictAgeMatches(r.age, a);
            }));
            if (!strict.empty())
                return t.at(strict[0]).ksg;
            const std::vector<int> bySex =
                selectRows(t, rows, [&](const Rule& r) { return r.blank(F::Mkb) && r.sex == m_sex; });
            if (bySex.size() == 1)
                return t.at(bySex[0]).ksg;
            // A tie returns empty, which becomes kNone at the end.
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
            // The single class-free rule decides only when it has no diagnosis.
            if (anyClass.size() == 1 && t.at(anyClass[0]).blank(F::Mkb))
                return t.at(anyClass[0]).ksg;

            const bool iClass = m_rules.iRulesInOperation && startsWith(m_mkb, 'I');
            const std::vector<int> diagnosisRules = selectRows(t, rows, [&](const Rule& r) {
                return r.blank(F::Mkb2) && (r.is(F::Mkb, m_mkb) || (cancer && r.is(F::Mkb, QStringLiteral("C."))) ||
                                            (iClass && r.is(F::Mkb, QStringLiteral("I."))));
            });
            if (diagnosisRules.empty()) {
                const std::vector<int> single =
                    selectRows(t, rows, [&](const Rule& r) { return zeroClasses(r) && r.blank(F::Mkb); });
                return single.size() == 1 ? t.at(single[0]).ksg : kNone;
            }
            // Raw age group 7, operation A25.30.014 and a qualifying oncology diagnosis after
            // youngAdultRuleAfter are looked up with age group 5 instead.
            const bool youngAdult = m_rules.youngAdultRuleAfter.isValid() && m_caseDate.isValid() &&
                                    m_caseDate > m_rules.youngAdultRuleAfter && m_rawAgeGroup == 7 &&
                                    n == QLatin1String("A25.30.014") && isYoungAdultOncologyDiagnosis(m_mkb);
            const QString exact = GroupByOperationDiagnosis(n, m_mkb, youngAdult ? 5 : a, d);
            const QString cls = cancer ? GroupByOperationDiagnosis(n, QStringLiteral("C."), a, d) : kNone;
            if (exact == kNone)
                return cls;
            if (cls == kNone)
                return exact;
            // When both the exact diagnosis and C. give a KSG, the exact one stays unless the
            // class KSG has a strictly higher coefficient at keepBetterDate than exact's GetKf
            // value.
            QString best = exact;
            double bestKf = GetKf(exact);
            KeepBetterKsg(cls, best, bestKf);
            return best;
        }();
    }
    // Empty results from tied steps come out as kNone.
    return result.isEmpty() ? kNone : result;
}

QString KsgGroupingKernel::GroupByOperations(int a, int d)
{
    QString best = kNone;
    double bestKf = 0.0;
    for (const QString& op : m_operations) {
        const QString cur = GroupByOperation(op, a, d);
        KeepBetterKsg(cur, best, bestKf);
        // With operationsToCandidateList set, each operation's result goes to appendCandidate,
        // whether or not it wins.
        if (m_rules.operationsToCandidateList)
            appendCandidate(cur);
    }
    return best;
}

// ---------------------------------------------------------------- second KSG

QString KsgGroupingKernel::GetObstetricKsg2()
{
    // Counts obstetric-KSG rules that match the diagnoses of movements admitted before the latest
    // admission date, profile 90 excluded. An exact count of one, under either test, gives the
    // obstetric KSG.
    const KsgGroupingTable& t = table();
    std::vector<const KsgCaseMovement*> movements;
    QDate latest;
    for (const KsgCaseMovement& m : caseMovements()) {
        if (m.prof == QLatin1String("90"))
            continue;
        movements.push_back(&m);
        if (m.dateIn.isValid() && (!latest.isValid() || m.dateIn > latest))
            latest = m.dateIn;
    }
    static const QSet<QString> profiles = {QStringLiteral("102"), QStringLiteral("105"), QStringLiteral("33")};
    const std::span<const int> pregnancyRules = t.withKsg(m_rules.obstetricKsg);
    auto rowsWhere = [&](auto pred) {
        int count = 0;
        for (const KsgCaseMovement* m : movements) {
            // Movements admitted on the latest date or with no valid date are left out, so only
            // earlier stays count.
            if (!m->dateIn.isValid() || m->dateIn == latest || !pred(*m))
                continue;
            if (m_rules.obstetricProfiles && !profiles.contains(m->prof))
                continue;
            // Counts rules, not movements: a diagnosis that matches two rules adds 2 and makes the
            // test fail.
            for (int i : pregnancyRules)
                if (t.at(i).is(F::Mkb, m->mkb))
                    ++count;
        }
        return count;
    };
    // The first test needs kdfact of at least 6. The second needs kdfact of at least 2 and one of
    // the listed diagnoses.
    if (rowsWhere([](const KsgCaseMovement& m) { return m.kdfact && *m.kdfact >= 6; }) == 1)
        return m_rules.obstetricKsg;
    static const QSet<QString> shortPathology = {QStringLiteral("O14.1"), QStringLiteral("O34.2"),
                                                 QStringLiteral("O36.3"), QStringLiteral("O36.4"),
                                                 QStringLiteral("O42.2")};
    if (rowsWhere([](const KsgCaseMovement& m) {
            return m.kdfact && *m.kdfact >= 2 && shortPathology.contains(m.mkb);
        }) == 1)
        return m_rules.obstetricKsg;
    return kNone;
}

} // namespace taven
