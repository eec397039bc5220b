#include "ksg/KSGClass202301.h"

#include "ksg/KsgPeriods.h"

namespace taven {

// Builds the grouping kernel on the kernel rules of period row P202301 and adds nothing.
KSGClass202301::KSGClass202301(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202301).kernel, key, date, sex)
{
}

} // namespace taven
