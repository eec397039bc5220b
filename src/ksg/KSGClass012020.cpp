#include "ksg/KSGClass012020.h"

#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass012020::rules()
{
    KsgKernelRules r = rulesOf2019To2020();
    r.groupingTable = ksg_tables::Grouping012020;
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2020, 1, 1);
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::CClass, KsgFallback::IClass, KsgFallback::Q20_Q28,
                   KsgFallback::D00_D09_D0};
    return r;
}

KSGClass012020::KSGClass012020(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGrouper2019_2020(env, rules(), {.schemeInDiagnosisSecondary = true, .schemeIgnoringCase = false}, lpu,
                          indef, date, sex)
{
}

bool KSGClass012020::SetKSG(const QString& code)
{
    result_.Code = code;
    return true;
}

} // namespace taven
