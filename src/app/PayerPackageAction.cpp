/*
 * Turns the package page's input into one payer package run. Region, working organisation, filter
 * codes and options from the settings and the data module go into a DatabasePackageSetup, which
 * builds the database writers. The run settings then take the writers' export folder and the
 * page's folder and status, and exchange::runPayerPackage gets the ticked accounts. The writers
 * must be built before the export folder is read from them.
 */
#include "app/PayerPackageAction.h"

#include "app/BatchRunActions.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "exchange/RegionCode.h"
#include "exchange/package/DatabasePackageSteps.h"
#include "platform/SettingsIni.h"

namespace taven {

BatchRunEnd runPayerPackageAction(TDM& dm, const BatchRunInput& in, UserDialogs& dialogs,
                                  std::function<void(int, int)> progress, const BatchRunSetup& setup)
{
    SettingsFile& settings = setup.settings();
    const QString region = requiredRegionCode(settings);
    exchange::DatabasePackageSetup steps;
    steps.programDir = setup.programDir;
    steps.programVersion = setup.programVersion;
    steps.workingLpu = workingLpuCode(dm);
    steps.setCodes = dm.sets.BuildLpuFilters().codes;
    steps.regionCode = region;
    steps.article9Lpus = listSetting(settings, kv::SiteRulesHospPayArticle9Lpus);
    // Sorting by history number happens only when PathAccSort reads exactly 1; any other value
    // leaves it off.
    steps.byHistoryNumber = settings.read(kv::PathAccSort) == 1;
    // The progress callback is moved into the setup, so the parameter is empty from here on and
    // only the writers report progress.
    steps.progress = std::move(progress);
    if (setup.xmlPackageView)
        steps.xmlPair = setup.xmlPackageView();
    exchange::DatabasePackageSteps writers(dm, dialogs, settings, steps);

    exchange::PackageRunSettings run;
    run.lpu = steps.workingLpu;
    run.exportFolder = writers.exportFolder();
    run.packageFolder = in.packageFolder;
    // Whether the XML pair goes into the package depends on the working organisation and the list
    // of organisations kept under SiteRulesNoXmlPackageLpus.
    run.withXml = exchange::packageCarriesXml(steps.workingLpu,
                                              settings.read(exchange::SiteRulesNoXmlPackageLpus));
    run.status = in.status;
    run.statusMarker = in.statusMarker;
    // A folder the settings file cannot keep is told once; the packages stand.
    run.rememberFolder = settingsTextKeeper(dialogs, settings, kv::PathAccPath, QStringLiteral("Папка для пакетов"));

    std::vector<exchange::PackageAccount> ticked;
    for (const PackageListAccount& a : in.packageAccounts)
        ticked.push_back({a.key, a.caption, a.workStatus});
    exchange::runPayerPackage(ticked, writers, run, dialogs);
    // The result is the same whatever the run did: false and no value.
    return BatchRunEnd{false, std::nullopt};
}

} // namespace taven
