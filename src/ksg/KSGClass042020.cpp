#include "ksg/KSGClass042020.h"

#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass042020::rules()
{
    KsgKernelRules r = rulesOf2019To2020();
    r.groupingTable = ksg_tables::Grouping042020;
    // Operation KSGs are weighed as of the start of the tables, coefficients
    // read as of their May revision.
    r.keepBetterDate = r.fractionsDate = QDate(2020, 3, 1);
    r.kfDate = QDate(2020, 5, 1);
    r.durationByIDiagnosis = true;
    r.iRulesInOperation = true;
    r.fallbacks = {KsgFallback::C00_C80, KsgFallback::D00_D09, KsgFallback::CClass,
                   KsgFallback::IClass,  KsgFallback::Q20_Q28, KsgFallback::D00_D09_D0};
    return r;
}

KSGClass042020::KSGClass042020(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGrouper2019_2020(env, rules(), {.schemeInDiagnosisSecondary = true, .schemeIgnoringCase = true}, lpu,
                          indef, date, sex)
{
}

bool KSGClass042020::SetKSG(const QString& code)
{
    result_.Code = code;
    return true;
}

} // namespace taven
