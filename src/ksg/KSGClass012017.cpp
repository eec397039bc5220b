#include "ksg/KSGClass012017.h"

#include "ksg/KsgTables.h"

namespace taven {

namespace {
KsgNumericRules numericRules()
{
    KsgNumericRules n;
    n.wholeStay = true;
    n.cancerFallback = true;
    n.durationUpperCase = false;
    n.singleAnyClassRule = true;
    return n;
}
} // namespace

KSGClass012017::KSGClass012017(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env,
                     kernelRules(ksg_tables::Grouping2017, QDate(2017, 1, 1), QStringLiteral("220"),
                                 surgicalFirst2017(), false),
                     numericRules(), lpu, indef, date, sex)
{
}

} // namespace taven
