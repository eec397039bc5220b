#pragma once
// Grouper of the whole stay of cases discharged in January and February 2017,
// with the cancer fall-back "130"; its cascade takes the one rule without
// class conditions even beside operation rules, and its second KSG looks at
// movements of any profile.

#include "ksg/KSGClass072017.h"

namespace taven {

class KSGClass012017 : public KSGClass072017 {
public:
    KSGClass012017(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
