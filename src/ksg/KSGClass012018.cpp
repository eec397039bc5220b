#include "ksg/KSGClass012018.h"

#include "ksg/KsgTables.h"

namespace taven {

namespace {
KsgNumericRules numericRules()
{
    KsgNumericRules n;
    n.scheme = true;
    n.operationsToCandidateList = true;
    n.surgicalOnlyWithoutScheme = true;
    n.loadsProfile = true;
    return n;
}
} // namespace

KSGClass012018::KSGClass012018(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env,
                     kernelRules(ksg_tables::Grouping012018, QDate(2018, 1, 1), QStringLiteral("233"),
                                 surgicalFirst2018(), true),
                     numericRules(), lpu, indef, date, sex)
{
}

} // namespace taven
