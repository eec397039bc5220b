#include "ksg/KSGClass032017.h"

#include "ksg/KsgTables.h"

namespace taven {

namespace {
KsgNumericRules numericRules()
{
    KsgNumericRules n;
    n.wholeStay = true;
    n.cancerFallback = true;
    return n;
}
} // namespace

KSGClass032017::KSGClass032017(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KSGClass072017(env,
                     kernelRules(ksg_tables::Grouping032017, QDate(2017, 1, 1), QStringLiteral("220"),
                                 surgicalFirst2017(), true),
                     numericRules(), lpu, indef, date, sex)
{
}

} // namespace taven
