#pragma once
// The plan-finance figures of the working organisation: planned bed days and
// planned costs of each bed profile from its beds, its bed function and the
// shares and bed-day costs of its curation groups, and the organisation's
// summary row.

#include "platform/Money.h"

#include <QString>

#include <vector>

namespace taven {

class TDM;
class UserDialogs;

struct PlanCurationGroup {
    double share = 0;      // STKD, percent of the profile's bed days
    Money st9, st10, st14; // KDST9, KDST10, KDST14: one bed day's cost
};

struct PlanProfile {
    QString prof;
    int beds = 0;          // KK
    int bedFunction = 0;   // FK
    std::vector<PlanCurationGroup> groups;
    // Worked out:
    int plannedBedDays = 0; // PLKD
    Money plan9, plan10, plan14, sum;
};

// PLKD = KK × FK; each article Σ PLKD × STKD × cost / 100; SUMMA their sum.
void planProfile(PlanProfile& p);

inline constexpr const char* PlanFinanceDoneText = "Расчет планово-финансовых показателей закончен";
inline constexpr const char* PlanFinanceFailedText = "Ошибка расчета";

// Works the organisation's profiles out, writes them and its summary row in
// one unit of work and tells the user; false when it failed (nothing kept).
bool calcPlanFinance(TDM& dm, UserDialogs& dialogs, const QString& lpu);

} // namespace taven
