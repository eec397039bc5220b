#pragma once
// Whether an import running on a connection of its own waits behind another
// connection that holds a case: its take of the case is a write on the cases
// that keeps running while the other holds the row, which the monitoring
// tables show; the probe sees every attachment.

#include "data/Connection.h"
#include "data/Sql.h"

#include <QVariant>

#include <chrono>
#include <thread>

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

} // namespace taven::importtest
