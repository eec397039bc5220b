#pragma once
// Stores a priced KSG case: its three KSG_MONEY rows and PACIENT.SUMMA, its
// movement-to-KSG rows PACMOV_KSG and its coefficient rows KOEF_KSG. Each
// statement is prepared once for the run and joins the open transaction;
// nothing here commits. The caller makes the writes one unit (the engine
// wraps them in a savepoint). A failed statement throws DataError.

#include "cost/KSGCostClass.h"
#include "cost/KsgCostTypes.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <vector>

namespace taven {

namespace sql {
class Statement;
}

class KsgCostWriter {
public:
    explicit KsgCostWriter(QSqlDatabase db);
    ~KsgCostWriter();
    KsgCostWriter(const KsgCostWriter&) = delete;
    KsgCostWriter& operator=(const KsgCostWriter&) = delete;

    // The case's KSG_MONEY rows become ST 41, 42 and 43 with the parts (a
    // zero part still gets its row); the MES articles, SUMMA and SUMMA_12 of
    // the case's movements become 0, since a KSG case carries its money in
    // KSG_MONEY; PACIENT.SUMMA becomes the total. KSG_MONEY keeps the
    // organisation as a number: a code that is none throws DataError.
    void writeMoney(int indef, const QString& lpu, const MoneyParts& parts);

    // The case's PACMOV_KSG rows become one row per movement and KSG number,
    // each with the case's KSG of that number.
    void writeMovementLinks(int indef, const QString& ksg1, const QString& ksg2,
                            const std::vector<MovementLink>& links);

    // The case's KOEF_KSG rows become the records, one per KSG number. The
    // row's ID is the case key.
    void writeKoef(int indef, const std::vector<KoefKsgRecord>& records);

    // The three together for a priced case.
    void write(const KsgCostCase& c, const KsgCostPricing& pricing);

private:
    enum Statement {
        WriteMoney, DeleteLinks, InsertLink, DeleteKoef, InsertKoef,
        StatementCount
    };
    sql::Statement& statement(Statement s);

    QSqlDatabase m_db;
    std::unique_ptr<sql::Statement> m_statements[StatementCount];
};

} // namespace taven
