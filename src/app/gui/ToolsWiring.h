#pragma once
// Wires the settings and sort dialog, the ad-hoc reports, the oncology
// extract, the repair commands and the specialty recode tool to the window.

#include <functional>

class QWidget;

namespace taven {

class Dataset;
class Tmainfrm;
class TDM;
class UserDialogs;

void wireToolsAndReports(Tmainfrm& window, TDM& dm, UserDialogs& dialogs);

// The settings dialog on its column page for a grid of another form (the
// statistics browser): `columnsChanged` follows a stored change.
void openColumnSettings(Tmainfrm& window, TDM& dm, UserDialogs& dialogs, Dataset& grid,
                        std::function<void()> columnsChanged, QWidget* parent = nullptr);

} // namespace taven
