#pragma once
// The cases a batch run is given, by INDEF, read a slice of keys at a time.

#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace taven {

struct BatchCase {
    qint64 indef = 0;
    QString lpu;   // trimmed
    QString nib;   // trimmed
};

// The stored cases of the keys in the order given; a key without a case is
// left out, a repeated one taken once. With `outsideAccounts` only the cases
// in no account (ACCOUNT and AC_DATE null).
std::vector<BatchCase> readBatchCases(const QSqlDatabase& db, const std::vector<qint64>& keys,
                                      bool outsideAccounts = false);

} // namespace taven
