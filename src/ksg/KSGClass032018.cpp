#include "ksg/KSGClass032018.h"

#include "ksg/KsgTables.h"

namespace taven {

namespace {
KsgNumericRules numericRules()
{
    KsgNumericRules n;
    n.scheme = true;
    n.operationsToCandidateList = true;
    n.loadsProfile = true;
    return n;
}
} // namespace

KSGClass032018::KSGClass032018(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env,
                     kernelRules(ksg_tables::Grouping032018, QDate(2018, 1, 1), QStringLiteral("233"),
                                 surgicalFirst2018(), true),
                     numericRules(), lpu, indef, date, sex)
{
}

} // namespace taven
