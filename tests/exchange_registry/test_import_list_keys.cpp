// A further-diagnosis list belongs to the stays that point at it, through
// every road that makes or replaces one: a list the card makes after an
// import is never handed to an imported case, and an import that replaces
// a case's stays deletes no list another case still points at.

#include "exchange_registry/FixtureImports.h"

#include "card/CardLists.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/CardCase.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// The diagnoses of a list, in order.
QStringList listRows(test::TempDatabase& db, const QVariant& list)
{
    QStringList out;
    for (const QVariantList& r : db.rows(QStringLiteral("select MKB from MKB_LIST where ID = ? order by MKB"), {list}))
        out << r[0].toString().trimmed();
    return out;
}

// The cases other than this one whose stays point at the list.
QStringList otherHolders(test::TempDatabase& db, const QVariant& list, int indef)
{
    QStringList out;
    for (const QVariantList& r :
         db.rows(QStringLiteral("select distinct p.NIB from PACMOV m join PACIENT p on p.LPU = m.LPU and p.INDEF = "
                                "m.INDEF where m.MKB_LIST_ID = ? and m.INDEF <> ?"),
                 {list, indef}))
        out << r[0].toString().trimmed();
    return out;
}

TEST(ImportListKeys, ACardsNewListAndAListTwoCasesShareKeepTheirDiagnosesThroughOverwrites)
{
    QTemporaryDir dir;
    const std::vector<regtest::FixtureImport> imports = regtest::fixtureImports(dir.path());
    ASSERT_FALSE(::testing::Test::HasFailure());

    for (const auto& import : imports) {
        SCOPED_TRACE(import.name);
        // Two cases the files do not hold: 900/25, on which the clerk adds a
        // diagnosis in the card, and 901/25, whose stay an older database
        // left on the list of 2/25's first stay.
        regtest::ImportedFixture fixture(import);
        ASSERT_EQ(fixture.imported, 6);
        test::TempDatabase& db = fixture.db;
        ScriptedUserDialogs& dialogs = fixture.dialogs;
        TDM& dm = fixture.dm;
        const QVariant shared =
            db.scalar(QStringLiteral("select m.MKB_LIST_ID from PACMOV m join PACIENT p on p.INDEF = m.INDEF "
                                     "where p.NIB = '2/25' and m.MKB_LIST_ID <> 0"));
        ASSERT_FALSE(shared.isNull());
        const QStringList sharedRows = listRows(db, shared);
        ASSERT_FALSE(sharedRows.isEmpty());
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, OUT_DATE, DIRECT, SUMMA) "
                               "values ('123', 9010, '901/25', 'Третий', '2024-12-10', 0, 0)"));
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB, MKB_LIST_ID) "
                               "values ('123', 9010, 9011, '12', '2024-12-01', '2024-12-10', 'I10', ?)"),
                {shared});
        db.connection().commitRestart();

        // The card: J18.9 added to 900/25's stay, then OK.
        test::openCaseForCard(dm, 9000);
        Dataset& movement = dm.sets.qpacmov;
        movement.open();
        ASSERT_EQ(movement.recordCount(), 1);
        MovementListsPage page(dm, movement, dialogs);
        ASSERT_TRUE(page.AddMkbToList(QStringLiteral("J18.9"))) << dialogs.lastText().toStdString();
        movement.post();
        dm.commitRestart();
        const QVariant own = db.scalar(QStringLiteral("select MKB_LIST_ID from PACMOV where INDEF = 9000"));
        ASSERT_FALSE(own.isNull());

        for (int pass = 1; pass <= 2; ++pass) {
            SCOPED_TRACE(pass);
            const regtest::ImportRun run = import.run(dm, dialogs, true);
            EXPECT_EQ(run.written, 6);
            EXPECT_TRUE(run.failures.isEmpty()) << run.failures.join(u'\n').toStdString();
        }

        // The card's case shows its own diagnosis and no one else's, on a
        // list no other case points at.
        EXPECT_EQ(db.scalar(QStringLiteral("select MKB_LIST_ID from PACMOV where INDEF = 9000")), own);
        EXPECT_EQ(listRows(db, own), QStringList{QStringLiteral("J18.9")});
        EXPECT_EQ(otherHolders(db, own, 9000), QStringList());
        // The shared list stays whole for the case the files do not carry;
        // 2/25 has lists of its own with what the file gave it.
        EXPECT_EQ(listRows(db, shared), sharedRows);
        EXPECT_EQ(otherHolders(db, shared, 9010), QStringList());
        const QVariant replaced =
            db.scalar(QStringLiteral("select m.MKB_LIST_ID from PACMOV m join PACIENT p on p.INDEF = m.INDEF "
                                     "where p.NIB = '2/25' and m.MKB_LIST_ID <> 0"));
        EXPECT_EQ(listRows(db, replaced), sharedRows);
        // no case's stays share a list with another case's any more
        EXPECT_TRUE(db.rows(QStringLiteral("select MKB_LIST_ID from PACMOV where MKB_LIST_ID <> 0 group by MKB_LIST_ID "
                                           "having count(distinct INDEF) > 1"))
                        .isEmpty());
    }
}

} // namespace
