// Bed days of the movements of a case.

#include "CaseFixture.h"

using namespace taven;
using namespace taven::test;

namespace {

// Tests the bed-day count that CalcBedDays writes into each movement's KDFACT column, and
// sometimes into OPER. The kCases table drives two tests. CardAndBatchCountTheSame stores each
// case through storeCase, opens it as card or batch datasets, runs CalcBedDays and reads the
// stored columns back. FromTypedMovements runs orderForBedDays and then countBedDays on in-memory
// movements. Other tests check that other cases are left alone, that a refusal gets profile 40,
// that open or reversed movements are refused with nothing written, and the perMovementDays walk.
// Each database test calls rollbackRestart after every case so stored rows do not carry into the
// next one.
TEST(BedDayRules, CountOfAPerMovementProfile)
{
    // Under the current regime 0 nights become 1 and 4 stay 4. Under the older regime 4 nights
    // become 5, while 0 still gives 1.
    EXPECT_EQ(perMovementCount(0, false), 1);
    EXPECT_EQ(perMovementCount(4, false), 4);
    EXPECT_EQ(perMovementCount(0, true), 1);
    EXPECT_EQ(perMovementCount(4, true), 5);
    // A missing date counts as the older regime, and so does any date up to 31.01.2005. From
    // 01.02.2005 on the current regime applies.
    EXPECT_TRUE(olderBedDayRegime(QDate()));
    EXPECT_TRUE(olderBedDayRegime(d(31, 1, 2005)));
    EXPECT_FALSE(olderBedDayRegime(d(1, 2, 2005)));
    // " 31" with a leading space is accepted. The prefix "3" and the longer "1100" are both
    // rejected, as is the summed profile "12".
    for (const char* p : {"31", "110", "111", " 31"})
        EXPECT_TRUE(isPerMovementProfile(QString::fromLatin1(p))) << p;
    for (const char* p : {"3", "12", "90", "1100", ""})
        EXPECT_FALSE(isPerMovementProfile(QString::fromLatin1(p))) << p;
}

// One movement to store. The default lpu "001" is the organisation that FromTypedMovements passes
// to countBedDays, so only a movement given another lpu counts as foreign.
struct Mov {
    const char* prof;
    QDate in, out;
    int oper = 0;
    const char* lpu = "001";
};

// An invalid outDate stores no OUT_DATE, and then the older regime applies. kdfact lists the
// expected count for each movement in table order. An empty oper leaves OPER unchecked.
struct BedCase {
    const char* name;
    int insur;
    QDate outDate;
    std::vector<Mov> movements;
    std::vector<int> kdfact;        // in the order of the movements
    std::vector<int> oper = {};     // when given
};

// Worked example: profile 12 over 01.03–05.03 and 05.03–08.03 sums 4 + 3 = 7 nights onto the later
// movement and writes 0 on the earlier one. Profile 90 gets 0. Under status 6 a third movement
// gets 0. Under the older regime OPER 1 moves from the first profile-12 movement to its latest
// one.
const BedCase kCases[] = {
    {"profile 31 of one day", 1, d(5, 3, 2019), {{"31", d(5, 3, 2019), d(5, 3, 2019)}}, {1}},
    {"profile 31 of four days", 1, d(5, 3, 2019), {{"31", d(1, 3, 2019), d(5, 3, 2019)}}, {4}},
    {"older regime, profile 31 of one day", 1, d(5, 3, 2004), {{"31", d(5, 3, 2004), d(5, 3, 2004)}}, {1}},
    {"older regime, profile 31 over four nights", 1, d(5, 3, 2004), {{"31", d(1, 3, 2004), d(5, 3, 2004)}}, {5}},
    {"discharge 31.01.2005 counts both days", 1, d(31, 1, 2005), {{"110", d(27, 1, 2005), d(31, 1, 2005)}}, {5}},
    {"discharge 01.02.2005 counts the nights", 1, d(1, 2, 2005), {{"110", d(28, 1, 2005), d(1, 2, 2005)}}, {4}},
    {"no discharge date on the case: older regime", 1, QDate(), {{"31", d(1, 3, 2019), d(5, 3, 2019)}}, {5}},
    {"one summed profile over two movements", 1, d(8, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {"12", d(5, 3, 2019), d(8, 3, 2019)}}, {0, 7}},
    {"two summed profiles", 1, d(8, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {"14", d(5, 3, 2019), d(8, 3, 2019)}}, {4, 3}},
    {"one summed movement of one day", 1, d(5, 3, 2019), {{"12", d(5, 3, 2019), d(5, 3, 2019)}}, {1}},
    {"per-movement: the same stay twice", 1, d(5, 3, 2019),
     {{"31", d(1, 3, 2019), d(5, 3, 2019)}, {"31", d(1, 3, 2019), d(5, 3, 2019)}}, {0, 4}},
    {"per-movement: a same-day stay, then from that day", 1, d(9, 3, 2019),
     {{"31", d(5, 3, 2019), d(5, 3, 2019)}, {"31", d(5, 3, 2019), d(9, 3, 2019)}}, {0, 4}},
    {"per-movement: a same-day stay on the discharge day", 1, d(5, 3, 2019),
     {{"31", d(1, 3, 2019), d(5, 3, 2019)}, {"111", d(5, 3, 2019), d(5, 3, 2019)}}, {4, 0}},
    {"per-movement beside a summed profile", 1, d(9, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {"31", d(5, 3, 2019), d(9, 3, 2019)}}, {4, 4}},
    {"status 6: summed 2 and 2 days", 6, d(5, 3, 2019),
     {{"12", d(1, 3, 2019), d(3, 3, 2019)}, {"14", d(3, 3, 2019), d(5, 3, 2019)}}, {2, 1}},
    {"status 6: a third movement gets nothing", 6, d(7, 3, 2019),
     {{"12", d(1, 3, 2019), d(3, 3, 2019)}, {"14", d(3, 3, 2019), d(5, 3, 2019)}, {"40", d(5, 3, 2019), d(7, 3, 2019)}},
     {2, 1, 0}},
    {"status 6: profile 31 of no night", 6, d(5, 3, 2019), {{"31", d(5, 3, 2019), d(5, 3, 2019)}}, {1}},
    {"status 6: summed movement of one day", 6, d(5, 3, 2019), {{"12", d(5, 3, 2019), d(5, 3, 2019)}}, {1}},
    {"older regime: OPER of the profile on its latest movement", 1, d(8, 3, 2004),
     {{"12", d(1, 3, 2004), d(5, 3, 2004), 1}, {"12", d(5, 3, 2004), d(8, 3, 2004), 0}, {"31", d(8, 3, 2004), d(8, 3, 2004), 1}},
     {0, 7, 1}, {0, 1, 1}},
    {"current regime keeps OPER", 1, d(8, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019), 1}, {"12", d(5, 3, 2019), d(8, 3, 2019), 0}}, {0, 7}, {1, 0}},
    {"profile 90 carries no days", 1, d(8, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {"90", d(5, 3, 2019), d(8, 3, 2019)}}, {4, 0}},
    // overlapping movements of one profile: the sum goes on the profile's
    // latest discharge, never on a movement of another profile
    {"overlapping movements of one profile", 1, d(10, 3, 2019),
     {{"14", d(28, 2, 2019), d(1, 3, 2019)}, {"12", d(1, 3, 2019), d(10, 3, 2019)}, {"12", d(2, 3, 2019), d(5, 3, 2019)}},
     {1, 12, 0}},
    // a movement of another organisation under the same key takes no sum
    {"movement of another organisation", 1, d(8, 3, 2019),
     {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {"12", d(5, 3, 2019), d(8, 3, 2019), 0, "033"}}, {4, 0}},
};

// Database fixture that stores cases for CalcBedDays to count.
class BedDays : public CaseRoutinesDb {
protected:
    // Inserts the case row, then every movement with the same KDFACT. The default 99 appears in no
    // expected row, so a movement the routine does not write still shows 99. Returns the case's
    // INDEF.
    int storeCase(int insur, const QDate& outDate, const std::vector<Mov>& movements, int kdfact = 99)
    {
        QVariantMap row{{"NIB", QStringLiteral("1")}, {"INSUR_C", insur}};
        // Leaving OUT_DATE out gives the case with no discharge date, which the table expects to
        // be counted under the older regime.
        if (outDate.isValid())
            row.insert("OUT_DATE", outDate);
        const int indef = insertCase(row);
        for (const Mov& m : movements)
            insertMovement(indef, movement(m.prof, m.in, m.out,
                                           {{"OPER", m.oper}, {"KDFACT", kdfact}, {"MESL", QStringLiteral("1201001")},
                                            {"LPU", QString::fromLatin1(m.lpu)}}));
        return indef;
    }
};

// Every row of kCases must give the same counts whether it is opened as a card or in a batch.
TEST_F(BedDays, CardAndBatchCountTheSame)
{
    for (bool batch : {false, true}) {
        for (const BedCase& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (batch ? " (batch)" : " (card)"));
            // The batch flag is set before the datasets are opened, so the opening and the count
            // both see the same mode.
            state().BatchRunning = batch;
            const int indef = storeCase(c.insur, c.outDate, c.movements);
            CaseDatasets ds = batch ? openBatch(indef) : openCard(indef);
            routines->CalcBedDays(ds.pacient, ds.pacmov);
            // Reads KDFACT from the database, so the test checks what was written, not only what
            // the dataset holds.
            EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), c.kdfact);
            if (!c.oper.empty()) {
                EXPECT_EQ(ints(movementColumn(indef, "OPER")), c.oper);
            }
            // the dataset shows what was stored
            EXPECT_TRUE(ds.pacmov.isActive());
            // After the count, the dataset must not be left in edit mode with unposted changes.
            EXPECT_FALSE(ds.pacmov.isEditing());
            // Sums KDFACT through the open dataset. For "one summed profile over two movements"
            // that is 0 + 7, which must equal the expected 7.
            int sum = 0;
            for (ds.pacmov.first(); !ds.pacmov.eof(); ds.pacmov.next())
                sum += ds.pacmov.value(QStringLiteral("KDFACT")).toInt();
            int expected = 0;
            for (int k : c.kdfact)
                expected += k;
            EXPECT_EQ(sum, expected);
            // Discards this case's rows, so the next row of the table starts without them.
            m_db->connection().rollbackRestart();
        }
    }
}

// A case of the same organisation and a billed case with ACCOUNT 5 under organisation 033 both
// hold a stale KDFACT of 7. Counting the third case must not touch them.
TEST_F(BedDays, CountingOneCaseLeavesOtherCasesAlone)
{
    // another case, of this and of another organisation, with stale counts and profile 90
    const int other = storeCase(1, d(8, 3, 2019),
                                {{"90", d(1, 3, 2019), d(5, 3, 2019)}, {"12", d(5, 3, 2019), d(8, 3, 2019)}}, 7);
    const int billed = storeCase(1, d(8, 3, 2019), {{"90", d(1, 3, 2019), d(5, 3, 2019), 0, "033"}}, 7);
    // Marks this case as billed.
    exec("update PACIENT set ACCOUNT = 5 where INDEF = ?", {billed});

    const int indef = storeCase(1, d(8, 3, 2019),
                                {{"90", d(1, 3, 2019), d(5, 3, 2019)}, {"12", d(5, 3, 2019), d(8, 3, 2019)}});
    CaseDatasets ds = openCard(indef);
    routines->CalcBedDays(ds.pacient, ds.pacmov);

    // Profile 90 gets 0. Profile 12 from 05.03 to 08.03 gets 3 nights.
    EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{0, 3}));
    EXPECT_EQ(ints(movementColumn(other, "KDFACT")), (std::vector<int>{7, 7}));
    EXPECT_EQ(ints(movementColumn(billed, "KDFACT")), (std::vector<int>{7}));
}

// A movement with no profile and refusal MESL 6400001 gets KDFACT 1 in both modes. Only the card
// path stores profile 40, and the batch path leaves PROF empty.
TEST_F(BedDays, CardGivesARefusalWithoutProfileProfile40)
{
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "card");
        state().BatchRunning = batch;
        const int indef = insertCase({{"NIB", QStringLiteral("1")}, {"INSUR_C", 1}, {"OUT_DATE", d(5, 3, 2019)}});
        insertMovement(indef, movement("", d(5, 3, 2019), d(5, 3, 2019), {{"MESL", QStringLiteral("6400001")}}));
        CaseDatasets ds = batch ? openBatch(indef) : openCard(indef);
        routines->CalcBedDays(ds.pacient, ds.pacmov);
        EXPECT_EQ(movementColumn(indef, "PROF"), (QVariantList{batch ? QString() : QStringLiteral("40")}));
        EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{1}));
        m_db->connection().rollbackRestart();
    }
}

// A second movement with no discharge date, for each combination of profile and insurance status.
TEST_F(BedDays, MovementWithoutDischargeFailsAndWritesNothing)
{
    for (const char* prof : {"31", "12"}) {
        for (int insur : {1, 6}) {
            SCOPED_TRACE(std::string(prof) + " status " + std::to_string(insur));
            const int indef = storeCase(insur, d(8, 3, 2019),
                                        {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {prof, d(5, 3, 2019), QDate()}});
            CaseDatasets ds = openCard(indef);
            // Only a summed profile under status 1 tolerates the open movement, and it counts the
            // 4 nights of the closed one.
            if (insur == 1 && QLatin1String(prof) == QLatin1String("12")) {
                // a summed profile still open counts the nights it has
                EXPECT_NO_THROW(routines->CalcBedDays(ds.pacient, ds.pacmov));
                EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{4, 0}));
            } else {
                // Every other combination raises DataError. KDFACT stays 99 even on the complete
                // first movement, so the case is written all or nothing.
                EXPECT_THROW(routines->CalcBedDays(ds.pacient, ds.pacmov), DataError);
                EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{99, 99}));
            }
            m_db->connection().rollbackRestart();
        }
    }
}

// The count itself, over typed movements in walk order: the same table.
TEST(BedDayCount, FromTypedMovements)
{
    // The count without the database, checked against the same table.
    for (const BedCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<CaseMovement> movements;
        for (const Mov& m : c.movements) {
            CaseMovement row;
            row.lpu = QString::fromLatin1(m.lpu);
            // pk is the 1-based table position. After orderForBedDays reorders the rows, pk - 1
            // maps each result back to table order.
            row.pk = qint64(movements.size()) + 1;
            row.prof = QString::fromLatin1(m.prof);
            row.dateIn = m.in;
            row.dateOut = m.out;
            row.mesl = QStringLiteral("1201001");
            row.oper = m.oper;
            // 99 also stands for "not written" here, through value_or(99) below.
            row.kdfact = 99;
            movements.push_back(row);
        }
        // countBedDays expects movements in walk order, and its result vectors are indexed in that
        // same order.
        orderForBedDays(movements);
        // Organisation "001" is the default of Mov, so the row stored under "033" counts as
        // another organisation.
        const BedDayCount count = countBedDays(movements, QStringLiteral("001"), c.insur, c.outDate);
        std::vector<int> kdfact(c.movements.size()), oper(c.movements.size());
        for (std::size_t i = 0; i < movements.size(); ++i) {
            kdfact[std::size_t(movements[i].pk - 1)] = count.kdfact[i].value_or(99);
            // A movement whose OPER the count leaves unset keeps its own OPER.
            oper[std::size_t(movements[i].pk - 1)] = count.oper[i].value_or(*movements[i].oper);
        }
        EXPECT_EQ(kdfact, c.kdfact);
        if (!c.oper.empty()) {
            EXPECT_EQ(oper, c.oper);
        }
    }
}

// A discharge before the admission is not counted as negative days: the
// count refuses the case and writes nothing.
TEST_F(BedDays, DischargeBeforeAdmissionIsRefused)
{
    // The second movement is admitted on 08.03 and discharged on 05.03.
    for (const char* prof : {"12", "31"}) {
        for (int insur : {1, 6}) {
            SCOPED_TRACE(std::string(prof) + " status " + std::to_string(insur));
            const int indef = storeCase(insur, d(8, 3, 2019),
                                        {{"12", d(1, 3, 2019), d(5, 3, 2019)}, {prof, d(8, 3, 2019), d(5, 3, 2019)}});
            CaseDatasets ds = openCard(indef);
            try {
                routines->CalcBedDays(ds.pacient, ds.pacmov);
                ADD_FAILURE() << "counted";
            } catch (const DataError& e) {
                // The message names the profile and gives the two dates in the order admission,
                // then discharge.
                EXPECT_EQ(e.text(), QStringLiteral("Дата выписки раньше даты поступления (профиль %1, 08.03.2019 - 05.03.2019)")
                                        .arg(QString::fromLatin1(prof)));
            }
            // The valid first movement also keeps 99, because the whole case is refused.
            EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{99, 99}));
            // The dataset stays open after the exception.
            EXPECT_TRUE(ds.pacmov.isActive());
            m_db->connection().rollbackRestart();
        }
    }
}

// perMovementDays takes each movement's dates and its own count, and returns the days each
// movement keeps.
TEST_F(BedDays, PerMovementWalk)
{
    // counts holds each movement's own count, and days holds the expected result.
    struct Walk {
        const char* name;
        QList<MovementDates> dates;
        QList<int> counts;
        QList<int> days;
    };
    // With the same stay given three times, only the last one keeps its 4 days. A same-day stay on
    // the discharge day of the previous stay has a count of 1 but gets 0, while the stays on
    // either side keep 4.
    const Walk walks[] = {
        {"one", {{d(1, 3, 2019), d(5, 3, 2019)}}, {4}, {4}},
        {"chain", {{d(1, 3, 2019), d(5, 3, 2019)}, {d(5, 3, 2019), d(9, 3, 2019)}}, {4, 4}, {4, 4}},
        {"same stay thrice",
         {{d(1, 3, 2019), d(5, 3, 2019)}, {d(1, 3, 2019), d(5, 3, 2019)}, {d(1, 3, 2019), d(5, 3, 2019)}},
         {4, 4, 4},
         {0, 0, 4}},
        {"same-day stay on the discharge day, then on",
         {{d(1, 3, 2019), d(5, 3, 2019)}, {d(5, 3, 2019), d(5, 3, 2019)}, {d(5, 3, 2019), d(9, 3, 2019)}},
         {4, 1, 4},
         {4, 0, 4}},
    };
    for (const Walk& w : walks) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(perMovementDays(w.dates, w.counts), w.days);
    }
}

}  // namespace
