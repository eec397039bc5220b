#pragma once
// The batch dialog's modes whose runs live above the accounts layer: the
// bed-day recount (1), the validity check (2), the deletion (6), the cost of
// a period (7), the DBF transfer (17), the duplicate stays (22) and the
// register of deceased (50); and the cases outside accounts (20), which
// fill the statistics browser that opened the dialog. Each builds the batch
// page's condition afresh, as that mode reads it, and hands the selected
// cases to its run.

#include "accounts/BatchDialogModel.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace taven {

class SettingsFile;
struct TextSetting;
class TDM;
struct BoundSql;
struct Struct_Account;

// The payer package's XML step as a window shows it: made once per run,
// it writes one account's pair and log into the folder.
using XmlPairWriter = std::function<bool(const Struct_Account& account, const QString& folder)>;

struct BatchRunSetup {
    std::function<SettingsFile&()> settings;
    QString programDir;      // with a trailing "/"
    QString programVersion;  // four numbers joined by "."
    std::function<XmlPairWriter()> xmlPackageView;  // none: the pair is written without a window
};

void addBatchRunActions(BatchActions& actions, TDM& dm, BatchRunSetup setup);

// Mode 20: the statement of the cases outside accounts goes to `showCases`.
void addCasesOutsideAccountsAction(BatchActions& actions, TDM& dm, std::function<SettingsFile&()> settings,
                                   std::function<void(const BoundSql&)> showCases);

// A comma-separated list setting, each part trimmed.
QStringList listSetting(const SettingsFile& settings, const TextSetting& setting);

// The batch page's condition as a mode reads it.
CaseFilterRules batchRunFilterRules(int actionCode, int monthp);

} // namespace taven
