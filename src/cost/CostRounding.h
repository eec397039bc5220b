#pragma once
// The four roundings of pricing, each named for what it does. Coefficients
// and products stay exact (Decimal) until one of these is applied where a
// rule names it; nothing else rounds.

#include "platform/Decimal.h"
#include "platform/Money.h"

namespace taven::cost {

// r4: to the nearest 0.0001, an exact half to the even neighbour (a computed
// amount held as four-decimal money).
inline Decimal r4(const Decimal& x)
{
    return x.rounded(4, Rounding::HalfToEven);
}

// round2: a money part formatted with "0.00" and read back: to the cent, an
// exact half to the even neighbour.
inline Money round2(const Decimal& x)
{
    return x.rounded(2, Rounding::HalfToEven).toMoney();
}

// RoundTo2: formatted with "#######.00" and read back: to the cent, an exact
// half away from zero.
inline Money roundTo2(const Decimal& x)
{
    return x.rounded(2, Rounding::HalfAwayFromZero).toMoney();
}

// r4 "halves up": to the nearest 0.0001, an exact half to the neighbour above.
inline Decimal r4HalfUp(const Decimal& x)
{
    return x.rounded(4, Rounding::HalfUp);
}

} // namespace taven::cost
