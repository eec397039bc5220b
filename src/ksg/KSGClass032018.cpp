/*
 * Runs the KSGClass072017 order of steps with the kernel rules of period row P032018.
 */
#include "ksg/KSGClass032018.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass032018::KSGClass032018(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P032018).kernel, key, date, sex)
{
}

} // namespace taven
