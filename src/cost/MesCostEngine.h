#pragma once
// TDM.CalcMesCost: prices by MES tariffs a case discharged from 2014 that is
// not priced by KSG (refusals, the first quarter of 2014, listed MES codes).
// Writes the articles and the sum of every movement, the case total, and
// removes the case's KSG money rows. Commits nothing: the caller's unit
// keeps or drops the case whole.

#include "cost/CaseCostRecords.h"
#include "platform/Money.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace taven {

// Article 1 of a period in which it is a fixed amount per case; none outside.
std::optional<Money> fixedArticle1(const QDate& outDate);

// What one movement was given.
struct MesMovementCost {
    qint64 pk = 0;
    Money st1, st2;
    Money summa() const { return st1 + st2; }
};

struct MesCostResult {
    std::vector<MesMovementCost> movements;
    Money total;
};

class MesReference;

// Prices the MES cases of one run: the reference rows are read once, each
// table on first use, and looked up in memory. `workingLpu` is the working
// organisation's code (LPUWork).
class MesCostEngine {
public:
    MesCostEngine(QSqlDatabase db, QString workingLpu);
    ~MesCostEngine();
    MesCostEngine(const MesCostEngine&) = delete;
    MesCostEngine& operator=(const MesCostEngine&) = delete;

    // Prices and writes the case. A failed read or write throws DataError;
    // what was written before stays in the caller's unit.
    MesCostResult price(const CostCaseHeader& c);

private:
    QSqlDatabase m_db;
    QString m_workingLpu;
    std::unique_ptr<MesReference> m_reference;
};

// One case with an engine of its own.
MesCostResult CalcMesCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu);

} // namespace taven
