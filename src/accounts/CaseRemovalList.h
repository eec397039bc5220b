#pragma once
// Takes the cases that the regional fund lists back out of their accounts so
// that they can be corrected and billed again. The list is the site's
// section [CaseRemovalList] of kv.ini, one entry a key in file order:
//   1=111;12/А;5;01.02.2023
// (organisation code; case history number; account number; account date).
// Only the entries of the working organisation apply, and only the account
// number and date of the matched cases are cleared.

#include <QString>
#include <QStringList>

#include <vector>

namespace taven {

class IniFile;
class TDM;

inline constexpr const char* CaseRemovalListSection = "CaseRemovalList";

struct CaseRemovalEntry {
    int lpu = 0;         // organisation code; -1 when the entry's code is no number
    QString nib;         // case history number as stored
    QString account;     // account number
    QString accountDate; // dd.mm.yyyy
};

std::vector<CaseRemovalEntry> readCaseRemovalList(const IniFile& settings);

// Clears ACCOUNT and AC_DATE of each listed case of the working organisation
// (its code as [Start] Lpu holds it; entries compare with it as numbers, the
// cases by equal code) and commits once at the end. Returns the report lines:
// "Ошибка-" + case history number for each entry that failed, then
// "Обновлено записей: " + the number of entries that ran. Throws
// std::invalid_argument, before any change, when the code is no number.
QStringList removeListedCases(TDM& dm, const QString& workingLpu, const std::vector<CaseRemovalEntry>& entries);

} // namespace taven
