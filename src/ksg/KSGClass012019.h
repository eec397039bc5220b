#pragma once
// Grouper of the movements of cases discharged in 2019: the grouping table of
// January 2019, from 01.06.2019 (by the reference date) that of June 2019.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass012019 : public KsgGroupingKernel {
public:
    KSGClass012019(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
