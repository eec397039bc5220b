#include "ksg/KSGClass202204.h"

#include "ksg/KSGClass202301.h"
#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass202204::rules202204()
{
    KsgKernelRules r = KSGClass202301::rules2023();
    r.groupingTable = ksg_tables::Grouping202204;
    r.keepBetterDate = QDate(2022, 4, 1);
    r.fractionsDate = QDate(2022, 4, 1);
    r.skipSuptSchemes = false;
    return r;
}

KSGClass202204::KSGClass202204(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, rules202204(), lpu, indef, date, sex)
{
}

} // namespace taven
