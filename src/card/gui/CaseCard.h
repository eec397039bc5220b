#pragma once
// Entry point of the case card for the main window's Add and Edit: qPacient
// stands on the case (a new row in insert mode for Add); the card is shown
// modally and released. True when OK saved the case.

class QWidget;

namespace taven {

class TDM;
class UserDialogs;

struct CaseCardOptions {
    bool isNew = false;          // Add
    bool refusalTicked = false;  // the box "Отказник" starts ticked
    bool readOnly = false;       // a case inside an account: OK disabled
};

bool openCaseCard(QWidget* parent, TDM& dm, UserDialogs& dialogs, const CaseCardOptions& options);

}  // namespace taven
