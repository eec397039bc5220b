/*
 * Runs the KSGClass072017 order of steps with the kernel rules of period row P032017.
 */
#include "ksg/KSGClass032017.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass032017::KSGClass032017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P032017).kernel, key, date, sex)
{
}

} // namespace taven
