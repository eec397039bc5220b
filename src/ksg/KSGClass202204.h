#pragma once
// Grouper of the movements of cases discharged from April to December 2022:
// the grouper of 2023 with the table and fixed date of April 2022 and every
// drug scheme taking part, "supt" ones included.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202204 : public KsgGroupingKernel {
public:
    KSGClass202204(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    static KsgKernelRules rules202204();
};

} // namespace taven
