#pragma once
// The MES engines of discharges before 2014: CalcMesCost2013 (2013) and
// CalcMesCostBefore2013 (earlier). Every movement gets the six cost articles
// from the MES standard, the organisation's coefficients and the profile
// norms, with supplements for exception MES codes, maternity cases and
// refusals; the older engine also writes the combined article 12 and the
// federal articles. One engine over the rules record of each period.
// Commits nothing: the caller's unit keeps or drops the case whole.

#include "cost/CaseCostRecords.h"
#include "platform/Money.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace taven {

// What differs between the two periods.
struct OldMesRules {
    const char* name;
    // Articles 1 and 2 from the MES standard (else from the profile norms of
    // the groups of articles 1 and 2), article 16 from the profile norm of
    // the one group (else from lpu_norm16_new).
    bool articlesFromStandard;
    // Exception MES codes from the fixed list of the discharge date (else
    // mes_except types 3, 4 and 5).
    bool fixedExceptionList;
    // Article 12, summa_12 and the federal articles are written.
    bool federalArticles;
};

const OldMesRules& mesRules2013();
const OldMesRules& mesRulesBefore2013();

// What one movement was given.
struct OldMesMovementCost {
    qint64 pk = 0;
    Money st1, st2, st9, st10, st14, st16;
    Money stf1, stf2, stf9, stf10, stf14;
    Money summa() const { return st1 + st2 + st9 + st10 + st14 + st16; }
    Money federal() const { return stf1 + stf2 + stf9 + stf10 + stf14; }
};

struct OldMesCostResult {
    std::vector<OldMesMovementCost> movements;
    Money total, federal;
};

// What the engines read besides the case: the working organisation's code
// (LPUWork), the service command whose run prices the case (0 outside one) and
// the organisations of the code-5 supplement (Code5SupplementLpu).
struct OldMesContext {
    QString workingLpu;
    int serviceCommand = 0;
    QStringList code5SupplementLpu;
};

class MesReference;

// Prices the cases of one run by the rules of their period: the reference
// rows are read once, each table on first use, and looked up in memory.
class OldMesCostEngine {
public:
    explicit OldMesCostEngine(QSqlDatabase db);
    ~OldMesCostEngine();
    OldMesCostEngine(const OldMesCostEngine&) = delete;
    OldMesCostEngine& operator=(const OldMesCostEngine&) = delete;

    // Prices and writes the case. A failed read or write throws DataError
    // (the older rules keep a failed movement at 0 and go on); what was
    // written before stays in the caller's unit.
    OldMesCostResult price(const OldMesRules& rules, const CostCaseHeader& c, const OldMesContext& context);

private:
    QSqlDatabase m_db;
    std::unique_ptr<MesReference> m_reference;
};

// One case with an engine of its own.
OldMesCostResult CalcMesCost2013(const QSqlDatabase& db, const CostCaseHeader& c, const OldMesContext& context);
OldMesCostResult CalcMesCostBefore2013(const QSqlDatabase& db, const CostCaseHeader& c, const OldMesContext& context);

} // namespace taven
