#include "ksg/KSGClass042020.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass042020::KSGClass042020(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P042020).kernel, lpu, indef, date, sex)
{
}

bool KSGClass042020::SetKSG(const QString& code)
{
    m_result.Code = code;
    return true;
}

} // namespace taven
