#include "cost/CostCaseSource.h"

#include "data/KeySlices.h"
#include "ksg/KsgClasses.h"

namespace taven {

bool CostCaseRow::hasKsg2() const
{
    return !ksg2.isEmpty() && ksg2 != QLatin1String("0");
}

std::optional<qint64> CostMovement::days() const
{
    if (!dateIn.isValid() || !dateOut.isValid())
        return std::nullopt;
    return dateIn.daysTo(dateOut);
}

CaseDischarge caseDischarge(const std::vector<CostMovement>& movements)
{
    CaseDischarge d;
    for (const CostMovement& m : movements) {
        if (!m.priced())
            continue;
        if (const auto days = m.days())
            d.totalDays += *days;
        if (m.dateOut.isValid() && (!d.latest || m.dateOut > *d.latest))
            d.latest = m.dateOut;
    }
    return d;
}

namespace {

// Each statement reads the rows of a range of case keys, the key first.
const char* const CaseRowSql =
    "select indef, lpu, ksg, ksg2, sex, bdate, out_date, pr_m, immuno, post, amicrob, kons_ger, reab, crit_sop, "
    "geria from pacient where %1";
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

SqlCostCaseSource::CaseRowOf caseRowOf(const QSqlQuery& q)
{
    CostCaseRow r;
    r.ksg = ksg::codeOf(q.value(2));
    r.ksg2 = ksg::codeOf(q.value(3));
    r.sex = sql::intOf(q.value(4));
    r.birthDate = sql::dateOf(q.value(5));
    r.outDate = sql::dateOf(q.value(6));
    r.prM = sql::intOf(q.value(7));
    r.immuno = sql::intOf(q.value(8));
    r.post = sql::intOf(q.value(9));
    r.amicrob = sql::intOf(q.value(10));
    r.konsGer = sql::intOf(q.value(11));
    r.reab = sql::intOf(q.value(12));
    r.critSop = sql::intOf(q.value(13));
    r.geria = sql::intOf(q.value(14));
    return {ksg::rtrimmed(sql::textOf(q.value(1))), std::move(r)};
}

CostMovement movementOf(const QSqlQuery& q)
{
    CostMovement m;
    m.key = sql::keyOf(q.value(1));
    m.lpu = ksg::codeOf(q.value(2));
    m.prof = ksg::codeOf(q.value(3));
    m.profil = sql::intOf(q.value(4));
    m.mkb = ksg::codeOf(q.value(5));
    m.dateIn = sql::dateOf(q.value(6));
    m.dateOut = sql::dateOf(q.value(7));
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
    return {sql::intOf(q.value(1)), ksg::codeOf(q.value(2))};
}

} // namespace

SqlCostCaseSource::SqlCostCaseSource(QSqlDatabase db)
    : m_caseRows(db, QString::fromLatin1(CaseRowSql), QStringLiteral("indef"), caseRowOf),
      m_movements(db, QString::fromLatin1(MovementsSql), QStringLiteral("indef"), movementOf),
      m_diagnosisLists(db, QString::fromLatin1(DiagnosisListsSql), QStringLiteral("pc.indef"), listRowOf),
      m_serviceLists(db, QString::fromLatin1(ServiceListsSql), QStringLiteral("pc.indef"), listRowOf)
{
}

SqlCostCaseSource::~SqlCostCaseSource() = default;

void SqlCostCaseSource::readAhead(std::span<const qint64> keys)
{
    const std::vector<qint64> sorted = sql::sortedKeys(keys);
    m_caseRows.readAhead(sorted);
    m_movements.readAhead(sorted);
    m_diagnosisLists.readAhead(sorted);
    m_serviceLists.readAhead(sorted);
}

std::optional<CostCaseRow> SqlCostCaseSource::caseRow(int indef, const QString& lpu)
{
    const QString organisation = ksg::rtrimmed(lpu);
    for (CaseRowOf& row : m_caseRows.rows(indef))
        if (row.first == organisation)
            return std::move(row.second);
    return std::nullopt;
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

namespace {
QString caseKey(int indef, const QString& lpu)
{
    return QString::number(indef) + QLatin1Char('/') + ksg::rtrimmed(lpu);
}
} // namespace

void MemoryCostCaseSource::addCase(int indef, const QString& lpu, CostCaseRow row)
{
    m_cases.insert(caseKey(indef, lpu), std::move(row));
}

void MemoryCostCaseSource::addMovement(int indef, CostMovement movement)
{
    m_movements[indef].push_back(std::move(movement));
}

std::optional<CostCaseRow> MemoryCostCaseSource::caseRow(int indef, const QString& lpu)
{
    const auto it = m_cases.constFind(caseKey(indef, lpu));
    if (it == m_cases.constEnd())
        return std::nullopt;
    return *it;
}

std::vector<CostMovement> MemoryCostCaseSource::movements(int indef)
{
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
