// The four roundings of pricing: each rounds where its rule says and breaks
// an exact half its own way.

#include "cost/CostRounding.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {
Decimal d(const char* s)
{
    return Decimal::parse(s);
}
// round2 and roundTo2 return Money, hence this conversion of the expected text.
Money m(const char* s)
{
    return d(s).toMoney();
}
} // namespace

TEST(CostRounding, EachRuleBreaksAHalfItsOwnWay)
{
    // The columns show each tie rule. r4 sends 1.00005 to 1 and 1.00015 to 1.0002, half to even.
    // r4HalfUp lifts 1.00005 to 1.0001 but takes -1.00005 only to -1. round2 takes 0.125 to 0.12
    // and 0.135 to 0.14. roundTo2 takes 0.125 to 0.13 and -0.125 to -0.13, away from zero.
    const struct { const char* in; const char* r4; const char* r4HalfUp; const char* round2; const char* roundTo2; } cases[] = {
        {"1.00005", "1", "1.0001", "1", "1"},
        {"1.00015", "1.0002", "1.0002", "1", "1"},
        {"-1.00005", "-1", "-1", "-1", "-1"},
        {"0.125", "0.125", "0.125", "0.12", "0.13"},
        {"0.135", "0.135", "0.135", "0.14", "0.14"},
        {"-0.125", "-0.125", "-0.125", "-0.12", "-0.13"},
        {"39944.8125", "39944.8125", "39944.8125", "39944.81", "39944.81"},
        {"58195.692", "58195.692", "58195.692", "58195.69", "58195.69"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cost::r4(d(c.in)), d(c.r4)) << c.in;
        EXPECT_EQ(cost::r4HalfUp(d(c.in)), d(c.r4HalfUp)) << c.in;
        EXPECT_EQ(cost::round2(d(c.in)), m(c.round2)) << c.in;
        EXPECT_EQ(cost::roundTo2(d(c.in)), m(c.roundTo2)) << c.in;
    }
}
