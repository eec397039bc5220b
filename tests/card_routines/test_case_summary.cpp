// Summary columns of the case row, the high-tech and the malignancy flags.

#include "CaseFixture.h"

using namespace taven;
using namespace taven::test;

namespace {

// One movement to store. Its profile also builds the movement's MESL ("<prof>01001") and MKB
// ("M<prof>"), so a row's expected OUT_MES and OUT_MKB follow from the profile that wins. lpu
// defaults to "001"; rows give "033" for movements of another organisation.
struct Mov {
    const char* prof;
    QDate in, out;
    // A QVariant, so a row can store a null bed-day count.
    QVariant kdfact;
    const char* lpu = "001";
};

// Fixture for the summary tests: it stores a case whose summary columns hold stale values and
// reads those columns back in one fixed order.
class CaseSummary : public CaseRoutinesDb {
protected:
    // A case whose summary columns hold stale values.
    int storeCase(const std::vector<Mov>& movements)
    {
        // The stale values (year 2000 dates, "XX", "0000000", "Z00", 99) match nothing a movement
        // yields, so any column the routine leaves alone still shows them. The `unchanged` list in
        // the first test repeats exactly these values.
        const int indef = insertCase({{"NIB", QStringLiteral("1")}, {"OUT_DATE", d(1, 1, 2000)},
                                      {"OUT_PROF", QStringLiteral("XX")}, {"OUT_MES", QStringLiteral("0000000")},
                                      {"OUT_MKB", QStringLiteral("Z00")}, {"OUT_KDFACT", 99},
                                      {"IN_DATE", d(1, 1, 2000)}});
        // Example: profile "14" stores MESL "1401001" and MKB "M14", which are what the
        // two-movement row expects in OUT_MES and OUT_MKB.
        for (const Mov& m : movements)
            insertMovement(indef, movement(m.prof, m.in, m.out,
                                           {{"KDFACT", m.kdfact},
                                            {"MESL", QString::fromLatin1(m.prof) + QStringLiteral("01001")},
                                            {"MKB", QStringLiteral("M%1").arg(QString::fromLatin1(m.prof))},
                                            {"LPU", QString::fromLatin1(m.lpu)}}));
        return indef;
    }

    // Reads the columns in the order of each row's `expected` list. Nulls are replaced by
    // QVariant() so that a null date or number compares equal to the untyped null the rows write.
    QVariantList summary(Dataset& p)
    {
        QVariantList out;
        for (const char* f : {"OUT_DATE", "OUT_PROF", "OUT_MES", "OUT_MKB", "OUT_KDFACT", "IN_DATE"}) {
            const QVariant v = p.value(QString::fromLatin1(f));
            out << (v.isNull() ? QVariant() : v);
        }
        return out;
    }
};

// Worked example, "two movements": OUT_DATE 08.03, profile, MES and MKB come from the last
// movement (14), IN_DATE 01.03 from the first, and OUT_KDFACT sums 4 + 3 = 7. In the
// own-organisation row the "033" movement still adds to the bed days (4 + 5 = 9), while the
// discharge columns come from the last "001" movement, 12.
TEST_F(CaseSummary, ColumnsFromTheDischargeMovement)
{
    struct Row {
        const char* name;
        std::vector<Mov> movements;
        QVariantList expected;  // OUT_DATE, OUT_PROF, OUT_MES, OUT_MKB, OUT_KDFACT, IN_DATE
    };
    // Rows whose movements all belong to another organisation, or that have none, expect the
    // summary untouched.
    const QVariantList unchanged{d(1, 1, 2000), "XX", "0000000", "Z00", 99, d(1, 1, 2000)};
    // On one-day stays profile 31 wins whatever its storage order. Without it, the movement stored
    // last (14) supplies the columns. Bed days that are all null give a null OUT_KDFACT, not 0.
    const Row rows[] = {
        {"two movements",
         {{"12", d(1, 3, 2019), d(5, 3, 2019), 4}, {"14", d(5, 3, 2019), d(8, 3, 2019), 3}},
         {d(8, 3, 2019), "14", "1401001", "M14", 7, d(1, 3, 2019)}},
        {"one day: profile 31 stored first",
         {{"31", d(5, 3, 2019), d(5, 3, 2019), 1}, {"12", d(5, 3, 2019), d(5, 3, 2019), 0}},
         {d(5, 3, 2019), "31", "3101001", "M31", 1, d(5, 3, 2019)}},
        {"one day: profile 31 stored last",
         {{"12", d(5, 3, 2019), d(5, 3, 2019), 0}, {"31", d(5, 3, 2019), d(5, 3, 2019), 1}},
         {d(5, 3, 2019), "31", "3101001", "M31", 1, d(5, 3, 2019)}},
        {"one day without a per-movement profile",
         {{"12", d(5, 3, 2019), d(5, 3, 2019), 1}, {"14", d(5, 3, 2019), d(5, 3, 2019), 0}},
         {d(5, 3, 2019), "14", "1401001", "M14", 1, d(5, 3, 2019)}},
        {"bed days all unknown",
         {{"12", d(1, 3, 2019), d(5, 3, 2019), QVariant()}},
         {d(5, 3, 2019), "12", "1201001", "M12", QVariant(), d(1, 3, 2019)}},
        {"discharge movement of the case's own organisation",
         {{"12", d(1, 3, 2019), d(5, 3, 2019), 4}, {"14", d(5, 3, 2019), d(10, 3, 2019), 5, "033"}},
         {d(5, 3, 2019), "12", "1201001", "M12", 9, d(1, 3, 2019)}},
        {"only movements of another organisation",
         {{"12", d(1, 3, 2019), d(5, 3, 2019), 4, "033"}, {"14", d(5, 3, 2019), d(8, 3, 2019), 3, "033"}},
         unchanged},
        {"no movements", {}, unchanged},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row must be in edit mode before FillCaseSummary is called; see
        // NeedsTheRowInEditMode.
        CaseDatasets c = openCard(storeCase(row.movements));
        c.pacient.edit();
        routines->FillCaseSummary(c.pacient);
        EXPECT_EQ(summary(c.pacient), row.expected);
        EXPECT_TRUE(c.pacient.isEditing());  // the caller posts
        // Cancelling the edit and rolling back means the next row starts without this row's case.
        c.pacient.cancel();
        m_db->connection().rollbackRestart();
    }
}

TEST_F(CaseSummary, NeedsTheRowInEditMode)
{
    CaseDatasets c = openCard(storeCase({{"12", d(1, 3, 2019), d(5, 3, 2019), 4}}));
    // Without edit() the routine throws DataError instead of filling the row.
    EXPECT_THROW(routines->FillCaseSummary(c.pacient), DataError);
}

// VMP starts as "77". The rows expect "99" when any movement has both a kind and a nonzero method,
// and null otherwise: "method 0" and "no kind" both give null.
TEST_F(CaseSummary, HighTechFlag)
{
    struct Row {
        const char* name;
        QList<QPair<QVariant, QVariant>> movements;  // VID_HMP, METOD_HMP
        QVariant vmp;
    };
    const QVariant none;
    const Row rows[] = {
        {"no high-tech movement", {{none, none}, {none, none}}, none},
        {"one", {{"09.00.1", 5}, {none, none}}, "99"},
        {"two", {{"09.00.1", 5}, {"09.00.2", 6}}, "99"},
        {"method 0", {{"09.00.1", 0}}, none},
        {"no kind", {{none, 5}}, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int indef = insertCase({{"NIB", QStringLiteral("1")}, {"VMP", QStringLiteral("77")}});
        QDate day = d(1, 3, 2019);
        // Each movement lasts two days and starts where the previous one ended, 01.03–03.03 then
        // 03.03–05.03.
        for (const auto& [kind, method] : row.movements) {
            insertMovement(indef, movement("12", day, day.addDays(2), {{"VID_HMP", kind}, {"METOD_HMP", method}}));
            day = day.addDays(2);
        }
        CaseDatasets c = openBatch(indef);
        c.pacient.edit();
        routines->CalcVmpFlag(c.pacient);
        const QVariant vmp = c.pacient.value(QStringLiteral("VMP"));
        EXPECT_EQ(vmp.isNull() ? QVariant() : vmp, row.vmp);
        // The stored VMP is still "77": CalcVmpFlag changes only the dataset row and leaves
        // posting to the caller.
        EXPECT_EQ(scalar("select VMP from PACIENT where INDEF = ?", {indef}), QVariant(QStringLiteral("77")));
        c.pacient.cancel();
        m_db->connection().rollbackRestart();
    }
}

// PRIZ_ZNO starts at 5, so either expected value, 0 or 1, proves a write. The rows expect C codes
// to count from 2020 discharges, or earlier only with a suspicion of 1. D46 counts from 2021 or
// with a suspicion. D09.99 counts from 01.01.2020 exactly. In 2020 D00 counts and D10 does not. In
// 2021 D45 and D47.99 count and D48.0 does not. Without a discharge date, only the suspicion sets
// the flag.
TEST_F(CaseSummary, MalignancyFlag)
{
    struct Row {
        QDate out;
        const char* mkb;
        QVariant suspicion;  // POD_ZNO of a referral of the movement; null: none
        int flag;
    };
    const QVariant none;
    const Row rows[] = {
        {d(15, 6, 2020), "C50.1", none, 1},   {d(15, 6, 2019), "C50.1", none, 0},
        {d(15, 6, 2019), "C50.1", 1, 1},      {d(15, 6, 2019), "C50.1", 0, 0},
        {d(15, 6, 2021), "D46.2", none, 1},   {d(15, 6, 2020), "D46.2", none, 0},
        {d(15, 6, 2020), "D46.2", 1, 1},      {d(1, 1, 2020), "D09.99", none, 1},
        {d(31, 12, 2019), "D09.99", none, 0}, {d(15, 6, 2020), "D00", none, 1},
        {d(15, 6, 2020), "D10", none, 0},     {d(15, 6, 2021), "D45", none, 1},
        {d(15, 6, 2021), "D47.99", none, 1},  {d(15, 6, 2021), "D48.0", none, 0},
        {QDate(), "C50.1", none, 0},          {QDate(), "J18.9", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mkb) + " " + row.out.toString(QStringLiteral("dd.MM.yyyy")).toStdString());
        QVariantMap caseRow{{"NIB", QStringLiteral("1")}, {"PRIZ_ZNO", 5}};
        // Without a date, OUT_DATE is left out of the inserted row rather than given a value.
        if (row.out.isValid())
            caseRow.insert("OUT_DATE", row.out);
        const int indef = insertCase(caseRow);
        // ONK_SL_LIST 9001 is the ID_POLY under which the suspicion row is stored below, which
        // links that referral to this movement.
        insertMovement(indef, movement("12", d(1, 1, 2019), d(2, 1, 2019),
                                       {{"MKB", QString::fromLatin1(row.mkb)}, {"ONK_SL_LIST", 9001}}));
        if (!row.suspicion.isNull())
            exec("insert into ZNO_PODOZRENIE (ID_POLY, POD_ZNO) values (9001, ?)", {row.suspicion});
        CaseDatasets c = openCard(indef);
        // Called with the row not in edit mode. It writes PRIZ_ZNO to the table itself, so the
        // result is read with SQL, and the dataset must stay out of edit mode.
        routines->CalcPrizZno(c.pacient);
        EXPECT_FALSE(c.pacient.isEditing());
        EXPECT_EQ(scalar("select PRIZ_ZNO from PACIENT where INDEF = ?", {indef}).toInt(), row.flag);
        m_db->connection().rollbackRestart();
    }
}

// The period goes by the stored discharge date; the pending change is posted
// with the flag.
TEST_F(CaseSummary, MalignancyFlagReadsTheStoredDischarge)
{
    // The stored discharge, 15.06.2019, gives 0 for C50.1; the pending edit to 15.06.2020 would
    // give 1.
    const int indef = insertCase({{"NIB", QStringLiteral("1")}, {"OUT_DATE", d(15, 6, 2019)}});
    insertMovement(indef, movement("12", d(1, 6, 2019), d(15, 6, 2019), {{"MKB", QStringLiteral("C50.1")}}));
    CaseDatasets c = openCard(indef);
    c.pacient.edit();
    c.pacient.setValue(QStringLiteral("OUT_DATE"), d(15, 6, 2020));
    // The first call judges the stored 2019 date and writes 0, and it also posts the pending
    // OUT_DATE. The second call then reads 2020 and writes 1.
    routines->CalcPrizZno(c.pacient);
    EXPECT_EQ(scalar("select PRIZ_ZNO from PACIENT where INDEF = ?", {indef}).toInt(), 0);
    EXPECT_EQ(scalar("select OUT_DATE from PACIENT where INDEF = ?", {indef}).toDate(), d(15, 6, 2020));
    routines->CalcPrizZno(c.pacient);
    EXPECT_EQ(scalar("select PRIZ_ZNO from PACIENT where INDEF = ?", {indef}).toInt(), 1);
}

// The stored summary and the malignancy flag of a case written in one go:
// with movements both, without any the flag alone.
TEST_F(CaseSummary, StoredSummaryWritesTheFlagWithTheColumns)
{
    struct Row {
        // With no MKB, no movement is stored for that row.
        const char* mkb;  // of the one movement; null: no movement
        QVariantList expected;  // OUT_DATE, OUT_PROF, OUT_MES, OUT_MKB, OUT_KDFACT, IN_DATE, PRIZ_ZNO
    };
    const Row rows[] = {
        {"C50.1", {d(20, 6, 2020), "12", "1201001", "C50.1", 5, d(15, 6, 2020), 1}},
        {"J18.9", {d(20, 6, 2020), "12", "1201001", "J18.9", 5, d(15, 6, 2020), 0}},
        {nullptr, {d(1, 1, 2000), "XX", "0000000", "Z00", 99, d(1, 1, 2000), 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mkb ? row.mkb : "no movement");
        const int indef = insertCase({{"NIB", QStringLiteral("1")}, {"OUT_DATE", d(1, 1, 2000)},
                                      {"OUT_PROF", QStringLiteral("XX")}, {"OUT_MES", QStringLiteral("0000000")},
                                      {"OUT_MKB", QStringLiteral("Z00")}, {"OUT_KDFACT", 99},
                                      {"IN_DATE", d(1, 1, 2000)}, {"PRIZ_ZNO", 5}});
        if (row.mkb)
            insertMovement(indef, movement("12", d(15, 6, 2020), d(20, 6, 2020),
                                           {{"KDFACT", 5}, {"MESL", QStringLiteral("1201001")},
                                            {"MKB", QString::fromLatin1(row.mkb)}, {"LPU", QStringLiteral("001")}}));
        // C50.1 yields flag 1, which shows that the new OUT_DATE 20.06.2020 is used: the stale
        // 2000 date would give 0, as 2019 does in MalignancyFlag. The no-movement row leaves the
        // other columns stale but still writes PRIZ_ZNO 0 over the 5.
        routines->storeSummary({QStringLiteral("001"), indef}, CaseRoutines::MalignancyDate::NewSummary);
        QVariantList stored;
        for (const char* f : {"OUT_DATE", "OUT_PROF", "OUT_MES", "OUT_MKB", "OUT_KDFACT", "IN_DATE", "PRIZ_ZNO"}) {
            const QByteArray sql = QByteArray("select ") + f + " from PACIENT where INDEF = ?";
            QVariant v = scalar(sql.constData(), {indef});
            // String columns are trimmed so that trailing padding in a stored value cannot spoil
            // the comparison.
            if (v.typeId() == QMetaType::QString)
                v = v.toString().trimmed();
            stored << v;
        }
        EXPECT_EQ(stored, row.expected);
        m_db->connection().rollbackRestart();
    }
}

}  // namespace
