#include "ksg/KSGClass202401.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass202401::KSGClass202401(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P202401).kernel, lpu, indef, date, sex)
{
}

} // namespace taven
