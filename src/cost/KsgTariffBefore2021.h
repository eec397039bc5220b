#pragma once
// The tariffs of KSG cases discharged before 2021. Before 2016 a KSG's parts
// come from the tariff table by level of care; from 2016 a tariff is
// kf × level coefficient × base rate, the level coefficient coming from the
// period blocks of the level tables (a later block overriding an earlier
// one), and the KSGs of ksg_iskl having a fixed sum before 2018 and no level
// coefficient from 2018. Tables, blocks, rates and the kf look-up dates are
// data here; the two routines read them.

#include "cost/KSGCostClass.h"
#include "cost/KsgBefore2021Source.h"
#include "cost/KsgCostTypes.h"
#include "platform/Decimal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace taven {

// The level tables of the years before 2021.
enum class LevelTable { A, B, B2, C, D, E, G, T };

// The coefficient a table gives a level text; none when it does not list it.
std::optional<Decimal> levelTableKoef(LevelTable table, const QString& level);

// The base rate at a reference date from 2016; none before.
std::optional<Decimal> baseRateBefore2021(const QDate& date);

// Which tariff routine asks.
enum class TariffRoutine { Ksg1, Ksg2 };

// The level coefficient by the routine's blocks: 0 when the applying blocks
// do not list the text, none when no block applies at the date. `level` is
// the normalised CareLevel; `storedKsg2Level` the CareLevelKsg2 as stored
// (read by the KSG-2 blocks of 2020 on).
std::optional<Decimal> blockLevelKoef(TariffRoutine routine, const QString& level, const QString& storedKsg2Level,
                                      const QDate& date);

// The look-ups of kf: for an exempt KSG, a KSG with a level coefficient, and
// the case row's KSG 2 of each routine.
enum class KfLookup { Ksg1Exempt, Ksg1, Ksg1CaseKsg2, Ksg2Exempt, Ksg2, Ksg2CaseKsg2 };
// The date a look-up reads SPR_KSG at for the reference date; none when it
// reads nothing.
std::optional<QDate> kfLookupDate(KfLookup lookup, const QDate& reference);

// What the routines read besides the reference rows.
struct TariffBefore2021Reads {
    CostReference& reference;
    KsgBefore2021Lookups& lookups;
    QString caseKsg2;  // PACIENT.ksg2 of the case
};

// GetTariffBefore2021 and GetTariffBefore2021Ksg2: the parts of KSG 1 (and
// of the case row's KSG 2) and of KSG 2 at the reference date, with KfText,
// LevelKoefText and their KSG-2 twins in the calculator. None when they
// priced; else why the case cannot be priced (no tariff-table row before
// 2016, no level block at the date, a level text the blocks do not list for
// a KSG that has a coefficient): the parts are then 0.
std::optional<QString> GetTariffBefore2021(TariffBefore2021Reads& reads, KSGCostClass& calculator,
                                           const QString& ksg, MoneyParts& parts, const QDate& date);
std::optional<QString> GetTariffBefore2021Ksg2(TariffBefore2021Reads& reads, KSGCostClass& calculator,
                                               const QString& ksg2, MoneyParts& parts, const QDate& date);

} // namespace taven
