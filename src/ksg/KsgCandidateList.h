#pragma once
// Every KSG code that the groupers found for the case being priced, each in
// single quotes and followed by a comma. The cost pipelines clear it per
// priced case and read it; the groupers only append.

#include <QString>

namespace taven {

extern QString KsgCandidateList;

// Appends "'code'," to KsgCandidateList.
void appendKsgCandidate(const QString& code);

} // namespace taven
