#pragma once
// The grouped registry lists: the cases in sections by treating
// organisation (each after a copy of the heading) and groups by discharge
// profile, every movement on a row of its own, with profile, organisation
// and insurer totals. Two layouts: the high-tech list of an account and the
// list with the bed-day standard of a statistics selection.

#include "accounts/RegistryCaseRows.h"
#include "accounts/RegistrySheets.h"

#include <map>
#include <optional>

namespace taven {

class Worksheet;

struct GroupedListInput : RegistryListHeader {
    std::vector<GroupedCase> cases;
    std::map<QString, QString> shortNames; // LPU_ALL by code
};

GroupedListInput readHighTechListInput(const RegistryReader& reader, int kind, bool byHistoryNumber);
GroupedListInput readBedDayTariffInput(const RegistryReader& reader, int kind, const std::vector<CaseKey>& refs);

// Rows go to the sheet in blocks of `blockSize` rows; any size gives the
// same sheet.
// The high-tech list: each case's amount counts once however many
// movements it has; the heading's kind becomes the account's type.
RegistryHeading fillHighTechRegistryList(Worksheet& sheet, const GroupedListInput& in, int blockSize,
                                         const RegistryProgress& progress = {});
// The list with the bed-day standard of each movement's MES.
RegistryHeading fillBedDayTariffRegistry(Worksheet& sheet, const GroupedListInput& in, int blockSize,
                                         const RegistryProgress& progress = {});

} // namespace taven
