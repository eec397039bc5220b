#include "ksg/KSGClass012018.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012018::KSGClass012018(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P012018).kernel, lpu, indef, date, sex)
{
}

} // namespace taven
