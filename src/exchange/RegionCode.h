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

// The code kv.ini holds, trimmed. Throws DataError(regionCodeMissingText())
// while it is empty.
QString requiredRegionCode(const SettingsFile& settings);

} // namespace taven
