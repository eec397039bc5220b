#pragma once
// The account commands of the main window without their widgets: the
// questions, the work in one unit of the data module and the messages. The
// window removes the node, selects the cases without an account and opens
// the registry form as the outcome says.

#include "platform/AccountKey.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

class IniFile;
class TDM;
class UserDialogs;

enum class AccountCommandOutcome {
    Declined,  // a question was answered No; nothing changed
    Failed,    // rolled back, the message shown
    Done,
};

// "12 от 01.02.2024": the account as the questions name it.
QString accountTitle(const AccountKey& account);

// "Расформировать счет": the account's cases go back to the cases without
// an account and its ACCOUNT rows go, all in one unit of work.
AccountCommandOutcome disbandAccountCommand(TDM& dm, UserDialogs& dialogs, const QStringList& setCodes,
                                            const AccountKey& account);

// "Удалить счет (с данными)": two questions, then the account's cases with
// everything that hangs on them and its ACCOUNT rows, in one unit of work.
AccountCommandOutcome deleteAccountCommand(TDM& dm, UserDialogs& dialogs, const QStringList& setCodes,
                                           const AccountKey& account);

// The modes in which the account commands open the registry form.
enum class AccountRegistryMode : int { Registry = 1, CostRecalculation = 200 };
using RegistryFormOpener = std::function<void(AccountRegistryMode)>;

// "Пересчитать стоимость счета": asks, sets the account and opens the
// registry form in its cost mode (which prices every case of the account),
// then the version check and the closing message.
AccountCommandOutcome recalculateAccountCommand(TDM& dm, UserDialogs& dialogs, const AccountKey& account,
                                                const RegistryFormOpener& registryForm);

// The registry workbook of the selected account, ordered by surname (order
// 1) or case-history number (2). The template follows the registry kind;
// false when the user said No.
struct RegistryWorkbookRequest {
    AccountKey account;
    int order = 1;
    int registryKind = 0;
    QString workingLpu;
};
AccountCommandOutcome registryWorkbookCommand(TDM& dm, UserDialogs& dialogs, const IniFile& settings,
                                              const RegistryWorkbookRequest& request,
                                              const RegistryFormOpener& registryForm);

} // namespace taven
