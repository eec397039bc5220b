/*
 * Builds typed pricing records from query rows and serves a case's movements, diagnosis-list rows
 * and service-list rows, from either the database or memory. The SQL source holds three read-ahead
 * readers. Each gets a statement with a %1 placeholder and the column that holds the case key.
 * readAhead gives all three the same sorted keys, and the per-case calls then return rows by case
 * key. The memory source keeps rows per case key in the order they were added.
 */
#include "cost/CostCaseSource.h"

#include "data/KeySlices.h"
#include "ksg/KsgClasses.h"

#include <utility>

namespace taven {

bool CostCaseRow::hasKsg2() const
{
    // The text "0" counts as no KSG, the same as an empty code.
    return !ksg2.isEmpty() && ksg2 != QLatin1String("0");
}

std::optional<qint64> CostMovement::days() const
{
    if (!dateIn.isValid() || !dateOut.isValid())
        return std::nullopt;
    // The result is negative when date_out precedes date_in; callers get the raw difference.
    return dateIn.daysTo(dateOut);
}

CaseDischarge caseDischarge(const std::vector<CostMovement>& movements)
{
    CaseDischarge d;
    for (const CostMovement& m : movements) {
        if (!m.priced())
            continue;
        // A movement missing either date adds no days, but one with only a discharge date can
        // still set the latest.
        if (const auto days = m.days())
            d.totalDays += *days;
        // Example: discharges on 03.02 and 10.02 with stays of 2 and 5 days give latest 10.02 and
        // totalDays 7.
        if (m.dateOut.isValid() && (!d.latest || m.dateOut > *d.latest))
            d.latest = m.dateOut;
    }
    return d;
}

CostCaseRow costCaseRowOf(const QSqlQuery& q, int first)
{
    // Indexes count from `first`, in the order of CostCaseRowColumns.
    const auto at = [&](int i) { return q.value(first + i); };
    CostCaseRow r;
    r.ksg = ksg::codeOf(at(0));
    r.ksg2 = ksg::codeOf(at(1));
    r.sex = sql::intOf(at(2));
    r.birthDate = sql::dateOf(at(3));
    r.outDate = sql::dateOf(at(4));
    r.prM = sql::intOf(at(5));
    r.immuno = sql::intOf(at(6));
    r.post = sql::intOf(at(7));
    r.amicrob = sql::intOf(at(8));
    r.konsGer = sql::intOf(at(9));
    r.reab = sql::intOf(at(10));
    r.critSop = sql::intOf(at(11));
    r.geria = sql::intOf(at(12));
    return r;
}

namespace {

// Each statement reads the rows of a range of case keys, the key first.
const char* const MovementsSql =
    "select indef, pk, lpu, prof, profil, mkb, date_in, date_out, kdfact, sh, mesl, oper_list_id, mkb_list_id, "
    "onk_sl_list from pacmov where %1 order by indef, date_out, date_in, mesl desc";
// Each list through the case's own list keys: an "in" subquery would scan
// every list row of the database for each case.
const char* const DiagnosisListsSql =
    "select l.indef, ml.id, ml.mkb from (select distinct pc.indef, pc.mkb_list_id from pacmov pc where %1) l "
    "join mkb_list ml on ml.id = l.mkb_list_id";
const char* const ServiceListsSql =
    "select l.indef, o.id, o.nomk_id from (select distinct pc.indef, pc.oper_list_id from pacmov pc where %1) l "
    "join operlist o on o.id = l.oper_list_id";

CostMovement movementOf(const QSqlQuery& q)
{
    CostMovement m;
    // Column 0, the case key, is not stored in the record, so the fields start at column 1.
    m.key = sql::keyOf(q.value(1));
    m.lpu = ksg::codeOf(q.value(2));
    m.prof = ksg::codeOf(q.value(3));
    m.profil = sql::intOf(q.value(4));
    m.mkb = ksg::codeOf(q.value(5));
    m.dateIn = sql::dateOf(q.value(6));
    m.dateOut = sql::dateOf(q.value(7));
    // kdfact stays empty on NULL, unlike the other integers, which read NULL as 0.
    if (!q.value(8).isNull())
        m.kdfact = sql::intOf(q.value(8));
    m.sh = ksg::codeOf(q.value(9));
    m.mesl = ksg::codeOf(q.value(10));
    m.operListId = sql::intOf(q.value(11));
    m.mkbListId = sql::intOf(q.value(12));
    m.onkSlList = sql::intOf(q.value(13));
    return m;
}

CaseListRow listRowOf(const QSqlQuery& q)
{
    // Column 0 is the case key; the list key and the code follow.
    return {sql::intOf(q.value(1)), ksg::codeOf(q.value(2))};
}

} // namespace

SqlCostCaseSource::SqlCostCaseSource(QSqlDatabase db)
    : m_movements(db, QString::fromLatin1(MovementsSql), QStringLiteral("indef"), movementOf),
      m_diagnosisLists(db, QString::fromLatin1(DiagnosisListsSql), QStringLiteral("pc.indef"), listRowOf),
      m_serviceLists(db, QString::fromLatin1(ServiceListsSql), QStringLiteral("pc.indef"), listRowOf)
{
}

SqlCostCaseSource::~SqlCostCaseSource() = default;

void SqlCostCaseSource::readAhead(std::span<const qint64> keys)
{
    // The keys are sorted once, and the same list goes to all three readers.
    const std::vector<qint64> sorted = sql::sortedKeys(keys);
    m_movements.readAhead(sorted);
    m_diagnosisLists.readAhead(sorted);
    m_serviceLists.readAhead(sorted);
}

std::vector<CostMovement> SqlCostCaseSource::movements(int indef)
{
    return m_movements.rows(indef);
}

std::vector<CaseListRow> SqlCostCaseSource::diagnosisLists(int indef)
{
    return m_diagnosisLists.rows(indef);
}

std::vector<CaseListRow> SqlCostCaseSource::serviceLists(int indef)
{
    return m_serviceLists.rows(indef);
}

void MemoryCostCaseSource::addMovement(int indef, CostMovement movement)
{
    // Rows are appended, so tests must add them in the statement's order.
    m_movements[indef].push_back(std::move(movement));
}

std::vector<CostMovement> MemoryCostCaseSource::movements(int indef)
{
    // An unknown case key gives an empty list.
    return m_movements.value(indef);
}

void MemoryCostCaseSource::addDiagnosis(int indef, int listId, const QString& mkb)
{
    m_diagnoses[indef].push_back({listId, mkb});
}

void MemoryCostCaseSource::addService(int indef, int listId, const QString& code)
{
    m_services[indef].push_back({listId, code});
}

std::vector<CaseListRow> MemoryCostCaseSource::diagnosisLists(int indef)
{
    return m_diagnoses.value(indef);
}

std::vector<CaseListRow> MemoryCostCaseSource::serviceLists(int indef)
{
    return m_services.value(indef);
}

} // namespace taven
