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

// The one order in which every run that writes cases takes them: by
// organisation, then number. Two runs over the same cases then never hold
// one case each while waiting for the other's: the later one waits behind
// the earlier.
inline bool takenBefore(const CaseKey& a, const CaseKey& b)
{
    return a.lpu != b.lpu ? a.lpu < b.lpu : a.indef < b.indef;
}

} // namespace taven
