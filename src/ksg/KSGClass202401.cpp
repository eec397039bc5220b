#include "ksg/KSGClass202401.h"

#include "ksg/KsgPeriods.h"

namespace taven {

// Builds the grouping kernel on the kernel rules of period row P202401 and adds nothing.
KSGClass202401::KSGClass202401(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202401).kernel, key, date, sex)
{
}

} // namespace taven
