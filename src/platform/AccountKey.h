#pragma once
// The key of an account, the same in every layer: its number and its date
// (ACCOUNT and AC_DATE), the date as a date.
// Formatting it is the business of the one who shows or writes it.

#include <QDate>

#include <cstdint>

namespace taven {

struct AccountKey {
    std::int32_t number = 0;
    QDate date;
};

} // namespace taven
