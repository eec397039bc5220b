#pragma once
// Grouper of the movements of April to December 2018: as January's, but the
// operations are always grouped, so their KSGs are found even when a scheme
// decides.

#include "ksg/KSGClass072017.h"

namespace taven {

class KSGClass032018 : public KSGClass072017 {
public:
    KSGClass032018(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
