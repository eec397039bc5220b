#pragma once
// The accounts the payer package page offers: the working organisation's,
// emergency accounts (type 4) left out, by account date as [constans]
// orderpac asks (0 ascending, 1 descending, any other value unordered).

#include "platform/AccountKey.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <vector>

namespace taven {

struct PackageListAccount {
    AccountKey key;
    QString caption;  // the type's caption; empty for a type the table does not know
    QString comment;  // COMM1
    int workStatus = 0;
};

std::vector<PackageListAccount> packageAccountList(const QSqlDatabase& db, const QString& lpu, int orderpac);

} // namespace taven
