#pragma once
// The columns of the statistics browser's two grids: the cases (statquery,
// whole PACIENT rows) and the movements of the current case (statmov, whole
// PACMOV rows), in grid order, with their captions and the kind of value
// each holds. The captions decide which fields the selection dialog offers,
// and saved criteria quote them.

#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

namespace taven {

class Dataset;

// How a criterion's value is bound: as text, as a date or as a number.
enum class ValueKind { Text, Date, Number };

struct StatColumn {
    const char* name;
    const char* caption;  // empty: the column's own name
    bool hidden;
    ValueKind kind;
};

std::span<const StatColumn> statCaseColumns();
std::span<const StatColumn> statMovementColumns();

// The column of the table by its name (any letter case); null when none.
const StatColumn* findStatColumn(std::span<const StatColumn> columns, const QString& name);

// The browser's kv.ini sections of hidden columns.
inline constexpr const char* StatCaseSection = "statquery";
inline constexpr const char* StatMovementSection = "statmov";

// Declares the grid's captions and hidden columns on the dataset, then hides
// every field named by a key of the section (a key naming no column is
// passed over). The movement grid's profile name is a calculated field.
void applyStatColumns(Dataset& dataset, std::span<const StatColumn> columns, const IniFile& ini,
                      const QString& section);

// A caption of a field the user works with: it begins with "№" or with a
// Cyrillic letter; the column settings also take a leading digit.
bool isUserFacingCaption(const QString& caption, bool digitsToo = false);

} // namespace taven
