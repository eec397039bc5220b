/*
 * Builds the organisation-specific pricing rules from the program's settings file, and answers
 * whether an organisation code appears in one of the rule lists, compared either as text or as a
 * number.
 */
#include "cost/CostSettings.h"

#include "ksg/KsgGrouper.h"
#include "platform/ProgramState.h"

namespace taven {

CostSiteRules CostSiteRules::current()
{
    CostSiteRules rules;
    // Without an open settings file every list keeps its in-class default, so the result is the
    // same as a default-constructed CostSiteRules.
    if (const SettingsFile* ini = state().SettingsIni.get()) {
        // The same comma-separated organisation list as the grouping's setting.
        rules.st24Level32Lpu = parseOnkoOperLpu(ini->read(kv::SiteRulesSt24Level32Lpu));
        rules.decemberUplift2023Lpu = parseOnkoOperLpu(ini->read(kv::SiteRulesDecemberUplift2023Lpu));
        rules.method901SupplementLpu = parseOnkoOperLpu(ini->read(kv::SiteRulesMethod901SupplementLpu));
        rules.code5SupplementLpu = parseOnkoOperLpu(ini->read(kv::SiteRulesCode5SupplementLpu));
    }
    return rules;
}

bool CostSiteRules::lists(const QStringList& codes, const QString& lpu)
{
    return codes.contains(lpu.trimmed());
}

bool CostSiteRules::listsNumber(const QStringList& codes, const QString& lpu)
{
    bool ok = false;
    // An organisation code that is not a whole number matches nothing, even if the same text is in
    // the list.
    const int n = lpu.trimmed().toInt(&ok);
    if (!ok)
        return false;
    for (const QString& code : codes) {
        bool codeOk = false;
        // codeOk is checked because toInt gives 0 on failure, so a non-numeric entry would
        // otherwise match organisation "0"; with it, "001" matches "1" and entries that are not
        // numbers are skipped.
        if (code.trimmed().toInt(&codeOk) == n && codeOk)
            return true;
    }
    return false;
}

} // namespace taven
