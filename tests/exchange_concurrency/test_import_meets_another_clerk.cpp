// An XML import overwriting stored cases while another clerk puts one of
// them into an account: the import runs in a thread on a connection of its
// own and reads the case as in no account; the other clerk commits the stamp
// only once the import waits for the case's row. The case is handled as it
// then stands: counted in an account and not overwritten. Runs embedded and
// on the server pass.

#include "exchange_concurrency/ImportWaitProbe.h"
#include "exchange_registry/CaseTablesSnapshot.h"
#include "exchange_registry/RegistryFixtureScript.h"

#include "data/DM.h"
#include "data/LockWait.h"
#include "exchange/registry/RegistryImport.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace taven;

namespace {

TEST(ImportMeetsAnotherClerk, ACaseStampedMeanwhileIsCountedInItsAccountAndNotOverwritten)
{
    const std::chrono::milliseconds saved = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(20));  // far beyond the wait for the other clerk
    const auto restore = qScopeGuard([&] { setLockWaitLimit(saved); });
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

    QString probeError;
    const std::unique_ptr<Connection> probe = db.openConnection(&probeError);
    ASSERT_TRUE(probe) << probeError.toStdString();

    // The other clerk has stamped the first case of the pair (N_ZAP 1) and not yet committed.
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = 8, AC_DATE = '2025-02-01' where NIB = '1/25'"));
    XmlImportOutcome out;
    std::atomic<int> record = 0;  // the N_ZAP the import is at
    importtest::ImportOnItsOwn importer(db, [&](TDM& dm, UserDialogs& dialogs, const std::function<void()>& atTheHeldCase) {
        out = RegistryImport(dm, dialogs, QStringLiteral("63"))
                  .importPair(persons, {}, XmlImportMode::UpdateAndAdd, [&](int, int, const QString& nZap) {
                      record = nZap.toInt();
                      if (record == 1)
                          atTheHeldCase();
                  });
    });
    // At the stamped case the import reads it, as committed, in no account
    // and then takes its row: a write of the import running while it is
    // still at that case is the take waiting for the stamp.
    const bool waited = importer.waitsBehind(*probe, [&] { return record == 1; });
    db.connection().commitRestart();
    importer.join();

    EXPECT_TRUE(waited) << "the import never waited behind the other clerk";

    ASSERT_EQ(importer.opened, QString());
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
