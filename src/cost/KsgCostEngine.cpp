/*
 * Prices a case in two layers. KsgCostPricer reads the case's movements, diagnoses and services,
 * chooses the era row by the latest discharge and runs that era's pipeline. KsgCostEngine wraps it
 * and hands each priced case to KsgCostWriter. A failure within one case becomes a not-priced
 * outcome so the run goes on; only a held row escapes to the caller. readAhead can be called
 * before a batch so the case source and the pipeline's look-ups fetch by set.
 */
#include "cost/KsgCostEngine.h"

#include "card/CaseGrouping.h"
#include "cost/KsgPipeline.h"
#include "data/Connection.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/LockWait.h"

namespace taven {

namespace {

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The work for one case; a failed read or write, or a value out of range,
// leaves this case not priced and the run goes on. A row another user holds
// goes to the run, which lists the case as held.
template <typename Work>
KsgCostOutcome forOneCase(Work work)
{
    try {
        return work();
    } catch (const RowLockedError&) {
        throw;
    } catch (const DataError& e) {  // a grouping data error too
        return KsgCostOutcome::notPriced(e.text());
    } catch (const std::range_error& e) {
        return KsgCostOutcome::notPriced(QString::fromUtf8(e.what()));
    }
}

} // namespace

KsgCostPricer::KsgCostPricer(std::shared_ptr<CostReferenceSource> reference, std::shared_ptr<CostCaseSource> cases,
                             CostSiteRules siteRules, std::span<const CostEraRow> eras,
                             std::shared_ptr<KsgPipelineServices> pipeline)
    : m_reference(std::move(reference)), m_cases(std::move(cases)), m_siteRules(std::move(siteRules)), m_eras(eras),
      m_pipeline(std::move(pipeline))
{
    // Without a case source no case could be read, so construction fails at once and not at the
    // first price call.
    if (!m_cases)
        throw std::logic_error("KsgCostPricer needs a case source");
}

KsgCostCase KsgCostPricer::readCase(const CostCaseHeader& h)
{
    KsgCostCase c;
    // Codes are trimmed so padded values compare as plain texts. Movements must be read before the
    // discharge is derived from them.
    c.key = {h.key.lpu.trimmed(), h.key.indef};
    c.ksg1 = h.ksg.trimmed();
    c.rezobr = h.rezobr;
    c.row = h.row;
    c.movements = m_cases->movements(c.key.indef);
    c.discharge = caseDischarge(c.movements);
    c.diagnosisLists = m_cases->diagnosisLists(c.key.indef);
    c.serviceLists = m_cases->serviceLists(c.key.indef);
    return c;
}

KsgCostOutcome KsgCostPricer::price(const CostCaseHeader& h, const Store& store)
{
    return forOneCase([&] {
        // The store runs inside forOneCase, so a failed write also turns into the reason the case
        // is not priced instead of ending the run.
        const KsgCostCase c = readCase(h);
        KsgCostOutcome outcome = priceRead(c);
        if (outcome.isPriced() && store)
            store(c, outcome.pricing());
        return outcome;
    });
}

KsgCostOutcome KsgCostPricer::priceRead(const KsgCostCase& c)
{
    // When the era has no pipeline, the reason names the discharge as dd.MM.yyyy (for example
    // 05.03.2020), or says the case has no discharge date.
    const CostEraRow& era = costEraFor(m_eras, c.discharge.latest);
    if (!era.pipeline)
        return KsgCostOutcome::notPriced(
            c.discharge.latest
                ? QStringLiteral("Нет расчёта стоимости КСГ для даты выписки %1").arg(dateText(*c.discharge.latest))
                : QStringLiteral("Нет расчёта стоимости КСГ для случая без даты выписки"));
    // Each case gets a fresh calculator, so no coefficient field carries over from the previous
    // case; the run only borrows the services pointer, which the pricer keeps alive.
    KsgCostRun run{m_reference, m_siteRules, m_pipeline.get()};
    KSGCostClass calculator(c.key.lpu);
    return era.pipeline(run, era, calculator, c);
}

void KsgCostPricer::readAhead(std::span<const qint64> keys)
{
    m_cases->readAhead(keys);
    // The pipeline look-ups read ahead only when pipeline services exist.
    if (m_pipeline)
        m_pipeline->lookups.source().readAhead(keys);
}

KsgCostEngine::KsgCostEngine(TDM& dm)
    : KsgCostEngine(dm.connection(), std::make_shared<SqlCostReferenceSource>(dm.database()),
                    std::make_shared<SqlCostCaseSource>(dm.database()), CostSiteRules::current(), costEras(),
                    KsgPipelineServices::fromDatabase(KsgEnvironment(dm, onkoOperLpuSetting()), dm.database()))
{
}

// When no services are given they are built from the connection's database, and the writer uses
// the same database, so the reads and the writes share one connection.
KsgCostEngine::KsgCostEngine(Connection& connection, std::shared_ptr<CostReferenceSource> reference,
                             std::shared_ptr<CostCaseSource> cases, CostSiteRules siteRules,
                             std::span<const CostEraRow> eras, std::shared_ptr<KsgPipelineServices> pipeline)
    : m_pricer(std::move(reference), std::move(cases), std::move(siteRules), eras,
               pipeline ? std::move(pipeline)
                        : KsgPipelineServices::fromDatabase(KsgEnvironment(connection.database()),
                                                            connection.database())),
      m_writer(connection.database())
{
}

KsgCostEngine::~KsgCostEngine() = default;

KsgCostOutcome KsgCostEngine::CalcKsgCost(const CostCaseHeader& c)
{
    // The writer is the store, so its failures come back as a not-priced outcome through price.
    return m_pricer.price(c, [this](const KsgCostCase& read, const KsgCostPricing& pricing) {
        m_writer.write(read, pricing);
    });
}

} // namespace taven
