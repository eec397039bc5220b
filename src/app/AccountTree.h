#pragma once
// The account tree (read in the data layer) and the registry kind of a
// selected account.

#include "data/AccountTree.h"

#include <QSqlDatabase>
#include <QString>

#include <cstdint>

namespace taven {

// ---- registry kind of a selected account -------------------------------------

struct RegistryChoice {
    std::int16_t kind = 0;
    std::int16_t variant = 0;
    QString surnameCaption;  // first registry order item (Tag 1)
    QString historyCaption;  // second one (Tag 2)
};

// root 1..3, the account's type as stored, the node's text, and the working
// organisation's code as a whole number with the site range of the
// additional accounts.
RegistryChoice registryChoice(int root, int workStatus, const QString& nodeText, int lpuCode, int addRegistryMin,
                              int addRegistryMax);

// The stored type of the account (number, date and organisation); the
// fallback when the row is not found or cannot be read.
int storedAccountType(const QSqlDatabase& db, const QString& lpu, const AccountKey& account, int fallback);

} // namespace taven
