#include "ksg/KSGClass012019.h"

#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass012019::rules()
{
    KsgKernelRules r = rulesOf2019To2020();
    r.groupingTable = ksg_tables::Grouping012019;
    r.laterGroupingTable = ksg_tables::Grouping062019;
    r.laterTableFrom = QDate(2019, 6, 1);
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2019, 1, 1);
    r.iRulesInOperationDiagnosis = false;
    r.operationReadFailureShown = false;
    r.durationLookupUpperCase = true;
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::CClass, KsgFallback::D00_D09_D0};
    return r;
}

KSGClass012019::KSGClass012019(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGrouper2019_2020(env, rules(), {.schemeInDiagnosisSecondary = false, .schemeIgnoringCase = false}, lpu,
                          indef, date, sex)
{
}

} // namespace taven
