#pragma once
// Money of the whole program: fixed point with four decimals, held as a
// 64-bit count of ten-thousandths. Rounding is always named by its rule:
// case costs round halves to the even neighbour, RoundTo2 and a few rules
// round them away from zero, one pricing rule rounds them upward.

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>

namespace taven {

// What becomes of an exact half: the even neighbour, the neighbour away from
// zero, or the neighbour above (toward plus infinity).
enum class Rounding { HalfToEven, HalfAwayFromZero, HalfUp };

namespace detail {
// The quotient q of a truncating division with remainder r (r carries the
// sign of the dividend), moved one step away from zero where the rule and
// the remainder say so. Shared by Money and Decimal.
__int128 roundQuotient(__int128 q, __int128 r, __int128 divisor, Rounding rule);
} // namespace detail

class MoneyRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

class Money {
public:
    static constexpr std::int64_t UnitsPerOne = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units)
    {
        Money m;
        m.m_units = units;
        return m;
    }
    static constexpr Money whole(std::int64_t amount) { return fromUnits(amount * UnitsPerOne); }

    // A computed value stored as money: to the nearest 0.0001 by the rule
    // (halves to even, as a real number assigned to money). Throws
    // MoneyRangeError for NaN, infinity or a value out of range.
    static Money fromDouble(long double value, Rounding rule = Rounding::HalfToEven);

    // Decimal text with "." ("1234.5", "-0.0001", "12"); blanks around are
    // allowed, no thousands separator. Decimals beyond the fourth are rounded
    // by the rule. Empty result for anything else or out of range.
    static std::optional<Money> fromText(QStringView text, Rounding rule = Rounding::HalfToEven);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return static_cast<double>(toLongDouble()); }
    long double toLongDouble() const { return static_cast<long double>(m_units) / UnitsPerOne; }

    // Exact decimal text with "." and at least minDecimals decimals (at most
    // four, trailing zeros beyond minDecimals dropped): 1234.5 → "1234.50".
    QString toText(int minDecimals = 2) const;

    // Whole rubles (truncated toward zero) and the kopecks 0..99 of the
    // amount (truncated toward zero, without sign).
    std::int64_t rubles() const { return m_units / UnitsPerOne; }
    int kopecks() const;

    // Rounded to 0..4 decimals by the rule; 0.1250 to 2 decimals gives 0.12
    // half to even and 0.13 half away from zero.
    Money rounded(int decimals, Rounding rule) const;
    Money roundedHalfToEven(int decimals) const { return rounded(decimals, Rounding::HalfToEven); }
    Money roundedHalfAwayFromZero(int decimals) const { return rounded(decimals, Rounding::HalfAwayFromZero); }

    // The amount times a real factor, stored back to 0.0001 by the rule.
    Money times(long double factor, Rounding rule = Rounding::HalfToEven) const
    {
        return fromDouble(toLongDouble() * factor, rule);
    }

    constexpr auto operator<=>(const Money&) const = default;
    constexpr Money operator-() const { return fromUnits(-m_units); }
    Money& operator+=(Money other);
    Money& operator-=(Money other);
    friend Money operator+(Money a, Money b) { return a += b; }
    friend Money operator-(Money a, Money b) { return a -= b; }
    // Product of two amounts (a sum times a coefficient kept as money), exact
    // and then rounded to 0.0001 halves to even.
    friend Money operator*(Money a, Money b);
    friend Money operator*(Money a, std::int64_t n);

private:
    std::int64_t m_units = 0;
};

std::ostream& operator<<(std::ostream& out, Money m);

} // namespace taven
