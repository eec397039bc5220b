#include "cost/KsgCostTypes.h"

#include <QStringList>

namespace taven {

std::optional<Decimal> CostTrail::find(const QString& name) const
{
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

QString CostTrail::toText() const
{
    QStringList parts;
    for (const auto& [name, value] : steps_)
        parts << name + QLatin1Char('=') + value.toText();
    return parts.join(QStringLiteral("; "));
}

KsgCostOutcome KsgCostOutcome::priced(KsgCostPricing pricing)
{
    KsgCostOutcome o;
    o.pricing_ = std::move(pricing);
    return o;
}

KsgCostOutcome KsgCostOutcome::notPriced(QString reason)
{
    KsgCostOutcome o;
    o.reason_ = std::move(reason);
    return o;
}

} // namespace taven
