#pragma once
// Grouper of the movements of cases discharged in January and February 2020.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass012020 : public KsgGroupingKernel {
public:
    KSGClass012020(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;
};

} // namespace taven
