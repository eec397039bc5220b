#pragma once
// Criteria sets kept in kv.ini: nine named sets (section SavedSearchValues,
// numbers 1 to 9) and the last confirmed selection (SavedSearchValues1,
// number 1). A set holds only the criteria and its name.

#include "batch/Selection.h"

#include <QList>
#include <QString>

#include <optional>

namespace taven {

class IniFile;

inline constexpr const char* SavedSetsSection = "SavedSearchValues";
inline constexpr const char* LastSelectionSection = "SavedSearchValues1";
inline constexpr int SavedSetCount = 9;

struct SavedSet {
    QString caption;
    QList<Criterion> caseCriteria;
    QList<Criterion> movementCriteria;
};

// Writes set n: Value<n>, the criteria under V<n>Pacient<i>Str/Field and
// V<n>Pacmov<i>Str/Field (the Str keys 1 to 16 of each list cleared first),
// and V<n>Caption.
void writeSavedSet(IniFile& ini, const QString& section, int n, const SavedSet& set);
// Set n, or nothing when Value<n> is missing. A missing caption reads
// "Выборка <n>"; the criteria run to the first missing Str key.
std::optional<SavedSet> readSavedSet(const IniFile& ini, const QString& section, int n);

} // namespace taven
