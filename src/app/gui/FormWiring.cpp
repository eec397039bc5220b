#include "app/gui/FormOpeners.h"

#include "app/gui/Tmainfrm.h"

namespace taven {

// Each part that builds a form wires it here, for instance
//   window.openers().batchDialog = [&] { TBatchDialog d(dm, dialogs, &window); d.exec(); };
//   window.openers().itemWork["N9"] = [&] { backupDatabase(dm, dialogs); };
// and the window enables the commands that reach it. Still to come: the case
// card, the selection dialog, the reference-book form, the settings and sort
// dialog, the batch dialog, the registry form, the statistics browser, the
// XML export form, the specialty recode tool, and the own work of the
// account commands, backup and restore, reports and repair commands.
void wireForms(Tmainfrm& window, TDM& dm, UserDialogs& dialogs)
{
    (void)window;
    (void)dm;
    (void)dialogs;
}

} // namespace taven
