#pragma once
// TDM.CalcKsgCost: prices one KSG case by the pipeline of its era and stores
// what the pipeline returns.
//
//   KsgCostEngine engine(dm);                  // one per run: reference rows loaded once
//   for (each case header the run read) {
//       const KsgCostOutcome o = engine.CalcKsgCost(header);
//       if (!o.isPriced()) errmoney << nib;   // o.reason() says why
//   }
//   dm.commitRestart();                         // the caller commits, per case or per batch
//
// A priced case gets its three KSG_MONEY rows, PACIENT.SUMMA, PACMOV_KSG and
// KOEF_KSG as one unit (one statement); the outcome carries its total and
// candidate KSGs for the caller to keep where it needs them. A case that is not
// priced (no pipeline for its era, no level of care, a failed read or write)
// keeps the money and rows it had, and the outcome says why. Nothing is
// committed or shown here.

#include "cost/CaseCostRecords.h"
#include "cost/CostCaseSource.h"
#include "cost/CostEras.h"
#include "cost/CostReference.h"
#include "cost/CostSettings.h"
#include "cost/KsgCostTypes.h"
#include "cost/KsgCostWriter.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

namespace taven {

class Connection;
class TDM;

// Reads what a case needs beyond its row, chooses its era and runs the era's pipeline; stores nothing.
class KsgCostPricer {
public:
    // pipeline: the groupers and reads of the pipelines from 2021 (none: a
    // case of those eras is a programming error).
    KsgCostPricer(std::shared_ptr<CostReferenceSource> reference, std::shared_ptr<CostCaseSource> cases,
                  CostSiteRules siteRules, std::span<const CostEraRow> eras = costEras(),
                  std::shared_ptr<KsgPipelineServices> pipeline = {});

    // What a priced case is handed to before its outcome returns.
    using Store = std::function<void(const KsgCostCase&, const KsgCostPricing&)>;

    // The case as a pipeline gets it: the row the caller read, every
    // movement of its key, the latest discharge and days. A failed read
    // throws DataError.
    KsgCostCase readCase(const CostCaseHeader& c);
    // Reads the case and prices it by its era's pipeline; a priced case goes
    // to `store` when one is given. A failure of a read, of the arithmetic or
    // of the store is the reason the case is not priced; a row another user
    // holds throws RowLockedError.
    KsgCostOutcome price(const CostCaseHeader& c, const Store& store = {});
    // The cases about to be priced (case keys): their movements, lists and
    // services are read by set now. A failed read throws DataError; the
    // cases are then read one by one.
    void readAhead(std::span<const qint64> keys);

private:
    KsgCostOutcome priceRead(const KsgCostCase& c);

    CostReference m_reference;
    std::shared_ptr<CostCaseSource> m_cases;
    CostSiteRules m_siteRules;
    std::span<const CostEraRow> m_eras;
    std::shared_ptr<KsgPipelineServices> m_pipeline;
};

class KsgCostEngine {
public:
    // Reads and writes the data module's database; the settings of kv.ini.
    explicit KsgCostEngine(TDM& dm);
    // The same on a connection with the given sources, settings and eras;
    // the pipelines' services from the connection's database when none are given.
    KsgCostEngine(Connection& connection, std::shared_ptr<CostReferenceSource> reference,
                  std::shared_ptr<CostCaseSource> cases, CostSiteRules siteRules,
                  std::span<const CostEraRow> eras = costEras(), std::shared_ptr<KsgPipelineServices> pipeline = {});
    ~KsgCostEngine();
    KsgCostEngine(const KsgCostEngine&) = delete;
    KsgCostEngine& operator=(const KsgCostEngine&) = delete;

    // Prices the case the caller read (its row is not read again) by its
    // stored KSG and result code, and stores a priced case in one statement:
    // a case is stored whole or not at all.
    KsgCostOutcome CalcKsgCost(const CostCaseHeader& c);
    // See KsgCostPricer::readAhead.
    void readAhead(std::span<const qint64> keys) { m_pricer.readAhead(keys); }

private:
    KsgCostPricer m_pricer;
    KsgCostWriter m_writer;
};

} // namespace taven
