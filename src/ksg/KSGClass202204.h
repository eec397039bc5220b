#pragma once
// Grouper of the movements of cases discharged from April to December 2022:
// the kernel with the rules of April 2022 (ksg/KsgPeriods.cpp).

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202204 : public KsgGroupingKernel {
public:
    KSGClass202204(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
