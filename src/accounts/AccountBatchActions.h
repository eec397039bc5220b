#pragma once
// The batch dialog's actions that this layer builds: account formation (its
// codes) and the KSG recount (444). The program's wiring adds them to the
// dialog's table beside the actions of the layers above.

#include "accounts/BatchDialogModel.h"

#include <QString>

#include <functional>

namespace taven {

class SettingsFile;
class TDM;

struct AccountActionsSetup {
    std::function<SettingsFile&()> settings;
    QString programVersion;  // its first eight characters go into ACCOUNT.VERSION
};

void addAccountActions(BatchActions& actions, TDM& dm, AccountActionsSetup setup);

} // namespace taven
