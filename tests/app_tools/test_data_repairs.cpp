// The repair commands and the federal code fill-in: what each changes, the
// committed result, and that a second run changes nothing.

#include "app/DataRepairs.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace taven;

namespace {

// Tests the repair commands against a fresh temporary database, with TDM built on its connection
// and scripted dialogs that answer Yes unless a test queues another answer. Each test follows the
// same steps: seed PACIENT, PACMOV and related tables through addCase and addMovement, then call
// commitRestart so the command works on committed rows. It then runs the command and calls
// rollbackRestart before reading back. After that rollback, only changes the command committed
// itself are still visible. A second run is then expected to return 0, showing that the command
// finds nothing left to change.
QString s(const char* text) { return QString::fromUtf8(text); }

// Members are built in declaration order, so db and dialogs exist before dm is built from them;
// each test gets its own empty database.
class DataRepairs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any insert when the temporary database could
        // not be created, and prints the reason.
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // Questions the commands ask get Yes unless a test first enqueues another answer, as the
        // drug and insurer tests do with No.
        dialogs.defaultAnswer = DialogButton::Yes;
    }
    // One PACIENT row keyed by LPU and INDEF. rezobr and ishod default to 0, which counts as a
    // missing code; the other values go to EFFECT, RESULT and INSUR_C.
    void addCase(int indef, const QDate& out, QVariant effect, QVariant result, QVariant insur,
                 QVariant rezobr = 0, QVariant ishod = 0, const char* lpu = "001")
    {
        db.exec(s("insert into PACIENT (LPU, INDEF, OUT_DATE, EFFECT, RESULT, INSUR_C, REZOBR, ISHOD)"
                  " values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {s(lpu), indef, out, effect, result, insur, rezobr, ishod});
    }
    // One PACMOV row with profile '40'. An empty out leaves the movement open, and list goes to
    // ONK_SL_LIST, the value ZNO_LEK_PR.ID_POLY points at.
    void addMovement(int indef, int pk, const QDate& in, const QVariant& out, QVariant list = {},
                     const char* lpu = "001")
    {
        db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, ONK_SL_LIST) values (?, ?, ?, '40', ?, ?, ?)"),
                {s(lpu), indef, pk, in, out, list});
    }
    // Runs the query on the test connection and returns every row, each as a list of column
    // values.
    QList<QVariantList> rows(const char* sql) { return db.rows(s(sql)); }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
};

// Mapping rows: status 1 gives 105/305, status 2 gives 201/401, and status 6 (result 7) gives
// outcome 606. Cases 2 to 5 are filled, case 1 is too early and case 6 already has its codes, so
// each column counts 4.
TEST_F(DataRepairs, FederalCodesFromTheMappingFromNovember2020)
{
    // status 1 by result for insurance status 3..5, status 2 by effect otherwise,
    // status 6 by result for effect 6
    db.exec(s("insert into SPR_V009_V012 (STATUS, EFFECT, RESULT, V009, V012) values (1, 1, 2, 105, 305)"));
    // Case 2 (insurance 1, outside 3..5) takes this status-2 row: REZOBR 201 and ISHOD 401.
    db.exec(s("insert into SPR_V009_V012 (STATUS, EFFECT, RESULT, V009, V012) values (2, 1, 2, 201, 401)"));
    // Only the V012 of this row is expected to be used. Case 4 gets 606 as its outcome, while its
    // REZOBR of 301 does not come from any mapping row.
    db.exec(s("insert into SPR_V009_V012 (STATUS, EFFECT, RESULT, V009, V012) values (6, 0, 7, 0, 606)"));
    // 1 November 2020 is the first day filled; 31 October is the last day left alone.
    addCase(1, QDate(2020, 10, 31), 1, 2, 1);             // before the day: untouched
    addCase(2, QDate(2020, 11, 1), 1, 2, 1);              // status 2 by effect 1 / status 2 by result 2
    addCase(3, QDate(2021, 3, 1), 1, 2, 4);               // status 1 by result 2 / status 1 by effect 1
    addCase(4, QDate(2021, 3, 1), 6, 7, 1);               // 301; outcome by status 6
    // The missing codes are given as empty values rather than 0, and they are still filled, with
    // 101 in both columns.
    addCase(5, QDate(2021, 3, 1), 9, 9, 1, {}, {});       // no mapping: 101 both
    addCase(6, QDate(2021, 3, 1), 1, 2, 1, 999, 888);     // filled already
    // Commits the seed rows so that the fill reads committed data, and so the rollback below
    // cannot remove them.
    db.connection().commitRestart();

    const FederalCodesFill first = fillFederalResultCodes(dm);
    EXPECT_EQ(first.results, 4);
    EXPECT_EQ(first.outcomes, 4);
    // Anything the fill left uncommitted would be lost here, so the values read below show that
    // both columns were committed.
    db.connection().rollbackRestart();  // both halves were committed
    const auto codes = rows("select INDEF, REZOBR, ISHOD from PACIENT order by INDEF");
    // Rows in INDEF order: case 1 keeps 0/0, case 3 (insurance 4) gets 105/305 from status 1, and
    // case 6 keeps 999/888.
    const QList<QVariantList> expected{{1, 0, 0},     {2, 201, 401}, {3, 105, 305},
                                       {4, 301, 606}, {5, 101, 101}, {6, 999, 888}};
    ASSERT_EQ(codes.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(codes[i][c].toInt(), expected[i][c].toInt()) << "case " << i + 1 << " column " << c;

    // Every code is now filled or outside the dates, so nothing is counted.
    const FederalCodesFill second = fillFederalResultCodes(dm);
    EXPECT_EQ(second.results, 0);
    EXPECT_EQ(second.outcomes, 0);
}

// The fill-in runs at every start: it finds its cases through the indexes of
// the missing codes, so the cases that have both codes are never read.
TEST_F(DataRepairs, FederalCodesFillReadsOnlyTheCasesThatLackACode)
{
    // 200 complete cases make a full scan of PACIENT show up as sequential reads.
    for (int indef = 1; indef <= 200; ++indef)
        addCase(indef, QDate(2023, 1, 1), 1, 2, 1, 201, 401);
    // The single case lacking REZOBR, which the fill must find through an index.
    addCase(201, QDate(2023, 1, 1), 1, 2, 1, 0, 401);
    db.connection().commitRestart();
    // What this connection has read of PACIENT: row by row, and through an index.
    auto reads = [&] {
        // The MON$ tables keep one snapshot per transaction, so a new transaction is needed for
        // the counts to move.
        db.connection().commitRestart();  // the engine's figures as of now
        // Sequential and indexed record reads of PACIENT, for this attachment only.
        const auto r = rows("select r.MON$RECORD_SEQ_READS, r.MON$RECORD_IDX_READS from MON$TABLE_STATS t"
                            " join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID"
                            " join MON$ATTACHMENTS a on a.MON$STAT_ID = t.MON$STAT_ID"
                            " where a.MON$ATTACHMENT_ID = CURRENT_CONNECTION and t.MON$TABLE_NAME = 'PACIENT'");
        // With no stats row yet (the table not read by this attachment), both counts are taken as
        // zero.
        return r.isEmpty() ? std::pair<qint64, qint64>{0, 0}
                           : std::pair<qint64, qint64>{r[0][0].toLongLong(), r[0][1].toLongLong()};
    };
    const auto before = reads();
    const FederalCodesFill fill = fillFederalResultCodes(dm);
    const auto after = reads();
    EXPECT_EQ(fill.results, 1);
    EXPECT_EQ(fill.outcomes, 0);
    // Any full scan of the 201 rows would raise the sequential count above zero.
    EXPECT_EQ(after.first - before.first, 0) << "cases read one by one";
    // A small bound, far below the 200 complete cases, which would all be counted if they were
    // read.
    EXPECT_LE(after.second - before.second, 4) << "cases read through an index";
}

// Each column is filled, and committed, only when a case lacks its code: a
// start with nothing to fill goes on in the same transaction.
TEST_F(DataRepairs, FederalCodesFillCommitsOnlyWhenACaseLacksACode)
{
    // Status 2 maps effect 1 and result 2 to 201/401; cases 1 and 3 below use insurance 1, which
    // takes this row.
    db.exec(s("insert into SPR_V009_V012 (STATUS, EFFECT, RESULT, V009, V012) values (2, 1, 2, 201, 401)"));
    addCase(1, QDate(2023, 1, 1), 1, 2, 1, 201, 401);  // both codes
    addCase(2, QDate(2020, 10, 31), 1, 2, 1);          // before the day
    db.connection().commitRestart();
    // CURRENT_TRANSACTION changes with each commitRestart, so an unchanged id proves the fill did
    // not commit.
    auto transaction = [&] { return rows("select CURRENT_TRANSACTION from RDB$DATABASE").value(0).value(0).toLongLong(); };

    const qint64 before = transaction();
    // Case 1 has both codes and case 2 falls before the start day, so there is nothing to fill.
    const FederalCodesFill none = fillFederalResultCodes(dm);
    EXPECT_EQ(none.results, 0);
    EXPECT_EQ(none.outcomes, 0);
    EXPECT_EQ(transaction(), before) << "nothing to fill, yet committed";

    // REZOBR 201 is present and ISHOD is 0, so only the outcome column has work to do.
    addCase(3, QDate(2023, 1, 1), 1, 2, 1, 201, 0);  // the outcome only
    db.connection().commitRestart();
    const FederalCodesFill outcome = fillFederalResultCodes(dm);
    EXPECT_EQ(outcome.results, 0);
    EXPECT_EQ(outcome.outcomes, 1);
    // The 401 read below survives this rollback only because the fill committed it.
    db.connection().rollbackRestart();  // committed
    EXPECT_EQ(rows("select REZOBR, ISHOD from PACIENT where INDEF = 3"), (QList<QVariantList>{{201, 401}}));
}

// List 70 has movements from 1 to 10 January and from 15 to 20 January, list 71 from 1 to 5
// February, and list 72 is open from 1 March. An injection goes only when it falls outside every
// movement of its own list.
TEST_F(DataRepairs, DrugsOutsideEveryMovementOfTheirListGo)
{
    addCase(1, QDate(2024, 1, 20), 1, 1, 1);
    addMovement(1, 1, QDate(2024, 1, 1), QDate(2024, 1, 10), 70);
    addMovement(1, 2, QDate(2024, 1, 15), QDate(2024, 1, 20), 70);
    addMovement(1, 3, QDate(2024, 2, 1), QDate(2024, 2, 5), 71);
    addMovement(1, 4, QDate(2024, 3, 1), QVariant(), 72);  // still in hospital
    // Injections get IDs 1 to 7 in this order, so the ones that go are 2, 4 and 7.
    const std::pair<int, QDate> injections[] = {
        {70, QDate(2024, 1, 10)},  // discharge day: stays
        {70, QDate(2024, 1, 11)},  // between the movements: goes
        {70, QDate(2024, 1, 16)},  // inside the second movement: stays
        {71, QDate(2024, 2, 6)},   // the day after: goes
        {99, QDate(2030, 1, 1)},   // a list no movement carries: stays
        {72, QDate(2024, 3, 9)},   // in an open movement: stays
        {72, QDate(2024, 2, 28)},  // before its admission: goes
    };
    // IDs are numbered from 1 by the pre-increment in the insert below.
    int id = 0;
    for (const auto& [list, day] : injections)
        db.exec(s("insert into ZNO_LEK_PR (ID_POLY, ID, DATE_INJ) values (?, ?, ?)"), {list, ++id, day});
    db.connection().commitRestart();

    // Three rows removed: ID 2 (11 January), ID 4 (6 February) and ID 7 (28 February).
    EXPECT_EQ(deleteDrugsOutsideTreatment(dm, dialogs), 3);
    // The command asks first, and this checks that the first dialog shown carries its question.
    EXPECT_EQ(dialogs.shown.at(0).text, s("Удалить Лекарства по датам не включенные лечение (долго)"));
    // The four rows counted below are read after a rollback, so the deletion was committed.
    db.connection().rollbackRestart();
    const auto left = rows("select ID from ZNO_LEK_PR order by ID");
    ASSERT_EQ(left.size(), 4);
    EXPECT_EQ(left[0][0].toInt(), 1);
    EXPECT_EQ(left[1][0].toInt(), 3);
    EXPECT_EQ(left[2][0].toInt(), 5);
    EXPECT_EQ(left[3][0].toInt(), 6);
    // The rows left all lie inside a movement of their list or on an unknown list.
    EXPECT_EQ(deleteDrugsOutsideTreatment(dm, dialogs), 0);

    // ID 9 (12 January) lies between the two movements of list 70, but the No answer means nothing
    // is deleted and 0 is returned, leaving 4 + 1 = 5 rows.
    dialogs.answers.enqueue(DialogButton::No);
    db.exec(s("insert into ZNO_LEK_PR (ID_POLY, ID, DATE_INJ) values (70, 9, '2024-01-12')"));
    db.connection().commitRestart();
    EXPECT_EQ(deleteDrugsOutsideTreatment(dm, dialogs), 0);
    EXPECT_EQ(db.scalar(s("select count(*) from ZNO_LEK_PR")).toInt(), 5);
}

// Method 10 has groups 12 (model 300) and 11 (model 400) dated 2021–2022, and group 05 (model 100)
// dated 2023. A movement is refreshed only when it has a kind and its group is not one of its
// method's.
TEST_F(DataRepairs, VmpGroupTakesTheSmallestValidGroupOfItsMethod)
{
    // Rows of SPR_METOD_HMP bound by position: ID, kind, group, model and the validity dates.
    const char* method = "insert into SPR_METOD_HMP (ID, VID_HMP_ID, HGR, IDMODP, DATE_BEGIN, DATE_END)"
                         " values (?, ?, ?, ?, ?, ?)";
    const QDate from(2021, 1, 1), to(2022, 12, 31);
    db.exec(s(method), {10, s("01.00.1.001"), s("12"), s("300"), from, to});
    db.exec(s(method), {10, s("01.00.1.001"), s("11"), s("400"), from, to});
    db.exec(s(method), {10, s("01.00.1.001"), s("05"), s("100"), QDate(2023, 1, 1), QDate(2023, 12, 31)});
    addCase(1, QDate(2024, 1, 20), 1, 1, 1);
    const char* move = "insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, VID_HMP, METOD_HMP, HGR, IDMODP)"
                       " values ('001', 1, ?, '40', '2024-01-01', ?, ?, ?, ?)";
    // Group 0 is not a group of method 10, so this row is refreshed to HGR 11 and IDMODP 300.
    db.exec(s(move), {1, s("01.00.1.001"), 10, s("0"), QVariant()});   // refreshed
    // Group 99 is unknown, so it is refreshed to group 11, and its model 7 is replaced as well.
    db.exec(s(move), {2, s("01.00.1.001"), 10, s("99"), s("7")});      // unknown group: refreshed
    // Group 12 belongs to method 10, so group and model stay as they are.
    db.exec(s(move), {3, s("01.00.1.001"), 10, s("12"), s("7")});      // a group of its method: kept
    // Without VID_HMP the row is skipped, and its group 0 stays.
    db.exec(s(move), {4, QString(), 10, s("0"), QVariant()});          // no kind: kept
    db.connection().commitRestart();

    // Two rows changed: PK 1 and PK 2.
    EXPECT_EQ(refreshVmpGroups(dm, dialogs), 2);
    db.connection().rollbackRestart();
    const auto groups = rows("select PK, HGR, IDMODP from PACMOV order by PK");
    // The expected pair 11/300 matches no single method row. 11 is the smaller group and 300 the
    // smaller model of the two rows dated 2021–2022.
    EXPECT_EQ(groups[0][1].toString(), s("11"));
    EXPECT_EQ(groups[0][2].toString(), s("300"));
    EXPECT_EQ(groups[1][1].toString(), s("11"));
    EXPECT_EQ(groups[2][1].toString(), s("12"));
    EXPECT_EQ(groups[3][1].toString(), s("0"));
    // Both refreshed rows now hold group 11, a group of method 10, so nothing is left to change.
    EXPECT_EQ(refreshVmpGroups(dm, dialogs), 0);
}

// These two left their change in the open transaction while telling the
// user it was done: a rollback afterwards lost it.
TEST_F(DataRepairs, LostAccountLinksAreClearedCommittedAndCounted)
{
    // Account 5 of 1 February 2023 is the only row in ACCOUNT, so any link to account 6 points at
    // nothing.
    db.exec(s("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU) values (5, '2023-02-01', '001')"));
    db.exec(s("insert into PACIENT (LPU, INDEF, ACCOUNT, AC_DATE) values ('001', 1, 5, '2023-02-01')"));  // kept
    db.exec(s("insert into PACIENT (LPU, INDEF, ACCOUNT, AC_DATE) values ('001', 2, 6, '2023-02-01')"));  // lost
    // This link to the missing account 6 is dated 31 December 2022, and the test expects it to
    // stay.
    db.exec(s("insert into PACIENT (LPU, INDEF, ACCOUNT, AC_DATE) values ('001', 3, 6, '2022-12-31')"));  // too old
    db.connection().commitRestart();

    // Only INDEF 2 is cleared, and the message reports that count.
    EXPECT_EQ(clearLostAccountLinks(dm, dialogs), 1);
    EXPECT_EQ(dialogs.lastText(), s("Найдены записи со ссылкой на несуществующий счет; ссылка убрана: 1."));
    // The cleared link is read after a rollback, so it was committed.
    db.connection().rollbackRestart();
    const auto accounts = rows("select INDEF, ACCOUNT from PACIENT order by INDEF");
    EXPECT_EQ(accounts[0][1].toInt(), 5);
    // A NULL ACCOUNT comes back as an invalid QVariant.
    EXPECT_FALSE(accounts[1][1].isValid());
    EXPECT_EQ(accounts[2][1].toInt(), 6);

    // The second run finds no dangling link in 2023 and shows the not-found message instead of a
    // count.
    EXPECT_EQ(clearLostAccountLinks(dm, dialogs), 0);
    EXPECT_EQ(dialogs.lastText(), s("Записей со ссылкой на несуществующий счет не найдено."));
}

TEST_F(DataRepairs, EmptyIdentityDocumentsAreClearedCommittedAndCounted)
{
    // Every row has a document date and issuer, so clearing shows up in DOCDATE and DOCORG too.
    const char* insert = "insert into PACIENT (LPU, INDEF, PASPORTTYPE, PSERIA, PNUMBER, DOCDATE, DOCORG)"
                         " values ('001', ?, ?, ?, ?, '2010-01-01', 'ОВД')";
    // Type 14 with a blank series (spaces only) and no number counts as an empty document.
    db.exec(s(insert), {1, 14, s("  "), QVariant()});       // cleared
    // The series 4500 is enough to keep this row, even though its number is a single space.
    db.exec(s(insert), {2, 14, s("4500"), s(" ")});          // has a series: kept
    // Type 0 rows are left alone, and this one keeps its date of 2010-01-01 (checked below).
    db.exec(s(insert), {3, 0, QString(), QString()});        // no type: kept
    db.connection().commitRestart();

    // The message gives the count of rows fixed.
    EXPECT_EQ(clearEmptyIdentityDocuments(dm, dialogs), 1);
    EXPECT_EQ(dialogs.lastText(), s("Информация обновлена! Исправлено записей: 1."));
    db.connection().rollbackRestart();
    const auto docs = rows("select INDEF, PASPORTTYPE, PSERIA, DOCDATE, DOCORG from PACIENT order by INDEF");
    // After clearing, the type is 0, series and issuer are empty and the date is NULL.
    EXPECT_EQ(docs[0][1].toInt(), 0);
    EXPECT_EQ(docs[0][2].toString(), QString());
    EXPECT_FALSE(docs[0][3].isValid());
    EXPECT_EQ(docs[0][4].toString(), QString());
    EXPECT_EQ(docs[1][1].toInt(), 14);
    EXPECT_EQ(docs[2][3].toDate(), QDate(2010, 1, 1));
    EXPECT_EQ(clearEmptyIdentityDocuments(dm, dialogs), 0);
}

TEST_F(DataRepairs, SchemeZeroAndCaseCommandsTouchOnlyTheirRows)
{
    addCase(1, QDate(2024, 1, 20), 1, 1, 1);
    // The same INDEF in organisation 002 catches any command that matches on INDEF alone.
    addCase(1, QDate(2024, 1, 20), 1, 1, 1, 0, 0, "002");  // same key, other organisation
    // Sets DIRECT 5 and account 7 on both cases, so that the case commands have something to
    // clear.
    db.exec(s("update PACIENT set DIRECT = 5, ACCOUNT = 7, AC_DATE = '2024-02-01'"));
    // A scheme of '0' is what clearZeroDrugSchemes clears.
    db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, SH) values ('001', 1, 1, '40', '2024-01-01', '0')"));
    // A real scheme code, which must survive.
    db.exec(s("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, SH) values ('001', 1, 2, '40', '2024-01-02', 'sh01')"));
    db.connection().commitRestart();

    // Only the '0' row changes, and the message carries no count.
    EXPECT_EQ(clearZeroDrugSchemes(dm, dialogs), 1);
    EXPECT_EQ(dialogs.lastText(), s("Информация обновлена!"));
    EXPECT_EQ(clearZeroDrugSchemes(dm, dialogs), 0);
    // Exactly one NULL scheme: the former '0'. 'sh01' is still set.
    EXPECT_EQ(db.scalar(s("select count(*) from PACMOV where SH is null")).toInt(), 1);

    const CaseKey key{s("001"), 1};
    // The count is the rows matched by the key (the case in 001), not the rows whose value
    // changed.
    EXPECT_EQ(clearValidationCode(dm, key), 1);
    // The row still matches the key, so 1 is returned again.
    EXPECT_EQ(clearValidationCode(dm, key), 1);  // the same row again, unchanged
    // The case of organisation 002 keeps DIRECT 5.
    EXPECT_EQ(db.scalar(s("select DIRECT from PACIENT where LPU = '002'")).toInt(), 5);

    // The dialog count is kept so that the next call can be shown to have added none.
    const int shownBefore = int(dialogs.shown.size());
    // With 0 as the third argument, nothing is shown, nothing changes and 0 is returned.
    EXPECT_EQ(removeCaseFromAccount(dm, key, 0), 0);
    EXPECT_EQ(dialogs.shown.size(), shownBefore);
    EXPECT_EQ(db.scalar(s("select count(*) from PACIENT where ACCOUNT is null")).toInt(), 0);
    // With 1 the case of organisation 001 loses its account.
    EXPECT_EQ(removeCaseFromAccount(dm, key, 1), 1);
    // The NULL account read next is past a rollback, so the removal was committed.
    db.connection().rollbackRestart();
    EXPECT_EQ(db.scalar(s("select count(*) from PACIENT where ACCOUNT is null")).toInt(), 1);
    // Organisation 002 keeps account 7.
    EXPECT_EQ(db.scalar(s("select ACCOUNT from PACIENT where LPU = '002'")).toInt(), 7);
}

TEST_F(DataRepairs, InsurerRequisitesOnlyAfterYesAndOnlyTheFixedAccount)
{
    // The fixed requisites hold the settlement account that selects the row to update, and the new
    // name.
    const InsurerRequisites& r = FixedInsurerRequisites;
    db.exec(s("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (2, 'Старое имя')"));
    // This row carries the fixed settlement account, so it is the one the update must rename.
    db.exec(s("insert into RECVIZ (LPU, TIPE, NAME, N_SCHET) values ('001', 1, 'Старое', ?)"), {s(r.settlementAccount)});
    // A row with another account ('1'), which must keep its name.
    db.exec(s("insert into RECVIZ (LPU, TIPE, NAME, N_SCHET) values ('001', 1, 'Другой', '1')"));
    db.connection().commitRestart();

    // Declining means the warning question is the only dialog shown.
    dialogs.answers.enqueue(DialogButton::No);
    updateInsurerRequisites(dm, dialogs, s("001"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, s("Предупреждение"));

    // With the default Yes, the update runs and reports that it is done.
    updateInsurerRequisites(dm, dialogs, s("001"));
    EXPECT_EQ(dialogs.lastText(), s("Обновления выполнены!"));
    // Only the row with the fixed account took the new name, so exactly one row has it.
    EXPECT_EQ(db.scalar(s("select count(*) from RECVIZ where NAME = ?"), {s(r.name)}).toInt(), 1);
    EXPECT_EQ(db.scalar(s("select COMPANY_NAME from COMPANY where COMPANY_ID = 2")).toString(), s(r.name));
}

TEST_F(DataRepairs, StatementFileRunsWholeOrNotAtAll)
{
    QTemporaryDir dir;
    // Writes the raw bytes to a file in the temporary folder. QFile closes the file when f goes
    // out of scope, after the name has been returned.
    auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    // windows-1251 text, an empty line between
    const QString good = write("good.spr", "insert into LPU_ALL (LPU, SHORTNAME) values ('501', '\xc1\xee\xeb\xfc\xed\xe8\xf6\xe0')\r\n"
                                           "\r\n"
                                           "insert into LPU_ALL (LPU, SHORTNAME) values ('502', 'B')\r\n");
    // The first statement is valid, but the second names a missing table, so the whole file must
    // fail.
    const QString bad = write("bad.spr", "insert into LPU_ALL (LPU, SHORTNAME) values ('503', 'C')\r\n"
                                         "insert into NO_SUCH_TABLE values (1)\r\n");
    // The scripted file dialog returns this path to the command.
    dialogs.files.enqueue(bad);
    // -1 means failure, an error message is shown, and the row for 503 from the first statement is
    // not left behind.
    EXPECT_EQ(runStatementFile(dm, dialogs, dir.path()), -1);
    EXPECT_EQ(dialogs.lastText().isEmpty(), false);
    EXPECT_EQ(db.scalar(s("select count(*) from LPU_ALL where LPU = '503'")).toInt(), 0);

    dialogs.files.enqueue(good);
    // Two statements run; the blank line between them is not counted.
    EXPECT_EQ(runStatementFile(dm, dialogs, dir.path()), 2);
    EXPECT_EQ(dialogs.lastText(), s("Лечебные учреждения загружены"));
    // The rollback shows that the loaded rows were committed.
    db.connection().rollbackRestart();
    // The name stored must match this Cyrillic text, so the file's bytes must have been read in
    // the code page named above.
    EXPECT_EQ(db.scalar(s("select SHORTNAME from LPU_ALL where LPU = '501'")).toString(), s("Больница"));

    // An empty path is how the scripted dialog reports a cancel, and the command returns -1.
    dialogs.files.enqueue(QString());  // cancelled
    EXPECT_EQ(runStatementFile(dm, dialogs, dir.path()), -1);
}

} // namespace
