#include "ksg/KsgPeriods.h"

#include "ksg/KSGClass.h"
#include "ksg/KSGClass012017.h"
#include "ksg/KSGClass012018.h"
#include "ksg/KSGClass032017.h"
#include "ksg/KSGClass032018.h"
#include "ksg/KSGClass052015.h"
#include "ksg/KSGClass072017.h"
#include "ksg/KSGClass2015.h"
#include "ksg/KSGClass012019.h"
#include "ksg/KSGClass012020.h"
#include "ksg/KSGClass012021.h"
#include "ksg/KSGClass042020.h"
#include "ksg/KSGClass072021.h"
#include "ksg/KSGClass202201.h"
#include "ksg/KSGClass202204.h"
#include "ksg/KSGClass202301.h"
#include "ksg/KSGClass202401.h"
#include "ksg/KsgClasses.h"

namespace taven {

namespace {
struct PeriodStart {
    QDate from;
    KsgPeriod period;
};
} // namespace

KsgPeriod grouperPeriodFor(const QDate& discharge)
{
    static const PeriodStart starts[] = {
        {QDate(2015, 1, 1), KsgPeriod::P2015},   {QDate(2015, 5, 1), KsgPeriod::P052015},
        {QDate(2016, 1, 1), KsgPeriod::None},    {QDate(2017, 1, 1), KsgPeriod::P012017},
        {QDate(2017, 3, 1), KsgPeriod::P032017}, {QDate(2017, 7, 1), KsgPeriod::P072017},
        {QDate(2018, 1, 1), KsgPeriod::P012018}, {QDate(2018, 4, 1), KsgPeriod::P032018},
        {QDate(2019, 1, 1), KsgPeriod::P012019}, {QDate(2020, 1, 1), KsgPeriod::P012020},
        {QDate(2020, 3, 1), KsgPeriod::P042020}, {QDate(2021, 1, 1), KsgPeriod::P012021},
        {QDate(2021, 7, 1), KsgPeriod::P072021}, {QDate(2022, 1, 1), KsgPeriod::P202201},
        {QDate(2022, 4, 1), KsgPeriod::P202204}, {QDate(2023, 1, 1), KsgPeriod::P202301},
        {QDate(2024, 1, 1), KsgPeriod::P202401}, {QDate(2025, 1, 1), KsgPeriod::None},
    };
    // Without a discharge date there is nothing to group by: the case keeps
    // its stored KSG instead of being grouped on the zero date.
    if (!discharge.isValid())
        return KsgPeriod::None;
    const QDate d = discharge;
    KsgPeriod period = KsgPeriod::Legacy;
    for (const PeriodStart& s : starts)
        if (d >= s.from)
            period = s.period;
    return period;
}

const char* grouperClassName(KsgPeriod period)
{
    switch (period) {
    case KsgPeriod::None: return "";
    case KsgPeriod::Legacy: return "KSGClass";
    case KsgPeriod::P2015: return "KSGClass2015";
    case KsgPeriod::P052015: return "KSGClass052015";
    case KsgPeriod::P012017: return "KSGClass012017";
    case KsgPeriod::P032017: return "KSGClass032017";
    case KsgPeriod::P072017: return "KSGClass072017";
    case KsgPeriod::P012018: return "KSGClass012018";
    case KsgPeriod::P032018: return "KSGClass032018";
    case KsgPeriod::P012019: return "KSGClass012019";
    case KsgPeriod::P012020: return "KSGClass012020";
    case KsgPeriod::P042020: return "KSGClass042020";
    case KsgPeriod::P012021: return "KSGClass012021";
    case KsgPeriod::P072021: return "KSGClass072021";
    case KsgPeriod::P202201: return "KSGClass202201";
    case KsgPeriod::P202204: return "KSGClass202204";
    case KsgPeriod::P202301: return "KSGClass202301";
    case KsgPeriod::P202401: return "KSGClass202401";
    }
    return "";
}

std::unique_ptr<KsgGrouper> createGrouper(KsgPeriod period, const KsgEnvironment& env, const QString& lpu,
                                          int indef, const QDate& date, int sex)
{
    switch (period) {
    case KsgPeriod::Legacy:
        if (!date.isValid())
            return nullptr;
        return std::make_unique<KsgLegacyGrouper>(env, lpu, indef, date, sex);
    case KsgPeriod::P2015:
        return std::make_unique<KSGClass2015>(env, lpu, indef, date, sex);
    case KsgPeriod::P052015:
        return std::make_unique<KSGClass052015>(env, lpu, indef, date, sex);
    case KsgPeriod::P012017:
        return std::make_unique<KSGClass012017>(env, lpu, indef, date, sex);
    case KsgPeriod::P032017:
        return std::make_unique<KSGClass032017>(env, lpu, indef, date, sex);
    case KsgPeriod::P072017:
        return std::make_unique<KSGClass072017>(env, lpu, indef, date, sex);
    case KsgPeriod::P012018:
        return std::make_unique<KSGClass012018>(env, lpu, indef, date, sex);
    case KsgPeriod::P032018:
        return std::make_unique<KSGClass032018>(env, lpu, indef, date, sex);
    case KsgPeriod::P012019:
        return std::make_unique<KSGClass012019>(env, lpu, indef, date, sex);
    case KsgPeriod::P012020:
        return std::make_unique<KSGClass012020>(env, lpu, indef, date, sex);
    case KsgPeriod::P042020:
        return std::make_unique<KSGClass042020>(env, lpu, indef, date, sex);
    case KsgPeriod::P012021:
        return std::make_unique<KSGClass012021>(env, lpu, indef, date, sex);
    case KsgPeriod::P072021:
        return std::make_unique<KSGClass072021>(env, lpu, indef, date, sex);
    case KsgPeriod::P202201:
        return std::make_unique<KSGClass202201>(env, lpu, indef, date, sex);
    case KsgPeriod::P202204:
        return std::make_unique<KSGClass202204>(env, lpu, indef, date, sex);
    case KsgPeriod::P202301:
        return std::make_unique<KSGClass202301>(env, lpu, indef, date, sex);
    case KsgPeriod::P202401:
        return std::make_unique<KSGClass202401>(env, lpu, indef, date, sex);
    default:
        return nullptr;
    }
}

} // namespace taven
