#include "app/gui/FormOpeners.h"

#include "app/gui/SelectionDialogSide.h"
#include "app/gui/Tmainfrm.h"
#include "card/gui/CaseCard.h"
#include "card/gui/LpuSelFrm.h"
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
    // The reference book's doctors and names are completed on the selection
    // dialog's pages.
    window.openers().referenceBook = [&window, &dm, &dialogs](SpravMode mode) {
        Tspravfrm form(dm, dialogs, mode, &window);
        form.setRowDialogOpener([&dm, &dialogs](RowDialog page, QWidget* owner) {
            const SelectionMode pageMode = page == RowDialog::Doctor      ? SelectionMode::Doctor
                                           : page == RowDialog::FirstName ? SelectionMode::FirstName
                                                                          : SelectionMode::Patronymic;
            openSelectionPage(dm, dialogs, pageMode, owner);
        });
        form.exec();
        if (const auto panels = form.organisationShown(); panels && panels->size() == 3)
            window.showOrganisation(panels->at(0), panels->at(1), panels->at(2));
    };
    // Search, the working organisation (also at start), bank details and doctors.
    window.openers().selectionDialog = [&window, &dm, &dialogs](SelectionMode mode) {
        return openSelectionDialog(window, dm, dialogs, mode);
    };
}

} // namespace taven
