// The batch runs over selected cases: validity check, bed-day recount, cost
// recalculation and deletion, with their error lists, messages and
// transactions.

#include "batch/BatchRuns.h"
#include "card_routines/CaseFixture.h"
#include "data/DataError.h"
#include "exchange/dbf/DbfImport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

using namespace taven;
using namespace taven::test;

namespace {

// Every run's input date; the suffix "150324" in listText and in the expected messages is this
// date as day, month and the year's last two digits.
const QDate kToday(2024, 3, 15);
const QVariant null;

// Fixture for the batch runs: the suite adds two refusing triggers once, each test gets its own
// output folder, and every progress call is recorded in bar.
class BatchRuns : public CaseRoutinesDb {
protected:
    static void SetUpTestSuite()
    {
        CaseRoutinesDb::SetUpTestSuite();
        // A store that the server refuses, as a locked or broken row would be.
        exec("create exception BATCH_REFUSED 'refused'");
        // Each statement is committed before the next, so the exception and both triggers exist
        // for every test of the suite.
        m_db->connection().commitRestart();
        // Fires on any update or delete of a PACIENT row whose old NIB starts with REFUSE, so the
        // REFUSE cases below can be neither written nor deleted.
        exec("create trigger BATCH_REFUSE for PACIENT before update or delete as begin "
             "if (old.NIB starting with 'REFUSE') then exception BATCH_REFUSED; end");
        m_db->connection().commitRestart();
        // A take (an update that changes nothing) that the server refuses,
        // while a write of the case's code goes through.
        exec("create trigger BATCH_REFUSE_TAKE for PACIENT before update as begin "
             "if (old.NIB starting with 'UNTAKEN' and new.DIRECT is not distinct from old.DIRECT) "
             "then exception BATCH_REFUSED; end");
        // Refuses only an update of an UNTAKEN row that leaves DIRECT as it was, so a run's plain
        // take of such a case fails while storing a new DIRECT would pass.
        m_db->connection().commitRestart();
    }

    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        // Every run writes its error lists into this folder, so it must exist before a test
        // starts.
        ASSERT_TRUE(folder.isValid());
        state().DuplicateCheckMode = 1;
    }

    // Builds a run over the given keys with the fixed date and this test's folder; each progress
    // call appends its (position, maximum) to bar, which the tests then check step by step.
    CaseRunInput input(std::vector<qint64> cases)
    {
        CaseRunInput in;
        in.cases = std::move(cases);
        in.folder = folder.path();
        in.today = kToday;
        in.progress = [this](int position, int maximum) { bar.append({position, maximum}); };
        return in;
    }

    QString listText(const char* prefix) const
    {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(prefix) + QStringLiteral("150324")));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<none>");
        return QStringDecoder("windows-1251").decode(f.readAll());
    }

    // One column of the PACIENT row with that INDEF; the name is spliced into the SQL, so only
    // literal column names are passed, and a row that does not exist reads as null (the deletion
    // tests rely on this).
    static QVariant column(const char* name, qint64 indef)
    {
        return m_db->scalar(QStringLiteral("select %1 from PACIENT where INDEF = ?").arg(QString::fromLatin1(name)),
                            {indef});
    }

    // A case whose summary the recount writes anew, with one movement.
    static qint64 bedDayCase(const char* nib, int direct, const QDate& in, const QDate& out)
    {
        // The case row is taken without OUT_DATE, so a date found there afterwards was written by
        // the recount from the one movement's dates.
        QVariantMap c = validCaseRow(QString::fromLatin1(nib));
        c["DIRECT"] = direct;
        c.remove("OUT_DATE");
        const int indef = insertCase(c);
        insertMovement(indef, movementRow("12", in, out, "J18.9"));
        return indef;
    }

    // Per-test folder, removed with the fixture, so no list survives from one test into the next.
    QTemporaryDir folder;
    QList<QPair<int, int>> bar;
};

// ---- validity check ---------------------------------------------------------------------

TEST_F(BatchRuns, ValidityCheckWritesEachCodeAndListsTheCasesItCannotStore)
{
    // Four stored cases of different fates: a valid one with two movements, an unknown payment
    // type, a missing surname, and one the trigger refuses to update.
    const int valid = insertCase(validCaseRow(QStringLiteral("V-1")));
    insertMovement(valid, movementRow("12", d(1, 3, 2019), d(5, 3, 2019), "J18.9"));
    insertMovement(valid, movementRow("14", d(5, 3, 2019), d(8, 3, 2019), "I21.0"));
    QVariantMap unknownPayment = validCaseRow(QStringLiteral("V-2"));
    unknownPayment["PAYTYPE_ID"] = 9;
    const int payment = insertCase(unknownPayment);
    QVariantMap noName = validCaseRow(QStringLiteral("V-3"));
    noName.remove("SUR_NAME");
    const int names = insertCase(noName);
    QVariantMap refused = validCaseRow(QStringLiteral("REFUSE-1"));
    refused["DIRECT"] = 7;
    refused["PAYTYPE_ID"] = 9;
    const int stuck = insertCase(refused);
    m_db->connection().commitRestart();

    // Key 999999 has no row and is not counted, so selected is 4; only REFUSE-1 cannot be stored,
    // so done is 3.
    const BatchRunResult r = checkValidity(*dm, dialogs, input({valid, payment, stuck, names, 999999}));

    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.selected, 4);
    EXPECT_EQ(r.done, 3);
    EXPECT_EQ(column("DIRECT", valid).toInt(), 0);
    EXPECT_EQ(column("DIRECT", payment).toInt(), 1);
    EXPECT_EQ(column("DIRECT", names).toInt(), 3);
    // The trigger refused the write, so the old code 7 stays even though the case has an unknown
    // payment type too.
    EXPECT_EQ(column("DIRECT", stuck).toInt(), 7);  // keeps its old code
    // The list holds one NIB per line, each ended by CR LF.
    EXPECT_EQ(listText("errval"), QStringLiteral("REFUSE-1\r\n"));
    EXPECT_EQ(r.failedNibs, QStringList{QStringLiteral("REFUSE-1")});
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("Проверка правильности завершена. Список непроверенных историй болезней в файле errval150324"));
    // the bar: the maximum is the number of cases + 1, a step per case, full
    // before the end message
    ASSERT_GE(bar.size(), 6);
    // Four selected cases give a maximum of 5: position 0 before any case, 4 after the fourth, and
    // 5 as the final step before the closing message.
    EXPECT_EQ(bar.front(), qMakePair(0, 5));
    EXPECT_EQ(bar[4], qMakePair(4, 5));
    EXPECT_EQ(bar.back(), qMakePair(5, 5));

    // A second run of the day without failures overwrites the list, then removes it.
    dialogs.clear();
    // A run over the valid case alone finds nothing to list, so the day's errval file left by the
    // first run is removed; the expected message keeps its double space.
    const BatchRunResult again = checkValidity(*dm, dialogs, input({valid}));
    EXPECT_TRUE(again.errorList.isEmpty());
    EXPECT_EQ(listText("errval"), QStringLiteral("<none>"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Проверка правильности  успешно завершена"));
}

TEST_F(BatchRuns, NoCaseSelectedWritesNothing)
{
    using Run = BatchRunResult (*)(TDM&, UserDialogs&, const CaseRunInput&);
    // The casts give the three runs one pointer type so that a single loop drives each of them
    // over a key with no row.
    for (Run run : {Run(&checkValidity), Run(&recountBedDays), Run(&recalcCostForPeriod)}) {
        dialogs.clear();
        const BatchRunResult r = run(*dm, dialogs, input({999998}));
        EXPECT_EQ(r.selected, 0);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("Данные по выбранным критериям отсутствуют"));
    }
    // None of the three empty runs leaves any file in the folder.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(BatchRuns, RunStoppedHalfwayCommitsNothing)
{
    const int first = insertCase(validCaseRow(QStringLiteral("H-1")));
    const int second = insertCase(validCaseRow(QStringLiteral("H-2")));
    // DIRECT is set to a value a finished check would replace, so an unchanged 55 afterwards shows
    // nothing was committed.
    exec("update PACIENT set DIRECT = 55 where INDEF in (?, ?)", {first, second});
    m_db->connection().commitRestart();

    CaseRunInput in = input({first, second});
    // With two cases the throw comes at position 2, after both cases were checked but before the
    // run ends, so both writes must be taken back.
    in.progress = [](int position, int) {
        if (position == 2)
            throw DataError(QStringLiteral("остановлено"));
    };
    const BatchRunResult r = checkValidity(*dm, dialogs, in);

    EXPECT_FALSE(r.committed);
    // The run catches the DataError and reports its text as the failure instead of letting it
    // escape.
    EXPECT_EQ(r.failure, QStringLiteral("остановлено"));
    // The reads that follow see only what was committed.
    m_db->connection().rollbackRestart();
    EXPECT_EQ(column("DIRECT", first).toInt(), 55);  // checked, but never committed
    EXPECT_EQ(column("DIRECT", second).toInt(), 55);
    EXPECT_EQ(listText("errval"), QStringLiteral("<none>"));
}

// ---- bed-day recount ----------------------------------------------------------------------

TEST_F(BatchRuns, BedDayRecountRollsBackAFailedCaseWholeAndMarksIt)
{
    struct Row {
        const char* nib;
        int direct;
        QDate in, out;           // of its one movement
        int expectedDirect;
        bool listed;
    };
    // K-1 counts 6 − 1 = 5 bed days; K-2's discharge falls before its admission, so it is marked
    // 501; K-3 fails the same way but keeps the 500 it was imported with.
    const QList<Row> rows = {
        {"K-1", 0, d(1, 3, 2024), d(6, 3, 2024), 0, false},
        {"K-2", 0, d(9, 3, 2024), d(2, 3, 2024), 501, true},    // discharge before admission
        {"K-3", 500, d(9, 3, 2024), d(2, 3, 2024), 500, true},  // imported, not validated yet
    };
    std::vector<qint64> keys;
    for (const Row& row : rows)
        keys.push_back(bedDayCase(row.nib, row.direct, row.in, row.out));
    m_db->connection().commitRestart();

    const BatchRunResult r = recountBedDays(*dm, dialogs, input(keys));

    EXPECT_TRUE(r.committed);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Row& row = rows[qsizetype(i)];
        SCOPED_TRACE(row.nib);
        EXPECT_EQ(column("DIRECT", keys[i]).toInt(), row.expectedDirect);
        // the summary written before the count goes with the failed count
        EXPECT_EQ(column("OUT_DATE", keys[i]).isNull(), row.listed);
    }
    EXPECT_EQ(column("OUT_DATE", keys[0]).toDate(), d(6, 3, 2024));
    EXPECT_EQ(column("PRIZ_ZNO", keys[0]).toInt(), 0);
    EXPECT_EQ(movementColumn(int(keys[0]), "KDFACT"), QVariantList{5});
    EXPECT_EQ(listText("errkd"), QStringLiteral("K-2\r\nK-3\r\n"));
    // each failure's own message in the order they came, once the run has ended, then the closing one
    QStringList texts = dialogs.texts();
    // Two failure messages, one per listed case in run order, then the closing message.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Дата выписки раньше даты поступления")));
    EXPECT_EQ(texts[2], QStringLiteral("Пересчет койко-дней завершен. Cписок непересчитанных историй болезней в файле "
                                       "errkd150324"));
    // The expected closing text begins its second sentence with a Latin C; this line pins that
    // letter so it is not taken for the Cyrillic one.
    EXPECT_EQ(texts[2].at(texts[2].indexOf(QStringLiteral("писок")) - 1), QLatin1Char('C'));  // a Latin letter

    dialogs.clear();
    // Recounting K-1 alone succeeds, so the closing message changes and the errkd list of the
    // earlier run is removed.
    recountBedDays(*dm, dialogs, input({keys[0]}));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Пересчет койко-дней успешно завершен"));
    EXPECT_EQ(listText("errkd"), QStringLiteral("<none>"));
}

// A case the run could not take was never counted: it is listed, never
// marked, whatever became of the case before it.
TEST_F(BatchRuns, BedDayRecountNeverMarksACaseItCouldNotTake)
{
    struct Row {
        const char* nib;
        QDate in, out;  // of its one movement
        int expectedDirect;
    };
    // The UNTAKEN rows are refused at the take because it leaves DIRECT unchanged, so they keep 0
    // yet are listed; K-2 between them is still counted and marked 501, and the list keeps run
    // order.
    const QList<Row> rows = {
        {"K-1", d(1, 3, 2024), d(6, 3, 2024), 0},          // counted
        {"UNTAKEN-1", d(1, 3, 2024), d(6, 3, 2024), 0},
        {"K-2", d(9, 3, 2024), d(2, 3, 2024), 501},        // its count failed
        {"UNTAKEN-2", d(1, 3, 2024), d(6, 3, 2024), 0},
    };
    std::vector<qint64> keys;
    for (const Row& row : rows)
        keys.push_back(bedDayCase(row.nib, 0, row.in, row.out));
    m_db->connection().commitRestart();

    const BatchRunResult r = recountBedDays(*dm, dialogs, input(keys));

    EXPECT_TRUE(r.committed);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Row& row = rows[qsizetype(i)];
        SCOPED_TRACE(row.nib);
        EXPECT_EQ(column("DIRECT", keys[i]).toInt(), row.expectedDirect);
    }
    EXPECT_EQ(column("OUT_DATE", keys[0]).toDate(), d(6, 3, 2024));
    EXPECT_EQ(listText("errkd"), QStringLiteral("UNTAKEN-1\r\nK-2\r\nUNTAKEN-2\r\n"));
}

// ---- the passes after a DBF import ------------------------------------------------------

TEST_F(BatchRuns, ImportedCasesOfTheRunAreValidatedAndARecountedOneValidatedAgain)
{
    struct Row {
        const char* nib;
        int direct;
        int payType;
        QDate in, out;      // of its one movement
        bool ofTheRun;
        int expectedDirect;
    };
    // I-1 validates to 0, I-2 gets 1 for payment type 9, REFUSE-2 is refused and keeps 500, I-3 is
    // recounted and then validated to 1, and I-4's bad dates give 502; O-1 and O-2 are not passed
    // to the run, so their codes stay.
    const QList<Row> rows = {
        {"I-1", 500, 1, d(1, 3, 2019), d(8, 3, 2019), true, 0},
        {"I-2", 500, 9, d(1, 3, 2019), d(8, 3, 2019), true, 1},
        {"REFUSE-2", 500, 1, d(1, 3, 2019), d(8, 3, 2019), true, 500},
        // a count that failed before: recounted, then validated, not just cleared
        {"I-3", 501, 9, d(1, 3, 2019), d(8, 3, 2019), true, 1},
        {"I-4", 501, 1, d(9, 3, 2019), d(2, 3, 2019), true, 502},
        // an earlier run's cases are left alone
        {"O-1", 500, 1, d(1, 3, 2019), d(8, 3, 2019), false, 500},
        {"O-2", 501, 1, d(1, 3, 2019), d(8, 3, 2019), false, 501},
    };
    std::vector<exchange::DbfImportedCase> cases;
    std::vector<qint64> keys;
    for (const Row& row : rows) {
        QVariantMap c = validCaseRow(QString::fromLatin1(row.nib));
        c["DIRECT"] = row.direct;
        c["PAYTYPE_ID"] = row.payType;
        const int indef = insertCase(c);
        insertMovement(indef, movementRow("12", row.in, row.out, "J18.9"));
        keys.push_back(indef);
        if (row.ofTheRun)
            cases.push_back({QStringLiteral("001"), indef, QString::fromLatin1(row.nib)});
    }
    m_db->connection().commitRestart();

    // Records, in order, the three outcomes the passes report, while progress calls are ignored.
    struct Log : exchange::DbfImportPassLog {
        QStringList heard;
        void validated(const exchange::DbfImportedCase& c) override { heard << c.nib + QStringLiteral(" validated"); }
        void validationFailed(const exchange::DbfImportedCase& c) override
        {
            heard << c.nib + QStringLiteral(" validation failed");
        }
        void recountFailed(const exchange::DbfImportedCase& c) override { heard << c.nib + QStringLiteral(" recount failed"); }
        void progress(int, int) override {}
    } log;
    checkImportedCases(*dm, dialogs, cases, log);

    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Row& row = rows[qsizetype(i)];
        SCOPED_TRACE(row.nib);
        EXPECT_EQ(column("DIRECT", keys[i]).toInt(), row.expectedDirect);
    }
    // the validation pass first, in run order, then the recount
    EXPECT_EQ(log.heard, (QStringList{QStringLiteral("I-1 validated"), QStringLiteral("I-2 validated"),
                                      QStringLiteral("REFUSE-2 validation failed"),
                                      QStringLiteral("I-4 recount failed")}));
    // I-3's movement from 1 to 8 March counts 8 − 1 = 7 bed days.
    EXPECT_EQ(movementColumn(int(keys[3]), "KDFACT"), QVariantList{7});
}

// ---- cost recalculation ---------------------------------------------------------------------

TEST_F(BatchRuns, CostRecalculationListsWhatCannotBePricedAndLeavesAccountsAlone)
{
    QVariantMap old = validCaseRow(QStringLiteral("M-1"));
    old["OUT_DATE"] = d(8, 3, 2024);
    // An existing sum of 100 is set, so the test can see whether a failed pricing overwrites it.
    old["KSG"] = QStringLiteral("st99.999");  // no care level, no tariff: cannot be priced
    old["SUMMA"] = 100.0;
    const int indef = insertCase(old);
    insertMovement(indef, movementRow("12", d(1, 3, 2024), d(8, 3, 2024), "J18.9"));
    m_db->connection().commitRestart();

    const BatchRunResult r = recalcCostForPeriod(*dm, dialogs, input({indef}));

    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.failedNibs, QStringList{QStringLiteral("M-1")});
    const QString why = QStringLiteral("Нет уровня оказания медицинской помощи организации 001 на 08.03.2024 "
                                       "(таблица SPR_KSG_LPU_LEVELS пуста на эту дату)");
    // Each line of errmoney is the NIB, a tab, the reason, then CR LF.
    EXPECT_EQ(listText("errmoney"), QStringLiteral("M-1\t") + why + QStringLiteral("\r\n"));
    // The closing message gives the count of unpriced cases, each NIB with its reason, and the
    // list's path with native separators.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Пересчет стоимости завершен. Есть записи с ошибками\n"
                                                 "Не рассчитано случаев: 1\nM-1: ") +
                                      why + QStringLiteral("\nСписок случаев: ") +
                                      QDir::toNativeSeparators(QDir(folder.path()).filePath(QStringLiteral("errmoney150324"))));
    // The unpriced case keeps its old sum and stays without an account.
    EXPECT_EQ(column("SUMMA", indef).toDouble(), 100.0);
    EXPECT_TRUE(column("ACCOUNT", indef).isNull());
}

// ---- deletion ------------------------------------------------------------------------------------

class BatchDeletion : public BatchRuns {
protected:
    // A case with a movement carrying every list, its out-of-region row and
    // its money rows.
    static int caseWithEverything(const QString& nib, int listBase)
    {
        // Uses listBase for the operation lists, listBase + 1 for the diagnosis list and listBase
        // + 2 for the oncology list; bases 10 apart keep the rows of different cases from
        // overlapping.
        QVariantMap row = validCaseRow(nib);
        const int indef = insertCase(row);
        insertMovement(indef, movementRow("12", d(1, 3, 2024), d(6, 3, 2024), "C50.1",
                                   {{"OPER_LIST_ID", listBase}, {"MKB_LIST_ID", listBase + 1},
                                    {"ONK_SL_LIST", listBase + 2}}));
        // Four of the oncology tables get ID_POLY as text, while the ZNO tables get it as a
        // number.
        const QString onkText = QString::number(listBase + 2);
        exec("insert into PACINO (LPU, INDEF) values ('001', ?)", {indef});
        exec("insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (?, '001', 41, 10)", {indef});
        exec("insert into PACMOV_KSG (INDEF, N_KSG) values (?, 1)", {indef});
        exec("insert into KOEF_KSG (ID_INDEF, N_KSG) values (?, 1)", {indef});
        exec("insert into OPERLIST (ID, NOMK_ID) values (?, 'A16.20.032')", {listBase});
        for (const char* t : {"MED_DEV", "OPER_USL", "MR_USL_N"})
            exec(QStringLiteral("insert into %1 (ID) values (?)").arg(QString::fromLatin1(t)), {listBase});
        exec("insert into MKB_LIST (ID, MKB) values (?, 'C50.1')", {listBase + 1});
        exec("insert into ONK_SL (ID) values (?)", {listBase + 2});
        for (const char* t : {"DIAG_RSLT_MOV", "DIAG_CODE_MOV", "PROT_MOV", "CONS_MOV"})
            exec(QStringLiteral("insert into %1 (ID_POLY) values (?)").arg(QString::fromLatin1(t)), {onkText});
        for (const char* t : {"ZNO_PODOZRENIE", "ZNO_LECHENIE", "ZNO_LEK_PR"})
            exec(QStringLiteral("insert into %1 (ID_POLY) values (?)").arg(QString::fromLatin1(t)), {listBase + 2});
        return indef;
    }

    // Rows left that point at the case, table by table (empty: none).
    static QStringList rowsPointingAt(int indef, int listBase)
    {
        // Nineteen references, one per table that caseWithEverything fills, so a case left whole
        // reports all 19.
        struct Ref {
            const char* table;
            const char* column;
            QVariant key;
        };
        const QString onkText = QString::number(listBase + 2);
        const QList<Ref> refs = {
            {"PACIENT", "INDEF", indef}, {"PACMOV", "INDEF", indef}, {"PACINO", "INDEF", indef},
            {"KSG_MONEY", "INDEF", indef}, {"PACMOV_KSG", "INDEF", indef}, {"KOEF_KSG", "ID_INDEF", indef},
            {"OPERLIST", "ID", listBase}, {"MED_DEV", "ID", listBase}, {"OPER_USL", "ID", listBase},
            {"MR_USL_N", "ID", listBase}, {"MKB_LIST", "ID", listBase + 1}, {"ONK_SL", "ID", listBase + 2},
            {"DIAG_RSLT_MOV", "ID_POLY", onkText}, {"DIAG_CODE_MOV", "ID_POLY", onkText},
            {"PROT_MOV", "ID_POLY", onkText}, {"CONS_MOV", "ID_POLY", onkText},
            {"ZNO_PODOZRENIE", "ID_POLY", listBase + 2}, {"ZNO_LECHENIE", "ID_POLY", listBase + 2},
            {"ZNO_LEK_PR", "ID_POLY", listBase + 2},
        };
        QStringList left;
        for (const Ref& r : refs)
            if (m_db->scalar(QStringLiteral("select count(*) from %1 where %2 = ?")
                                 .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.column)),
                             {r.key})
                    .toInt()
                > 0)
                left << QString::fromLatin1(r.table);
        return left;
    }

    // deleteCases asks two questions, a warning and then a "Продолжить?" confirmation, so two Yes
    // answers are queued before a deletion that should go through.
    void answerYesTwice()
    {
        dialogs.answers.enqueue(DialogButton::Yes);
        dialogs.answers.enqueue(DialogButton::Yes);
    }
};

TEST_F(BatchDeletion, LeavesNoRowOfAnyTableThatRefersToADeletedCase)
{
    const int gone1 = caseWithEverything(QStringLiteral("D-1"), 91000);
    const int gone2 = caseWithEverything(QStringLiteral("D-2"), 91010);
    const int kept = caseWithEverything(QStringLiteral("D-3"), 91020);
    m_db->connection().commitRestart();
    answerYesTwice();

    const BatchRunResult r = deleteCases(*dm, dialogs, input({gone1, gone2}));

    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.done, 2);
    // The reads that follow see only what the deletion committed.
    m_db->connection().rollbackRestart();
    EXPECT_EQ(rowsPointingAt(gone1, 91000), QStringList());
    EXPECT_EQ(rowsPointingAt(gone2, 91010), QStringList());
    // The third case was not selected, so all 19 of its rows must remain.
    EXPECT_EQ(rowsPointingAt(kept, 91020).size(), 19);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Данные удалены"));
    ASSERT_GE(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Предупреждение"));
    EXPECT_TRUE(dialogs.shown[1].text.endsWith(QStringLiteral("Продолжить? ")));
}

TEST_F(BatchDeletion, EitherAnswerNoChangesNothing)
{
    const int indef = insertCase(validCaseRow(QStringLiteral("D-4")));
    m_db->connection().commitRestart();
    // A No to the first question stops at once; a Yes then No reaches the second; the count of
    // questions shown must equal the count of answers given.
    for (const QList<DialogButton>& answers :
         {QList<DialogButton>{DialogButton::No}, QList<DialogButton>{DialogButton::Yes, DialogButton::No}}) {
        dialogs.clear();
        for (DialogButton a : answers)
            dialogs.answers.enqueue(a);
        const BatchRunResult r = deleteCases(*dm, dialogs, input({indef}));
        // A declined run reports it and the case row is still there.
        EXPECT_TRUE(r.declined);
        EXPECT_EQ(dialogs.shown.size(), answers.size());
        EXPECT_EQ(column("INDEF", indef).toInt(), indef);
    }
}

TEST_F(BatchDeletion, AFailureTakesBackTheWholeDeletionWithoutAMessage)
{
    const int first = caseWithEverything(QStringLiteral("D-5"), 91030);
    const int refused = insertCase(validCaseRow(QStringLiteral("REFUSE-2")));
    m_db->connection().commitRestart();
    answerYesTwice();

    // The trigger refuses to delete REFUSE-2, so D-5, deleted earlier in the same run, must come
    // back with all 19 rows.
    const BatchRunResult r = deleteCases(*dm, dialogs, input({first, refused}));

    EXPECT_FALSE(r.committed);
    EXPECT_FALSE(r.failure.isEmpty());
    // No failure message follows; the failure is returned in the result only.
    EXPECT_EQ(dialogs.shown.size(), 2);  // the two questions only
    EXPECT_EQ(rowsPointingAt(first, 91030).size(), 19);
}

TEST_F(BatchDeletion, DissolvesTheAccountsOfThePeriodFirstAndKeepsCasesOfOtherAccounts)
{
    const int billed = insertCase(validCaseRow(QStringLiteral("D-6")));
    const int otherAccount = insertCase(validCaseRow(QStringLiteral("D-7")));
    // Account 71 covers March, inside the dissolution period below; account 72 covers April,
    // outside it.
    exec("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, PERIOD_BEG, PERIOD_END) values (71, ?, '001', ?, ?)",
         {d(5, 4, 2024), d(1, 3, 2024), d(31, 3, 2024)});
    exec("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, PERIOD_BEG, PERIOD_END) values (72, ?, '001', ?, ?)",
         {d(5, 5, 2024), d(1, 4, 2024), d(30, 4, 2024)});
    exec("update PACIENT set ACCOUNT = 71, AC_DATE = ? where INDEF = ?", {d(5, 4, 2024), billed});
    exec("update PACIENT set ACCOUNT = 72, AC_DATE = ? where INDEF = ?", {d(5, 5, 2024), otherAccount});
    m_db->connection().commitRestart();
    answerYesTwice();

    AccountDissolution dissolve;
    dissolve.organisations = {QStringLiteral("001")};
    dissolve.from = d(1, 3, 2024);
    dissolve.to = d(31, 3, 2024);
    // The dissolution goes with the deletion: the March account is removed and its case deleted,
    // while the case on account 72 is kept, so done is 1.
    const BatchRunResult r = deleteCases(*dm, dialogs, input({billed, otherAccount}), dissolve);

    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.done, 1);
    EXPECT_TRUE(column("INDEF", billed).isNull());
    EXPECT_EQ(column("ACCOUNT", otherAccount).toInt(), 72);
    EXPECT_EQ(scalar("select count(*) from ACCOUNT where ACCOUNT = 71").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from ACCOUNT where ACCOUNT = 72").toInt(), 1);
}

} // namespace
