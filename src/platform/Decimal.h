#pragma once
// An exact decimal number for coefficients and the products they make with
// money. Pricing multiplies a tariff coefficient, a level coefficient, a
// base rate, shares and factors; each is taken as the decimal text it is
// stored or written as, every sum and product is exact, and a value is
// rounded only where a rule names it (Decimal::rounded, Decimal::toMoney).
//
//   const Decimal tariff = Decimal::parse("1.5") * Decimal::parse("1.2") * Decimal::parse("31955.85");
//   tariff.toText()                                      // "57520.53"
//   tariff.rounded(2, Rounding::HalfToEven).toMoney()    // 57520.53
//
// Held as a 128-bit integer and a count of decimals, kept without trailing
// zeros. A result beyond 38 digits throws DecimalRangeError.

#include "platform/Money.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>
#include <stdexcept>

namespace taven {

class DecimalRangeError : public std::range_error {
public:
    using std::range_error::range_error;
};

class Decimal {
public:
    constexpr Decimal() = default;
    explicit Decimal(std::int64_t whole) : m_mantissa(whole) {}

    // Decimal text with "." and an optional exponent ("1.5", "-0.25",
    // "31955.85", "1e-05"); blanks around are allowed. Empty for anything else.
    static std::optional<Decimal> fromText(QStringView text);
    // A literal of the code; throws std::invalid_argument when it is no number.
    static Decimal parse(const char* literal);
    // A floating-point value as the database shows it: its first 15
    // significant digits (0.89 stored as a double reads 0.89). Throws
    // DecimalRangeError for NaN and infinity.
    static Decimal fromDouble(double value);
    static Decimal fromMoney(Money value);

    // Rounded to at most `decimals` decimals by the rule.
    Decimal rounded(int decimals, Rounding rule) const;
    // Rounded to 0.0001 by the rule and held as money; throws
    // MoneyRangeError beyond money's range.
    Money toMoney(Rounding rule = Rounding::HalfToEven) const;
    // The same, empty beyond money's range.
    std::optional<Money> toMoneyInRange(Rounding rule = Rounding::HalfToEven) const;

    // Shortest text with "." and no exponent: 0.8 → "0.8", 1.0 → "1".
    QString toText() const;
    double toDouble() const;

    bool isZero() const { return m_mantissa == 0; }
    int decimals() const { return m_scale; }

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    Decimal& operator*=(const Decimal& b) { return *this = *this * b; }

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    // The representation is kept without trailing zeros, so equal values
    // have equal members.
    friend bool operator==(const Decimal& a, const Decimal& b) = default;

private:
    Decimal(__int128 mantissa, int scale);
    void normalise();

    __int128 m_mantissa = 0;
    int m_scale = 0;  // the value is m_mantissa / 10^m_scale
};

std::ostream& operator<<(std::ostream& out, const Decimal& d);

} // namespace taven
