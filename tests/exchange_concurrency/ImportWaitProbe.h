#pragma once
// Whether an import running on a connection of its own waits behind another
// connection that holds a case: its take of the case is a write on the cases
// that keeps running while the other holds the row, which the monitoring
// tables show; the probe sees every attachment.

#include "data/Connection.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QScopeGuard>
#include <QVariant>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <utility>

namespace taven::importtest {

// The attachment of a connection as the monitoring tables name it.
inline QVariant attachmentOf(Connection& connection)
{
    return sql::scalar(connection.database(), QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
}

// True once a write of the attachment on the cases is seen running, watched
// for up to the limit.
inline bool seenWriting(Connection& probe, const QVariant& attachment, std::chrono::seconds limit)
{
    for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        probe.commitRestart();  // the monitoring tables as they are now
        if (sql::scalar(probe.database(),
                        QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                       "MON$ATTACHMENT_ID = ? and MON$SQL_TEXT containing 'update pacient'"),
                        {attachment})
                .toInt()
            > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An import run in a thread on a connection of its own. The import is given
// its data module and dialogs and a call to make once it is at the case the
// other clerk holds (made for it at its end at the latest).
class ImportOnItsOwn {
public:
    using Import = std::function<void(TDM&, UserDialogs&, const std::function<void()>& atTheHeldCase)>;

    ImportOnItsOwn(const test::TempDatabase& db, Import import)
        : m_thread([this, &db, import = std::move(import)] {
              bool told = false;
              const auto tell = [&] {
                  if (!std::exchange(told, true))
                      m_reached.set_value();
              };
              const auto tellAtExit = qScopeGuard(tell);
              Connection connection;
              if (!connection.open(db.login(), &opened))
                  return;
              m_attachment = attachmentOf(connection);
              ScriptedUserDialogs dialogs;
              TDM dm(connection, dialogs);
              import(dm, dialogs, tell);
          })
    {
    }
    ~ImportOnItsOwn() { join(); }
    ImportOnItsOwn(const ImportOnItsOwn&) = delete;
    ImportOnItsOwn& operator=(const ImportOnItsOwn&) = delete;

    // Whether the import waits behind the other clerk: it came to the held
    // case, and a write of it is seen running while stillThere() holds.
    bool waitsBehind(Connection& probe, const std::function<bool()>& stillThere)
    {
        return m_reached.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready &&
               !m_attachment.isNull() && seenWriting(probe, m_attachment, std::chrono::seconds(15)) && stillThere();
    }
    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    QString opened;  // why its connection did not open

private:
    std::promise<void> m_reached;
    QVariant m_attachment;
    std::thread m_thread;  // last: it starts once the rest stands
};

} // namespace taven::importtest
