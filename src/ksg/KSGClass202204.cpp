#include "ksg/KSGClass202204.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass202204::KSGClass202204(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202204).kernel, lpu, indef, date, sex)
{
}

} // namespace taven
