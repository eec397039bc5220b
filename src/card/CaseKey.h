#pragma once
// The key of a stored case, the same in every layer: its organisation and
// its number there (PACIENT.LPU and INDEF). Two organisations may use the
// same number for different patients, so the number alone names no case.

#include <QString>

namespace taven {

struct CaseKey {
    QString lpu;
    int indef = 0;

    bool operator==(const CaseKey&) const = default;
};

} // namespace taven
