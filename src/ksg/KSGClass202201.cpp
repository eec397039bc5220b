#include "ksg/KSGClass202201.h"

#include "ksg/KSGClass202204.h"
#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"

namespace taven {

KsgKernelRules KSGClass202201::rules202201()
{
    KsgKernelRules r = KSGClass202204::rules202204();
    r.groupingTable = ksg_tables::Grouping202201;
    r.keepBetterDate = QDate(2022, 1, 1);
    // Fractions are weighed at 01.04.2022 in both groupers of 2022.
    r.fractionsDate = QDate(2022, 4, 1);
    r.youngAdults = false;
    r.youngAdultRuleAfter = QDate();
    using ksg::codeRun;
    using ksg::setOf;
    r.surgicalFirst = setOf(codeRun(QStringLiteral("st37."), 1, 7) + codeRun(QStringLiteral("st37."), 11, 23) +
                            codeRun(QStringLiteral("st36."), 13, 16));
    r.schemeOverride = setOf(codeRun(QStringLiteral("st37."), 1, 23) + codeRun(QStringLiteral("st36."), 13, 16));
    r.surgicalSt36Override = false;
    return r;
}

KSGClass202201::KSGClass202201(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, rules202201(), lpu, indef, date, sex)
{
}

} // namespace taven
