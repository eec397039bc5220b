#include "ksg/KSGClass072021.h"

#include "ksg/KsgClasses.h"
#include "ksg/KsgTables.h"

namespace taven {

using F = KsgGroupingRule;

KsgKernelRules KSGClass072021::rules()
{
    KsgKernelRules r = ksgRulesOf2019To2021();
    r.groupingTable = ksg_tables::Grouping072021;
    // Operation and fraction KSGs are weighed as of 01.01.2021; GetKf reads
    // at the case date.
    r.keepBetterDate = r.fractionsDate = QDate(2021, 1, 1);
    r.kfDate = QDate();
    r.schemeOverride.clear();
    for (const QString& code : ksg::codeRun(QStringLiteral("st37."), 1, 18))
        r.schemeOverride.insert(code);
    return r;
}

KSGClass072021::KSGClass072021(const KsgEnvironment& env, const QString& lpu, int indef, const QDate& date, int sex)
    : KsgGroupingKernel(env, rules(), lpu, indef, date, sex)
{
}

bool KSGClass072021::SetKSG(const QString& code)
{
    result_.Code = code;
    return true;
}

QString KSGClass072021::GroupByScheme()
{
    const KsgGroupingTable& t = table();
    const QStringList& extras = extraDiagnoses();
    const int a = ageGroup_;
    auto select = [&](const auto& rows, auto pred) {
        std::vector<int> out;
        for (int i : rows)
            if (ksg::ageMatches(t.at(i).age, a) && pred(t.at(i)))
                out.push_back(i);
        return out;
    };
    auto scheme = [&](const Rule& r) { return r.isIgnoringCase(F::Sh, sh_); };

    std::vector<int> rows =
        select(t.withMkb(mkb_), [&](const Rule& r) { return r.is(F::Sh, sh_) && extraMatch(r, extras); });
    if (rows.size() == 1)
        return applyCovidSchemes(t.at(rows[0]).ksg);
    rows = select(t.withMkb(mkb_), [&](const Rule& r) { return r.blank(F::NomkId) && scheme(r); });
    if (rows.size() == 1)
        return applyCovidSchemes(t.at(rows[0]).ksg);

    const std::vector<int> byOperation =
        select(rowsWithNomkId(operations_), [&](const Rule& r) { return scheme(r) && r.blank(F::Frakcii); });
    QString found;
    if (byOperation.size() == 1) {
        found = t.at(byOperation[0]).ksg;
    } else if (byOperation.empty()) {
        found = QStringLiteral("0");
        if (ksg::codeBetween(mkb_, u"C00", u"C80.99")) {
            rows = select(t.withMkb(QStringLiteral("C00-C80")), scheme);
            if (!rows.empty())
                found = t.at(rows[0]).ksg;
        }
    } else {
        rows = select(byOperation, [&](const Rule& r) { return r.is(F::Mkb, mkb_); });
        if (rows.size() == 1)
            found = t.at(rows[0]).ksg;
    }
    return applyCovidSchemes(found);
}

} // namespace taven
