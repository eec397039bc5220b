#pragma once
// TDM.CalcKsgCost: prices one KSG case by the pipeline of its era and stores
// what the pipeline returns.
//
//   KsgCostEngine engine(dm);                  // one per run: reference rows loaded once
//   for (each case) {
//       const KsgCostOutcome o = engine.CalcKsgCost(indef, lpu, ksg, rezobr);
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

#include <memory>
#include <span>

namespace taven {

class Connection;
class TDM;

// Reads a case, chooses its era and runs the era's pipeline; stores nothing.
class KsgCostPricer {
public:
    // pipeline: the groupers and reads of the pipelines from 2021 (none: a
    // case of those eras is a programming error).
    KsgCostPricer(std::shared_ptr<CostReferenceSource> reference, std::shared_ptr<CostCaseSource> cases,
                  CostSiteRules siteRules, std::span<const CostEraRow> eras = costEras(),
                  std::shared_ptr<KsgPipelineServices> pipeline = {});

    // The case as a pipeline gets it: its row, every movement of its key, the
    // latest discharge and days; none when the case row is missing. A failed
    // read throws DataError.
    std::optional<KsgCostCase> readCase(int indef, const QString& lpu, const QString& ksg, int rezobr);
    // The same with the case row the caller read: only the movements and
    // their lists are read. A failed read throws DataError.
    KsgCostCase readCase(int indef, const QString& lpu, const QString& ksg, int rezobr, CostCaseRow row);
    // The pricing of a case read: by its era's pipeline, or not priced.
    // A failed read throws DataError.
    KsgCostOutcome price(const KsgCostCase& c);
    // Both; a failure of a read or of the arithmetic is the reason the case
    // is not priced.
    KsgCostOutcome price(int indef, const QString& lpu, const QString& ksg, int rezobr);
    // The cases about to be priced (case keys): their rows are read by set
    // now. A failed read throws DataError; the cases are then read one by one.
    void readAhead(std::span<const qint64> keys);

private:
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

    // Prices the case `indef` of organisation `lpu` whose stored KSG is `ksg`
    // and whose result code is `rezobr`, and stores a priced case in one
    // statement: a case is stored whole or not at all.
    KsgCostOutcome CalcKsgCost(int indef, const QString& lpu, const QString& ksg, int rezobr);
    // The same for the case the dispatcher read: its row is not read again.
    KsgCostOutcome CalcKsgCost(const CostCaseHeader& c);
    // See KsgCostPricer::readAhead.
    void readAhead(std::span<const qint64> keys) { m_pricer.readAhead(keys); }

private:
    // Prices the case and stores it when priced.
    KsgCostOutcome priceAndStore(const KsgCostCase& c);

    KsgCostPricer m_pricer;
    KsgCostWriter m_writer;
};

// One case with an engine of its own, as the case cost sheet prices the
// current case.
KsgCostOutcome CalcKsgCost(TDM& dm, int indef, const QString& lpu, const QString& ksg, int rezobr);

} // namespace taven
