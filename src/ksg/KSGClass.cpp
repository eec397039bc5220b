/*
 * Assigns a KSG to a stay from rule tables queried over the environment's database. Execute loads
 * the stay's operation codes, its age and newborn classes and its main diagnosis from the case
 * source, then tries operation rules and afterwards diagnosis rules. Both steps adopt a KSG only
 * through KeepBetterKsg, so m_resultCode and m_resultKf hold the highest coefficient found so far,
 * and a diagnosis KSG replaces an operation KSG only when its coefficient is higher. The string
 * "0" means "no KSG" throughout, and GetKSG turns it into a fall-back code. KsgLegacyGrouper runs
 * the class and copies its result into the grouper protocol's fields.
 */
#include "ksg/KSGClass.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgError.h"
#include "ksg/KsgSqlHelpers.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <stdexcept>

namespace taven {

using namespace ksg;

namespace {

// Returned by KeepBetterKsg and the Check* methods when nothing was adopted, and equal to
// m_resultCode's initial value, so comparing with it means "no KSG yet".
const QString kNone = QStringLiteral("0");

// Wraps each code with textValue in list order, so the values line up with placeholders built from
// the same list's size.
QVariantList texts(const QStringList& values)
{
    QVariantList out;
    for (const QString& v : values)
        out << textValue(v);
    return out;
}

} // namespace

KSGClass::KSGClass(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : m_env(env), m_caseDate(date), m_sex(sex), m_key(key)
{
}

void KSGClass::Execute()
{
    // The steps run in this order because each reads what the earlier ones set: the rule queries
    // use m_operations, m_newbornClass and m_mkb. GetAgeGroup and LoadMainDiagnosis use
    // m_env.cases without a check, relying on LoadOperations to throw first when it is missing;
    // that std::logic_error is not caught here.
    try {
        LoadOperations();
        GetAgeGroup();
        LoadMainDiagnosis();
        GroupByOperations();
        GroupByDiagnosis();
    } catch (const DataError& e) {
        // The result reached so far stands.
        m_failure = e.text();
    }
}

QString KSGClass::GetKSG()
{
    // The fall-back is written into m_resultCode, so later calls return it directly, while
    // m_resultKf stays 0. Example: no rule matched and m_mkb is "C18.7", giving "201.1"; with
    // "K35.8" it gives "199".
    if (m_resultCode == kNone)
        m_resultCode = m_mkb.startsWith(QLatin1Char('C')) ? QStringLiteral("201.1") : QStringLiteral("199");
    return m_resultCode;
}

// ---------------------------------------------------------------- inputs

void KSGClass::LoadOperations()
{
    // Cleared first so that a repeated Execute does not append the same codes twice.
    m_operations.clear();
    if (!m_env.cases)
        throw std::logic_error("the grouper before 2015 needs the case source of its environment");
    std::vector<KsgCaseMovement> movements = m_env.cases->movements(m_key);
    // Orders movements by discharge date, then admission date; stable_sort keeps the source order
    // for movements equal on both, which fixes the order of the lists and hence of the codes.
    std::stable_sort(movements.begin(), movements.end(), [](const KsgCaseMovement& a, const KsgCaseMovement& b) {
        if (a.dateOut != b.dateOut)
            return ksgDateBefore(a.dateOut, b.dateOut);
        return ksgDateBefore(a.dateIn, b.dateIn);
    });
    QList<int> lists;
    // Collects each non-zero operation list id once, in sorted-movement order; movements sharing a
    // list add its codes once, but a code present in two different lists appears twice.
    for (const KsgCaseMovement& m : movements)
        if (m.operListId != 0 && !lists.contains(m.operListId))
            lists << m.operListId;
    for (int id : lists)
        m_operations += m_env.cases->operations(id);
}

void KSGClass::GetAgeGroup()
{
    // Earliest valid admission date over all movements; it stays invalid when no movement has one,
    // and dateOrZero then takes over.
    QDate first;
    for (const KsgCaseMovement& m : m_env.cases->movements(m_key))
        if (m.dateIn.isValid() && (!first.isValid() || m.dateIn < first))
            first = m.dateIn;
    const QDate a = dateOrZero(first);
    const QDate b = dateOrZero(m_env.cases->birthDate(m_key));
    // 216 months is 18 years: a patient born 2000-05-10 and admitted 2018-05-09 is still a child.
    // Among children, at most 28 days between birth and admission gives newborn class 2, e.g. 20
    // days.
    if (b.addMonths(216) > a) {
        m_ageGroup = 2;
        m_newbornClass = b.daysTo(a) > 28 ? 1 : 2;
    } else {
        m_ageGroup = 1;
        m_newbornClass = 1;
    }
}

void KSGClass::LoadMainDiagnosis()
{
    m_mkb.clear();
    // The first movement is taken as is, then each later one replaces the pick when
    // ksgMainDiagnosisFrom accepts it; the final pick supplies the diagnosis. A KsgDataError
    // leaves m_mkb empty, so GroupByDiagnosis does nothing and, without an operation KSG, GetKSG
    // gives "199".
    try {
        const std::vector<KsgCaseMovement> movements = m_env.cases->movements(m_key);
        const KsgCaseMovement* last = nullptr;
        for (const KsgCaseMovement& m : movements) {
            if (!last || ksgMainDiagnosisFrom(*last, m))
                last = &m;
        }
        if (last)
            m_mkb = last->mkb;
    } catch (const KsgDataError&) {
        m_mkb.clear();
    }
}

// ---------------------------------------------------------------- look-ups

int KSGClass::count(const QString& sql, const QVariantList& values)
{
    // Reads the first column of the first row; an empty result counts as 0, which the Ok checks
    // read as "no restriction".
    QSqlQuery q = runRuleQuery(m_env.db, sql, values);
    return q.next() ? q.value(0).toInt() : 0;
}

std::vector<KSGClass::RuleRow> KSGClass::ruleRows(bool byOperation)
{
    QString sql;
    QVariantList values;
    if (byOperation) {
        sql = QStringLiteral("select distinct h.kod_oper, h.ksg, k.kf, k.ksg_group, c.sex, c.age, c.field_exception "
                             "from spr_ksg_hir h join spr_ksg k on k.ksg = h.ksg "
                             "join spr_ksg_add_conditions c on c.ksg = h.ksg "
                             "where h.kod_oper in (%1)")
                  .arg(placeholders(m_operations.size()));
        values = texts(m_operations);
    } else {
        sql = QStringLiteral("select distinct '', m.ksg, k.kf, k.ksg_group, c.sex, c.age, c.field_exception "
                             "from spr_ksg_mkb m join spr_ksg k on k.ksg = m.ksg "
                             "join spr_ksg_add_conditions c on c.ksg = m.ksg "
                             "where m.mkb = ?");
        values << textValue(m_mkb);
    }
    // Placeholders are bound in order: the operation codes or the diagnosis, then the case date,
    // then the newborn class. Column 3 is the coefficient, so rows come highest first and the
    // grouping loops try the highest KSG first; the coefficient itself is not kept, because
    // KeepBetterKsg looks it up again.
    sql += QStringLiteral(" and ? between k.date_begin and k.date_end"
                          " and (c.newborns_age = 0 or c.newborns_age = ?) order by 3 desc");
    values << m_caseDate << m_newbornClass;
    QSqlQuery q = runRuleQuery(m_env.db, sql, values);
    std::vector<RuleRow> rows;
    while (q.next())
        rows.push_back({rtrimmed(q.value(0).toString()), rtrimmed(q.value(1).toString()), q.value(3).toInt(),
                        q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt()});
    // Checked after reading, so an error part-way through throws instead of returning a partial
    // list.
    if (q.lastError().isValid())
        throw KsgDataError(q.lastError().text());
    return rows;
}

QString KSGClass::KeepBetterKsg(const QString& ksg)
{
    if (!m_env.reference)
        throw std::logic_error("the grouper before 2015 needs the reference data of its environment");
    // A KSG with no coefficient at the case date is never adopted. Adoption needs a strictly
    // higher value: with a result at 1.2, a KSG at 1.5 is adopted and one at 1.2 gives "0", so the
    // earlier of two equal KSGs stays.
    const std::optional<double> kf = m_env.reference->coefficients().kfAt(ksg, m_caseDate);
    if (!kf)
        return kNone;
    if (*kf > m_resultKf) {
        m_resultCode = ksg;
        m_resultKf = *kf;
        return ksg;
    }
    return kNone;
}

QString KSGClass::CheckExtraMkb(const QString& operation, const QString& ksg, bool strict)
{
    try {
        // An operation with no spr_ksg_extra_mkb rows has no diagnosis restriction: strict mode
        // counts that as no match, otherwise the KSG is offered directly. The current result code
        // is returned, which is not "0" once any KSG has been adopted, even when this one was not.
        // Data errors count as no match.
        if (count(QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper = ?"),
                  {textValue(operation)}) == 0) {
            if (strict)
                return kNone;
            KeepBetterKsg(ksg);
            return m_resultCode;
        }
        if (count(QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper = ? and ? between mkb1 and mkb2 "
                                 "and ksg = ?"),
                  {textValue(operation), textValue(m_mkb), textValue(ksg)}) > 0) {
            KeepBetterKsg(ksg);
            return m_resultCode;
        }
        return kNone;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExtraMkbAll(const QString& ksg)
{
    if (m_operations.isEmpty())
        return kNone;
    try {
        const QString sql = QStringLiteral("select count(*) from spr_ksg_extra_mkb where oper in (%1) "
                                           "and ? between mkb1 and mkb2 and ksg = ?")
                                .arg(placeholders(m_operations.size()));
        // The range is matched against the current result code, not against ksg; ksg is offered
        // only when no row links that result to the diagnosis through any operation. Either way
        // the current result code is returned.
        if (count(sql, texts(m_operations) << textValue(m_mkb) << textValue(m_resultCode)) == 0)
            KeepBetterKsg(ksg);
        return m_resultCode;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExtraOper(const QString& ksg)
{
    if (m_operations.isEmpty())
        return kNone;
    try {
        const QString sql = QStringLiteral("select count(*) from spr_ksg_extra_oper where cod_oper in (%1) and ksg = ?")
                                .arg(placeholders(m_operations.size()));
        if (count(sql, texts(m_operations) << textValue(ksg)) > 0) {
            KeepBetterKsg(ksg);
            return m_resultCode;
        }
        return kNone;
    } catch (const DataError&) {
        return kNone;
    }
}

QString KSGClass::CheckExclusOther(const QString& operation, const QString& ksg)
{
    try {
        // Only the first row of each query is read, and neither query orders its rows. Without an
        // esort 0 row the operation excludes nothing, and the KSG is offered directly.
        QSqlQuery own =
            runRuleQuery(m_env.db,
                         QStringLiteral("select ksg from spr_ksg_exclus_other_ksg where oper = ? and esort = 0"),
                         {textValue(operation)});
        if (!own.next()) {
            KeepBetterKsg(ksg);
            return m_resultCode;
        }
        const bool ownKsg = rtrimmed(own.value(0).toString()) == ksg;
        // A diagnosis rule of one of the KSGs the operation excludes decides.
        QSqlQuery byDiagnosis =
            runRuleQuery(m_env.db,
                     QStringLiteral("select m.ksg from spr_ksg_mkb m where m.mkb = ? and m.ksg in "
                                    "(select e.ksg from spr_ksg_exclus_other_ksg e where e.oper = ?)"),
                     {textValue(m_mkb), textValue(operation)});
        // When the diagnosis has a rule for one of the KSGs the operation lists, that KSG must be
        // this one; otherwise this one must be the operation's own esort 0 KSG.
        const bool decides = byDiagnosis.next() ? rtrimmed(byDiagnosis.value(0).toString()) == ksg : ownKsg;
        if (!decides)
            return kNone;
        KeepBetterKsg(ksg);
        return m_resultCode;
    } catch (const DataError&) {
        return kNone;
    }
}

bool KSGClass::SexOperOk(const QString& ksg, int sex, const QString& operation)
{
    // True when the KSG has no sex rows for this operation, or when the rule's sex equals the
    // case's. SexMkbOk has the same shape, and AgeMkbOk compares the rule's age with m_ageGroup.
    return count(QStringLiteral("select count(*) from spr_ksg_sex_oper where ksg = ? and oper = ?"),
                 {textValue(ksg), textValue(operation)}) == 0 ||
           sex == m_sex;
}

bool KSGClass::SexMkbOk(const QString& ksg, int sex)
{
    return count(QStringLiteral("select count(*) from spr_ksg_sex_mkb where ksg = ? and mkb = ?"),
                 {textValue(ksg), textValue(m_mkb)}) == 0 ||
           sex == m_sex;
}

bool KSGClass::AgeMkbOk(const QString& ksg, int age)
{
    return count(QStringLiteral("select count(*) from spr_ksg_age_mkb where ksg = ? and mkb = ?"),
                 {textValue(ksg), textValue(m_mkb)}) == 0 ||
           age == m_ageGroup;
}

// ---------------------------------------------------------------- grouping steps

void KSGClass::GroupByOperations()
{
    if (m_operations.isEmpty())
        return;
    // Rows come highest coefficient first, and the first adoption ends the step. Any row except a
    // group 3 row with an exception is offered directly; when KeepBetterKsg declines it, a
    // non-zero exception kind still runs the checks below. Group 3 rows with an exception are
    // offered only through those checks.
    for (const RuleRow& row : ruleRows(true)) {
        const QString& k = row.ksg;
        const QString& o = row.operation;
        if (row.sex != 0 && !SexOperOk(k, row.sex, o))
            continue;
        if (!(row.ksgGroup == 3 && row.fieldException != 0) && KeepBetterKsg(k) != kNone)
            return;
        switch (row.fieldException) {
        case 2:
        case 5:
            if (CheckExtraMkb(o, k, false) != kNone)
                return;
            break;
        case 4:
            if (CheckExclusOther(o, k) != kNone)
                return;
            break;
        case 6:
        case 9:
            // The && runs CheckExtraMkb only after CheckExclusOther has returned a code, and
            // CheckExclusOther may already have adopted the KSG by then; the step ends only when
            // both give a code.
            if (CheckExclusOther(o, k) != kNone && CheckExtraMkb(o, k, false) != kNone)
                return;
            break;
        default:
            break;
        }
    }
}

void KSGClass::GroupByDiagnosis()
{
    if (m_mkb.isEmpty())
        return;
    // Only the first row that passes its sex and age conditions is acted on: every branch below
    // either moves to the next row with continue or ends the step.
    for (const RuleRow& row : ruleRows(false)) {
        const QString& k = row.ksg;
        if ((row.sex != 0 && !SexMkbOk(k, row.sex)) || (row.age != 0 && !AgeMkbOk(k, row.age)))
            continue;
        if (row.ksgGroup == 3 && row.fieldException != 0) {
            switch (row.fieldException) {
            case 2:
                // KSG 39 is taken under this exception only when the operation step did not give
                // "107"; any other KSG of this kind is skipped.
                if (k == QLatin1String("39") && m_resultCode != QLatin1String("107")) {
                    KeepBetterKsg(k);
                    return;
                }
                continue;
            case 3:
            case 5:
            case 7:
            case 9:
                if (CheckExtraOper(k) != kNone)
                    return;
                continue;
            case 4:
                KeepBetterKsg(k);
                return;
            case 6:
                // Each operation is checked in strict mode, so an operation without
                // extra-diagnosis rows never matches; the step ends after the loop even when
                // nothing matched.
                for (const QString& operation : m_operations)
                    if (CheckExtraMkb(operation, k, true) != kNone)
                        KeepBetterKsg(k);
                return;
            default:
                continue;
            }
        }
        // CheckExtraMkbAll may adopt 39 or 40 itself. When it returns "0", because there are no
        // operations, a query failed or no result exists yet, the KSG is offered once more here.
        if (k == QLatin1String("39") || k == QLatin1String("40")) {
            if (CheckExtraMkbAll(k) == kNone)
                KeepBetterKsg(k);
        } else {
            KeepBetterKsg(k);
        }
        return;
    }
}

// ---------------------------------------------------------------- protocol

KsgLegacyGrouper::KsgLegacyGrouper(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGrouper(env, key, date, sex), m_legacy(env, key, date, sex)
{
}

void KsgLegacyGrouper::Execute()
{
    m_legacy.Execute();
    // GetKSG applies its fall-back before the result is copied, so a fall-back code travels with
    // Kf 0.
    const QString code = m_legacy.GetKSG();
    m_result = TKsg(code, m_legacy.Kf());
    m_mkb = m_legacy.Mkb();
    m_failure = m_legacy.Failure();
}

} // namespace taven
