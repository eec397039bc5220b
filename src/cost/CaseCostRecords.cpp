/*
 * Reads a case's PACIENT row and its PACMOV rows into typed records for the cost engines.
 * CostCaseHeaderReader sets up one PACIENT select keyed by indef, with headerOf turning each row
 * into a header by column position. readAhead sorts the keys and hands them to the row set. read
 * then picks, among the rows of an indef, the one whose organisation matches once trailing blanks
 * are cut. Movements are read on their own, by key and organisation in admission order, and
 * endingMovement picks the one that discharges the case.
 */
#include "cost/CaseCostRecords.h"

#include "data/KeySlices.h"
#include "ksg/KsgClasses.h"

namespace taven {

std::optional<CostCaseHeader> readCostCaseHeader(const QSqlDatabase& db, const CaseKey& key)
{
    // Builds a reader for this one call and reads the case through it, with nothing read ahead.
    return CostCaseHeaderReader(db).read(key);
}

namespace {

// The header is the case's: its key and organisation are those asked for.
CostCaseHeader headerOf(const QSqlQuery& q)
{
    CostCaseHeader h;
    // Positions follow the constructor's select: 0 indef, 1 lpu, 2 nib and so on, with
    // CostCaseRowColumns from 13 on.
    h.key = {sql::textOf(q.value(1)), sql::intOf(q.value(0))};
    h.nib = sql::textOf(q.value(2)).trimmed();
    h.vmp = sql::textOf(q.value(3)).trimmed();
    h.otkaz = sql::intOf(q.value(4));
    h.outMes = sql::textOf(q.value(5)).trimmed();
    h.rezobr = sql::intOf(q.value(6));
    h.effect = sql::textOf(q.value(7)).trimmed();
    h.kanak = sql::intOf(q.value(8));
    h.outProf = sql::textOf(q.value(9)).trimmed();
    // Taken from the raw value, since intOf reads NULL as 0 and OTKAZ 0 could not be told from
    // NULL.
    h.otkazNull = q.value(4).isNull();
    h.insurC = sql::intOf(q.value(10));
    h.poraktantA = sql::intOf(q.value(11));
    h.mesFed = sql::textOf(q.value(12)).trimmed();
    // The KSG columns start at 13; the header's outDate and ksg are copied out of that row.
    h.row = costCaseRowOf(q, 13);
    h.outDate = h.row.outDate;
    h.ksg = h.row.ksg.trimmed();
    return h;
}

} // namespace

CostCaseHeaderReader::CostCaseHeaderReader(QSqlDatabase db)
    : m_rows(std::move(db),
             QStringLiteral("select indef, lpu, nib, vmp, otkaz, out_mes, rezobr, effect, kanak, out_prof, insur_c, "
                            "poraktant_a, mes_fed, ") +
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
            // The caller's key replaces the stored one: asked for lpu "123 " against a stored
            // "123", the header carries "123 ".
            h.key = key;
            return std::move(h);
        }
    return std::nullopt;
}

CostMovementRow costMovementRowOf(const QSqlQuery& q, int first)
{
    CostMovementRow m;
    m.pk = sql::keyOf(q.value(first));
    m.prof = sql::textOf(q.value(first + 1)).trimmed();
    m.dateIn = sql::dateOf(q.value(first + 2));
    m.dateOut = sql::dateOf(q.value(first + 3));
    m.mesl = sql::textOf(q.value(first + 4)).trimmed();
    m.mkb = sql::textOf(q.value(first + 5)).trimmed();
    m.kdfact = sql::intOf(q.value(first + 6));
    m.perv = sql::intOf(q.value(first + 7));
    m.metodHmp = sql::intOf(q.value(first + 8));
    m.hgr = sql::textOf(q.value(first + 9)).trimmed();
    return m;
}

std::vector<CostMovementRow> readCostMovements(const QSqlDatabase& db, const CaseKey& key)
{
    QSqlQuery q = sql::run(db,
                           QStringLiteral("select ") + QLatin1String(CostMovementRowColumns) +
                               QStringLiteral(" from pacmov where indef = ? and lpu = ? "
                                              "order by date_in, date_out, mesl desc"),
                           {key.indef, sql::text(key.lpu)});
    std::vector<CostMovementRow> rows;
    while (q.next())
        rows.push_back(costMovementRowOf(q, 0));
    return rows;
}

std::optional<std::size_t> endingMovement(const std::vector<CostMovementRow>& movements)
{
    std::optional<std::size_t> last;
    for (std::size_t i = 0; i < movements.size(); ++i) {
        const QDate& d = movements[i].dateOut;
        // The first movement is taken whatever its date. A later one replaces it when it has a
        // valid discharge that is not earlier, or when the current pick has none. Discharges
        // 10.01, none and 10.01 give index 2: index 1 is skipped, and the tie goes to the later
        // row.
        if (!last || (d.isValid() && (!movements[*last].dateOut.isValid() || d >= movements[*last].dateOut)))
            last = i;
    }
    return last;
}

} // namespace taven
