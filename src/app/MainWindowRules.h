#pragma once
// Rules of the main window that need no widgets: the application title and
// version texts, the tool-button states per page and node, the texts of the
// filter button, and the defaults a new case takes from the settings.

#include <QString>

namespace taven {

class Dataset;
class IniFile;

inline constexpr const char* ApplicationTitle = "Тавен 08.09.2022 ";
inline constexpr const char* MainWindowDesignCaption = "Тавен";

// "8.9.2022.0": the program's version as four numbers; empty when the build
// carries none.
QString programVersionText();
// "Версия 8.9.2022.0", or the design text "Версия 1.0" without a version.
QString splashVersionText();
// "Тавен " followed by the version text.
QString mainWindowCaption();

// The configuration check of the former database engine (language driver
// and table level of its configuration). This platform's database layer has
// no such configuration, so the check never changes anything and the
// question after it is never asked; the routines stay so that the start
// keeps its order.
bool CheckBdeSystemLangDriver(const QString& wanted);
bool CheckBdeDbaseDriver(const QString& driver, const QString& wanted);
QString bdeChangedQuestion();

enum class LeftTab { Accounts = 0, Lpu = 1 };
enum class LpuNode { BankDetails = 0, InsuranceOrder = 1, MesTariffs = 2, Doctors = 3 };

struct ToolButtonStates {
    bool add = true, edit = true, del = true, sort = true, filter = true;
    bool search = true, excel = true;
    bool sortVisible = true;
};

// accountRootZero: root 0 of the account tree is the selected node.
ToolButtonStates toolButtonStates(LeftTab tab, bool caseListEmpty, bool accountRootZero, LpuNode lpuNode);

// Hints of the filter button.
QString caseFilterHint(bool showSubLpu);
QString mesFilterHint(bool validMesOnly);

// The defaults of a new case from [Defaultvalforcard], applied to the row
// being inserted into `pacient`, and the first movement appended to
// `pacmov` when the settings ask for one (true when one was appended).
void applyNewCaseDefaults(const IniFile& settings, Dataset& pacient);
bool appendFirstMovement(const IniFile& settings, Dataset& pacmov);

} // namespace taven
