#include "ksg/KSGClass202301.h"

#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass202301::rules2023()
{
    KsgKernelRules r = KsgKernelRules::of2024();
    r.groupingTable = ksg_tables::Grouping202301;
    r.keepBetterDate = QDate(2023, 1, 1);
    r.fractionsDate = QDate(2023, 1, 1);
    r.mkb3 = KsgKernelRules::Mkb3::NotInCascades;
    r.onkoOperLpuException = false;
    r.schemeCascadeKeepsWhenNoRule = false;
    return r;
}

KSGClass202301::KSGClass202301(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, rules2023(), lpu, indef, date, sex)
{
}

} // namespace taven
