#include "ksg/KSGClass202201.h"

#include "ksg/KsgPeriods.h"

namespace taven {

// Builds the grouping kernel on the kernel rules of period row P202201 and adds nothing.
KSGClass202201::KSGClass202201(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202201).kernel, key, date, sex)
{
}

} // namespace taven
