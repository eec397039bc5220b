#pragma once
// The home region's code ([Site] RegionCode). The exchange builds from it
// the organisation, payer and insurer codes and the file names of what it
// writes (CODE_MO, PLAT, SMO, area_c, lpu_send, "HM63..."), and the imports
// read those codes back by it. Without it the codes come out short (CODE_MO
// "266" for organisation 266) and nothing tells the clerk, so every command
// that builds or reads such codes asks for it here first.
//
//   const QString region = requiredRegionCode(settings);  // DataError while empty

#include <QString>

namespace taven {

class SettingsFile;

// Why a command refuses while the setting is empty; names the setting and
// where it is set.
QString regionCodeMissingText();

// Whether the text is a region code: two digits.
bool isRegionCode(const QString& code);

// The code kv.ini holds, trimmed. Throws DataError(regionCodeMissingText())
// while it is empty, and DataError naming the value when it is not two
// digits (a hand-edited kv.ini), since file names are built from it.
QString requiredRegionCode(const SettingsFile& settings);

} // namespace taven
