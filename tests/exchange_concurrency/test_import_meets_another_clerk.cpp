// An XML import overwriting stored cases while another clerk puts one of
// them into an account: the import runs in a thread on a connection of its
// own and reads the case as in no account; the other clerk's stamp lands
// before the import writes the case. The case is handled as it then stands:
// counted in an account and not overwritten. Runs embedded and on the server
// pass.

#include "exchange_registry/CaseTablesSnapshot.h"
#include "exchange_registry/RegistryFixtureScript.h"

#include "data/DM.h"
#include "data/LockWait.h"
#include "exchange/registry/RegistryImport.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace taven;

namespace {

TEST(ImportMeetsAnotherClerk, ACaseStampedMeanwhileIsCountedInItsAccountAndNotOverwritten)
{
    const std::chrono::milliseconds saved = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(20));  // far beyond the other clerk's pause
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    regtest::loadFixture(db, true);
    QTemporaryDir dir;
    regtest::exportFixturePair(dir.path());
    const QString persons = dir.filePath(QStringLiteral("LCM630123S63009_24121.xml"));
    {
        ScriptedUserDialogs quiet;
        TDM dm(db.connection(), quiet);
        ASSERT_EQ(RegistryImport(dm, quiet, QStringLiteral("63")).importPair(persons, {}, XmlImportMode::AddAllAsNew).infoText(),
                  QStringLiteral(" Добавлено 6; Обновлено 0; В счетах 0; Ошибок 0 из [6]"));
    }
    const QMap<QString, QString> stored = regtest::CaseTablesSnapshot(db.db(), regtest::generatedKeys()).take();

    // The other clerk has stamped the first case of the pair and not yet committed.
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = 8, AC_DATE = '2025-02-01' where NIB = '1/25'"));
    XmlImportOutcome out;
    QString opened;
    std::thread importer([&] {
        Connection connection;
        if (!connection.open(db.login(), &opened))
            return;
        ScriptedUserDialogs dialogs;
        TDM dm(connection, dialogs);
        out = RegistryImport(dm, dialogs, QStringLiteral("63")).importPair(persons, {}, XmlImportMode::UpdateAndAdd);
    });
    // The import reads the pair and meets the first case well within this.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    db.connection().commitRestart();
    importer.join();
    setLockWaitLimit(saved);

    ASSERT_EQ(opened, QString());
    EXPECT_EQ(out.infoText(), QStringLiteral(" Добавлено 0; Обновлено 5; В счетах 1; Ошибок 0 из [6]"));
    EXPECT_TRUE(out.failures.isEmpty()) << out.failures.value(0).line().toStdString();
    db.connection().commitRestart();  // what the import committed
    EXPECT_EQ(db.rows(QStringLiteral("select ACCOUNT, AC_DATE from PACIENT where NIB = '1/25'")),
              (QList<QVariantList>{{8, QDate(2025, 2, 1)}}));
    // Apart from the stamp, every case as it was: the others overwritten by
    // the same values, the stamped one not at all.
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = null, AC_DATE = null where NIB = '1/25'"));
    db.connection().commitRestart();
    EXPECT_EQ(regtest::snapshotDifferences(stored, regtest::CaseTablesSnapshot(db.db(), regtest::generatedKeys()).take()),
              QStringList());
}

} // namespace
