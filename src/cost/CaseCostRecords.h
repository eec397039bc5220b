#pragma once
// The case as the dispatcher and the MES and high-tech engines read it: the
// PACIENT columns they use and the case's movements, as typed records.

#include "platform/CaseKey.h"
#include "cost/CaseCostRoute.h"
#include "cost/CostCaseSource.h"
#include "data/KeySlices.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace taven {

// A PACIENT row. Integers read NULL as 0.
struct CostCaseHeader {
    CaseKey key;
    QString nib;
    QDate outDate;
    QString vmp;
    int otkaz = 0;
    QString outMes;
    int rezobr = 0;
    QString ksg;
    QString effect;  // text of EFFECT
    int kanak = 0;
    // The columns the MES engines of 2013 and before read besides.
    QString outProf;
    bool otkazNull = true;  // OTKAZ is NULL
    int insurC = 0, poraktantA = 0;
    QString mesFed;
    CostCaseRow row;  // the columns the KSG pricing reads

    CaseCostFacts facts() const { return {outDate, vmp, otkaz, outMes}; }
};

// A PACMOV row of the case.
struct CostMovementRow {
    qint64 pk = 0;
    QString prof;
    QDate dateIn, dateOut;
    QString mesl, mkb;
    int kdfact = 0;
    int perv = 0;
    int metodHmp = 0;
    QString hgr;
};

// The PACMOV columns of CostMovementRow, in the order costMovementRowOf
// reads them.
inline constexpr const char* CostMovementRowColumns = "pk, prof, date_in, date_out, mesl, mkb, kdfact, perv, metod_hmp, hgr";
// The movement of a query whose columns from `first` on are CostMovementRowColumns.
CostMovementRow costMovementRowOf(const QSqlQuery& q, int first);

// The case row; none when there is none. A failed read throws DataError.
std::optional<CostCaseHeader> readCostCaseHeader(const QSqlDatabase& db, const CaseKey& key);

// The same read for a run over many cases: its statement is prepared once,
// and the rows of the cases about to be read may be read by set ahead
// (instead of those read ahead before; a failure throws DataError and holds
// nothing).
class CostCaseHeaderReader {
public:
    explicit CostCaseHeaderReader(QSqlDatabase db);
    ~CostCaseHeaderReader();
    CostCaseHeaderReader(const CostCaseHeaderReader&) = delete;
    CostCaseHeaderReader& operator=(const CostCaseHeaderReader&) = delete;

    void readAhead(std::span<const qint64> keys);
    std::optional<CostCaseHeader> read(const CaseKey& key);

private:
    sql::RowsAhead<CostCaseHeader> m_rows;
};

// The movements of the case key and organisation, the first admission first
// (date_in, date_out, then mesl descending). A failed read throws DataError.
std::vector<CostMovementRow> readCostMovements(const QSqlDatabase& db, const CaseKey& key);

// The movement that ends the case: the latest discharge, the later one in
// the order above on a tie; none for a case without movements.
std::optional<std::size_t> endingMovement(const std::vector<CostMovementRow>& movements);

} // namespace taven
