#pragma once
// Grouper of the movements of cases discharged in January and February 2020.

#include "ksg/KsgGroupers2019_2021.h"

namespace taven {

class KSGClass012020 : public KsgGrouper2019_2020 {
public:
    KSGClass012020(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;

    static KsgKernelRules rules();
};

} // namespace taven
