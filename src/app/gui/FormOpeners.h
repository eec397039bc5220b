#pragma once
// The forms the main window opens, wired by the parts of the program that
// build them (see FormWiring.cpp). An empty opener leaves its commands in
// the menus, disabled. An opener gets the mode its form opens in and hands
// back what the form picked; the main window sets
// RegistryTemplatePath and the flags of the command table before it calls
// it. The opener creates its form, shows it modally and releases it.

#include "app/Commands.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace taven {

// How the case card is to be opened on the current row of qPacient.
struct CaseCardRequest {
    bool isNew = false;          // Add: qPacient holds a new row in insert state
    bool refusalTicked = false;  // the check box "Отказник"
    bool readOnly = false;       // a case inside an account: OK disabled
};

struct FormOpeners {
    std::function<void(const CaseCardRequest&)> caseCard;
    std::function<void(BatchMode)> batchDialog;
    // The batch modes whose run is wired; empty: every mode.
    std::function<bool(BatchMode)> batchDialogRuns;
    std::function<void(RegistryMode)> registryForm;
    // The registry modes the form does its work in; empty: every mode.
    std::function<bool(RegistryMode)> registryFormBuilds;
    std::function<void(SpravMode)> referenceBook;
    // Every page of the main window, the organisation choice included; the
    // name picked on the payer choice page, nothing when none was picked.
    std::function<std::optional<QString>(SelectionMode)> selectionDialog;
    std::function<void(SettingsMode)> settingsDialog;
    std::function<void()> statistics;
    std::function<void()> xmlExport;
    std::function<void()> specialtyRecode;
    // Work of one item of the command table, by the item's name ("N9",
    // "DisAccount", "pmCaseCost"); "Button1" is the repair run at the end of
    // the data module's start.
    std::map<QString, std::function<void()>> itemWork;
};

class Tmainfrm;
class TDM;
class UserDialogs;

// The one place where forms of the other parts are wired to the window.
void wireForms(Tmainfrm& window, TDM& dm, UserDialogs& dialogs);

} // namespace taven
