#pragma once
// Grouper of the movements of January to March 2018: the scheme criterion decides
// alone, and the operations are looked at only when it found nothing.

#include "ksg/KSGClass072017.h"

namespace taven {

class KSGClass012018 : public KSGClass072017 {
public:
    KSGClass012018(const KsgEnvironment& env, const CaseKey& key, const QDate& date, int sex);
};

} // namespace taven
