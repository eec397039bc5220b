#include "ksg/KSGClass012019.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012019::KSGClass012019(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P012019).kernel, lpu, indef, date, sex)
{
}

} // namespace taven
