#pragma once
// A stand-in pipeline of the tests: the plain tariff path. Part 1 is the
// tariff of KSG 1 to the cent, every priced movement belongs to KSG 1, one
// coefficient record. The eras' own pipelines come with their periods.

#include "cost/CostEras.h"
#include "cost/CostRounding.h"

#include <vector>

namespace taven::test {

inline KsgCostOutcome plainTariff(KsgCostRun& run, const CostEraRow& era, KSGCostClass& calculator,
                                  const KsgCostCase& c)
{
    const EraTariffs tariffs = eraTariffs(run, era, calculator, c);
    if (!tariffs.priced())
        return KsgCostOutcome::notPriced(tariffs.reason);
    KsgCostPricing p;
    p.parts.ksg1 = cost::round2(tariffs.ksg1->exact);
    tariffs.ksg1->addTo(p.trails[0]);
    for (const CostMovement& m : c.movements)
        if (m.priced())
            p.links.push_back({m.key, 1});
    p.koef.push_back(calculator.koefRecord(1, c.ksg1));
    return KsgCostOutcome::priced(std::move(p));
}

// The eras with the plain tariff path in place of the 2024 pipeline.
inline std::vector<CostEraRow> erasWithPlainTariff()
{
    std::vector<CostEraRow> eras(costEras().begin(), costEras().end());
    for (CostEraRow& e : eras)
        if (e.era == CostEra::P202401)
            e.pipeline = plainTariff;
    return eras;
}

} // namespace taven::test
