// What each picker mode hands back, the MES rule, and empty results when
// nothing is picked.

#include "SpravFixture.h"

using namespace taven;
using taven::test::SpravTest;

namespace {

class SpravPicks : public SpravTest {
protected:
    void SetUp() override
    {
        SpravTest::SetUp();
        // Profiles '40' and '12' are the two profiles that the MES rule tests open their movements
        // with.
        exec("insert into PROF_ALL (PROF, PROFNAME) values ('40', 'Хирургия')");
        exec("insert into PROF_ALL (PROF, PROFNAME) values ('12', 'Терапия')");
        // There are two doctors of different organisations. Mode 45 is expected to list one row,
        // and the picker test stands on code '77'.
        exec("insert into DOCTORS (LPU, CODE, SNAME) values ('001', '77', 'Петров')");
        exec("insert into DOCTORS (LPU, CODE, SNAME) values ('125', '88', 'Сидоров')");
        // The name is stored padded with spaces, and mode 425 hands back the trimmed name "РОСНО"
        // rather than the code 50.
        exec("insert into SMO_INO (COD, NAME, OGRN) values (50, '  РОСНО  ', '1027739')");
        exec("insert into SUBITEMSMKB (MKB, MKB_NAME) values ('A01', 'Тиф')");
        exec("insert into SUBITEMSMKB (MKB, MKB_NAME) values ('C50.1 ', 'Новообразование')");
        // Under open()'s default date only '27' is listed, and mode 428 picks it. On 2011-08-01
        // both ranges (2010–2030 and 2000–2011) hold, which gives two rows.
        exec("insert into SPR_SPEC (COD, NAMESPEC, DATE_BEGIN, DATE_END) values"
             " ('27 ', 'Хирургия', '2010-01-01', '2030-12-31')");
        exec("insert into SPR_SPEC (COD, NAMESPEC, DATE_BEGIN, DATE_END) values"
             " ('15', 'Фельдшер', '2000-01-01', '2011-12-31')");
        exec("insert into SPR_NOMK_OPER_202301 (ID, NAME) values ('A16.01 ', 'Операция')");
        exec("insert into SPR_VID_HMP (ID, NAME, DATE_BEGIN, DATE_END) values"
             " ('05 ', 'Абдоминальная хирургия', '2021-01-01', '2099-12-31')");
        // '670001' stays valid to 3000-12-31 while '670002' ended in 2020, so the organisation
        // list keeps one row.
        exec("insert into SPR_F003 (MCOD, NAM_MOK, DATE_BEGIN, DATE_END) values"
             " ('670001', 'ГБ 1', '2015-01-01', '3000-12-31')");
        exec("insert into SPR_F003 (MCOD, NAM_MOK, DATE_BEGIN, DATE_END) values"
             " ('670002', 'ГБ 2', '2015-01-01', '2020-12-31')");
        exec("insert into SPR_SH_202401 (COD, NAME) values ('sh0001 ', 'Схема')");
        exec("insert into SPR_OTDELENIE (COD, NAME) values ('3 ', 'Хирургическое')");
        exec("insert into SPR_V027 (COD, NAME) values (2, 'Острое')");
        exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME, DATE_BEGIN, DATE_END) values"
             " (97, 'Терапия', '2011-01-01', '2099-12-31')");
        exec("insert into V021_SPEC (COD_SPEC, SPEC_NAME) values (76, 'Терапия')");
        // The same pair is inserted twice, and the distinct list of mode 171220192 is expected to
        // show one row, not two.
        exec("insert into V021_SPEC (COD_SPEC, SPEC_NAME) values (76, 'Терапия')");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (3, 'Согаз')");
    }
};

// One row of the table-driven pick test: the mode to open, the field and value to move to, and the
// code the pick must return, trimmed of the stored spaces (e.g. 'C50.1 ' comes back as "C50.1").
struct PickCase {
    int mode;
    const char* field;  // row to stand on
    QVariant value;
    const char* code;   // the code handed back
};

TEST_F(SpravPicks, EveryPickerModeHandsBackTheCodeOfItsRow)
{
    // Mode 46 is the control case: the book opens and moves to the row, yet the pick returns an
    // empty code.
    const PickCase cases[] = {
        {41, "LPU", QStringLiteral("125"), "125"},
        {42, "PROF", QStringLiteral("12"), "12"},
        {44, "MKB", QStringLiteral("C50.1 "), "C50.1"},
        {45, "CODE", QStringLiteral("77"), "77"},
        {425, "COD", 50, "РОСНО"},
        {428, "COD", QStringLiteral("27 "), "27"},
        {438, "ID", QStringLiteral("A16.01 "), "A16.01"},
        {442, "ID", QStringLiteral("05 "), "05"},
        {2122020, "MCOD", QStringLiteral("670001"), "670001"},
        {11012018, "COD", QStringLiteral("sh0001 "), "sh0001"},
        {12042018, "COD", QStringLiteral("3 "), "3"},
        {29102018, "COD", 2, "2"},
        {171220191, "ID", 97, "97"},
        {171220192, "CODE", 76, "76"},
        {46, "COMPANY_ID", 3, ""},  // a list that hands nothing back
    };
    for (const PickCase& c : cases) {
        // Each mode is checked with both pick gestures on a freshly opened book, so state left by
        // one pick cannot carry into the next.
        for (SpravBook::PickBy by : {SpravBook::PickBy::DoubleClick, SpravBook::PickBy::Enter}) {
            SCOPED_TRACE(testing::Message() << "mode " << c.mode << (by == SpravBook::PickBy::Enter ? " Enter" : ""));
            auto book = open(c.mode);
            go(*book, c.field, c.value);
            EXPECT_EQ(pickedCode(*book, by), QString::fromUtf8(c.code));
            book->finish();
        }
    }
    // No mode may raise a dialog while picking. On failure the shown texts are printed, joined
    // with '|'.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SpravPicks, ListsHoldOnlyTheRowsOfTheirCondition)
{
    struct Case {
        int mode;
        int rows;
    } cases[] = {
        {45, 1},        // doctors of the working organisation only
        {428, 1},       // specialties valid on the caller's date
        {2122020, 1},   // organisations still open (31.12.3000)
        {171220192, 1}, // distinct pairs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto book = open(c.mode);
        ASSERT_NE(book->dataset(), nullptr);
        EXPECT_EQ(book->dataset()->recordCount(), c.rows);
    }
    // the specialty list follows the date the caller gives
    auto old = open(428, QDate(2011, 8, 1));
    EXPECT_EQ(old->dataset()->recordCount(), 2);
}

TEST_F(SpravPicks, EmptyListHandsBackNothing)
{
    // With the diagnosis table emptied there is no row to stand on, and the pick yields a null
    // string.
    exec("delete from SUBITEMSMKB");
    auto book = open(44);
    EXPECT_EQ(pickedCode(*book), QString());
}

// Adds two MES rows for profile '40', both valid from 2000 to 2999, so that only the profile rule
// decides which one is accepted.
class SpravMesRule : public SpravPicks {
protected:
    void SetUp() override
    {
        SpravPicks::SetUp();
        for (const char* mes : {"4000001", "6400001"})
            exec("insert into MES_ALL_NEW (PROF, LPU_RANG, MES, DATE_BEGIN, DATE_END) values"
                 " ('40', 1, ?, '2000-01-01', '2999-12-31')",
                 {QString::fromLatin1(mes)});
    }
};

TEST_F(SpravMesRule, ProfileFortyTakesOnlyItsOwnMesOnDoubleClick)
{
    // The movement's profile '40' and its date are what the MES list and its rule read.
    openMovement(QStringLiteral("40"), QDate(2025, 3, 1));
    auto book = open(43);
    go(*book, "MES", QStringLiteral("4000001"));
    // A refused double click leaves the form open and shows exactly one message.
    EXPECT_EQ(pickedCode(*book), QStringLiteral("<refused>")) << "the form stays open";
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("мес должен соответствовать профилю! "));

    go(*book, "MES", QStringLiteral("6400001"));
    EXPECT_EQ(pickedCode(*book), QStringLiteral("6400001"));

    // Enter hands the MES back without the rule
    go(*book, "MES", QStringLiteral("4000001"));
    // Enter returns the MES refused above without a new message, so the dialog count stays at 1.
    EXPECT_EQ(pickedCode(*book, SpravBook::PickBy::Enter), QStringLiteral("4000001"));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(SpravMesRule, OtherProfilesTakeAnyMes)
{
    // With profile '12', the same MES that profile '40' refused is accepted silently.
    openMovement(QStringLiteral("12"), QDate(2025, 3, 1));
    auto book = open(43);
    go(*book, "MES", QStringLiteral("4000001"));
    EXPECT_EQ(pickedCode(*book), QStringLiteral("4000001"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SpravMesRule, ClosingAnyModeClosesTheMesTable)
{
    // The MES table is opened by hand before a mode that never uses it, to show that finish()
    // closes it regardless.
    dm->sets.mesall.open();
    auto book = open(49);  // a list that never uses it
    book->finish();
    EXPECT_FALSE(dm->sets.mesall.isActive());
}

}  // namespace
