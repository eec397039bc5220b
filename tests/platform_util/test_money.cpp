/*
 * Checks Money, a fixed-point amount held as a signed count of ten-thousandths, so 1234.5678 is
 * 12345678 units. It covers reading and writing text, and rounding a fifth decimal on entry or to
 * fewer places by a chosen rule. It also covers conversion from and to doubles, and exact
 * arithmetic whose products are rounded back to four decimals. A result past the 64-bit range
 * throws MoneyRangeError.
 */
#include "platform/Money.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {
// A failed parse fails the current test but still returns zero, so the test goes on.
Money m(const char* text)
{
    const auto v = Money::fromText(QString::fromLatin1(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(Money());
}
} // namespace

TEST(Money, TextRoundTrip)
{
    EXPECT_EQ(m("1234.5678").units(), 12345678);
    EXPECT_EQ(m(" -0.0001 ").units(), -1);
    // With no argument, toText pads to two decimals; with 0 it writes only the digits the value
    // needs.
    EXPECT_EQ(m("12").toText(), QStringLiteral("12.00"));
    EXPECT_EQ(m("1234.5").toText(), QStringLiteral("1234.50"));
    EXPECT_EQ(m("-0.1234").toText(0), QStringLiteral("-0.1234"));
    EXPECT_EQ(m("7").toText(0), QStringLiteral("7"));
    // Text with an exponent, or with more digits than the units count can hold, is rejected rather
    // than rounded.
    for (const char* bad : {"", "-", "1,5", "1.2.3", "abc", "1e3", "99999999999999999999"})
        EXPECT_FALSE(Money::fromText(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(Money, FifthDecimalOfTextRoundedByRule)
{
    EXPECT_EQ(m("0.00005").units(), 0);  // half to even
    EXPECT_EQ(m("0.00015").units(), 2);
    // Anything past the exact half rounds up, so 0.000051 gives 1 unit.
    EXPECT_EQ(m("0.000051").units(), 1);
    EXPECT_EQ(Money::fromText(u"0.00005", Rounding::HalfAwayFromZero)->units(), 1);
    EXPECT_EQ(Money::fromText(u"-0.00005", Rounding::HalfAwayFromZero)->units(), -1);
}

TEST(Money, RoundingToTwoDecimalsByRule)
{
    // Under ties to even, -0.0050 becomes plain 0.00, and 99.9950 carries over into 100.00.
    const struct { const char* in; const char* even; const char* away; } cases[] = {
        {"0.1250", "0.12", "0.13"}, {"0.1350", "0.14", "0.14"}, {"-0.1250", "-0.12", "-0.13"},
        {"2.6749", "2.67", "2.67"}, {"2.6751", "2.68", "2.68"}, {"-0.0050", "0.00", "-0.01"},
        {"99.9950", "100.00", "100.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m(c.in).roundedHalfToEven(2), m(c.even)) << c.in;
        EXPECT_EQ(m(c.in).roundedHalfAwayFromZero(2), m(c.away)) << c.in;
    }
    EXPECT_EQ(m("12.5").roundedHalfToEven(0), m("12"));
    EXPECT_EQ(m("13.5").roundedHalfToEven(0), m("14"));
}

TEST(Money, FromDoubleToNearestTenThousandth)
{
    // The long double product 31955.853 lands on 319558530 units. NaN and values past the range
    // throw instead of wrapping.
    EXPECT_EQ(Money::fromDouble(28031.45L * 1.14L), m("31955.853"));
    EXPECT_EQ(Money::fromDouble(0.00005L).units(), 0);
    EXPECT_EQ(Money::fromDouble(0.00015L).units(), 2);
    EXPECT_EQ(Money::fromDouble(0.00005L, Rounding::HalfAwayFromZero).units(), 1);
    EXPECT_EQ(Money::fromDouble(-1.5).units(), -15000);
    EXPECT_THROW(Money::fromDouble(1e300), MoneyRangeError);
    EXPECT_THROW(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()), MoneyRangeError);
    EXPECT_DOUBLE_EQ(m("123.45").toDouble(), 123.45);
}

TEST(Money, ArithmeticIsExact)
{
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += m("0.1");
    EXPECT_EQ(sum, m("1"));
    EXPECT_EQ(m("10.5") - m("0.75"), m("9.75"));
    EXPECT_EQ(m("100.01") * 3, m("300.03"));
    // A Money-by-Money product is rounded back to four decimals; 24255.4 times 1.14 is exactly
    // 27651.156.
    EXPECT_EQ(m("24255.4") * m("1.14"), m("27651.156"));
    EXPECT_EQ(m("0.0001") * m("0.5"), Money());        // 0.00005 → even
    EXPECT_EQ(m("0.0003") * m("0.5"), m("0.0002"));    // 0.00015 → even
    EXPECT_EQ(m("1.0").times(1.5L), m("1.5"));
    EXPECT_THROW(Money::fromUnits(std::numeric_limits<std::int64_t>::max()) + m("0.0001"), MoneyRangeError);
    // For a negative amount, rubles() keeps the sign while kopecks() gives the first two decimals
    // as a positive number, cut rather than rounded: -12.3456 gives -12 and 34.
    EXPECT_EQ(m("-12.3456").rubles(), -12);
    EXPECT_EQ(m("-12.3456").kopecks(), 34);
}

TEST(Money, HalfUpTakesTheNeighbourAbove)
{
    // HalfUp sends a tie to the larger neighbour, so -0.125 goes to -0.12, while -0.1251, just
    // past the tie, goes to -0.13.
    EXPECT_EQ(m("0.1250").rounded(2, Rounding::HalfUp), m("0.13"));
    EXPECT_EQ(m("-0.1250").rounded(2, Rounding::HalfUp), m("-0.12"));
    EXPECT_EQ(m("-0.1251").rounded(2, Rounding::HalfUp), m("-0.13"));
    EXPECT_EQ(Money::fromText(u"-0.00005", Rounding::HalfUp)->units(), 0);
    EXPECT_EQ(Money::fromText(u"0.00005", Rounding::HalfUp)->units(), 1);
    EXPECT_EQ(Money::fromDouble(-0.00005L, Rounding::HalfUp).units(), 0);
}
