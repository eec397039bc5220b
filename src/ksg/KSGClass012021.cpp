#include "ksg/KSGClass012021.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"

namespace taven {

using F = KsgGroupingRule;

KsgKernelRules KSGClass012021::rules()
{
    KsgKernelRules r = ksgRulesOf2019To2021();
    r.groupingTable = ksg_tables::Grouping012021;
    // Every coefficient of the period is the one of 01.01.2021, also for a
    // discharge late in the year.
    r.keepBetterDate = r.fractionsDate = r.kfDate = QDate(2021, 1, 1);
    r.excludeSt19038 = false;
    r.secondarySchemeTest = false;
    r.schemeOverride.clear();
    for (const QString& code : ksg::codeRun(QStringLiteral("st37."), 1, 18))
        r.schemeOverride.insert(code);
    return r;
}

KSGClass012021::KSGClass012021(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, rules(), lpu, indef, date, sex)
{
}

bool KSGClass012021::SetKSG(const QString& code)
{
    result_.Code = code;
    return true;
}

QString KSGClass012021::GroupByScheme()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    auto first = [&](const std::vector<int>& rows) { return t.at(rows[0]).ksg; };
    auto select = [&](const auto& rows, auto pred) {
        std::vector<int> out;
        for (int i : rows)
            if (pred(t.at(i)))
                out.push_back(i);
        return out;
    };
    auto scheme = [&](const Rule& r) { return r.isIgnoringCase(F::Sh, sh_); };

    std::vector<int> rows =
        select(t.withMkb(mkb_), [&](const Rule& r) { return r.is(F::Sh, sh_) && extraMatch(r, extras); });
    if (!rows.empty())
        return applyCovidSchemes(first(rows));
    rows = select(t.withMkb(mkb_), scheme);
    if (!rows.empty())
        return applyCovidSchemes(first(rows));
    rows = select(rowsWithNomkId(operations_), [&](const Rule& r) { return scheme(r) && r.blank(F::Frakcii); });
    if (rows.size() == 1)
        return applyCovidSchemes(first(rows));
    if (rows.size() > 1)
        return applyCovidSchemes(QString());
    QString found = QStringLiteral("0");
    if (ksg::codeBetween(mkb_, u"C00", u"C80.99")) {
        rows = select(t.withMkb(QStringLiteral("C00-C80")), scheme);
        if (!rows.empty())
            found = first(rows);
    }
    return applyCovidSchemes(found);
}

} // namespace taven
