#pragma once
// Which grouper serves which discharge date, and making the grouper of a
// period.

#include "ksg/KsgGrouper.h"

#include <QDate>

#include <memory>

namespace taven {

enum class KsgPeriod {
    None,      // no grouper: the case keeps its stored KSG
    Legacy,    // KSGClass, before 2015
    P2015,     // KSGClass2015
    P052015,   // KSGClass052015
    P012017,   // KSGClass012017
    P032017,   // KSGClass032017
    P072017,   // KSGClass072017
    P012018,   // KSGClass012018
    P032018,   // KSGClass032018
    P012019,   // KSGClass012019
    P012020,   // KSGClass012020
    P042020,   // KSGClass042020
    P012021,   // KSGClass012021
    P072021,   // KSGClass072021
    P202201,   // KSGClass202201
    P202204,   // KSGClass202204
    P202301,   // KSGClass202301
    P202401,   // KSGClass202401
};

// The grouper of a discharge date (the case card's table; each period is a
// half-open interval). A missing date has none: the case keeps its KSG, and
// the caller notes the case.
KsgPeriod grouperPeriodFor(const QDate& discharge);

// The class name of the period's grouper ("KSGClass202401"); "" for None.
const char* grouperClassName(KsgPeriod period);

// The grouper of the period for one movement (or stay): organisation code,
// case key, reference date and sex. Null for None, for a period whose
// grouper this build does not have, and for the legacy period without a date.
std::unique_ptr<KsgGrouper> createGrouper(KsgPeriod period, const KsgEnvironment& env, const QString& lpu,
                                          int indef, const QDate& date, int sex);

} // namespace taven
