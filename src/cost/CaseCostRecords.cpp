#include "cost/CaseCostRecords.h"

#include "data/KeySlices.h"
#include "ksg/KsgClasses.h"

namespace taven {

std::optional<CostCaseHeader> readCostCaseHeader(const QSqlDatabase& db, const CaseKey& key)
{
    return CostCaseHeaderReader(db).read(key);
}

namespace {

// The header is the case's: its key and organisation are those asked for.
CostCaseHeader headerOf(const QSqlQuery& q)
{
    CostCaseHeader h;
    h.key = {sql::textOf(q.value(1)), sql::intOf(q.value(0))};
    h.nib = sql::textOf(q.value(2)).trimmed();
    h.vmp = sql::textOf(q.value(3)).trimmed();
    h.otkaz = sql::intOf(q.value(4));
    h.outMes = sql::textOf(q.value(5)).trimmed();
    h.rezobr = sql::intOf(q.value(6));
    h.effect = sql::textOf(q.value(7)).trimmed();
    h.kanak = sql::intOf(q.value(8));
    h.row = costCaseRowOf(q, 9);
    h.outDate = h.row.outDate;
    h.ksg = h.row.ksg.trimmed();
    return h;
}

} // namespace

CostCaseHeaderReader::CostCaseHeaderReader(QSqlDatabase db)
    : m_rows(std::move(db),
             QStringLiteral("select indef, lpu, nib, vmp, otkaz, out_mes, rezobr, effect, kanak, ") +
                 QLatin1String(CostCaseRowColumns) + QStringLiteral(" from pacient where %1"),
             QStringLiteral("indef"), headerOf)
{
}

CostCaseHeaderReader::~CostCaseHeaderReader() = default;

void CostCaseHeaderReader::readAhead(std::span<const qint64> keys)
{
    m_rows.readAhead(sql::sortedKeys(keys));
}

std::optional<CostCaseHeader> CostCaseHeaderReader::read(const CaseKey& key)
{
    // Trailing blanks of an organisation code do not count, as in a
    // comparison of the database.
    const QString organisation = ksg::rtrimmed(key.lpu);
    for (CostCaseHeader& h : m_rows.rows(key.indef))
        if (ksg::rtrimmed(h.key.lpu) == organisation) {
            h.key = key;
            return std::move(h);
        }
    return std::nullopt;
}

std::vector<CostMovementRow> readCostMovements(const QSqlDatabase& db, const CaseKey& key)
{
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select pk, prof, date_in, date_out, mesl, mkb, kdfact, perv, metod_hmp, hgr "
                                          "from pacmov where indef = ? and lpu = ? "
                                          "order by date_in, date_out, mesl desc"),
                           {key.indef, sql::text(key.lpu)});
    std::vector<CostMovementRow> rows;
    while (q.next()) {
        CostMovementRow m;
        m.pk = sql::keyOf(q.value(0));
        m.prof = sql::textOf(q.value(1)).trimmed();
        m.dateIn = sql::dateOf(q.value(2));
        m.dateOut = sql::dateOf(q.value(3));
        m.mesl = sql::textOf(q.value(4)).trimmed();
        m.mkb = sql::textOf(q.value(5)).trimmed();
        m.kdfact = sql::intOf(q.value(6));
        m.perv = sql::intOf(q.value(7));
        m.metodHmp = sql::intOf(q.value(8));
        m.hgr = sql::textOf(q.value(9)).trimmed();
        rows.push_back(std::move(m));
    }
    return rows;
}

std::optional<std::size_t> endingMovement(const std::vector<CostMovementRow>& movements)
{
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < movements.size(); ++i) {
        const QDate& d = movements[i].dateOut;
        if (!last || (d.isValid() && (!movements[*last].dateOut.isValid() || d >= movements[*last].dateOut)))
            last = i;
    }
    return last;
}

} // namespace taven
