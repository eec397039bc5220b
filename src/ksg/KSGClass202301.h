#pragma once
// Grouper of the movements of cases discharged in 2023: the kernel with the
// table and fixed date of 2023, rules with a third diagnosis taking part in
// the diagnosis cascades, the operation step of the cascade for every
// organisation, and a scheme cascade that ends with "0" when its last
// look-up finds no rule.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202301 : public KsgGroupingKernel {
public:
    KSGClass202301(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    static KsgKernelRules rules2023();
};

} // namespace taven
