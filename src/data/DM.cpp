#include "data/DM.h"

#include "platform/RunInProgress.h"
#include "platform/UserDialogs.h"

#include <stdexcept>
#include <string>

namespace taven {

TDM::TDM(Connection& connection, UserDialogs& dialogs) : m_connection(connection), m_dialogs(dialogs) {}

TDM::~TDM() = default;

// A part's savepoint is named by its depth: parts one after another reuse a
// name (and its prepared statements), nested parts never share one.
QString TDM::partSavepoint() const { return QStringLiteral("TAVEN_PART_%1").arg(m_partDepth); }

namespace {

// What events start while a run lets them through (platform/RunInProgress.h)
// works in the run's transaction: a unit of work, a commit or a rollback of
// theirs would end the run's work with it, and so would the case card's hold
// at any moment of a run. Those are programming errors (logic_error): the
// commands ask first (refusedWhileRunning) and tell the user; this is the
// net under them.
void refuseInsideARun(const char* what)
{
    if (runIsYielding())
        throw std::logic_error(std::string(what) + " while a run lets events through");
}

} // namespace

void TDM::work(const std::function<void()>& unit)
{
    if (m_cardOpen) {
        part(unit);
        return;
    }
    refuseInsideARun("a unit of work");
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
    refuseInsideARun("a commit");
    m_connection.commitRestart();
}

void TDM::rollbackRestart()
{
    refuseInsideARun("a rollback");
    m_cardOpen = false;
    m_connection.rollbackRestart();
}

CardTransaction::CardTransaction(TDM& dm) : m_dm(dm)
{
    if (m_dm.m_cardOpen)
        throw std::logic_error("the case card holds the transaction already");
    // the card's Cancel rolls back, its OK commits: never inside a run
    if (!runInProgress().isEmpty())
        throw std::logic_error("the case card while a run lasts");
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
