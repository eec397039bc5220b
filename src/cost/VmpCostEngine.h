#pragma once
// TDM.CalcVmpCost: prices a case of high-tech care (and a case of MES
// 8000001): the articles of the case's first movement from the MES standard,
// the norms (before 2021) or the group tariff (from 2021), times the method
// coefficient; the dialysis services as the case's one money row ST 43; the
// case total. Commits nothing: the caller's unit keeps or drops it whole.

#include "cost/CaseCostRecords.h"
#include "cost/CostSettings.h"
#include "platform/Money.h"
#include "platform/Decimal.h"

#include <QSqlDatabase>

#include <memory>

namespace taven {

struct VmpCostResult {
    qint64 movementPk = 0;  // 0: the case has no movement
    Money st1, st9, st10, st14, st16;
    Decimal k{1};
    Money dialysis;         // the ST 43 row, none when 0
    Money movementSumma() const { return st1 + st9 + st10 + st14 + st16; }
    Money total() const { return movementSumma() + dialysis; }
};

// The method coefficient of methods 498 and 499 by the count of
// A16.12.028 operations, for a first admission in August to December 2017.
Decimal vmpMethodCoefficient(int operations);

// What the caller shows when the case cannot be priced, before its nib.
inline constexpr const char* VmpCostFailedMessage = "Ошибка рассчёта ВМП № истории болезни: ";

struct VmpReferenceRows;

// Prices the high-tech cases of one run: the reference rows (the MES
// standard, the norms, the group tariffs, the supplement of method 901) are
// read once, each table on first use, and looked up in memory.
class VmpCostEngine {
public:
    VmpCostEngine(QSqlDatabase db, QString workingLpu, CostSiteRules rules);
    ~VmpCostEngine();
    VmpCostEngine(const VmpCostEngine&) = delete;
    VmpCostEngine& operator=(const VmpCostEngine&) = delete;

    // Prices and writes the case. A failed read or write throws DataError.
    VmpCostResult price(const CostCaseHeader& c);

private:
    QSqlDatabase m_db;
    QString m_workingLpu;
    CostSiteRules m_rules;
    std::unique_ptr<VmpReferenceRows> m_reference;
};

// One case with an engine of its own.
VmpCostResult CalcVmpCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu,
                          const CostSiteRules& rules);

} // namespace taven
