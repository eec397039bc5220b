#pragma once
// The tariff of a KSG from 2021 on: kf × level coefficient × rate, held to
// 0.0001 (halves to even), where kf is the KSG's SPR_KSG coefficient at the
// reference date, the level coefficient follows from the level text of the
// case's organisation, and the rate is the period's. A KSG listed in the
// period's exemption table is priced without the level coefficient. One
// routine, parametrised by the period's rules; GetTariff2021 to
// GetTariff2024 and their KSG-2 twins are this routine with the rules of
// their era (CostEras.h).

#include "cost/CostReference.h"
#include "cost/KsgCostTypes.h"
#include "platform/Decimal.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>

#include <optional>
#include <span>

namespace taven {

// A rate in force from a date (up to the next step's date).
struct RateStep {
    int year, month, day;  // the first day of the rate; 0 for "always"
    const char* rate;
};

// The rates that more than one era's record names, each written once: the
// rate of 2021 (also the base rate of the tariffs before 2021 at a later
// reference date), the first rate of 2022 (also the fixed KSLP rate of
// January to March 2022) and the base rate of 2022.
inline constexpr const char* Rate2021 = "26740.1";
inline constexpr const char* Rate2022 = "27651.16";
inline constexpr const char* BaseRate2022 = "24255.4";

// A level text and its coefficient.
struct LevelCoefficient {
    const char* level;
    const char* koef;
};

struct TariffRules {
    std::optional<CostCodeTable> exemption;  // none: no KSG is exempt (2021)
    std::span<const RateStep> rates;          // in date order
    std::span<const LevelCoefficient> levels; // exact text match
};

// The level tables from 2021 on; 2022 prices "3.2" at 1.29.
std::span<const LevelCoefficient> levelTable2021();
std::span<const LevelCoefficient> levelTable2022();

// The rate of the schedule at the date.
Decimal rateAt(std::span<const RateStep> rates, const QDate& date);
// The coefficient of a level text; none when the table does not list it.
std::optional<Decimal> levelCoefficient(std::span<const LevelCoefficient> levels, const QString& level);

// One KSG's tariff and what made it.
struct KsgTariff {
    QString ksg;
    bool kfFound = false;  // an SPR_KSG row was valid at the date
    Decimal kf;            // 0 without a row
    QString kfText;        // KfText: the stored coefficient as text; empty without a row
    bool exempt = false;
    Decimal levelKoef;     // 1 for an exempt KSG
    QString levelKoefText; // LevelKoefText: "1" for an exempt KSG, the coefficient's shortest text else
    Decimal rate;
    Decimal exact;         // kf × level × rate
    Money tariff;          // exact, to 0.0001 halves to even

    // kf, level, rate and tariff, for the part's trail.
    void addTo(CostTrail& trail) const;
};

// The tariff, or the reason it cannot be made: a KSG with a coefficient,
// not exempt, whose level text is not in the level table (an empty text, a
// text the table does not list). A KSG without an SPR_KSG row at the date
// has kf 0 and the tariff 0, whatever its level.
struct TariffOutcome {
    std::optional<KsgTariff> tariff;
    QString reason;
};
TariffOutcome ksgTariff(CostReference& reference, const TariffRules& rules, const QString& ksg,
                        const QString& levelText, const QDate& date);

} // namespace taven
