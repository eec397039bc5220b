#pragma once
// Texts of the cost tests, written as UTF-8 literals.

#include <QString>

namespace taven::test {

inline QString t(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace taven::test
