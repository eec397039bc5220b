#pragma once
// Grouper of the movements of cases discharged from March to December 2020.

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass042020 : public KsgGroupingKernel {
public:
    KSGClass042020(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;
};

} // namespace taven
