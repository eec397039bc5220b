#pragma once
// Stores a priced KSG case: its three KSG_MONEY rows and PACIENT.SUMMA, its
// movement-to-KSG rows PACMOV_KSG and its coefficient rows KOEF_KSG. Each
// write is one statement (an execute block), so a case is stored whole or,
// when the statement fails, not at all; the statements are prepared once for
// the run and join the open transaction; nothing here commits. A failed
// statement throws DataError.

#include "cost/KSGCostClass.h"
#include "cost/KsgCostTypes.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <map>
#include <memory>
#include <vector>

namespace taven {

namespace sql {
class StatementCache;
}

class KsgCostWriter {
public:
    explicit KsgCostWriter(QSqlDatabase db);
    ~KsgCostWriter();
    KsgCostWriter(const KsgCostWriter&) = delete;
    KsgCostWriter& operator=(const KsgCostWriter&) = delete;

    // Stores a priced case in one statement. Its KSG_MONEY rows become ST 41,
    // 42 and 43 with the parts (a zero part still gets its row); the MES
    // articles, SUMMA and SUMMA_12 of the case's movements become 0, since a
    // KSG case carries its money in KSG_MONEY; PACIENT.SUMMA becomes the
    // total. KSG_MONEY keeps the organisation as a number: a code that is none
    // throws DataError. Its PACMOV_KSG rows become one row per movement and
    // KSG number, each with the case's KSG of that number. Its KOEF_KSG rows
    // become the records, one per KSG number (the row's ID is the case key),
    // unless the pricing keeps the stored ones.
    void write(const KsgCostCase& c, const KsgCostPricing& pricing);

private:
    // What one statement writes besides the money: how many links and
    // coefficient rows (-1: that part is not written).
    struct Shape {
        int links = -1, koef = -1;
        auto operator<=>(const Shape&) const = default;
    };
    void run(const Shape& shape, const QVariantList& values);

    QSqlDatabase m_db;
    std::map<Shape, QString> m_texts;
    std::unique_ptr<sql::StatementCache> m_statements;
};

} // namespace taven
