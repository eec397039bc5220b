#pragma once
// Grouper of the movements of cases discharged in 2024: the grouping kernel
// with the rules of 2024.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202401 : public KsgGroupingKernel {
public:
    KSGClass202401(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
