#pragma once
// The refusal registry list: the account's cases with the contract, the
// treating organisation, the UKMP coefficient and the KSG of each, without
// a signature block.

#include "accounts/RegistrySheets.h"

namespace taven {

class Worksheet;

struct RefusalCase {
    RegistryCase base;  // admission: the earliest of its first UKMP group
    QString contract;   // ndog
    double ukmp = 0;
};

struct RefusalListInput : RegistryListHeader {
    std::vector<RefusalCase> cases;  // by organisation and discharge
};
RefusalListInput readRefusalListInput(const RegistryReader& reader, int kind);

// Writes the list; an account without cases leaves the sheet as it is. The
// heading's insurer line stays as the list before it left it for a kind
// other than 1, 2, 3 and 7.
void fillRefusalRegistryList(Worksheet& sheet, const RefusalListInput& in, RegistryHeading& heading);

} // namespace taven
