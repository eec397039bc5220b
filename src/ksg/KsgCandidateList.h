#pragma once
// KsgCandidateList, the program-wide text of every KSG code the groupers
// found for the case being priced (ProgramState::KsgCandidateList), is filled
// by the callers that need it from what each grouper returns
// (KsgGrouper::FoundCodes); the groupers themselves write no program-wide
// value.

#include <QString>
#include <QStringList>

namespace taven {

// Appends each code as "'code',".
void appendKsgCandidates(QString& list, const QStringList& codes);

} // namespace taven
