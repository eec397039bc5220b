#pragma once
// Grouper of the movements of cases discharged from January to March 2022:
// the grouper of April 2022 with its own table and KeepBetterKsg date, no
// young-adult age group (so no child rule for "A25.30.014"), and shorter
// lists of the surgical-first and scheme-override codes: no rehabilitation
// sub-codes, and a surgical st36.009 to st36.011 never takes over the result.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass202201 : public KsgGroupingKernel {
public:
    KSGClass202201(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    static KsgKernelRules rules202201();
};

} // namespace taven
