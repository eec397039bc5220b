#pragma once
// Repairs of stored cases in bulk: the fill-in of the federal result and
// outcome codes run at every start, and the repair commands of the service
// menu, the case list and the organisation tree. Each repair changes only
// what is still wrong, so running it again changes nothing.

#include "platform/CaseKey.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace taven {

class TDM;
class UserDialogs;

// Discharges from this day on get federal result and outcome codes.
inline const QDate FederalCodesFrom{2020, 11, 1};
// The day the high-tech method rows must be valid on for the group refresh.
inline const QDate VmpGroupValidOn{2022, 1, 1};
// Accounts from this day on are checked for lost links.
inline const QDate LostAccountLinksFrom{2023, 1, 1};

struct FederalCodesFill {
    int results = 0;   // cases given a REZOBR
    int outcomes = 0;  // cases given an ISHOD
};
// REZOBR and ISHOD of discharged cases whose codes are empty or 0; a
// commit after each column that had cases to fill, none when no case lacks
// a code.
FederalCodesFill fillFederalResultCodes(TDM& dm);

// The repair commands. Each asks what its menu item asks, writes in one
// unit of work and returns the rows it changed (0 also when declined).
int deleteDrugsOutsideTreatment(TDM& dm, UserDialogs& dialogs);
int refreshVmpGroups(TDM& dm, UserDialogs& dialogs);
int clearLostAccountLinks(TDM& dm, UserDialogs& dialogs);
int clearEmptyIdentityDocuments(TDM& dm, UserDialogs& dialogs);
int clearZeroDrugSchemes(TDM& dm, UserDialogs& dialogs);
// "Поиск Ошибок": the current date and time, nothing written.
void showErrorSearchTime(UserDialogs& dialogs, const QDateTime& now);

// The case under the cursor of the case list, by its full key.
int clearValidationCode(TDM& dm, const CaseKey& key);
// Refused (0, nothing said) unless allowAccountEdit > 0.
int removeCaseFromAccount(TDM& dm, const CaseKey& key, int allowAccountEdit);

// The insurer's requisites written over the payer rows of the working
// organisation and the insurer's name.
struct InsurerRequisites {
    const char* name;
    const char* inn;
    const char* bank;
    const char* settlementAccount;  // the payer rows this applies to
    const char* companyId;
};
extern const InsurerRequisites FixedInsurerRequisites;
void updateInsurerRequisites(TDM& dm, UserDialogs& dialogs, const QString& workingLpu);

// Runs every non-empty line of a chosen "*.spr" file (windows-1251) as one
// statement, all in one unit of work; the number run, or -1 when the user
// declined or cancelled, or a statement failed (then nothing is kept).
int runStatementFile(TDM& dm, UserDialogs& dialogs, const QString& folder);

} // namespace taven
