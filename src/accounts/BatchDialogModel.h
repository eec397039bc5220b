#pragma once
// The batch dialog without its widgets: which page a mode shows and how it
// is set up (a table by mode), and what "Ок" runs. The runs come from the
// program's wiring as a table of actions by mode, so that runs of the layers
// above (batch runs, case reports, the DBF exchange) reach the dialog
// without this layer knowing them; a mode without an action says so.

#include "accounts/AccountFormation.h"
#include "accounts/BatchCaseFilter.h"
#include "accounts/PackageAccountList.h"

#include <QDate>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace taven {

class SettingsFile;
class UserDialogs;

enum class BatchPage { Batch, Formation, Import, Package };

// The account box of the batch page.
enum class AccountBox { Hidden, DeleteAccounts, IncludeAccounts };
const char* accountBoxCaption(AccountBox box);  // "" for Hidden

enum class InsurerPreset { None, RegionalFund, LastInsurer };

// One mode's set-up.
struct BatchModeSetup {
    int code;
    const char* caption;
    BatchPage page;
    int height, width;
    AccountBox accountBox = AccountBox::Hidden;
    bool chooseAll = false;          // "Все" chosen in "Тип записей"
    bool payTypeShown = true;        // "Добавить отбор по виду оплаты" and its group
    bool accountGroupsShown = true;  // "Тип счета", "Данные счета", "Комментарий к счету"
    InsurerPreset insurer = InsurerPreset::None;
    bool typeList = false;           // the type list is refilled and an entry chosen
};
// Null for a mode that keeps the page as it is (9, 99, 999, 9999: what
// account formation leaves behind) and for unknown modes.
const BatchModeSetup* batchModeSetup(int code);

inline constexpr const char* RegionalFundName = "ЛУНДО";

// What the page shows after the set-up of a mode.
struct BatchPageState {
    BatchModeSetup mode;
    QString caption;
    QSize size;
    // batch page
    BatchFilterControls filter;       // dates of the previous month, boxes clear
    // formation page
    bool commentShown = false;
    QDate periodBegin, periodEnd, accountDate;
    QStringList typeList;             // entries as this mode shows them
    std::optional<int> typeEntry;     // the entry chosen at start
    QString insurerName;              // the insurer chosen at start
};

// The set-up of a mode on activation; nullopt when the page stays as it is.
std::optional<BatchPageState> setUpBatchPage(int actionCode, const SettingsFile& settings, const QDate& today);

// The insurers of the formation page: COMPANY_ID and COMPANY_NAME by name.
std::vector<std::pair<int, QString>> insurerList(const QSqlDatabase& db);

// What "Ок" hands to the action of the mode.
struct BatchRunInput {
    int actionCode = 0;
    BatchFilterControls filter;
    AccountFormInput formation;
    UserDialogs* dialogs = nullptr;  // progress on the dialog's bar
    // The import page: the folder of the set and "Режим приема записей".
    QString importFolder;
    int importMode = 0;
    // The package page: the ticked accounts in list order, the folder as
    // typed and the page's status line.
    std::vector<PackageListAccount> packageAccounts;
    QString packageFolder;
    std::function<void(const QString&)> status;
    // Appends a marker to the status line, which turns red and keeps it.
    std::function<void(const QString& marker)> statusMarker;
};
struct BatchRunEnd {
    bool closeDialog = true;
    std::optional<int> nextActionCode;  // account formation leaves the type code
};
using BatchAction = std::function<BatchRunEnd(const BatchRunInput&)>;
using BatchActions = std::map<int, BatchAction>;

// The account formation codes of the dispatch.
std::span<const int> accountFormationCodes();

class BatchDialogModel {
public:
    // afterRun: the case list is reopened; the account tree is rebuilt too
    // when the flag says so.
    BatchDialogModel(int actionCode, const BatchActions& actions, UserDialogs& dialogs,
                     std::function<void(bool rebuildAccountTree)> afterRun = {});

    int actionCode() const { return m_actionCode; }
    bool hasAction(int code) const;
    // "Ок": runs the action of the mode, then the follow-up. A mode without
    // an action tells the user and closes nothing.
    BatchRunEnd ok(BatchRunInput input);

    static inline constexpr const char* NotAvailableMessage = "Режим \"%1\" в этой версии пока недоступен";

private:
    int m_actionCode;
    const BatchActions& m_actions;
    UserDialogs& m_dialogs;
    std::function<void(bool)> m_afterRun;
};

// Whether the account tree follows a run that leaves this mode behind.
bool runRebuildsAccountTree(int actionCode);

} // namespace taven
