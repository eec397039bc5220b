#include "card/CaseGrouping.h"

#include "data/DM.h"
#include "data/Dataset.h"
#include "ksg/Walk.h"
#include "platform/SettingsIni.h"

#include <stdexcept>

namespace taven {

namespace {

// [Site] OnkoOperLpu: organisations whose oncology diagnoses of the pseudo
// groups C00-C80, C97 and D00-D09 look up the movement's operations.
constexpr TextSetting kOnkoOperLpu{kv::Site, "OnkoOperLpu", ""};

// From this discharge date on a KSG the user typed may stand; before 2021
// the card keeps it instead of grouping.
const QDate kUserKsgFrom(2015, 1, 1);
const QDate kUserKsgUntil(2021, 1, 1);

} // namespace

QDate lastDischargeDate(Dataset& pacmov)
{
    pacmov.close();
    pacmov.open();
    if (pacmov.isEmpty())
        return {};
    pacmov.last();
    const QDate d = ksgDateOf(pacmov.value(QStringLiteral("DATE_OUT")));
    pacmov.first();
    return d;
}

QStringList onkoOperLpuSetting()
{
    try {
        return parseOnkoOperLpu(settingsIni().read(kOnkoOperLpu));
    } catch (const std::logic_error&) {
        return {}; // no settings file in this run
    }
}

CaseGroupingOnSave::CaseGroupingOnSave(TDM& dm) : env_(dm.database(), &dm.dialogs(), onkoOperLpuSetting()) {}

CaseGroupingOnSave::CaseGroupingOnSave(KsgEnvironment env) : env_(std::move(env)) {}

KsgPeriod CaseGroupingOnSave::group(Dataset& pacient, const QDate& discharge, const CardKsgInput& input)
{
    const KsgPeriod period = grouperPeriodFor(discharge);
    const bool datedFrom2015 = discharge.isValid() && discharge >= kUserKsgFrom;
    if (input.userKsgEdited && datedFrom2015) {
        if (!pacient.isEditing())
            pacient.edit();
        pacient.setValue(QStringLiteral("KSG2"), input.secondKsgBox);
        if (discharge < kUserKsgUntil)
            return KsgPeriod::None;
    }
    if (period == KsgPeriod::None)
        return period;
    // The grouper before 2015 groups the stay at the case's stored discharge
    // date; every other one at D.
    const QDate date =
        period == KsgPeriod::Legacy ? ksgDateOf(pacient.value(QStringLiteral("OUT_DATE"))) : discharge;
    KsgCaseWalk(env_, KsgWalkCaller::Card).RegroupCaseKsg(pacient, date, period);
    return period;
}

KsgPeriod GroupCaseOnSave(TDM& dm, Dataset& pacient, const QDate& discharge, bool userKsgEdited,
                          const QString& secondKsgBox)
{
    return CaseGroupingOnSave(dm).group(pacient, discharge, {userKsgEdited, secondKsgBox});
}

} // namespace taven
