#pragma once
// The attachment parameters of a login for the engine's own calls, where the
// Qt driver is not enough (attachment options, the engine's status codes).
// Only for sources that include the engine's header anyway.

#include "platform/DatabaseLogin.h"

#include <QByteArray>

#include <ibase.h>

namespace taven {

class AttachParameters {
public:
    // an empty user is SYSDBA, as for the connection
    explicit AttachParameters(const DatabaseLogin& login)
    {
        m_dpb.append(char(isc_dpb_version1));
        add(char(isc_dpb_user_name), (login.user.isEmpty() ? QStringLiteral("SYSDBA") : login.user).toUtf8());
        if (!login.password.isEmpty())
            add(char(isc_dpb_password), login.password.toUtf8());
    }
    void add(char tag, const QByteArray& value)
    {
        m_dpb.append(tag);
        m_dpb.append(char(value.size()));
        m_dpb.append(value);
    }
    const QByteArray& bytes() const { return m_dpb; }

private:
    QByteArray m_dpb;
};

} // namespace taven
