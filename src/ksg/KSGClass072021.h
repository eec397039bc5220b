#pragma once
// Grouper of the movements of cases discharged from July to December 2021.

#include "ksg/KsgGroupers2019_2021.h"

namespace taven {

class KSGClass072021 : public KsgGroupingKernel {
public:
    KSGClass072021(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;

    static KsgKernelRules rules();

protected:
    QString GroupByScheme() override;
};

} // namespace taven
