#include "ksg/KSGClass072021.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass072021::KSGClass072021(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KsgGroupingKernel(env, *ksgPeriodRow(KsgPeriod::P072021).kernel, key, date, sex)
{
}

bool KSGClass072021::SetKSG(const QString& code)
{
    m_result.Code = code;
    return true;
}

} // namespace taven
