/*
 * Deletes the pricing and grouping rows derived from a case, using three statements that are each
 * prepared on the first remove and reused for later cases.
 */
#include "data/CaseDerivedRows.h"

namespace taven {

CaseDerivedRows::CaseDerivedRows(QSqlDatabase db) : m_db(std::move(db)) {}

CaseDerivedRows::~CaseDerivedRows() = default;

void CaseDerivedRows::remove(const QVariant& indef)
{
    // All three deletions match on the case key alone, not on the organisation.
    sql::prepareOnce(m_money, m_db, "delete from KSG_MONEY where INDEF = ?").exec({indef});
    sql::prepareOnce(m_links, m_db, "delete from PACMOV_KSG where INDEF = ?").exec({indef});
    sql::prepareOnce(m_coefficients, m_db, "delete from KOEF_KSG where ID_INDEF = ?").exec({indef});
}

} // namespace taven
