/*
 * Takes a case's row with an update that sets summa to itself, prepared once on the first take,
 * and maps takeRow's outcome onto Taken, Held or Gone.
 */
#include "cost/CaseTake.h"

#include "data/LockWait.h"
#include "data/RowTake.h"
#include "data/Sql.h"

namespace taven {

CaseTake::CaseTake(QSqlDatabase db, QString condition, QVariantList values)
    : m_db(std::move(db)),
      m_text(QStringLiteral("update pacient p set summa = summa where p.lpu = ? and p.indef = ?")),
      m_values(std::move(values))
{
    // The parentheses keep an "or" in the condition from reaching past the key match.
    if (!condition.isEmpty())
        m_text += QStringLiteral(" and (%1)").arg(condition);
}

CaseTake::~CaseTake() = default;

CaseTake::Result CaseTake::take(const CaseKey& key)
{
    if (!m_statement)
        m_statement = std::make_unique<sql::Statement>(m_db, m_text);
    // The key fills the first two placeholders, and the condition's values follow in order.
    QVariantList values{sql::text(key.lpu), key.indef};
    values += m_values;
    switch (takeRow(*m_statement, values)) {
    case RowTake::Taken:
        return Taken;
    case RowTake::Held:
        return Held;
    case RowTake::Missing:
        break;
    }
    return Gone;
}

void failCaseHeld(const QString& nib)
{
    throw RowLockedError(QStringLiteral("Случай %1 занят другим пользователем").arg(nib));
}

} // namespace taven
