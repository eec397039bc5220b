#pragma once
// Grouper of the whole stay of cases discharged from May to December 2015.

#include "ksg/KSGClass2015.h"

namespace taven {

// A diagnosis candidate and an operation candidate, the one of the higher
// coefficient first (the operation on a tie).
class KSGClass052015 : public KSGClass2015 {
public:
    KSGClass052015(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);

    void Execute() override;

protected:
    TKsg GroupByDiagnosis(int ageGroup);
    TKsg GroupByOperations(int ageGroup);
};

} // namespace taven
