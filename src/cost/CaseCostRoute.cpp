/*
 * Chooses the engine that prices a case from its discharge date, its VMP mark, whether it is a
 * refusal and its outgoing MES. caseCostRoute splits first by period. Before the 2013 and MES
 * cut-offs, only a high-tech stay that is not a refusal goes to Vmp. Later, the MES cases go
 * through mesRoute and the rest to Vmp or Ksg. costSheetRoute makes the same split with a shorter
 * MES list and no end date on it. routeName gives each route its procedure name.
 */
#include "cost/CaseCostRoute.h"

#include <QStringList>

namespace taven {

namespace {

const QString HighTechMark = QStringLiteral("99");
const QString MesPricedHighTech = QStringLiteral("6400001");  // high-tech priced by MES tariffs on the MES route
const QString HighTechMes = QStringLiteral("8000001");         // priced as high-tech care from April 2014

// A refusal is priced as a refusal whatever VMP holds, in every year: the
// high-tech engine would give it the full tariff of a stay that did not happen.
CaseCostRoute mesRoute(const CaseCostFacts& c)
{
    // An MES-route case with outMes 6400001 stays on Mes even when VMP is 99.
    if (c.highTech() && !c.refusal() && c.outMes.trimmed() != MesPricedHighTech)
        return CaseCostRoute::Vmp;
    return CaseCostRoute::Mes;
}

} // namespace

bool CaseCostFacts::highTech() const
{
    return vmp.trimmed() == HighTechMark;
}

bool isListedMes(const QString& mes)
{
    static const QStringList listed{QStringLiteral("6850001"), QStringLiteral("6350001"), QStringLiteral("6780001"),
                                    QStringLiteral("6350002"), QStringLiteral("6350003"), QStringLiteral("6350004"),
                                    QStringLiteral("6350005")};
    return listed.contains(mes.trimmed());
}

CaseCostRoute caseCostRoute(const CaseCostFacts& c)
{
    const bool highTechStay = c.highTech() && !c.refusal();
    // In both early periods a high-tech refusal stays on the MES engine of its period.
    if (isBefore(c.outDate, route::Mes2013From))
        return highTechStay ? CaseCostRoute::Vmp : CaseCostRoute::MesBefore2013;
    if (isBefore(c.outDate, route::MesFrom))
        return highTechStay ? CaseCostRoute::Vmp : CaseCostRoute::Mes2013;
    // From KsgFrom on, a case goes the MES way only as a refusal, or with one of the listed MES
    // and a discharge before ListedMesUntil.
    const bool mes = isBefore(c.outDate, route::KsgFrom) || c.refusal()
                     || (isBefore(c.outDate, route::ListedMesUntil) && isListedMes(c.outMes));
    if (mes)
        return mesRoute(c);
    // A case that is not a refusal, with VMP 99 or outMes 8000001, is priced as high-tech.
    if (c.highTech() || c.outMes.trimmed() == HighTechMes)
        return CaseCostRoute::Vmp;
    return CaseCostRoute::Ksg;
}

CaseCostRoute costSheetRoute(const CaseCostFacts& c)
{
    static const QStringList sheetMes{QStringLiteral("6850001"), QStringLiteral("6350001"),
                                      QStringLiteral("6780001")};
    // Unlike caseCostRoute, the three sheet MES send a case to mesRoute whatever its date from
    // KsgFrom on.
    const bool ksg = !isBefore(c.outDate, route::KsgFrom) && !c.refusal() && !sheetMes.contains(c.outMes.trimmed());
    if (!ksg)
        return mesRoute(c);
    if (c.highTech() || c.outMes.trimmed() == HighTechMes)
        return CaseCostRoute::Vmp;
    return CaseCostRoute::Ksg;
}

const char* routeName(CaseCostRoute r)
{
    switch (r) {
    case CaseCostRoute::Ksg: return "CalcKsgCost";
    case CaseCostRoute::Vmp: return "CalcVmpCost";
    case CaseCostRoute::Mes: return "CalcMesCost";
    case CaseCostRoute::Mes2013: return "CalcMesCost2013";
    case CaseCostRoute::MesBefore2013: return "CalcMesCostBefore2013";
    }
    return "";
}

} // namespace taven
