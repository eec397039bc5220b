#pragma once
// Wires the settings and sort dialog, the ad-hoc reports, the oncology
// extract, the repair commands and the specialty recode tool to the window.

namespace taven {

class Tmainfrm;
class TDM;
class UserDialogs;

void wireToolsAndReports(Tmainfrm& window, TDM& dm, UserDialogs& dialogs);

} // namespace taven
