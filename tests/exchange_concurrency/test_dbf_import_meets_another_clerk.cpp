// A DBF set overwriting stored cases while another clerk puts one of them
// into an account: the import runs in a thread on a connection of its own
// and finds the case in no account; the other clerk commits the stamp only
// once the import waits for the case's row. The case is handled as it then
// stands: listed as in its account and not overwritten. Runs embedded and on
// the server pass.

#include "exchange_concurrency/ImportWaitProbe.h"
#include "exchange_registry/CaseTablesSnapshot.h"
#include "exchange_registry/RegistryFixtureScript.h"

#include "data/DM.h"
#include "data/LockWait.h"
#include "exchange/dbf/DbfImport.h"
#include "platform/CodePage.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using namespace taven;

namespace {

// The keys the database generates, and the services' numbers, which the
// DBF import draws anew for every case it writes.
QSet<QString> drawnAnew()
{
    return regtest::generatedKeys() << QStringLiteral("OPERLIST.NPP_OPER");
}

// The lines of the run's error list.
QStringList listLines(const exchange::DbfImportResult& r)
{
    QFile list(r.errorList);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return decodeText(list.readAll(), CodePage::Windows1251).split(QStringLiteral("\r\n"));
}

TEST(DbfImportMeetsAnotherClerk, ACaseStampedMeanwhileIsListedInItsAccountAndNotOverwritten)
{
    const std::chrono::milliseconds saved = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(20));  // far beyond the wait for the other clerk
    const auto restore = qScopeGuard([&] { setLockWaitLimit(saved); });
    QTemporaryDir dir;
    const QString setFolder = QDir(dir.path()).filePath(QStringLiteral("123pac"));
    {
        test::TempDatabase source;
        ASSERT_TRUE(source.isValid()) << source.error().toStdString();
        regtest::loadFixture(source);
        regtest::storeAsTheCardDoes(source);
        regtest::exportDbfSet(source, setFolder);
    }
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    regtest::loadFixture(db, true);
    exchange::DbfImportRequest request;
    request.folder = setFolder;
    request.mode = exchange::DbfImportMode::OverwriteSame;
    request.duplicateCheckMode = 1;
    request.regionCode = QStringLiteral("63");
    request.errorListFolder = dir.path();
    {
        ScriptedUserDialogs quiet;
        TDM dm(db.connection(), quiet);
        const exchange::DbfImportResult first = exchange::importDbfSet(dm, quiet, request);
        ASSERT_EQ(first.status, exchange::DbfImportResult::Status::Completed);
        ASSERT_EQ(first.cases.size(), 6u) << listLines(first).join(u'\n').toStdString();
    }
    const QMap<QString, QString> stored = regtest::CaseTablesSnapshot(db.db(), drawnAnew()).take();

    QString probeError;
    const std::unique_ptr<Connection> probe = db.openConnection(&probeError);
    ASSERT_TRUE(probe) << probeError.toStdString();

    // The other clerk has stamped the set's first case and not yet committed.
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = 8, AC_DATE = '2025-02-01' where NIB = '1/25'"));
    exchange::DbfImportResult out;
    std::atomic<int> done = -1;  // records the import has gone through
    importtest::ImportOnItsOwn importer(db, [&](TDM& dm, UserDialogs& dialogs, const std::function<void()>& atTheHeldCase) {
        out = exchange::importDbfSet(dm, dialogs, request, {}, [&](int position, int) {
            done = position;
            if (position == 0)
                atTheHeldCase();
        });
    });
    // The first record is the stamped case: the import finds it, as
    // committed, in no account and then takes its row, so a write of the
    // import running while it is still at that record is the take waiting
    // for the stamp.
    const bool waited = importer.waitsBehind(*probe, [&] { return done == 0; });
    db.connection().commitRestart();
    importer.join();

    EXPECT_TRUE(waited) << "the import never waited behind the other clerk";
    ASSERT_EQ(importer.opened, QString());
    EXPECT_EQ(out.status, exchange::DbfImportResult::Status::Completed);
    EXPECT_EQ(out.cases.size(), 5u);
    EXPECT_EQ(out.errorCount, 1);
    EXPECT_TRUE(listLines(out).contains(
        QStringLiteral("Запись включена в счёт 8 - перезаписать нельзя; lpu = 123      ID_RECORD: 1/25")))
        << listLines(out).join(u'\n').toStdString();
    db.connection().commitRestart();  // what the import committed
    EXPECT_EQ(db.rows(QStringLiteral("select ACCOUNT, AC_DATE from PACIENT where NIB = '1/25'")),
              (QList<QVariantList>{{8, QDate(2025, 2, 1)}}));
    // Apart from the stamp, every case as it was: the others overwritten by
    // the same values, the stamped one not at all.
    db.exec(QStringLiteral("update PACIENT set ACCOUNT = null, AC_DATE = null where NIB = '1/25'"));
    db.connection().commitRestart();
    const QStringList differences =
        regtest::snapshotDifferences(stored, regtest::CaseTablesSnapshot(db.db(), drawnAnew()).take());
    EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
}

} // namespace
