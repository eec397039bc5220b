/*
 * Holds what a pricing produces: a trail of named coefficient values, and an outcome that carries
 * either the pricing or the reason it is missing.
 */
#include "cost/KsgCostTypes.h"

#include <QStringList>

namespace taven {

// Searches from the end, so a name recorded twice yields its later value; an unknown name gives
// nullopt.
std::optional<Decimal> CostTrail::find(const QString& name) const
{
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
        if (it->first == name)
            return it->second;
    return std::nullopt;
}

QString CostTrail::toText() const
{
    QStringList parts;
    for (const auto& [name, value] : m_steps)
        parts << name + QLatin1Char('=') + value.toText();
    return parts.join(QStringLiteral("; "));
}

// Each factory fills only its own member and leaves the other one empty.
KsgCostOutcome KsgCostOutcome::priced(KsgCostPricing pricing)
{
    KsgCostOutcome o;
    o.m_pricing = std::move(pricing);
    return o;
}

KsgCostOutcome KsgCostOutcome::notPriced(QString reason)
{
    KsgCostOutcome o;
    o.m_reason = std::move(reason);
    return o;
}

} // namespace taven
