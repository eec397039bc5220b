// The route of a case to its cost engine, by discharge date and kind: the
// batch walk's table and the case cost sheet's.

#include "cost/CaseCostRoute.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

struct RouteCase {
    const char* what;
    QDate out;
    const char* vmp;
    int otkaz;
    const char* mes;
    CaseCostRoute walk, sheet;
};

using R = CaseCostRoute;

const RouteCase Cases[] = {
    {"31.12.2012", {2012, 12, 31}, "", 0, "", R::MesBefore2013, R::Mes},
    {"31.12.2012 high-tech", {2012, 12, 31}, "99", 0, "", R::Vmp, R::Vmp},
    {"01.01.2013", {2013, 1, 1}, "", 0, "", R::Mes2013, R::Mes},
    {"31.12.2013 high-tech", {2013, 12, 31}, "99", 0, "", R::Vmp, R::Vmp},
    {"01.01.2014", {2014, 1, 1}, "", 0, "", R::Mes, R::Mes},
    {"31.03.2014", {2014, 3, 31}, "", 0, "", R::Mes, R::Mes},
    {"01.04.2014", {2014, 4, 1}, "", 0, "", R::Ksg, R::Ksg},
    {"refusal 2024", {2024, 6, 15}, "", 1, "", R::Mes, R::Mes},
    {"6350003 on 31.12.2015", {2015, 12, 31}, "", 0, "6350003", R::Mes, R::Ksg},
    {"6350003 on 01.01.2016", {2016, 1, 1}, "", 0, "6350003", R::Ksg, R::Ksg},
    {"6850001 on 01.01.2016", {2016, 1, 1}, "", 0, "6850001", R::Ksg, R::Mes},
    {"high-tech 6400001 on 01.02.2014", {2014, 2, 1}, "99", 0, "6400001", R::Mes, R::Mes},
    {"high-tech 6400001 on 01.02.2017", {2017, 2, 1}, "99", 0, "6400001", R::Vmp, R::Vmp},
    {"high-tech on 01.02.2014", {2014, 2, 1}, "99", 0, "", R::Vmp, R::Vmp},
    {"8000001 in 2020", {2020, 5, 5}, "", 0, "8000001", R::Vmp, R::Vmp},
    {"8000001 on 31.03.2014", {2014, 3, 31}, "", 0, "8000001", R::Mes, R::Mes},
    // A refused high-tech case is a refusal, not a stay at the group tariff.
    {"high-tech refusal 2024", {2024, 6, 15}, "99", 1, "", R::Mes, R::Mes},
    {"high-tech refusal 31.03.2014", {2014, 3, 31}, "99", 2, "", R::Mes, R::Mes},
    // Mend: the refusal test comes first in every year.
    {"high-tech refusal 31.12.2012", {2012, 12, 31}, "99", 1, "", R::MesBefore2013, R::Mes},
    {"high-tech refusal 2013", {2013, 6, 1}, "99", 1, "", R::Mes2013, R::Mes},
    {"no discharge date", {}, "", 0, "", R::MesBefore2013, R::Mes},
};

} // namespace

TEST(CaseCostRoute, ByDischargeDateAndKind)
{
    for (const RouteCase& c : Cases) {
        const CaseCostFacts f{c.out, QString::fromLatin1(c.vmp), c.otkaz, QString::fromLatin1(c.mes)};
        EXPECT_STREQ(routeName(caseCostRoute(f)), routeName(c.walk)) << c.what;
        EXPECT_STREQ(routeName(costSheetRoute(f)), routeName(c.sheet)) << c.what;
    }
}
