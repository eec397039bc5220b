/*
 * Groups the whole stay twice, by the main diagnosis and by the operations, each through the
 * shared rule query and exception choice of KSGClass2015. Both results then become the candidate
 * list, the higher coefficient first, and the exception pairs choose once more among them. A
 * DataError empties the result and keeps its text as the failure.
 */
#include "ksg/KSGClass052015.h"

#include "ksg/KsgError.h"

namespace taven {

KSGClass052015::KSGClass052015(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass2015(env, key, date, sex)
{
}

void KSGClass052015::Execute()
{
    requireEnvironment();
    try {
        TKsg therapeutic;
        TKsg surgical;
        LoadOperations();
        LoadMainDiagnosis();
        const int a = GetAgeGroup();
        if (!m_mkb.isEmpty())
            therapeutic = GroupByDiagnosis(a);
        if (!m_operations.isEmpty())
            surgical = GroupByOperations(a);
        // Whatever the two steps collected is replaced by their two results.
        m_candidates.clear();
        // On a tie, for example 0.0 against 0.0 when neither step ran, the surgical result goes
        // first.
        if (therapeutic.Kf > surgical.Kf) {
            m_candidates.push_back(therapeutic);
            m_candidates.push_back(surgical);
        } else {
            m_candidates.push_back(surgical);
            m_candidates.push_back(therapeutic);
        }
        m_result = ChooseCandidate();
    } catch (const DataError& e) {
        m_result = TKsg();
        m_failure = e.text();
    }
}

TKsg KSGClass052015::GroupByDiagnosis(int a)
{
    // Rules of this diagnosis only, with the case's operations or none, on every duration class of
    // the stay (both for exactly 3 days).
    QSqlQuery rows = ruleQuery(DiagnosisTest::Own, OperationTest::OwnOrNone, a, durationClasses(), false);
    // The earlier candidates are dropped only once a row comes back; with no rows ChooseCandidate
    // works on the list as it stood.
    AddCandidates(rows, true);
    return ChooseCandidate();
}

TKsg KSGClass052015::GroupByOperations(int a)
{
    if (m_operations.isEmpty())
        return TKsg();
    // An operation that makes KSG 3 or 4 with the diagnosis takes no part.
    QSqlQuery rows = ruleQuery(DiagnosisTest::OwnOrAny, OperationTest::Own, a, durationClasses(), true);
    // Without rows the diagnosis candidates stay and are chosen again.
    AddCandidates(rows, true);
    return ChooseCandidate();
}

} // namespace taven
