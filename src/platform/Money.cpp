/*
 * Arithmetic and conversions for Money, held as an int64 count of ten-thousandths. Intermediate
 * results that could outgrow int64 are computed in __int128 and narrowed by checked(), which
 * throws MoneyRangeError instead of wrapping. Division-based rounding (rounded() and the product
 * of two amounts) goes through roundQuotient, which decides whether a truncated quotient moves one
 * step away from zero. fromDouble instead rounds the scaled long double with floor and round.
 */
#include "platform/Money.h"

#include "platform/Decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

namespace taven {
namespace {

constexpr std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void outOfRange()
{
    throw MoneyRangeError("Сумма вне допустимого диапазона");
}

// Narrows a 128-bit intermediate, throwing through outOfRange() when it does not fit in int64.
std::int64_t checked(__int128 v)
{
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        outOfRange();
    return static_cast<std::int64_t>(v);
}

} // namespace

namespace detail {

__int128 roundQuotient(__int128 q, __int128 r, __int128 divisor, Rounding rule)
{
    if (r == 0)
        return q;
    const bool negative = r < 0;
    // Compares twice the remainder's size with the divisor, so an exact half is found without
    // dividing; the divisor is taken as positive. For 0.1250 to 2 decimals (q 12, r 50, divisor
    // 100), twice equals the divisor: half to even keeps 12, and half away from zero gives 13.
    const __int128 twice = (negative ? -r : r) * 2;
    bool up;
    // For HalfUp a negative half stays at q, which is already the upper neighbour: -0.1250 gives
    // -0.12.
    if (twice != divisor)
        up = twice > divisor;
    else if (rule == Rounding::HalfUp)
        up = !negative;
    else
        up = rule == Rounding::HalfAwayFromZero || (q % 2 != 0);
    if (!up)
        return q;
    return negative ? q - 1 : q + 1;
}

} // namespace detail

using detail::roundQuotient;

Money Money::fromDouble(long double value, Rounding rule)
{
    if (!std::isfinite(value))
        outOfRange();
    // Scaled to units first, so each rule below rounds to the nearest 0.0001.
    const long double scaled = value * UnitsPerOne;
    long double result;
    if (rule == Rounding::HalfAwayFromZero) {
        result = std::round(scaled);
    } else if (rule == Rounding::HalfUp) {
        result = std::floor(scaled + 0.5L);
    } else {
        // Explicit rather than nearbyint, so no rounding mode of the FPU matters.
        const long double low = std::floor(scaled);
        const long double diff = scaled - low;
        if (diff > 0.5L)
            result = low + 1;
        else if (diff < 0.5L)
            result = low;
        else
            result = std::fmod(low, 2.0L) == 0 ? low : low + 1;
    }
    constexpr long double limit = 9223372036854775808.0L; // 2^63
    // The comparison is negated so that NaN fails too. 2^63 itself is refused because int64 stops
    // one below it, while -2^63 fits.
    if (!(result < limit && result >= -limit))
        outOfRange();
    return fromUnits(static_cast<std::int64_t>(result));
}

std::optional<Money> Money::fromText(QStringView text, Rounding rule)
{
    // Plain decimal notation only: an exponent is no money text.
    if (text.contains(u'e') || text.contains(u'E'))
        return std::nullopt;
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        return std::nullopt;
    return d->toMoneyInRange(rule);
}

QString Money::toText(int minDecimals) const
{
    minDecimals = std::clamp(minDecimals, 0, 4);
    const bool negative = m_units < 0;
    // Negation in unsigned arithmetic, so the smallest int64, whose positive value has no int64,
    // still yields its magnitude.
    const std::uint64_t abs = negative ? 0 - static_cast<std::uint64_t>(m_units) : static_cast<std::uint64_t>(m_units);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(abs / UnitsPerOne);
    // The fraction is padded to four digits, then its trailing zeros are cut down to minDecimals.
    // 12345000 units give "1234" and "5000", shown as 1234.50 with two decimals and 1234.5 with
    // none.
    QString frac = QStringLiteral("%1").arg(abs % UnitsPerOne, 4, 10, QLatin1Char('0'));
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    return out;
}

int Money::kopecks() const
{
    // Units divided by 100 are whole kopecks, and their last two digits are the kopeck part with
    // the sign dropped: -12345 units give 23.
    const std::int64_t k = (m_units / 100) % 100;
    return static_cast<int>(k < 0 ? -k : k);
}

Money Money::rounded(int decimals, Rounding rule) const
{
    decimals = std::clamp(decimals, 0, 4);
    // step is 10^(4 - decimals): 100 for two decimals, and 1 for four, where the remainder is zero
    // and the value stays as it is.
    const std::int64_t step = pow10(4 - decimals);
    const __int128 q = roundQuotient(m_units / step, m_units % step, step, rule);
    // Rounding away from zero next to the int64 limits can leave the range, hence the check.
    return fromUnits(checked(q * step));
}

Money& Money::operator+=(Money other)
{
    if (__builtin_add_overflow(m_units, other.m_units, &m_units))
        outOfRange();
    return *this;
}

Money& Money::operator-=(Money other)
{
    if (__builtin_sub_overflow(m_units, other.m_units, &m_units))
        outOfRange();
    return *this;
}

Money operator*(Money a, Money b)
{
    // Both factors carry four decimals, so the 128-bit product carries eight, and dividing by
    // UnitsPerOne brings it back to four. 1.5 × 0.0001 is 15000 × 1: quotient 1 with half a unit
    // left, rounded to the even 2 units.
    const __int128 p = __int128(a.m_units) * b.m_units;
    return Money::fromUnits(checked(roundQuotient(p / Money::UnitsPerOne, p % Money::UnitsPerOne,
                                                  Money::UnitsPerOne, Rounding::HalfToEven)));
}

Money operator*(Money a, std::int64_t n)
{
    std::int64_t r;
    if (__builtin_mul_overflow(a.m_units, n, &r))
        outOfRange();
    return Money::fromUnits(r);
}

std::ostream& operator<<(std::ostream& out, Money m)
{
    return out << m.toText(4).toStdString();
}

} // namespace taven
