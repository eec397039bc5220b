#include "ksg/KSGClass202401.h"

#include "ksg/KsgTables.h"

namespace taven {

KSGClass202401::KSGClass202401(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, KsgKernelRules::of2024(), lpu, indef, date, sex)
{
}

} // namespace taven
