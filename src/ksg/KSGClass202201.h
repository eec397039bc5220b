#pragma once
// Grouper of the movements of cases discharged from January to March 2022:
// the kernel with the rules of January 2022 (ksg/KsgPeriods.cpp).

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202201 : public KsgGroupingKernel {
public:
    KSGClass202201(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
