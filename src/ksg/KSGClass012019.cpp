/*
 * Builds the grouping kernel on the kernel rules of period row P012019 and adds nothing.
 */
#include "ksg/KSGClass012019.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012019::KSGClass012019(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P012019).kernel, key, date, sex)
{
}

} // namespace taven
