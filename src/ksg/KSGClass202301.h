#pragma once
// Grouper of the movements of cases discharged in 2023: the kernel with the
// rules of 2023 (ksg/KsgPeriods.cpp).

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202301 : public KsgGroupingKernel {
public:
    KSGClass202301(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
