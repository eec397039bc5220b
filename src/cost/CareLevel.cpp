/*
 * Computes the care-level texts of a case's two KSGs from its organisation's level row at a
 * reference date. Dated step tables, read through rowAt, choose the rules in force at the date;
 * careLevels applies them to each KSG through levelOf, which tests the KSG groups in a fixed order
 * before falling back to lvl. FindCareLevel2020 first tries a level for the latest movement's bed
 * profile, then the level row under the 2020 steps. NormCareLevel reduces a stored text to the
 * three characters the older tariff tables compare.
 */
#include "cost/CareLevel.h"

#include "cost/CostSettings.h"
#include "platform/DatedRows.h"

namespace taven {

// The comma is replaced before trimming: " 2,1 " becomes " 2.1 " and then "2.1".
QString normaliseCareLevel(const QString& stored)
{
    QString t = stored;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t.trimmed();
}

const KsgCodeList& oncologyLevelKsg()
{
    // Each list is a function-local static, built on the first call and returned by reference
    // afterwards.
    static const KsgCodeList l{"OncologyLevelKsg", {"st08.001", "st08.002", "st08.003", "st36.012"}};
    return l;
}

const KsgCodeList& obstetricLevelKsg()
{
    static const KsgCodeList l{"ObstetricLevelKsg", {"st02.001", "st02.003", "st02.004", "st02.005"}};
    return l;
}

const KsgCodeList& covidLevelKsg()
{
    static const KsgCodeList l{"CovidLevelKsg", {"st12.015", "st12.016", "st12.017", "st12.018", "st12.019"}};
    return l;
}

const KsgCodeList& st24Level32Ksg()
{
    static const KsgCodeList l{"St24Level32Ksg", {"st24.001", "st24.002", "st24.003", "st24.004"}};
    return l;
}

const KsgCodeList& pandemicLevelKsg2020()
{
    static const KsgCodeList l{"PandemicLevelKsg2020",
                               {"st12.008.1", "st12.008.2", "st12.008.3", "st12.009.1", "st12.009.2",
                                "st12.009.3", "st12.013.1", "st12.013.2", "st23.004.1"}};
    return l;
}

const KsgCodeList& pandemicLevelKsg2Of2020()
{
    // The KSG 2 list extends the 2020 list with st36.004.1 under a name of its own.
    static const KsgCodeList l =
        pandemicLevelKsg2020().with("PandemicLevelKsg2Of2020", {QStringLiteral("st36.004.1")});
    return l;
}

std::span<const CareLevelStep> careLevelSteps()
{
    // A date before 01.10.2023 takes the first row, oncology levels only; 01.10.2023 and later
    // also give st24.001 to st24.004 the text 3.2 for the listed organisations.
    static constexpr CareLevelStep steps[] = {
        {0, 0, 0, "FindCareLevel", {true, false}},
        {2023, 10, 1, "FindCareLevel, st24.001 to st24.004 at 3.2 for St24Level32Lpu", {true, true}},
    };
    return steps;
}

std::span<const CareLevelStep2020> careLevelSteps2020()
{
    using P = PandemicLevel2020;
    // Example: 15.03.2020 reads by KSG with pandemic KSGs at lvl, 15.04.2020 puts them at
    // lvl_covid, and 01.11.2020 puts them at 3.2; dates before 01.03.2020 give lvl for both KSGs.
    static constexpr CareLevelStep2020 steps[] = {
        {0, 0, 0, "FindCareLevel2020", false, P::General},
        {2020, 3, 1, "FindCareLevel2020 by the case's KSGs", true, P::General},
        {2020, 4, 1, "FindCareLevel2020 by the case's KSGs, pandemic KSGs at lvl_covid", true, P::Covid},
        {2020, 10, 1, "FindCareLevel2020 by the case's KSGs, pandemic KSGs at 3.2", true, P::Fixed32},
    };
    return steps;
}

namespace {

// The level column when it is not empty, else lvl.
QString orLvl(const QString& column, const LpuLevelRow& row)
{
    // A column holding only blanks counts as empty after normalising, so " " falls back to lvl.
    const QString own = normaliseCareLevel(column);
    return own.isEmpty() ? normaliseCareLevel(row.lvl) : own;
}

QString levelOf(const QString& code, const LpuLevelRow& row, const CareLevelRules& rules, bool st24Organisation)
{
    // The first matching group wins, so the order of these tests decides a code listed in more
    // than one group; the st19 prefix counts only when oncology levels are on.
    if (rules.oncologyLevel && (oncologyLevelKsg().contains(code) || code.startsWith(QLatin1String("st19"))))
        return orLvl(row.lvlZno, row);
    if (obstetricLevelKsg().contains(code))
        return orLvl(row.lvlAkush, row);
    if (covidLevelKsg().contains(code))
        return normaliseCareLevel(row.lvlCovid);  // as stored, also when empty
    // Both the rule and the organisation's membership are needed; otherwise st24 codes take lvl.
    if (rules.st24Level32 && st24Organisation && st24Level32Ksg().contains(code))
        return QStringLiteral("3.2");
    return normaliseCareLevel(row.lvl);
}

CareLevels noLevel()
{
    // Both texts are "0.0", so known() is false.
    return {QString::fromLatin1(NoCareLevel), QString::fromLatin1(NoCareLevel)};
}

} // namespace

CareLevels careLevels(CostReference& reference, const CareLevelRules& rules, const QString& caseLpu,
                      const QString& ksg1, const QString& ksg2, const QDate& date,
                      const QStringList& st24Level32Lpu)
{
    const LpuLevelRow* row = reference.level(caseLpu, date);
    if (!row)
        return noLevel();
    // Decided once per case, as both KSGs are read against the same organisation.
    const bool st24Organisation = CostSiteRules::lists(st24Level32Lpu, caseLpu);
    return {levelOf(ksg1, *row, rules, st24Organisation), levelOf(ksg2, *row, rules, st24Organisation)};
}

CareLevels FindCareLevel(CostReference& reference, const QString& caseLpu, const QString& ksg1,
                         const QString& ksg2, const QDate& date, const QStringList& st24Level32Lpu)
{
    return careLevels(reference, rowAt(careLevelSteps(), date).rules, caseLpu, ksg1, ksg2, date, st24Level32Lpu);
}

CareLevels FindCareLevel2021(CostReference& reference, const QString& caseLpu, const QString& ksg1,
                             const QString& ksg2, const QDate& date)
{
    // With both rules off and no organisation list, only the obstetric, covid and general branches
    // can apply.
    return careLevels(reference, CareLevelRules2021, caseLpu, ksg1, ksg2, date, {});
}

namespace {

QString level2020(const std::optional<QString>& code, const KsgCodeList& pandemic, const LpuLevelRow& row,
                  const CareLevelStep2020& step)
{
    // An absent KSG gives an empty text, not "0.0".
    if (!code)
        return QString();
    if (obstetricLevelKsg().contains(*code))
        return orLvl(row.lvlAkush, row);
    if (pandemic.contains(*code)) {
        // General falls through to lvl like any other code.
        switch (step.pandemic) {
        case PandemicLevel2020::Fixed32: return QStringLiteral("3.2");
        case PandemicLevel2020::Covid: return orLvl(row.lvlCovid, row);
        case PandemicLevel2020::General: break;
        }
    }
    return normaliseCareLevel(row.lvl);
}

} // namespace

CareLevels FindCareLevel2020(CostReference& reference, const CareLevelCase2020& c)
{
    // A case without movements gets "0.0" for both.
    if (!c.latestProfile)
        return noLevel();
    if (const LpuProfileLevelRow* p = reference.profileLevel(c.lpu, *c.latestProfile, c.date))
        return {normaliseCareLevel(p->lvl), QString()};
    const LpuLevelRow* row = reference.level(c.lpu, c.date);
    if (!row)
        return noLevel();
    const CareLevelStep2020& step = rowAt(careLevelSteps2020(), c.date);
    if (!step.byKsg) {
        const QString lvl = normaliseCareLevel(row->lvl);
        return {lvl, lvl};
    }
    // KSG 2 is checked against the wider list that also holds st36.004.1.
    return {level2020(c.ksg, pandemicLevelKsg2020(), *row, step),
            level2020(c.ksg2, pandemicLevelKsg2Of2020(), *row, step)};
}

QString NormCareLevel(const QString& careLevel)
{
    // Examples: "2.1" stays; "12" gives "0.0"; "1.2.1" has its first "." at position 1 and gives
    // "2.1"; ".123" and "1234" give "0.0" because the first "." is at position 0 or absent.
    const QString noLevelText = QString::fromLatin1(NoCareLevel);
    if (careLevel.isEmpty() || careLevel == noLevelText)
        return noLevelText;
    if (careLevel.size() == 3)
        return careLevel;
    if (careLevel.size() < 3)
        return noLevelText;
    if (careLevel.indexOf(QLatin1Char('.')) <= 0)
        return noLevelText;
    return careLevel.right(3);
}

} // namespace taven
