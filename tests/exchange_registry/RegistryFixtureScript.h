#pragma once
// The fixture account: its script (fixture_account.sql) run into a test
// database, all of it or only its reference rows (a database the registry
// is imported into), and the account handed to the export.

#include "card/CaseRoutines.h"
#include "data/DM.h"
#include "exchange/dbf/DbfExport.h"
#include "exchange/registry/AccountXmlExport.h"
#include "exchange/registry/RegistryExport.h"
#include "exchange/registry/RegistryExportSource.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QFileInfo>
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

// The cases of the database as the case card leaves them: summary columns,
// the first KSG and the validation code stored.
inline void storeAsTheCardDoes(test::TempDatabase& db)
{
    ScriptedUserDialogs quiet;
    TDM dm{db.connection(), quiet};
    CaseRoutines routines(dm, quiet);
    for (const QVariantList& c : db.rows(QStringLiteral("select LPU, INDEF from PACIENT"))) {
        routines.storeSummary({c[0].toString(), c[1].toInt()}, CaseRoutines::MalignancyDate::NewSummary);
        db.exec(QStringLiteral("update PACIENT set DIRECT = ? where LPU = ? and INDEF = ?"),
                {routines.validateStored({c[0].toString(), c[1].toInt()}).code, c[0], c[1]});
    }
    db.exec(QStringLiteral("update PACIENT p set KSG = (select first 1 k.KSG from PACMOV_KSG k where k.INDEF = "
                           "p.INDEF order by k.N_KSG)"));
    db.connection().commitRestart();
}

// Account 7 of 15.01.2025 of organisation 123, an oncology registry (105).
inline Struct_Account fixtureAccount()
{
    Struct_Account a;
    a.AccountLpu = QStringLiteral("123");
    a.Account = AccountKey{7, QDate(2025, 1, 15)};
    a.WorkStatus = 105;
    a.XmlType = XmlFileTypeOf(105);
    return a;
}

// The fixture account of the database written as its pair into the folder
// (region 63: LCM630123S63009_24121.xml and CM630123S63009_24121.xml).
inline void exportPair(test::TempDatabase& source, const QString& folder)
{
    SqlRegistryExportSource reads(source.db());
    AccountXmlExport exporter(reads, QStringLiteral("63"), {QStringLiteral("123")});
    const AccountXmlOutcome out = exporter.WriteAccountXml(fixtureAccount(), folder);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
}

// The cases of the database written as the DBF set of the fixture account
// into the folder (organisation 123, region 63), as its payer package has it.
inline void exportDbfSet(test::TempDatabase& source, const QString& folder)
{
    ScriptedUserDialogs dialogs;
    exchange::DbfExportRequest out;
    for (const QVariantList& c : source.rows(QStringLiteral("select INDEF from PACIENT order by INDEF")))
        out.caseIds.push_back(c[0].toLongLong());
    out.folder = folder;
    out.packageMode = true;
    out.settings = {QStringLiteral("123"), QStringLiteral("63"), {}};
    out.logPath = QFileInfo(folder).absolutePath() + QStringLiteral("/kv.log");
    out.account = {7, QDate(2025, 1, 15)};
    out.programVersion = QStringLiteral("2.3.0.118");
    ASSERT_TRUE(exchange::exportDbfSet(source.db(), out, dialogs).ok()) << dialogs.lastText().toStdString();
}

// The fixture account written as its pair into the folder.
inline void exportFixturePair(const QString& folder)
{
    test::TempDatabase source;
    ASSERT_TRUE(source.isValid()) << source.error().toStdString();
    loadFixture(source);
    exportPair(source, folder);
}

} // namespace taven::regtest
