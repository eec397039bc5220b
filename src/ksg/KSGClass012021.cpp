/*
 * Grouping kernel on the kernel rules of period row P012021; its SetKSG stores only the code,
 * leaves the coefficient untouched and always succeeds.
 */
#include "ksg/KSGClass012021.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012021::KSGClass012021(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P012021).kernel, key, date, sex)
{
}

bool KSGClass012021::SetKSG(const QString& code)
{
    m_result.Code = code;
    return true;
}

} // namespace taven
