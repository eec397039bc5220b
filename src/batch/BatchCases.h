#pragma once
// The cases a batch run is given, by INDEF, read in slices of bound keys.

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>
#include <span>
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

// Runs `select` with its "%1" replaced by "?, ?, ..." for the keys a slice
// at a time (the server takes a bounded list) and hands each row to `row`.
void forKeySlices(const QSqlDatabase& db, const QString& select, std::span<const qint64> keys,
                  const std::function<void(const QSqlQuery&)>& row);

} // namespace taven
