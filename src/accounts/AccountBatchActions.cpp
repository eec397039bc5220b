/*
 * Builds the batch dialog's actions of this layer. The formation action is one callable stored
 * under each account formation code, and the KSG recount is stored under 444. Each action uses the
 * run's own dialogs if it has them, else the data module's. Each rereads the KSG reference before
 * building the cost engines, then runs the work. Formation's end result names the next action code
 * and whether the dialog closes.
 */
#include "accounts/AccountBatchActions.h"

#include "accounts/KsgRecount.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "ksg/KsgReference.h"
#include "platform/SettingsIni.h"

namespace taven {

void addAccountActions(BatchActions& actions, TDM& dm, AccountActionsSetup setup)
{
    // Captures dm by reference, so dm must outlive the action table. The setup is captured by
    // copy.
    const BatchAction formation = [&dm, setup](const BatchRunInput& in) {
        UserDialogs& dialogs = in.dialogs ? *in.dialogs : dm.dialogs();
        SettingsFile& settings = setup.settings();
        AccountFormationContext context;
        context.workingLpu = workingLpuCode(dm);
        context.setCodes = dm.sets.BuildLpuFilters().codes;
        context.version = setup.programVersion;
        readKsgReferenceAnew(dm);  // the run prices by the reference as it stands now
        DatabaseCaseCostEngines engines(dm, dialogs, in.actionCode);
        const AccountFormationResult r = CreateAccount(dm, dialogs, engines, settings, in.actionCode, in.formation,
                                                       context);
        BatchRunEnd end;
        end.nextActionCode = r.typeCode;
        // The dialog closes only when the account was formed and the CardAccountClose setting
        // reads false.
        end.closeDialog = r.outcome == FormationOutcome::Formed && !settings.read(kv::CardAccountClose);
        return end;
    };
    for (int code : accountFormationCodes())
        actions[code] = formation;

    actions[444] = [&dm](const BatchRunInput& in) {
        UserDialogs& dialogs = in.dialogs ? *in.dialogs : dm.dialogs();
        KsgRecountRequest request;
        request.controls = in.filter;
        request.workingLpu = workingLpuCode(dm);
        request.setCodes = dm.sets.BuildLpuFilters().codes;
        readKsgReferenceAnew(dm);  // the run groups and prices by the reference as it stands now
        DatabaseCaseCostEngines engines(dm, dialogs, in.actionCode);
        RecountKsg(dm, dialogs, engines, request);
        return BatchRunEnd{true, std::nullopt};
    };
}

} // namespace taven
