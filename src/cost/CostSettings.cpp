#include "cost/CostSettings.h"

#include "ksg/KsgGrouper.h"
#include "platform/ProgramState.h"

namespace taven {

CostSiteRules CostSiteRules::current()
{
    CostSiteRules rules;
    if (const SettingsFile* ini = state().SettingsIni.get()) {
        // The same comma-separated organisation list as the grouping's setting.
        rules.st24Level32Lpu = parseOnkoOperLpu(ini->read(kv::SiteRulesSt24Level32Lpu));
        rules.decemberUplift2023Lpu = parseOnkoOperLpu(ini->read(kv::SiteRulesDecemberUplift2023Lpu));
    }
    return rules;
}

bool CostSiteRules::lists(const QStringList& codes, const QString& lpu)
{
    return codes.contains(lpu.trimmed());
}

} // namespace taven
