/*
 * Grouping kernel on the kernel rules of period row P012020; its SetKSG stores only the code,
 * leaves the coefficient untouched and always succeeds.
 */
#include "ksg/KSGClass012020.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012020::KSGClass012020(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P012020).kernel, key, date, sex)
{
}

bool KSGClass012020::SetKSG(const QString& code)
{
    m_result.Code = code;
    return true;
}

} // namespace taven
