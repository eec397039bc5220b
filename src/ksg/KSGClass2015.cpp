/*
 * Groups a whole stay by querying SPR_KSG_GROUPING joined with SPR_KSG for every rule that fits
 * the stay, collecting the KSGs as candidates in coefficient order and letting the exception pairs
 * choose. The movements are read once per object through stay() and shared by the age, duration,
 * diagnosis and operation loaders. The operations and the main diagnosis must be loaded before
 * ruleQuery, which binds m_mkb and m_operations. Derived groupers reuse ruleQuery, AddCandidates
 * and ChooseCandidate with other tests.
 */
#include "ksg/KSGClass2015.h"

#include "ksg/KsgCandidateChoice.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <stdexcept>


namespace taven {

using namespace ksg;

namespace {

const QString kNone = QStringLiteral("0");

} // namespace

KSGClass2015::KSGClass2015(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGrouper(env, key, date, sex)
{
}

void KSGClass2015::Execute()
{
    requireEnvironment();
    try {
        LoadOperations();
        const int a = GetAgeGroup();
        const int kd = GetDurationGroup();
        LoadMainDiagnosis();
        // Diagnosis own or empty, operations own or none, the single duration class; candidates
        // are appended without clearing.
        QSqlQuery rows = ruleQuery(DiagnosisTest::OwnOrAny, OperationTest::OwnOrNone, a, {kd}, false);
        AddCandidates(rows, false);
        // The result of this period is a bare code.
        m_result = TKsg(ChooseCandidate().Code, 0.0);
    } catch (const DataError& e) {
        m_result = TKsg();
        m_failure = e.text();
    }
}

const std::vector<KsgCaseMovement>& KSGClass2015::stay()
{
    // The movements are read on the first call and kept for the object's life; a missing case
    // source throws logic_error.
    if (!m_stay) {
        if (!m_env.cases)
            throw std::logic_error("a grouper needs the case source of its environment");
        m_stay = m_env.cases->movements(m_key);
    }
    return *m_stay;
}

int KSGClass2015::GetAgeGroup()
{
    QDate first;
    // The earliest valid admission of the stay.
    for (const KsgCaseMovement& m : stay())
        if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
            first = m.dateIn;
    const QDate a = dateOrZero(first);
    const QDate b = dateOrZero(m_env.cases->birthDate(m_key));
    // From 216 months, the 18th birthday, on the class is 0.
    if (a >= b.addMonths(216))
        return 0;
    // For example 27 days of life give 1, 60 give 2, 200 give 3.
    const qint64 days = b.daysTo(a);
    if (days < 28)
        return 1;
    if (days < 90)
        return 2;
    return 3;
}

namespace {
// Days from the first admission to the last discharge of the stay; none
// counts as 0.
qint64 stayDays(const std::vector<KsgCaseMovement>& movements)
{
    QDate first, last;
    for (const KsgCaseMovement& m : movements) {
        if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
            first = m.dateIn;
        if (m.dateOut.isValid() && (!last.isValid() || m.dateOut > last))
            last = m.dateOut;
    }
    // A stay without both dates counts as 0 days, so it falls in duration class 2.
    return first.isValid() && last.isValid() ? first.daysTo(last) : 0;
}
} // namespace

int KSGClass2015::GetDurationGroup()
{
    // For example 2 days give 2, 3 days give 1.
    return stayDays(stay()) < 3 ? 2 : 1;
}

QList<int> KSGClass2015::durationClasses()
{
    const qint64 kd = stayDays(stay());
    // Exactly 3 days matches both classes, though GetDurationGroup gives 1 for it.
    if (kd < 3)
        return {2};
    if (kd == 3)
        return {1, 2};
    return {1};
}

void KSGClass2015::LoadMainDiagnosis()
{
    // The diagnosis of the latest discharge, then the latest admission, then
    // the greatest code; a missing date comes first.
    m_mkb.clear();
    // A KsgDataError thrown while comparing movements leaves the diagnosis empty.
    try {
        const KsgCaseMovement* last = nullptr;
        for (const KsgCaseMovement& m : stay()) {
            if (!last || ksgMainDiagnosisFrom(*last, m))
                last = &m;
        }
        if (last)
            m_mkb = last->mkb;
    } catch (const KsgDataError&) {
        m_mkb.clear();
    }
}

void KSGClass2015::LoadOperations()
{
    m_operations.clear();
    QList<int> lists;
    // Each operation list is read once; id 0 means no list.
    for (const KsgCaseMovement& m : stay())
        if (m.operListId != 0 && !lists.contains(m.operListId))
            lists << m.operListId;
    for (int id : lists)
        m_operations += m_env.cases->operations(id);
}

QSqlQuery KSGClass2015::ruleQuery(DiagnosisTest diagnosis, OperationTest operation, int a,
                                  const QList<int>& durations, bool withoutKsg3And4Operations)
{
    QString sql = QStringLiteral("select g.ksg, k.kf from spr_ksg_grouping g join spr_ksg k on k.ksg = g.ksg where ");
    QVariantList values;
    // Own needs this diagnosis; OwnOrAny also takes rules with an empty diagnosis.
    sql += diagnosis == DiagnosisTest::Own ? QStringLiteral("g.mkb = ?") : QStringLiteral("(g.mkb = ? or g.mkb = '')");
    values << textValue(m_mkb);

    const QString codes = placeholders(m_operations.size());
    // Own requires one of the case's operations; OwnOrNone without operations takes only
    // operation-free rules, with operations either kind.
    if (operation == OperationTest::Own)
        sql += QStringLiteral(" and g.nomk_id in (%1)").arg(codes);
    else if (m_operations.isEmpty())
        sql += QStringLiteral(" and g.nomk_id = ''");
    else
        sql += QStringLiteral(" and (g.nomk_id in (%1) or g.nomk_id = '')").arg(codes);
    // The codes are bound only when their placeholders are in the text, in the same order.
    if (operation == OperationTest::Own || !m_operations.isEmpty())
        for (const QString& code : m_operations)
            values << code;

    // Both the rule and its KSG's coefficient must be valid on the case date.
    sql += QStringLiteral(" and ? between g.date_begin and g.date_end and ? between k.date_begin and k.date_end");
    values << m_caseDate << m_caseDate;
    // Sex 0 in a rule matches either sex.
    sql += QStringLiteral(" and (g.sex = 0 or g.sex = ?)");
    values << m_sex;
    // An adult matches only age-0 rules; a child class matches age 0 or any class at or above its
    // own, so class 2 matches 0, 2 and 3.
    if (a == 0) {
        sql += QStringLiteral(" and g.age = 0");
    } else {
        sql += QStringLiteral(" and (g.age = 0 or g.age >= ?)");
        values << a;
    }
    // Duration 0 in a rule matches any stay.
    sql += QStringLiteral(" and (g.duration_of_treatment = 0 or g.duration_of_treatment in (%1))")
               .arg(placeholders(durations.size()));
    for (int d : durations)
        values << d;
    // Drops a rule whose operation, with this diagnosis, also has a rule of KSG "3" or "4".
    if (withoutKsg3And4Operations) {
        sql += QStringLiteral(" and not exists (select 1 from spr_ksg_grouping x where x.nomk_id = g.nomk_id "
                              "and x.mkb = ? and x.ksg in (?, ?))");
        values << textValue(m_mkb) << QStringLiteral("3") << QStringLiteral("4");
    }
    // The highest coefficient first, so ChooseCandidate meets it first.
    sql += QStringLiteral(" order by k.kf desc, g.mkb");
    return runRuleQuery(m_env.db, sql, values);
}

int KSGClass2015::AddCandidates(QSqlQuery& rows, bool clearWhenFound)
{
    int count = 0;
    while (rows.next()) {
        // The list is cleared once, before the first row, and only when clearWhenFound; no rows
        // leave it as it was.
        if (count++ == 0 && clearWhenFound)
            m_candidates.clear();
        const QString code = rtrimmed(rows.value(0).toString());
        // A KSG already listed keeps its earlier, higher place.
        if (IndexOfCandidate(code) < 0)
            m_candidates.push_back(TKsg(code, rows.value(1).toDouble()));
    }
    // Counts every row read, duplicates included.
    return count;
}

int KSGClass2015::IndexOfCandidate(const QString& code) const
{
    return ksg::indexOfCandidate(m_candidates, code);
}

TKsg KSGClass2015::ChooseCandidate()
{
    return ksg::chooseCandidate(m_candidates, *m_env.reference, m_caseDate);
}

} // namespace taven
