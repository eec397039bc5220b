#pragma once
// The organisation-specific rules of pricing: settings of the section
// SiteRules of kv.ini, each a comma-separated list of organisation codes
// with the codes of the rule as its default. Compared with the organisation
// of the priced case.

#include "platform/SettingsIni.h"

#include <QString>
#include <QStringList>

namespace taven {

namespace kv {
// Level "3.2" for KSG st24.001 to st24.004 from 01.10.2023.
inline constexpr TextSetting SiteRulesSt24Level32Lpu{SiteRules, "St24Level32Lpu", "126"};
// The December 2023 uplift of the money parts.
inline constexpr TextSetting SiteRulesDecemberUplift2023Lpu{SiteRules, "DecemberUplift2023Lpu", "134"};
// The code-6 supplement of high-tech method 901.
inline constexpr TextSetting SiteRulesMethod901SupplementLpu{SiteRules, "Method901SupplementLpu", "1"};
// The code-5 supplement of the MES engine of 2013 (compared as numbers).
inline constexpr TextSetting SiteRulesCode5SupplementLpu{SiteRules, "Code5SupplementLpu",
                                                         "1,100,180,186,187,607,610,618,634"};
} // namespace kv

struct CostSiteRules {
    QStringList st24Level32Lpu{QStringLiteral("126")};
    QStringList decemberUplift2023Lpu{QStringLiteral("134")};
    QStringList method901SupplementLpu{QStringLiteral("1")};
    QStringList code5SupplementLpu = QStringLiteral("1,100,180,186,187,607,610,618,634").split(QLatin1Char(','));

    // From the program's settings file; the defaults when none is open.
    static CostSiteRules current();
    // Whether the organisation code is in the list (blanks around ignored).
    static bool lists(const QStringList& codes, const QString& lpu);
    // The same with the codes compared as numbers ("001" is "1").
    static bool listsNumber(const QStringList& codes, const QString& lpu);
};

} // namespace taven
