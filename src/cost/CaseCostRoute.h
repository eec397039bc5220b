#pragma once
// Which engine prices a case: chosen by its discharge date and kind. The
// batch walk and the case cost sheet of the main window have routes of their
// own (the sheet knows neither the 2013 engines nor the later MES codes), so
// each is a function here, side by side, over the same facts.

#include <QDate>
#include <QString>

namespace taven {

enum class CaseCostRoute {
    Ksg,            // CalcKsgCost
    Vmp,            // CalcVmpCost: high-tech care and MES 8000001
    Mes,            // CalcMesCost, from 2014
    Mes2013,        // CalcMesCost2013
    MesBefore2013,  // CalcMesCostBefore2013
};

// The case row's columns the routes look at.
struct CaseCostFacts {
    QDate outDate;  // invalid (NULL) counts as before every bound
    QString vmp;    // "99": high-tech care
    int otkaz = 0;  // 1 or more: a refusal of hospitalisation
    QString outMes;

    bool highTech() const;
    bool refusal() const { return otkaz >= 1; }
};

// A discharge before the day's midnight is before it; a missing date is
// before every bound.
inline bool isBefore(const QDate& d, const QDate& bound)
{
    return !d.isValid() || d < bound;
}

// The bounds of the routes.
namespace route {
inline const QDate Mes2013From{2013, 1, 1};
inline const QDate MesFrom{2014, 1, 1};
inline const QDate KsgFrom{2014, 4, 1};
inline const QDate ListedMesUntil{2016, 1, 1};  // the listed MES codes leave the KSG route before this
} // namespace route

// The MES codes priced by MES tariffs before 2016 in the batch walk.
bool isListedMes(const QString& mes);

// The route of the batch walk.
CaseCostRoute caseCostRoute(const CaseCostFacts& c);
// The route of the case cost sheet.
CaseCostRoute costSheetRoute(const CaseCostFacts& c);

const char* routeName(CaseCostRoute r);

} // namespace taven
