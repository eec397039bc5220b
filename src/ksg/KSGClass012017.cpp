/*
 * Constructs a KSGClass072017 with the kernel of the P012017 period row, which must be non-null.
 */
#include "ksg/KSGClass012017.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012017::KSGClass012017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P012017).kernel, key, date, sex)
{
}

} // namespace taven
