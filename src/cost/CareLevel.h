#pragma once
// The level of care of a priced case: the level texts of its first and
// second KSG at a reference date, from the level rows of the case's own
// organisation. Some KSG groups (obstetrics, oncology, the infectious-disease
// groups) have levels of their own. The tariff turns a level text into its
// coefficient (KsgTariff.h).
//
// Every text comes back normalised: "," becomes "." and blanks around are
// removed, so a level stored as " 2,1 " reads "2.1". "0.0" means that the
// organisation has no level row at the date.

#include "cost/CostReference.h"
#include "cost/KsgCodeList.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace taven {

inline constexpr const char* NoCareLevel = "0.0";

struct CareLevels {
    QString ksg1;  // CareLevel
    QString ksg2;  // CareLevelKsg2
    bool known() const { return ksg1 != QLatin1String(NoCareLevel); }
};

// "," turned into "." and blanks around removed.
QString normaliseCareLevel(const QString& stored);

// The rules of the level texts from 2021 on.
struct CareLevelRules {
    bool oncologyLevel;  // oncology KSGs take lvl_zno (or lvl)
    bool st24Level32;    // the organisations of St24Level32Lpu: "3.2" for st24.001-004
};
inline constexpr CareLevelRules CareLevelRules2021{false, false};

// The rules of a level routine in force from a first day (year 0: always)
// up to the next row's, by the reference date; the name for review.
struct CareLevelStep {
    int year, month, day;
    const char* name;
    CareLevelRules rules;
};
// FindCareLevel's: "3.2" for st24.001 to st24.004 from 01.10.2023.
std::span<const CareLevelStep> careLevelSteps();

// The level FindCareLevel2020 gives a pandemic KSG: lvl, lvl_covid (or
// lvl), or the fixed text "3.2".
enum class PandemicLevel2020 { General, Covid, Fixed32 };
struct CareLevelStep2020 {
    int year, month, day;
    const char* name;
    bool byKsg;  // the level row's texts by the case's KSGs; else lvl for both
    PandemicLevel2020 pandemic;
};
// FindCareLevel2020's: by the KSGs from 01.03.2020, the pandemic KSGs at
// lvl_covid from 01.04.2020 and at "3.2" from 01.10.2020.
std::span<const CareLevelStep2020> careLevelSteps2020();

// The KSG lists of the level rules.
const KsgCodeList& oncologyLevelKsg();     // st08.001-003, st36.012; every code beginning "st19" as well
const KsgCodeList& obstetricLevelKsg();    // st02.001, st02.003, st02.004, st02.005
const KsgCodeList& covidLevelKsg();        // st12.015 to st12.019
const KsgCodeList& st24Level32Ksg();       // st24.001 to st24.004
const KsgCodeList& pandemicLevelKsg2020(); // the pandemic KSGs of 2020 (KSG 1)
const KsgCodeList& pandemicLevelKsg2Of2020(); // the same and st36.004.1 (KSG 2)

// The level texts from 2021 on, for the organisation of the case: the first
// level row valid at the date; none gives "0.0" for both.
CareLevels careLevels(CostReference& reference, const CareLevelRules& rules, const QString& caseLpu,
                      const QString& ksg1, const QString& ksg2, const QDate& date,
                      const QStringList& st24Level32Lpu);

// FindCareLevel (from 2022) and FindCareLevel2021: careLevels with their rules.
CareLevels FindCareLevel(CostReference& reference, const QString& caseLpu, const QString& ksg1,
                         const QString& ksg2, const QDate& date, const QStringList& st24Level32Lpu);
CareLevels FindCareLevel2021(CostReference& reference, const QString& caseLpu, const QString& ksg1,
                             const QString& ksg2, const QDate& date);

// What FindCareLevel2020 reads about the case.
struct CareLevelCase2020 {
    QString lpu;                            // the case's organisation
    std::optional<QString> ksg, ksg2;       // PACIENT.ksg and ksg2; none without the case row
    std::optional<QString> latestProfile;   // prof of the movement discharged last (any profile); none without movements
    QDate date;
};

// The level texts before 2021: a level for the bed profile of the latest
// movement wins (KSG 2 then stays empty), else the level row by the rules
// of 2020.
CareLevels FindCareLevel2020(CostReference& reference, const CareLevelCase2020& c);

// The level text the tariff tables before 2021 compare: "0.0" for an empty
// text, "0.0" or one of one or two characters; three characters unchanged;
// a longer text its last three characters when its first "." stands after
// its first character, else "0.0".
QString NormCareLevel(const QString& careLevel);

} // namespace taven
