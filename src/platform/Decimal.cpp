/*
 * Implements exact decimal arithmetic on a 128-bit mantissa and a count of decimals. Parsing text,
 * converting from a double (through 15-digit text) and converting from money (four decimals) all
 * end in the private constructor, which removes trailing fraction zeros. Addition and comparison
 * first align both operands to the larger scale with overflow-checked multiplication, and
 * multiplication adds the scales. Any overflow, or a scale above 38, throws DecimalRangeError
 * through outOfRange.
 */
#include "platform/Decimal.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace taven {
namespace {

constexpr int MaxDigits = 38;  // 10^38 < 2^127

[[noreturn]] void outOfRange()
{
    throw DecimalRangeError("Число вне допустимого диапазона");
}

// Only counts from 0 to 38 get past the check, and 10^38 fits the signed 128-bit range, so the
// loop needs no overflow test.
__int128 pow10(int n)
{
    if (n < 0 || n > MaxDigits)
        outOfRange();
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

__int128 mul(__int128 a, __int128 b)
{
    __int128 r;
    if (__builtin_mul_overflow(a, b, &r))
        outOfRange();
    return r;
}

__int128 add(__int128 a, __int128 b)
{
    __int128 r;
    if (__builtin_add_overflow(a, b, &r))
        outOfRange();
    return r;
}

// The two mantissas brought to the larger count of decimals.
struct Aligned {
    __int128 a, b;
    int scale;
};

// Only the operand with fewer decimals is scaled up: 1.5 (15 at scale 1) with 0.25 (25 at scale 2)
// gives 150 and 25 at scale 2. A gap too wide for 128 bits throws instead of dropping digits.
Aligned align(__int128 a, int sa, __int128 b, int sb)
{
    if (sa < sb)
        return {mul(a, pow10(sb - sa)), b, sb};
    return {a, mul(b, pow10(sa - sb)), sa};
}

} // namespace

Decimal::Decimal(__int128 mantissa, int scale) : m_mantissa(mantissa), m_scale(scale)
{
    normalise();
}

void Decimal::normalise()
{
    if (m_mantissa == 0) {
        m_scale = 0;
        return;
    }
    // Only fraction zeros are removed: 150 at scale 2 becomes 15 at scale 1, while 1500 at scale 0
    // stays as it is. This keeps equal values equal member by member for the defaulted operator==.
    while (m_scale > 0 && m_mantissa % 10 == 0) {
        m_mantissa /= 10;
        --m_scale;
    }
    if (m_scale > MaxDigits)
        outOfRange();
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    auto digit = [&t](qsizetype k) { return k < t.size() && t[k] >= u'0' && t[k] <= u'9'; };
    __int128 m = 0;
    int digits = 0;
    int scale = 0;
    auto take = [&](qsizetype k) {
        // Zeros read while m is still 0 are not counted among the 38 digits, but a fraction zero
        // still raises the scale, so "0.05" gives m 5 at scale 2.
        if (m == 0 && t[k] == u'0')
            return true;  // leading zeros carry nothing
        if (++digits > MaxDigits)
            return false;
        m = m * 10 + (t[k].unicode() - u'0');
        return true;
    };
    bool any = false;
    for (; digit(i); ++i, any = true)
        if (!take(i))
            return std::nullopt;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; digit(i); ++i, any = true) {
            if (!take(i))
                return std::nullopt;
            ++scale;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
            expNegative = t[i] == u'-';
            ++i;
        }
        if (!digit(i))
            return std::nullopt;
        int exp = 0;
        for (; digit(i); ++i) {
            exp = exp * 10 + (t[i].unicode() - u'0');
            // The cap of 76 keeps exp from overflowing int and rejects any longer exponent
            // outright, zero mantissa included.
            if (exp > 2 * MaxDigits)
                return std::nullopt;
        }
        scale += expNegative ? exp : -exp;
    }
    if (i != t.size())
        return std::nullopt;
    // A positive exponent leaves a negative scale, which is folded into the mantissa: "1.5e3" has
    // m 15 at scale -2 and becomes 1500 at scale 0. The digit check keeps the product within 38
    // digits.
    if (scale < 0) {
        if (m != 0 && digits - scale > MaxDigits)
            return std::nullopt;
        m *= pow10(-scale);
        scale = 0;
    }
    if (negative)
        m = -m;
    // Trailing zeros of the fraction may take the scale beyond the limit
    // before normalising: "0.000...0001" with 40 decimals is out of range.
    while (scale > MaxDigits && m % 10 == 0 && m != 0) {
        m /= 10;
        --scale;
    }
    if (m == 0)
        return Decimal();
    if (scale > MaxDigits)
        return std::nullopt;
    return Decimal(m, scale);
}

Decimal Decimal::parse(const char* literal)
{
    const auto d = fromText(QString::fromLatin1(literal));
    if (!d)
        throw std::invalid_argument(std::string("not a decimal number: ") + literal);
    return *d;
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        outOfRange();
    const auto d = fromText(QString::number(value, 'g', 15));
    if (!d)
        outOfRange();
    return *d;
}

Decimal Decimal::fromMoney(Money value)
{
    return Decimal(value.units(), 4);
}

Decimal Decimal::rounded(int decimals, Rounding rule) const
{
    if (decimals < 0)
        decimals = 0;
    if (m_scale <= decimals)
        return *this;
    const __int128 step = pow10(m_scale - decimals);
    // roundQuotient receives the truncated quotient, the remainder and the divisor. For 1.235 to 2
    // decimals the step is 10, the quotient 123 and the remainder 5, and the rule picks 123 or
    // 124.
    return Decimal(detail::roundQuotient(m_mantissa / step, m_mantissa % step, step, rule), decimals);
}

std::optional<Money> Decimal::toMoneyInRange(Rounding rule) const
{
    const Decimal r = rounded(4, rule);
    __int128 units;
    // After rounding, the scale is at most 4, so the mantissa is scaled up to exactly four
    // decimals, which is money's unit. The result must also fit a 64-bit integer.
    if (__builtin_mul_overflow(r.m_mantissa, pow10(4 - r.m_scale), &units) ||
        units > std::numeric_limits<std::int64_t>::max() || units < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Money::fromUnits(static_cast<std::int64_t>(units));
}

Money Decimal::toMoney(Rounding rule) const
{
    if (const auto m = toMoneyInRange(rule))
        return *m;
    throw MoneyRangeError("Сумма вне допустимого диапазона");
}

QString Decimal::toText() const
{
    const bool negative = m_mantissa < 0;
    // The magnitude is taken in unsigned arithmetic, so the most negative mantissa negates without
    // signed overflow.
    unsigned __int128 abs = negative ? -static_cast<unsigned __int128>(m_mantissa)
                                     : static_cast<unsigned __int128>(m_mantissa);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(abs % 10)));
        abs /= 10;
    } while (abs != 0);
    if (m_scale > 0) {
        // A value below one gets leading zeros so that a digit comes before the point: 5 at scale
        // 2 becomes "005", then "0.05".
        if (static_cast<int>(digits.size()) <= m_scale)
            digits.insert(0, static_cast<std::size_t>(m_scale - static_cast<int>(digits.size()) + 1), '0');
        digits.insert(digits.size() - static_cast<std::size_t>(m_scale), 1, '.');
    }
    if (negative)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits.c_str());
}

double Decimal::toDouble() const
{
    return toText().toDouble();
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    const Aligned x = align(a.m_mantissa, a.m_scale, b.m_mantissa, b.m_scale);
    return Decimal(add(x.a, x.b), x.scale);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    // Negation keeps the scale and adds no trailing zeros, so subtraction needs nothing beyond
    // addition.
    return a + (-b);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    // The scales add: 1.5 × 1.2 is 15 × 12 = 180 at scale 2, which the constructor normalises to
    // 18 at scale 1, that is 1.8.
    return Decimal(mul(a.m_mantissa, b.m_mantissa), a.m_scale + b.m_scale);
}

Decimal Decimal::operator-() const
{
    Decimal d = *this;
    d.m_mantissa = -d.m_mantissa;
    return d;
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    const Aligned x = align(a.m_mantissa, a.m_scale, b.m_mantissa, b.m_scale);
    // Comparison aligns the scales as well, so comparing values whose scales differ too widely
    // throws instead of answering.
    return x.a <=> x.b;
}

std::ostream& operator<<(std::ostream& out, const Decimal& d)
{
    return out << d.toText().toStdString();
}

} // namespace taven
