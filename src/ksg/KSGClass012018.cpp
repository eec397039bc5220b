/*
 * Constructs a KSGClass072017 with the kernel of the P012018 period row, which must be non-null.
 */
#include "ksg/KSGClass012018.h"

#include "ksg/KsgPeriods.h"

namespace taven {

KSGClass012018::KSGClass012018(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex)
    : KSGClass072017(env, *ksgPeriodRow(KsgPeriod::P012018).kernel, key, date, sex)
{
}

} // namespace taven
