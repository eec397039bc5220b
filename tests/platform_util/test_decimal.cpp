/*
 * Checks Decimal: parsing text into an exact decimal value and writing it back in shortest form.
 * It also checks exact sums and products where doubles would drift, rounding to a set number of
 * places under three tie rules, and conversion to Money and doubles with range errors on overflow.
 */
#include "platform/Decimal.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {
// Goes through parse, which throws invalid_argument on bad text, so only well-formed literals
// belong here.
Decimal d(const char* text)
{
    return Decimal::parse(text);
}
} // namespace

TEST(Decimal, TextIsShortestAndExact)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"1.0", "1"}, {"0.80", "0.8"}, {" 31955.85 ", "31955.85"}, {"-0.0001", "-0.0001"}, {"+2.5", "2.5"},
        {"1e-05", "0.00001"}, {"1.5E3", "1500"}, {"000.050", "0.05"}, {"-0", "0"}, {".5", "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.in).toText(), QString::fromLatin1(c.out)) << c.in;
    // fromText is the non-throwing form. It yields an empty optional for a lone sign, a comma, a
    // second point, a bare exponent or a lone point.
    for (const char* bad : {"", "-", "1,5", "1.2.3", "abc", "1e", "e5", "."})
        EXPECT_FALSE(Decimal::fromText(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_THROW(Decimal::parse("1,5"), std::invalid_argument);
}

TEST(Decimal, ProductsOfStoredTextsAreExact)
{
    // The product a double would make of these is 57520.530000000006.
    EXPECT_EQ(d("1.5") * d("1.2") * d("31955.85"), d("57520.53"));
    EXPECT_EQ(d("1.5") * d("1.2") * d("32330.94"), d("58195.692"));
    EXPECT_EQ(d("28031.45") * d("1.14"), d("31955.853"));
    EXPECT_EQ(d("0.1") + d("0.2"), d("0.3"));
    EXPECT_EQ(d("1") - d("0.35"), d("0.65"));
    EXPECT_EQ(-d("2.5"), d("-2.5"));
    EXPECT_LT(d("0.8"), d("0.85"));
    EXPECT_GT(d("1.2"), d("1.19999"));
    // Equality compares values, not text, so a trailing zero makes no difference.
    EXPECT_EQ(d("2.50"), d("2.5"));
}

TEST(Decimal, RoundingOnlyByItsRule)
{
    // The three rules differ only on exact ties: 0.125 to two places goes to 0.12 under even and
    // 0.13 under away and up, while -0.125 under HalfUp goes toward positive, to -0.12.
    const struct { const char* in; int decimals; const char* even; const char* away; const char* up; } cases[] = {
        {"0.125", 2, "0.12", "0.13", "0.13"},       {"0.135", 2, "0.14", "0.14", "0.14"},
        {"-0.125", 2, "-0.12", "-0.13", "-0.12"},   {"58195.692", 2, "58195.69", "58195.69", "58195.69"},
        {"1.00005", 4, "1", "1.0001", "1.0001"},    {"1.00015", 4, "1.0002", "1.0002", "1.0002"},
        {"12.5", 0, "12", "13", "13"},              {"2.6751", 2, "2.68", "2.68", "2.68"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d(c.in).rounded(c.decimals, Rounding::HalfToEven), d(c.even)) << c.in;
        EXPECT_EQ(d(c.in).rounded(c.decimals, Rounding::HalfAwayFromZero), d(c.away)) << c.in;
        EXPECT_EQ(d(c.in).rounded(c.decimals, Rounding::HalfUp), d(c.up)) << c.in;
    }
}

TEST(Decimal, MoneyAndDoubles)
{
    // toMoney keeps four decimals with ties to even: 58195.692 becomes 581956920 units, 0.00005
    // drops to 0 and 0.00015 rises to 2.
    EXPECT_EQ(d("58195.692").toMoney(), Money::fromUnits(581956920));
    EXPECT_EQ(d("0.00005").toMoney(), Money());
    EXPECT_EQ(d("0.00015").toMoney(), Money::fromUnits(2));
    EXPECT_EQ(Decimal::fromMoney(Money::fromUnits(12345)), d("1.2345"));
    EXPECT_EQ(Decimal::fromDouble(0.89), d("0.89"));
    EXPECT_EQ(Decimal::fromDouble(1.2000000000000002), d("1.2"));
    EXPECT_EQ(Decimal::fromDouble(0.00001), d("0.00001"));
    EXPECT_DOUBLE_EQ(d("57520.53").toDouble(), 57520.53);
    EXPECT_THROW(Decimal::fromDouble(std::numeric_limits<double>::infinity()), DecimalRangeError);
    EXPECT_THROW(d("1e30").toMoney(), MoneyRangeError);
    EXPECT_THROW(d("1e20") * d("1e20"), DecimalRangeError);
}
