#include "ksg/KSGClass032018.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass032018::KSGClass032018(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P032018).kernel, lpu, indef, date, sex)
{
}

} // namespace taven
