#include "card/CaseGrouping.h"

#include "data/DM.h"
#include "data/Dataset.h"
#include "ksg/Walk.h"
#include "platform/SettingsIni.h"

#include <QDebug>

#include <stdexcept>

namespace taven {

namespace {

// [Site] OnkoOperLpu: organisations whose oncology diagnoses of the pseudo
// groups C00-C80, C97 and D00-D09 look up the movement's operations.
constexpr TextSetting kOnkoOperLpu{kv::Site, "OnkoOperLpu", ""};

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

// The reference tables come from the data module's cache: a save reads only
// the case.
CaseGroupingOnSave::CaseGroupingOnSave(TDM& dm) : m_env(dm, onkoOperLpuSetting()) {}

CaseGroupingOnSave::CaseGroupingOnSave(KsgEnvironment env) : m_env(std::move(env)) {}

KsgPeriod CaseGroupingOnSave::group(Dataset& pacient, const QDate& discharge, const CardKsgInput& input)
{
    // Without a discharge date nothing is grouped, and a typed KSG is taken
    // as for a date before 2015.
    if (!discharge.isValid())
        return KsgPeriod::None;
    const KsgPeriodRow& row = ksgPeriodRowFor(discharge);
    const KsgCallerWalkRules& card = row.walk.card;
    if (input.userKsgEdited && card.typedSecondKsg) {
        if (!pacient.isEditing())
            pacient.edit();
        pacient.setValue(QStringLiteral("KSG2"), input.secondKsgBox);
        if (card.typedKsgStays)
            return KsgPeriod::None;
    }
    if (row.period == KsgPeriod::None)
        return KsgPeriod::None;
    const QDate date = row.walk.atStoredDischarge ? ksgDateOf(pacient.value(QStringLiteral("OUT_DATE"))) : discharge;
    KsgCaseWalk walk(m_env, KsgWalkCaller::Card);
    walk.RegroupCaseKsg(pacient, date, row.period);
    // A movement the grouper could not group has the KSG "0"; why goes to
    // the log, as the card shows nothing of the grouping.
    for (const QString& failure : walk.failures())
        qWarning().noquote() << QStringLiteral("КСГ случая %1 не определена: %2")
                                    .arg(pacient.value(QStringLiteral("INDEF")).toString(), failure);
    return row.period;
}

KsgPeriod GroupCaseOnSave(TDM& dm, Dataset& pacient, const QDate& discharge, bool userKsgEdited,
                          const QString& secondKsgBox)
{
    return CaseGroupingOnSave(dm).group(pacient, discharge, {userKsgEdited, secondKsgBox});
}

} // namespace taven
