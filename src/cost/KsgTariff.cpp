/*
 * Prices a KSG from 2021 on. ksgTariff takes the rate in force at the date from the rules'
 * schedule and the SPR_KSG coefficient from the reference. The level coefficient is 1 for an
 * exempt KSG and is otherwise found by exact text in the rules' level table. The three are
 * multiplied and the product rounded. The two level tables are constant arrays handed out as
 * spans, so each era's rules can point at one of them.
 */
#include "cost/KsgTariff.h"

#include "cost/CostRounding.h"
#include "platform/DatedRows.h"

namespace taven {

namespace {

constexpr LevelCoefficient levels2021[] = {
    {"1", "0.9"},  {"1.1", "0.8"},  {"1.2", "1"},   {"2", "1.05"},  {"2.1", "0.9"},
    {"2.2", "1.05"}, {"2.3", "1.2"}, {"3", "1.25"}, {"3.1", "1.1"}, {"3.2", "1.3"},
};
constexpr LevelCoefficient levels2022[] = {
    {"1", "0.9"},  {"1.1", "0.8"},  {"1.2", "1"},   {"2", "1.05"},  {"2.1", "0.9"},
    {"2.2", "1.05"}, {"2.3", "1.2"}, {"3", "1.25"}, {"3.1", "1.1"}, {"3.2", "1.29"},
};

} // namespace

std::span<const LevelCoefficient> levelTable2021()
{
    return levels2021;
}

std::span<const LevelCoefficient> levelTable2022()
{
    return levels2022;
}

Decimal rateAt(std::span<const RateStep> rates, const QDate& date)
{
    return Decimal::parse(rowAt(rates, date).rate);
}

std::optional<Decimal> levelCoefficient(std::span<const LevelCoefficient> levels, const QString& level)
{
    // The comparison is exact text: a level "1.0" matches no row, since this table writes "1".
    for (const LevelCoefficient& l : levels)
        if (level == QLatin1String(l.level))
            return Decimal::parse(l.koef);
    return std::nullopt;
}

void KsgTariff::addTo(CostTrail& trail) const
{
    trail.add(QStringLiteral("kf"), kf);
    trail.add(QStringLiteral("level"), levelKoef);
    trail.add(QStringLiteral("rate"), rate);
    trail.add(QStringLiteral("tariff"), Decimal::fromMoney(tariff));
}

TariffOutcome ksgTariff(CostReference& reference, const TariffRules& rules, const QString& ksg,
                        const QString& levelText, const QDate& date)
{
    KsgTariff t;
    t.ksg = ksg;
    t.rate = rateAt(rules.rates, date);
    // Without a row, kf keeps its default 0 and kfFound stays false.
    if (const KsgKfRow* row = reference.kf(ksg, date)) {
        t.kfFound = true;
        t.kf = row->kf;
        t.kfText = row->kfText;
    }
    t.exempt = rules.exemption && reference.listed(*rules.exemption, ksg);
    if (t.exempt) {
        t.levelKoef = Decimal(1);
    } else if (const auto koef = levelCoefficient(rules.levels, levelText)) {
        t.levelKoef = *koef;
    } else if (t.kfFound) {
        return {std::nullopt,
                QStringLiteral("Уровень оказания медицинской помощи \"%1\" не найден в таблице коэффициентов "
                               "уровня (КСГ %2)")
                    .arg(levelText, ksg)};
    }
    // The text is empty only when no coefficient was found: not exempt, level unlisted and no kf
    // row.
    t.levelKoefText = t.exempt || !t.levelKoef.isZero() ? t.levelKoef.toText() : QString();
    t.exact = t.kf * t.levelKoef * t.rate;
    // Example: kf 1.2 × level 1.05 × rate 26740.1 gives 33692.526, which r4 keeps at four places
    // before it becomes money.
    t.tariff = cost::r4(t.exact).toMoney();
    return {std::move(t), QString()};
}

} // namespace taven
