#include "data/DM.h"

#include "platform/UserDialogs.h"

namespace taven {

TDM::TDM(Connection& connection, UserDialogs& dialogs)
    : m_connection(connection),
      m_dialogs(dialogs),
      Query(connection, QStringLiteral("Query")),
      Query1(connection, QStringLiteral("Query1"))
{
}

TDM::~TDM() = default;

} // namespace taven
