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

#include <vector>

namespace taven {

// The organisation's groups of articles 1 and 2 at the date (lpu_gr of the
// organisation as a number); 5 without a row.
struct ArticleGroups {
    int g1 = 5, g2 = 5;
};
ArticleGroups articleGroups(const QSqlDatabase& db, const QString& lpu, const QDate& date);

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

// `workingLpu` is the working organisation's code (LPUWork). A failed read
// or write throws DataError; what was written before stays in the caller's
// unit.
MesCostResult CalcMesCost(const QSqlDatabase& db, const CostCaseHeader& c, const QString& workingLpu);

} // namespace taven
