#include "data/DM.h"

#include "platform/UserDialogs.h"

#include <stdexcept>

namespace taven {

TDM::TDM(Connection& connection, UserDialogs& dialogs) : m_connection(connection), m_dialogs(dialogs) {}

TDM::~TDM() = default;

// A part's savepoint is named by its depth: parts one after another reuse a
// name (and its prepared statements), nested parts never share one.
QString TDM::partSavepoint() const { return QStringLiteral("TAVEN_PART_%1").arg(m_partDepth); }

void TDM::work(const std::function<void()>& unit)
{
    if (m_cardOpen) {
        part(unit);
        return;
    }
    try {
        unit();
    } catch (...) {
        m_connection.rollbackRestart();
        throw;
    }
    m_connection.commitRestart();
}

void TDM::part(const std::function<void()>& step)
{
    ++m_partDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_partDepth};
    SavepointGuard guard(m_connection, partSavepoint());
    step();  // a failure leaves the guard, which rolls back to its savepoint
    guard.release();
}

void TDM::write(const std::function<void()>& step)
{
    if (m_cardOpen)
        part(step);
    else
        step();
}

void TDM::commitRestart()
{
    if (m_cardOpen)
        throw std::logic_error("commit while the case card holds the transaction");
    m_connection.commitRestart();
}

void TDM::rollbackRestart()
{
    m_cardOpen = false;
    m_connection.rollbackRestart();
}

CardTransaction::CardTransaction(TDM& dm) : m_dm(dm)
{
    if (m_dm.m_cardOpen)
        throw std::logic_error("the case card holds the transaction already");
    m_dm.m_cardOpen = true;
}

CardTransaction::~CardTransaction()
{
    if (active())
        rollback();
}

void CardTransaction::commit()
{
    if (!active())
        throw std::logic_error("the case card does not hold the transaction");
    m_dm.m_connection.commitRestart();
    m_dm.m_cardOpen = false;
    m_active = false;
}

void CardTransaction::rollback()
{
    if (active())
        m_dm.m_cardOpen = false;
    m_active = false;
    m_dm.m_connection.rollbackRestart();
}

QString workingLpuCode(TDM& dm)
{
    const Dataset& lpu = dm.sets.LPUWork;
    if (!lpu.isActive() || (lpu.isEmpty() && !lpu.isEditing()))
        return {};
    return lpu.value(QStringLiteral("LPU")).toString().trimmed();
}

} // namespace taven
