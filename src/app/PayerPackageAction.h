#pragma once
// "Ок" of the batch dialog's package page: the ticked accounts leave as the
// payer package (DBF set, registry workbook, XML pair), one archive each in
// the folder the page names.

#include "accounts/BatchDialogModel.h"

namespace taven {

class TDM;
struct BatchRunSetup;

// The package never closes the dialog: its list keeps the ticks for
// another run.
BatchRunEnd runPayerPackageAction(TDM& dm, const BatchRunInput& in, UserDialogs& dialogs,
                                  std::function<void(int, int)> progress, const BatchRunSetup& setup);

} // namespace taven
