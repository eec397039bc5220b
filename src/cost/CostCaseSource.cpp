#include "cost/CostCaseSource.h"

#include "data/Sql.h"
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

const char* const CaseRowSql =
    "select ksg, ksg2, sex, bdate, out_date, pr_m, immuno, post, amicrob, kons_ger, reab, crit_sop, geria "
    "from pacient where indef = ? and lpu = ?";
const char* const MovementsSql =
    "select pk, lpu, prof, profil, mkb, date_in, date_out, kdfact, sh, mesl, oper_list_id, mkb_list_id, "
    "onk_sl_list from pacmov where indef = ? order by date_out, date_in, mesl desc";
// Each list through the case's own list keys: an "in" subquery would scan
// every list row of the database for each case.
const char* const DiagnosisListsSql =
    "select ml.id, ml.mkb from (select distinct pc.mkb_list_id from pacmov pc where pc.indef = ?) l "
    "join mkb_list ml on ml.id = l.mkb_list_id";
const char* const ServiceListsSql =
    "select o.id, o.nomk_id from (select distinct pc.oper_list_id from pacmov pc where pc.indef = ?) l "
    "join operlist o on o.id = l.oper_list_id";

std::vector<CaseListRow> listRows(sql::Statement& s, int indef)
{
    QSqlQuery& q = s.run({indef});
    std::vector<CaseListRow> rows;
    while (q.next())
        rows.push_back({sql::intOf(q.value(0)), ksg::codeOf(q.value(1))});
    q.finish();
    return rows;
}

} // namespace

SqlCostCaseSource::SqlCostCaseSource(QSqlDatabase db) : m_db(std::move(db)) {}

SqlCostCaseSource::~SqlCostCaseSource() = default;

std::optional<CostCaseRow> SqlCostCaseSource::caseRow(int indef, const QString& lpu)
{
    QSqlQuery& q = sql::prepareOnce(m_caseRow, m_db, CaseRowSql).run({indef, lpu});
    if (!q.next()) {
        q.finish();
        return std::nullopt;
    }
    CostCaseRow r;
    r.ksg = ksg::codeOf(q.value(0));
    r.ksg2 = ksg::codeOf(q.value(1));
    r.sex = sql::intOf(q.value(2));
    r.birthDate = sql::dateOf(q.value(3));
    r.outDate = sql::dateOf(q.value(4));
    r.prM = sql::intOf(q.value(5));
    r.immuno = sql::intOf(q.value(6));
    r.post = sql::intOf(q.value(7));
    r.amicrob = sql::intOf(q.value(8));
    r.konsGer = sql::intOf(q.value(9));
    r.reab = sql::intOf(q.value(10));
    r.critSop = sql::intOf(q.value(11));
    r.geria = sql::intOf(q.value(12));
    q.finish();
    return r;
}

std::vector<CostMovement> SqlCostCaseSource::movements(int indef)
{
    QSqlQuery& q = sql::prepareOnce(m_movements, m_db, MovementsSql).run({indef});
    std::vector<CostMovement> rows;
    while (q.next()) {
        CostMovement m;
        m.key = sql::keyOf(q.value(0));
        m.lpu = ksg::codeOf(q.value(1));
        m.prof = ksg::codeOf(q.value(2));
        m.profil = sql::intOf(q.value(3));
        m.mkb = ksg::codeOf(q.value(4));
        m.dateIn = sql::dateOf(q.value(5));
        m.dateOut = sql::dateOf(q.value(6));
        if (!q.value(7).isNull())
            m.kdfact = sql::intOf(q.value(7));
        m.sh = ksg::codeOf(q.value(8));
        m.mesl = ksg::codeOf(q.value(9));
        m.operListId = sql::intOf(q.value(10));
        m.mkbListId = sql::intOf(q.value(11));
        m.onkSlList = sql::intOf(q.value(12));
        rows.push_back(std::move(m));
    }
    q.finish();
    return rows;
}

std::vector<CaseListRow> SqlCostCaseSource::diagnosisLists(int indef)
{
    return listRows(sql::prepareOnce(m_diagnosisLists, m_db, DiagnosisListsSql), indef);
}

std::vector<CaseListRow> SqlCostCaseSource::serviceLists(int indef)
{
    return listRows(sql::prepareOnce(m_serviceLists, m_db, ServiceListsSql), indef);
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
