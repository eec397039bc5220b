#include "ksg/KSGClass202204.h"

#include "ksg/KsgPeriods.h"

namespace taven {

// Builds the grouping kernel on the kernel rules of period row P202204 and adds nothing.
KSGClass202204::KSGClass202204(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202204).kernel, key, date, sex)
{
}

} // namespace taven
