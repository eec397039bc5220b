#pragma once
// Grouper of the movements of cases discharged from January to June 2021
// (and of every discharge of 2021 priced by the cost calculation).

#include "ksg/KsgGroupingKernel.h"

namespace taven {

class KSGClass012021 : public KsgGroupingKernel {
public:
    KSGClass012021(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    bool SetKSG(const QString& code) override;
};

} // namespace taven
