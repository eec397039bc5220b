#pragma once
// Grouper of the movements of cases discharged from July to December 2021.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass072021 : public KsgGroupingKernel {
public:
    KSGClass072021(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;
};

} // namespace taven
