#pragma once
// Grouper of the whole stay of cases discharged from March to June 2017, with
// the cancer fall-back "130".

#include "ksg/KSGClass072017.h"

namespace taven {

class KSGClass032017 : public KSGClass072017 {
public:
    KSGClass032017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
