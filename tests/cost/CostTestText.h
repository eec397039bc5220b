#pragma once
// Texts and amounts of the cost tests.

#include "platform/Money.h"
#include "support/TestDatabase.h"

#include <QString>

namespace taven::test {

inline QString t(const char* s)
{
    return QString::fromUtf8(s);
}

// An amount written as the tests read it: "856.33".
inline Money money(const char* s)
{
    return *Money::fromText(QString::fromLatin1(s));
}

// The case's PACIENT.SUMMA.
inline Money caseSumma(TempDatabase& db, int indef)
{
    return Money::fromDouble(db.scalar("select summa from pacient where indef = ?", {indef}).toDouble());
}

} // namespace taven::test
