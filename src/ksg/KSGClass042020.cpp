/*
 * Grouping kernel on the kernel rules of period row P042020; its SetKSG stores only the code,
 * leaves the coefficient untouched and always succeeds.
 */
#include "ksg/KSGClass042020.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass042020::KSGClass042020(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P042020).kernel, key, date, sex)
{
}

bool KSGClass042020::SetKSG(const QString& code)
{
    m_result.Code = code;
    return true;
}

} // namespace taven
