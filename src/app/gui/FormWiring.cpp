#include "app/gui/FormOpeners.h"

#include "app/gui/SelectionDialogSide.h"
#include "app/gui/Tmainfrm.h"
#include "card/gui/CaseCard.h"
#include "data/gui/Spravfrm.h"

namespace taven {

// Each part that builds a form wires it here, for instance
//   window.openers().batchDialog = [&] { TBatchDialog d(dm, dialogs, &window); d.exec(); };
//   window.openers().itemWork["N9"] = [&] { backupDatabase(dm, dialogs); };
// and the window enables the commands that reach it. Still to come: the
// settings and sort dialog, the
// batch dialog, the registry form, the statistics browser, the XML export
// form, the specialty recode tool, and the own work of the account commands,
// backup and restore, reports and repair commands.
void wireForms(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    window.openers().caseCard = [&window, &dm, &dialogs](const CaseCardRequest& request) {
        CaseCardOptions options;
        options.isNew = request.isNew;
        options.refusalTicked = request.refusalTicked;
        options.readOnly = request.readOnly;
        openCaseCard(&window, dm, dialogs, options);
    };
    // The reference-book form reads its mode from ActionCode, set by the
    // window before it calls the opener.
    window.openers().referenceBook = [&window, &dm, &dialogs] {
        Tspravfrm form(dm, dialogs, &window);
        form.exec();
    };
    // Search (2), the working organisation (19, also at start), bank
    // details (1000) and doctors (1004); ActionCode says which.
    window.openers().selectionDialog = [&window, &dm, &dialogs] { openSelectionDialog(window, dm, dialogs); };
}

} // namespace taven
