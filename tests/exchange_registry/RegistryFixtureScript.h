#pragma once
// The fixture account: its script (fixture_account.sql) run into a test
// database, all of it or only its reference rows (a database the registry
// is imported into), and the account handed to the export.

#include "exchange/registry/RegistryExport.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace taven::regtest {

inline const QString kRegistryTestsDir = QStringLiteral(TAVEN_SOURCE_DIR "/tests/exchange_registry/");

// The tables of the script that hold cases and accounts rather than
// reference rows.
inline bool isCaseStatement(const QString& statement)
{
    static const QStringList caseTables = {
        QStringLiteral("ACCOUNT"),      QStringLiteral("PACIENT"),     QStringLiteral("PACMOV"),
        QStringLiteral("PACMOV_KSG"),   QStringLiteral("KOEF_KSG"),    QStringLiteral("MKB_LIST"),
        QStringLiteral("OPERLIST"),     QStringLiteral("ONK_SL"),      QStringLiteral("ZNO_LECHENIE"),
        QStringLiteral("ZNO_LEK_PR"),   QStringLiteral("CONS_MOV"),    QStringLiteral("DIAG_CODE_MOV"),
        QStringLiteral("PACINO")};
    for (const QString& t : caseTables)
        if (statement.startsWith(QStringLiteral("insert into ") + t + QStringLiteral(" ")))
            return true;
    return false;
}

inline void loadFixture(test::TempDatabase& db, bool referenceOnly = false)
{
    db.execFile(kRegistryTestsDir + QStringLiteral("fixture_account.sql"),
                [referenceOnly](const QString& statement) { return !(referenceOnly && isCaseStatement(statement)); });
}

// Account 7 of 15.01.2025 of organisation 123, an oncology registry (105).
inline Struct_Account fixtureAccount()
{
    Struct_Account a;
    a.AccountLpu = QStringLiteral("123");
    a.AccountNumber = QStringLiteral("7");
    a.AccountDate = QStringLiteral("15.01.2025");
    a.WorkStatus = 105;
    a.XmlType = XmlFileTypeOf(105);
    return a;
}

} // namespace taven::regtest
