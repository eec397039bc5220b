// The card's set-up, Cancel and OK over a small database: the stored rows of
// a full save, the derived outcome and result codes, the stops, the special
// case, and the field rules that read the database.

#include "../card_routines/CaseFixture.h"

#include "card/CaseSave.h"
#include "card/LpuSel.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "ksg/KsgTables.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <chrono>

using namespace taven;
using namespace taven::test;

namespace {

// Converts UTF-8 literals for the Cyrillic names and messages; l below converts Latin-1 literals
// for column names, parameters and codes.
QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

// Fixture over the shared case database. It adds the rows the derivations read and gives each test
// a fresh card on the data module and the scripted dialogs, whose queued answers and shown texts
// the tests inspect.
class CardSaveDb : public CaseRoutinesDb {
protected:
    static void SetUpTestSuite()
    {
        // The base suite set-up runs first so the tables filled below are in place. The EFFECT and
        // RESULT values the save tests expect (3 and 7, 4 and 8, and result 15 for the refusal)
        // are values stored in these rows.
        CaseRoutinesDb::SetUpTestSuite();
        // status, effect, result, v009, v012
        const int rows[][5] = {{2, 3, 0, 102, 0}, {2, 0, 7, 0, 101}, {6, 0, 15, 0, 302},
                               {1, 4, 0, 0, 101}, {1, 0, 8, 102, 0}};
        for (const auto& r : rows)
            exec("insert into SPR_V009_V012 (STATUS, EFFECT, RESULT, V009, V012) values (?, ?, ?, ?, ?)",
                 {r[0], r[1], r[2], r[3], r[4]});
        // KONTING codes 1 and 10, the contingents that fillHeader and the refusal and set-up tests
        // store on their cases.
        for (int k : {1, 10})
            exec("insert into KONTING (CODE, TYPEK, COD_O, COD_S) values (?, 1, 1, 1)", {k});
        // Committing lets these rows survive the rollbackRestart calls the tests use to discard
        // uncommitted work.
        m_db->connection().commitRestart();
    }

    void SetUp() override
    {
        // Both flags are shared state the card reads or sets (fillFromPreviousCase sets
        // PersonLookupDone), so resetting them keeps one test's values out of the next.
        CaseRoutinesDb::SetUp();
        state().CaseIsNew = false;
        state().PersonLookupDone = false;
        card = std::make_unique<CaseCardData>(*dm, dialogs);
    }
    void TearDown() override
    {
        // The card goes first, in reverse of SetUp, so it is destroyed before the base teardown
        // runs.
        card.reset();
        CaseRoutinesDb::TearDown();
    }

    // The card on a stored case (Edit) or on a new one (Add, indef 0).
    void openCard(int indef)
    {
        // Reopens qPacient the way the case list holds it, filtered on organisation 001, and sets
        // CaseIsNew by whether a stored case or a new row is opened. setUp must then report
        // complete; on failure the last dialog text is printed.
        Dataset& p = dm->sets.qPacient;
        p.close();
        // as the case list holds it: the cases of the organisation
        p.setSql(l("select * from PACIENT where LPU = :lpu order by INDEF"));
        p.setParam(l("lpu"), l("001"));
        p.open();
        state().CaseIsNew = indef == 0;
        // A stored case outside organisation 001 is not in this query, so locate fails and the
        // assertion ends the helper.
        if (indef) {
            ASSERT_TRUE(p.locate(l("INDEF"), indef));
        }
        if (indef == 0) {
            p.append();
            p.setValue(l("LPU"), l("001"));
        }
        setup = card->setUp();
        ASSERT_TRUE(setup.complete) << dialogs.lastText().toStdString();
    }

    void fillHeader(int insur, const char* rezobr, const char* ishod)
    {
        // Fills the header fields the save checks read. Series, number and patronymic are given
        // and KONTING is 1, which by the rules tests gives no special-case digits. Result and
        // outcome come in as text and are stored as ints, so "102" stores 102.
        Dataset& p = dm->sets.qPacient;
        p.setValue(l("NIB"), l("500"));
        p.setValue(l("SUR_NAME"), u("Петров"));
        p.setValue(l("FIRST_NAME"), u("Иван"));
        p.setValue(l("LAST_NAME"), u("Ильич"));
        p.setValue(l("BDATE"), d(2, 3, 1960));
        p.setValue(l("SERIA"), l("AB"));
        p.setValue(l("NUMBER"), l("123"));
        p.setValue(l("INSUR_C"), insur);
        p.setValue(l("KONTING"), 1);
        p.setValue(l("REZOBR"), QString::fromLatin1(rezobr).toInt());
        p.setValue(l("ISHOD"), QString::fromLatin1(ishod).toInt());
    }

    void addMovement(const char* prof, const QDate& in, const QDate& out, const char* mes, bool post = true)
    {
        // Appends a movement to the grid's dataset. An invalid out date leaves DATE_OUT unset, and
        // post false leaves the row in editing, so a test can check that OK posts what is still
        // being typed.
        Dataset& m = dm->sets.qpacmov;
        m.append();
        m.setValue(l("PROF"), l(prof));
        m.setValue(l("DATE_IN"), in);
        if (out.isValid())
            m.setValue(l("DATE_OUT"), out);
        m.setValue(l("MESL"), l(mes));
        m.setValue(l("MKB"), l("J18.9"));
        if (post)
            m.post();
    }

    static QVariant caseValue(int indef, const char* column)
    {
        // The column name is spliced into the query text with arg, so only column literals from
        // these tests belong here; the INDEF is bound as a parameter.
        return scalar(QStringLiteral("select %1 from PACIENT where INDEF = ?").arg(l(column)).toUtf8().constData(),
                      {indef});
    }
    // Runs a counting query and returns its first value as an int.
    static int count(const char* sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }

    std::unique_ptr<CaseCardData> card;
    // The CardSetup returned by the last setUp call, which the set-up tests read for the enabled
    // boxes.
    CardSetup setup;
};

TEST_F(CardSaveDb, FullSaveOfATwoMovementCaseIsOneCommit)
{
    // Counted first so the end of the test can show the save stored exactly one case.
    const int casesBefore = count("select count(*) from PACIENT");
    openCard(0);
    fillHeader(1, "102", "101");
    // The new row's INDEF is read before the save so the checks can find the case by key after the
    // commit.
    const int indef = dm->sets.qPacient.value(l("INDEF")).toInt();
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");
    addMovement("14", d(5, 3, 2019), d(8, 3, 2019), "1234568", false);  // left in the grid unposted

    const SaveOutcome out = card->save();
    ASSERT_TRUE(out.saved) << dialogs.texts().join(l(" | ")).toStdString();
    m_db->connection().rollbackRestart();  // only committed rows remain

    // Insurance 1 with result 102 and outcome 101 derives EFFECT 3 and RESULT 7 from the suite's
    // rows. OUT_DATE and OUT_PROF come from the last movement: 8 March and profile 14.
    EXPECT_EQ(caseValue(indef, "EFFECT").toInt(), 3);
    EXPECT_EQ(caseValue(indef, "RESULT").toInt(), 7);
    EXPECT_EQ(caseValue(indef, "DIRECT").toInt(), 0);
    EXPECT_EQ(caseValue(indef, "MES_FED").toString(), l("0"));
    EXPECT_EQ(caseValue(indef, "KSG").toString(), l("0"));
    EXPECT_EQ(caseValue(indef, "KSG2").toString(), l("0"));
    EXPECT_EQ(caseValue(indef, "OUT_DATE").toDate(), d(8, 3, 2019));
    EXPECT_EQ(caseValue(indef, "OUT_PROF").toString(), l("14"));
    EXPECT_EQ(caseValue(indef, "PORAKTANT_A").toInt(), 0);
    EXPECT_EQ(caseValue(indef, "KANAK").toInt(), 0);
    // Bed days are recounted from the dates: 1 to 5 March gives 4 and 5 to 8 March gives 3, each
    // the difference of its out and in dates.
    EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{4, 3}));
    // a local case with its documents needs no out-of-region row
    EXPECT_EQ(count("select count(*) from PACINO where INDEF = ?", {indef}), 0);
    // the case is current again for the list
    EXPECT_EQ(dm->sets.qPacient.value(l("INDEF")).toInt(), indef);
    // and it is the only case the save stored
    EXPECT_EQ(count("select count(*) from PACIENT"), casesBefore + 1);
}

TEST_F(CardSaveDb, RefusalGetsItsCodesAndProfile40AndTheNewbornItsSpecialCase)
{
    // Insurance 4, result 301, outcome 302, reason 2, no series, number or patronymic, and
    // contingent 10. The refusal MES sits on an unposted movement with an empty profile.
    openCard(0);
    fillHeader(4, "301", "302");
    Dataset& p = dm->sets.qPacient;
    p.setValue(l("OTKAZ"), 2);
    p.setValue(l("SERIA"), QVariant());
    p.setValue(l("NUMBER"), QVariant());
    p.setValue(l("LAST_NAME"), QVariant());
    p.setValue(l("KONTING"), 10);
    const int indef = p.value(l("INDEF")).toInt();
    addMovement("", d(1, 3, 2019), d(1, 3, 2019), "6400001", false);
    // The refusal flag is set through the card; the save checks pair it with MES 6400001 on the
    // movement.
    card->setRefusal(true);

    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
    m_db->connection().rollbackRestart();
    // Expected: EFFECT 6 and RESULT 15, the empty profile written as 40, and OS_SL "124". That is
    // the string specialCaseDigits gives for a blank series and number, 10 and a blank patronymic.
    EXPECT_EQ(caseValue(indef, "EFFECT").toInt(), 6);
    EXPECT_EQ(caseValue(indef, "RESULT").toInt(), 15);
    EXPECT_EQ(movementColumn(indef, "PROF"), (QVariantList{l("40")}));
    EXPECT_EQ(scalar("select OS_SL from PACINO where INDEF = ?", {indef}).toString(), l("124"));
}

TEST_F(CardSaveDb, DerivationByInsuranceStatus)
{
    struct Case {
        int insur;
        int effect, result;  // expected; -1: kept as given (null)
    };
    // Insurance 1 and 3 derive their pairs from the suite's rows, while insurance 4 leaves both
    // columns null. Each pass opens a new case on the same card and leaves the movement unposted
    // for the save to post.
    for (const Case& c : {Case{1, 3, 7}, Case{3, 4, 8}, Case{4, -1, -1}}) {
        openCard(0);
        fillHeader(c.insur, "102", "101");
        const int indef = dm->sets.qPacient.value(l("INDEF")).toInt();
        addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567", false);
        ASSERT_TRUE(card->save().saved) << c.insur << dialogs.texts().join(l(" | ")).toStdString();
        const QVariant e = caseValue(indef, "EFFECT"), r = caseValue(indef, "RESULT");
        EXPECT_EQ(e.isNull() ? -1 : e.toInt(), c.effect) << c.insur;
        EXPECT_EQ(r.isNull() ? -1 : r.toInt(), c.result) << c.insur;
    }
}

TEST_F(CardSaveDb, BrokenMovementDatesSaveWithCode26AndNoRecount)
{
    // A full header inserted directly, so only the movements differ between the two passes.
    const QVariantMap header{
        {l("NIB"), l("26")}, {l("SUR_NAME"), u("Иванов")}, {l("FIRST_NAME"), u("Иван")},
        {l("LAST_NAME"), u("Иванович")}, {l("BDATE"), d(10, 5, 1980)}, {l("SEX"), 1}, {l("INSUR_C"), 1},
        {l("SOCIUM"), 1}, {l("COMPANY"), 1}, {l("DOCTYPE"), 7}, {l("SERIA"), u("АБ")},
        {l("NUMBER"), l("1234567890")}, {l("DELIVERY"), 1}, {l("HOSPIT"), 1}, {l("DIRECT_ID"), 1},
        {l("KONTING"), 1}, {l("LPU_HOME"), l("001")}, {l("LPU_DIRECT"), l("001")}, {l("PAYTYPE_ID"), 1},
        {l("ANONYM_ID"), 2}, {l("EFFECT"), 1}, {l("KSG"), l("st12.001")}, {l("FORM_POM"), 1},
        {l("PASPORTTYPE"), 14}, {l("REZOBR"), 102}, {l("ISHOD"), 101}};
    struct Case {
        bool broken;
        int direct;
        std::vector<int> kdfact;
    };
    // With the second movement's discharge missing, the case saves with DIRECT 26 and the stored 9
    // bed days untouched. With valid dates, DIRECT is 0 and the days are recounted to 4 and 3.
    for (const Case& c : {Case{true, 26, {9, 9}}, Case{false, 0, {4, 3}}}) {
        const int indef = insertCase(header);
        // Both movements start with KDFACT 9, so a recount shows as a change.
        const QVariantMap days{{l("KDFACT"), 9}, {l("MESL"), l("1201001")}, {l("MKB"), l("J18.9")}, {l("OPER"), 0}};
        insertMovement(indef, movement("12", d(1, 3, 2019), d(5, 3, 2019), days));
        insertMovement(indef, movement("14", d(5, 3, 2019), c.broken ? QDate() : d(8, 3, 2019), days));
        state().CaseIsNew = true;
        openCard(indef);
        // openCard sets CaseIsNew to false for a stored case, so it is set back to true here,
        // after set-up and before the save.
        state().CaseIsNew = true;
        card->grouping = [](Dataset&, const QDate&, bool, const QString&) {};  // keep the stored KSG
        ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
        EXPECT_EQ(caseValue(indef, "DIRECT").toInt(), c.direct) << c.broken;
        EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), c.kdfact) << c.broken;
        EXPECT_EQ(caseValue(indef, "MES_FED").toString(), l("0"));
    }
}

// A movement discharged before its admission was saved with negative bed
// days and code 0; OK now stops and names the movement.
TEST_F(CardSaveDb, DischargeBeforeAdmissionStopsTheSave)
{
    const int casesBefore = count("select count(*) from PACIENT");
    openCard(0);
    fillHeader(1, "102", "101");
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");
    addMovement("14", d(8, 3, 2019), d(5, 3, 2019), "1234568", false);  // typed, not yet posted

    // The second movement runs from 8 to 5 March and is still being typed. The save must stop,
    // focus the grid, name the movement by number, profile and both dates, store no case, and
    // leave the row in editing for the user to mend.
    const SaveOutcome out = card->save();
    ASSERT_TRUE(out.stop.has_value());
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.stop->focus, CardFocus::MovementGrid);
    EXPECT_EQ(dialogs.lastText(), u("Движение № 2 (профиль 14): дата выписки 05.03.2019 раньше даты поступления 08.03.2019"));
    EXPECT_EQ(count("select count(*) from PACIENT"), casesBefore);
    EXPECT_TRUE(dm->sets.qpacmov.isEditing());

    // mended in the grid, the case saves
    dm->sets.qpacmov.setValue(l("DATE_OUT"), d(9, 3, 2019));
    // After the out date becomes 9 March, the same card saves, so a stop leaves the card usable.
    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
}

TEST_F(CardSaveDb, StopsPostNothingAndReadTheCurrentMovementOnly)
{
    const int indef = insertCase({{l("NIB"), l("601")}, {l("INSUR_C"), 1}, {l("REZOBR"), 102}, {l("ISHOD"), 101}});
    // The first stored movement carries MES 6400001 on a case with no refusal, which check 10
    // rejects; the second carries another MES.
    insertMovement(indef, movement("12", d(1, 3, 2019), d(3, 3, 2019), {{l("MESL"), l("6400001")}}));
    insertMovement(indef, movement("14", d(3, 3, 2019), d(5, 3, 2019), {{l("MESL"), l("1234567")}}));
    openCard(indef);
    Dataset& m = dm->sets.qpacmov;

    m.first();  // the grid on the refusal MES
    dm->sets.qPacient.setValue(l("SUR_NAME"), u("Сидоров"));
    SaveOutcome out = card->save();
    ASSERT_TRUE(out.stop.has_value());
    EXPECT_EQ(out.stop->check, 10);
    EXPECT_EQ(dialogs.lastText(), u("У вас не поставили отказник, но при этом у вас указан МЭС 6400001 отказника"));
    // The case was stored without a surname, so a null SUR_NAME shows the stop wrote nothing;
    // qPacient stays in editing with the changed surname.
    EXPECT_TRUE(caseValue(indef, "SUR_NAME").isNull());
    EXPECT_TRUE(dm->sets.qPacient.isEditing());

    // With the grid on the second movement, check 10 no longer fires although the first still
    // holds 6400001. Profile 40 with MES 1234567 then stops with check number 0 and the profile
    // message, and again nothing is written.
    m.last();  // another movement: no stop
    m.edit();
    m.setValue(l("PROF"), l("40"));
    out = card->save();
    ASSERT_TRUE(out.stop.has_value());
    EXPECT_EQ(out.stop->check, 0);
    EXPECT_EQ(dialogs.lastText(), u("мэс не соответствует 40-у профилю, должен быть 6400001"));
    EXPECT_TRUE(caseValue(indef, "SUR_NAME").isNull());
}

TEST_F(CardSaveDb, CancelLeavesTheDatabaseAsBefore)
{
    // Committed first, so the row's state before the card is fixed and Cancel must return to it.
    const int indef = insertCase({{l("NIB"), l("700")}, {l("INSUR_C"), 3}, {l("COMPANY"), 1}});
    m_db->connection().commitRestart();
    openCard(indef);
    // an out-of-region case gets its row, insurer 0 and a disabled insurer box
    EXPECT_FALSE(setup.smoEnabled);
    EXPECT_TRUE(card->InoMode);
    EXPECT_EQ(dm->sets.qPacient.value(l("COMPANY")).toInt(), 0);
    EXPECT_EQ(count("select count(*) from PACINO where INDEF = ?", {indef}), 1);
    // One movement is posted into the card's transaction and is visible to the same connection.
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);

    // Cancel removes the movement and the PACINO row that set-up created and restores COMPANY to
    // 1. The case itself was committed, so it is deleted and committed by hand.
    card->cancel();
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 0);
    EXPECT_EQ(count("select count(*) from PACINO where INDEF = ?", {indef}), 0);
    EXPECT_EQ(caseValue(indef, "COMPANY").toInt(), 1);
    exec("delete from PACIENT where INDEF = ?", {indef});
    m_db->connection().commitRestart();
}

TEST_F(CardSaveDb, SetUpNormalisesFlagsAndPicksTheMode)
{
    struct Case {
        int insur;
        QVariant flag;
        int stored;
        bool ino;
    };
    // Insurance 5 and 4 open the card in out-of-region mode with the insurer box disabled, and
    // insurance 1 does not. PORAKTANT_A and KANAK become 0 or 1: null gives 0, 7 gives 1 and 0
    // stays 0. Cancel ends each pass before the next.
    for (const Case& c : {Case{5, QVariant(), 0, true}, Case{1, 7, 1, false}, Case{4, 0, 0, true}}) {
        const int indef = insertCase({{l("INSUR_C"), c.insur}, {l("PORAKTANT_A"), c.flag}, {l("KANAK"), c.flag},
                                      {l("KONTING"), 10}});
        openCard(indef);
        EXPECT_EQ(dm->sets.qPacient.value(l("PORAKTANT_A")).toInt(), c.stored) << c.insur;
        EXPECT_EQ(dm->sets.qPacient.value(l("KANAK")).toInt(), c.stored) << c.insur;
        EXPECT_EQ(card->InoMode, c.ino) << c.insur;
        EXPECT_EQ(setup.smoEnabled, !c.ino) << c.insur;
        EXPECT_TRUE(setup.birthWeightEnabled);
        card->cancel();
    }
}

TEST_F(CardSaveDb, InsuranceChangeSwitchesModeAndInsurer)
{
    const int indef = insertCase({{l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    openCard(indef);
    Dataset& p = dm->sets.qPacient;
    // Switching to insurance 5 turns on out-of-region mode, clears the insurer to 0 and fills
    // GRAJD on the PACINO row with 643; insuranceChanged reports false here.
    p.setValue(l("INSUR_C"), 5);
    EXPECT_FALSE(card->insuranceChanged());
    EXPECT_TRUE(card->InoMode);
    EXPECT_EQ(p.value(l("COMPANY")).toInt(), 0);
    EXPECT_EQ(dm->sets.qpacino.value(l("GRAJD")).toString(), l("643"));
    p.setValue(l("INSUR_C"), 1);
    EXPECT_TRUE(card->insuranceChanged());
    // Back on insurance 1, the insurer becomes -1, and a chosen insurer 1 is then kept by the next
    // call.
    EXPECT_EQ(p.value(l("COMPANY")).toInt(), -1);
    p.setValue(l("COMPANY"), 1);
    EXPECT_TRUE(card->insuranceChanged());
    EXPECT_EQ(p.value(l("COMPANY")).toInt(), 1);
}

TEST_F(CardSaveDb, DuplicateCaseHistoryNumberByMode)
{
    // Another case with NIB 77 discharged in March 2019; this case is typed " 00 77" and
    // discharged at the end of 2019.
    const int other = insertCase({{l("NIB"), l("77")}, {l("OUT_DATE"), d(10, 3, 2019)}});
    insertMovement(other, movement("12", d(1, 3, 2019), d(10, 3, 2019)));
    const int mine = insertCase({{l("NIB"), l(" 00 77")}, {l("OUT_DATE"), d(31, 12, 2019)}});
    insertMovement(mine, movement("12", d(1, 12, 2019), d(31, 12, 2019)));
    openCard(mine);

    // In mode 0, leaving the field normalises the number to 77, warns of a possible repeat and
    // returns false.
    state().DuplicateCheckMode = 0;
    EXPECT_FALSE(card->nibExit());
    EXPECT_EQ(dm->sets.qPacient.value(l("NIB")).toString(), l("77"));
    EXPECT_EQ(dialogs.lastText(), u("Предупреждение: Возможно повторение номера истории болезни "));
    // Mode 1 reports the repeat while both discharges fall in 2019 and stops once this case moves
    // to 2020. Mode 2 does not report it, and moving the case to organisation 033 hides the other
    // case from mode 0 too.
    EXPECT_TRUE(card->nibMayRepeat(1));
    EXPECT_FALSE(card->nibMayRepeat(2));
    dm->sets.qPacient.setValue(l("OUT_DATE"), d(1, 1, 2020));
    EXPECT_FALSE(card->nibMayRepeat(1));
    dm->sets.qPacient.setValue(l("LPU"), l("033"));
    EXPECT_FALSE(card->nibMayRepeat(0));
}

TEST_F(CardSaveDb, PersonAutoFillTakesTheLatestCaseOnce)
{
    const QVariantMap person{{l("SUR_NAME"), u("Орлов")}, {l("FIRST_NAME"), u("Олег")},
                             {l("LAST_NAME"), u("Олегович")}, {l("BDATE"), d(1, 1, 1970)}};
    // Two earlier cases of one person; the newer, discharged in 2020, has NUMBER NEW and LPU_HOME
    // 005. The new case gets the same name and birth date, which the fill looks up.
    QVariantMap newer = person, older = person;
    newer.insert(l("OUT_DATE"), d(1, 6, 2020));
    newer.insert(l("NUMBER"), l("NEW"));
    newer.insert(l("LPU_HOME"), l("005"));
    older.insert(l("OUT_DATE"), d(1, 6, 2018));
    older.insert(l("NUMBER"), l("OLD"));
    insertCase(newer);
    insertCase(older);
    openCard(0);
    Dataset& p = dm->sets.qPacient;
    for (auto it = person.cbegin(); it != person.cend(); ++it)
        p.setValue(it.key(), it.value());
    // The fill copies from the newer case and sets PersonLookupDone; the second call leaves the
    // typed NUMBER MINE as it is.
    card->fillFromPreviousCase();
    EXPECT_EQ(p.value(l("NUMBER")).toString(), l("NEW"));
    EXPECT_EQ(p.value(l("LPU_HOME")).toString(), l("005"));
    EXPECT_TRUE(state().PersonLookupDone);
    p.setValue(l("NUMBER"), l("MINE"));
    card->fillFromPreviousCase();
    EXPECT_EQ(p.value(l("NUMBER")).toString(), l("MINE"));
}

TEST_F(CardSaveDb, DeletingAPatronymicKeepsTheCardsPendingWork)
{
    exec("insert into LASTN (LASTNAME, SEX) values (?, ?)", {u("Кузьмич"), u("М")});
    const int indef = insertCase({{l("NIB"), l("800")}});
    openCard(indef);
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");

    // A No answer cancels with the cancel message. A Yes removes the LASTN row, while the card's
    // posted movement and its editing header remain, so the deletion does not discard the card's
    // pending work.
    dialogs.answers.enqueue(DialogButton::No);
    EXPECT_FALSE(card->deleteLastName(u("Кузьмич")));
    EXPECT_EQ(dialogs.lastText(), u("Отмена операции"));

    dialogs.answers.enqueue(DialogButton::Yes);
    EXPECT_TRUE(card->deleteLastName(u("Кузьмич")));
    EXPECT_EQ(count("select count(*) from LASTN where LASTNAME = ?", {u("Кузьмич")}), 0);
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    EXPECT_TRUE(dm->sets.qPacient.isEditing());
}

}  // namespace

TEST_F(CardSaveDb, OkGroupsTheCaseByTheDischargeOfItsLastMovement)
{
    // A 2024 rule for the movements' diagnosis and the KSG's coefficient.
    m_db->exec(QStringLiteral("insert into %1 (ksg, mkb) values ('st12.010', 'J18.9')").arg(l(ksg_tables::Grouping202401)));
    m_db->exec("insert into spr_ksg (ksg, kf, ksg_group, date_begin, date_end) values ('st12.010', 1.2, 1, ?, ?)",
              {d(1, 1, 2024), d(31, 12, 2024)});
    openCard(0);
    fillHeader(1, "102", "101");
    const int indef = dm->sets.qPacient.value(l("INDEF")).toInt();
    addMovement("12", d(1, 3, 2024), d(8, 3, 2024), "1234567");

    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
    m_db->connection().rollbackRestart();
    // The grouping rule and the KSG's coefficient both cover 2024, and the only movement is
    // discharged on 8 March 2024, so the save sets this KSG and leaves KSG2 "0".
    EXPECT_EQ(caseValue(indef, "KSG").toString(), l("st12.010"));
    EXPECT_EQ(caseValue(indef, "KSG2").toString(), l("0"));
}

namespace {

TEST_F(CardSaveDb, DeletingAFirstNameTakesItFromItsListAfterTheQuestion)
{
    // Two first names, so the check that only the chosen one goes shows the deletion matches the
    // name exactly.
    exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u("Мирон"), u("М")});
    exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u("Мира"), u("Ж")});
    const int indef = insertCase({{l("NIB"), l("801")}, {l("FIRST_NAME"), u("Мирон")}});
    openCard(indef);
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");

    // A No answer shows the confirmation and the cancel message, both under one title, and keeps
    // the name. A Yes removes only that name from the table and from the firstn dataset.
    dialogs.answers.enqueue(DialogButton::No);
    EXPECT_FALSE(card->deleteFirstName(u("Мирон")));
    EXPECT_EQ(dialogs.texts(), QStringList({u("Подтвердите команду удаления записи"), u("Отмена операции")}));
    for (const auto& box : dialogs.shown)
        EXPECT_EQ(box.title, u("Удаление"));
    EXPECT_EQ(count("select count(*) from FIRSTN where FIRSTNAME = ?", {u("Мирон")}), 1);

    dialogs.answers.enqueue(DialogButton::Yes);
    EXPECT_TRUE(card->deleteFirstName(u("Мирон")));
    EXPECT_EQ(count("select count(*) from FIRSTN where FIRSTNAME = ?", {u("Мирон")}), 0);
    EXPECT_EQ(count("select count(*) from FIRSTN where FIRSTNAME = ?", {u("Мира")}), 1);
    EXPECT_FALSE(dm->sets.firstn.locate(l("FIRSTNAME"), u("Мирон")));
    // the case and the card's pending movement are left as they were
    EXPECT_EQ(dm->sets.qPacient.value(l("FIRST_NAME")).toString(), u("Мирон"));
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    EXPECT_TRUE(dm->sets.qPacient.isEditing());
}

}  // namespace

namespace {

// The main window keeps qPacient on the one current case by key; a new case
// saved from Add falls out of that query when its row is posted.
TEST_F(CardSaveDb, NewCaseSavedFromAOneCaseQueryWritesOnlyItsOwnRow)
{
    // The case the main window last showed, with MES_FED 77 and no OUT_DATE, so any write to it
    // from the new case's save would show.
    const int previous = insertCase({{l("NIB"), l("900")}, {l("INSUR_C"), 1}, {l("MES_FED"), l("77")}});
    // the last current case, or none (the main window then binds no organisation either)
    for (const int shownBefore : {previous, -1}) {
        SCOPED_TRACE(shownBefore);
        const int casesBefore = count("select count(*) from PACIENT");
        Dataset& p = dm->sets.qPacient;
        p.close();
        p.setSql(l("select * from PACIENT where LPU = :lpu and INDEF = :indef"));
        // With -1, both parameters are null, so the query returns no row and the new case is
        // appended to an empty set.
        p.setParam(l("lpu"), shownBefore < 0 ? QVariant() : QVariant(l("001")));
        p.setParam(l("indef"), shownBefore < 0 ? QVariant() : QVariant(shownBefore));
        p.open();
        state().CaseIsNew = true;
        p.append();
        p.setValue(l("LPU"), l("001"));
        setup = card->setUp();
        ASSERT_TRUE(setup.complete);
        fillHeader(1, "102", "101");
        const int indef = p.value(l("INDEF")).toInt();
        addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");
        addMovement("14", d(5, 3, 2019), d(8, 3, 2019), "1234568");

        // The save must store exactly one case with its own recounted days and derived EFFECT,
        // leave the previous case untouched and put qPacient back on the new case.
        const SaveOutcome out = card->save();
        ASSERT_TRUE(out.saved) << dialogs.texts().join(l(" | ")).toStdString();
        EXPECT_EQ(count("select count(*) from PACIENT"), casesBefore + 1);
        EXPECT_EQ(caseValue(indef, "MES_FED").toString(), l("0"));
        EXPECT_EQ(caseValue(indef, "OUT_DATE").toDate(), d(8, 3, 2019));
        EXPECT_EQ(caseValue(indef, "EFFECT").toInt(), 3);
        EXPECT_EQ(ints(movementColumn(indef, "KDFACT")), (std::vector<int>{4, 3}));
        EXPECT_EQ(caseValue(previous, "MES_FED").toString(), l("77"));
        EXPECT_TRUE(caseValue(previous, "OUT_DATE").isNull());
        EXPECT_EQ(p.value(l("INDEF")).toInt(), indef);
        // A fresh card for the next pass, as SetUp builds one per test.
        card = std::make_unique<CaseCardData>(*dm, dialogs);
    }
}

}  // namespace

namespace {

TEST_F(CardSaveDb, FirstNameGivesTheSexAndNarrowsPatronymicsWithTheSetting)
{
    struct Case {
        const char* name;
        bool bySex;
        int sex;             // afterwards; the case starts with 0
        int patronymics;     // rows the patronymic list offers
    };
    // The first two names give sex 1 and 2 and, with narrowing by sex, one patronymic each;
    // without narrowing both patronymics remain. The last name has no sex, so SEX stays 0 and both
    // are offered.
    const Case cases[] = {
        {"Пётр", true, 1, 1}, {"Анна", true, 2, 1}, {"Анна", false, 2, 2}, {"Саша", true, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u("Пётр"), u("М")});
        exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, ?)", {u("Анна"), u("Ж")});
        exec("insert into FIRSTN (FIRSTNAME, SEX) values (?, NULL)", {u("Саша")});
        exec("insert into LASTN (LASTNAME, SEX) values (?, ?)", {u("Петрович"), u("М")});
        exec("insert into LASTN (LASTNAME, SEX) values (?, ?)", {u("Петровна"), u("Ж")});
        const int indef = insertCase({{l("NIB"), l("910")}, {l("SEX"), 0}});
        openCard(indef);
        dm->sets.qPacient.setValue(l("FIRST_NAME"), u(c.name));
        // The argument is the setting that narrows the patronymic list by sex.
        card->firstNameChosen(c.bySex);
        EXPECT_EQ(dm->sets.qPacient.value(l("SEX")).toInt(), c.sex);
        EXPECT_EQ(dm->sets.lastn.recordCount(), c.patronymics);
        card->cancel();
    }
}

}  // namespace

// ---- the card's transaction -------------------------------------------------------------

namespace {

// A post that failed while the card was open used to roll back the whole
// transaction: the movements posted before vanished while the grid still
// showed them, and OK saved the case without them.
TEST_F(CardSaveDb, AFailedPostTellsWhatFailedAndKeepsWhatWasPostedBefore)
{
    const int indef = insertCase({{l("NIB"), l("820")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    openCard(indef);
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");  // posted by the grid
    Dataset& m = dm->sets.qpacmov;
    // The first movement's key, reused below so the database refuses the second row.
    const QVariant pk = m.value(l("PK"));
    addMovement("12", d(1, 3, 2019), d(9, 3, 2019), "1234567", false);
    m.setValue(l("PK"), pk);  // the key of the first: the database refuses the row
    // The post throws DataError, yet the first movement and the case are still there, so the
    // failure did not roll back the card's transaction.
    EXPECT_THROW(m.post(), DataError);
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    EXPECT_EQ(count("select count(*) from PACIENT where INDEF = ?", {indef}), 1);

    fillHeader(1, "102", "101");
    // OK then stops with kMovementPostMessage, a newline and the database's cause, focuses the
    // grid and keeps the transaction open.
    const SaveOutcome out = card->save();
    EXPECT_FALSE(out.saved);
    ASSERT_TRUE(out.stop.has_value());
    const QString head = u(kMovementPostMessage) + QLatin1Char('\n');
    EXPECT_TRUE(out.stop->message.startsWith(head)) << out.stop->message.toStdString();
    EXPECT_GT(out.stop->message.size(), head.size()) << "the cause follows";
    EXPECT_EQ(out.stop->focus, CardFocus::MovementGrid);
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    EXPECT_TRUE(card->holdsTransaction());

    // the row mended, OK saves both movements
    m.setValue(l("PK"), dm->nextGeneratorValue(l("GEN_PACMOV_PK")));
    // With a fresh key from the generator and the in date moved to 5 March, OK commits both
    // movements; rollbackRestart then shows that both are committed.
    m.setValue(l("DATE_IN"), d(5, 3, 2019));
    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
    m_db->connection().rollbackRestart();
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 2);
    // Rows committed by the save are removed and the removal is committed, so later tests start
    // without them.
    exec("delete from PACMOV where INDEF = ?", {indef});
    exec("delete from PACIENT where INDEF = ?", {indef});
    m_db->connection().commitRestart();
}

// A name added from the card used to commit the run's transaction, so that
// Cancel left the movements posted before it behind.
TEST_F(CardSaveDb, ANameAddedFromTheCardIsKeptOnlyWithTheCardsOk)
{
    const int indef = insertCase({{l("NIB"), l("821")}});
    m_db->connection().commitRestart();
    const QString name = u("Евлампия");
    // Counts the name through a second connection, which sees only committed rows, while count
    // uses the card's own connection and sees its uncommitted work.
    auto committedName = [&] {
        Connection other;
        EXPECT_TRUE(other.open(m_db->login()));
        return sql::scalar(other.database(), l("select count(*) from FIRSTN where FIRSTNAME = ?"), {name}).toInt();
    };

    openCard(indef);
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567");
    // The name is added inside the card's transaction: the card sees it, the second connection
    // does not, and Cancel takes it away together with the movement posted before it.
    prepareName(*dm, NameKind::FirstName);
    ASSERT_TRUE(confirmName(*dm, dialogs, NameKind::FirstName, name, u("Ж")));
    EXPECT_EQ(count("select count(*) from FIRSTN where FIRSTNAME = ?", {name}), 1) << "the card sees it";
    EXPECT_EQ(committedName(), 0);
    card->cancel();
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 0) << "no orphan movement";
    EXPECT_EQ(count("select count(*) from FIRSTN where FIRSTNAME = ?", {name}), 0);

    // with OK it stays
    openCard(indef);
    fillHeader(1, "102", "101");
    addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567", false);
    prepareName(*dm, NameKind::FirstName);
    ASSERT_TRUE(confirmName(*dm, dialogs, NameKind::FirstName, name, u("Ж")));
    // With OK, the name is committed along with the case.
    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
    EXPECT_EQ(committedName(), 1);
    exec("delete from FIRSTN where FIRSTNAME = ?", {name});
    m_db->connection().commitRestart();

    // with no card open the name is a unit of its own
    card.reset();
    prepareName(*dm, NameKind::FirstName);
    ASSERT_TRUE(confirmName(*dm, dialogs, NameKind::FirstName, name, u("Ж")));
    EXPECT_EQ(committedName(), 1);
    exec("delete from FIRSTN where FIRSTNAME = ?", {name});
    exec("delete from PACMOV where INDEF = ?", {indef});
    exec("delete from PACIENT where INDEF = ?", {indef});
    m_db->connection().commitRestart();
}

// A text too long for its column or with a character windows-1251 lacks
// failed on the server with its message; now the card names the field.
TEST_F(CardSaveDb, TextsAreCheckedBeforePostingAndTheFieldIsNamed)
{
    struct Case {
        const char* field;
        QString value;
        bool movement;
        QString says;  // part of the message
    };
    // A surname with a character windows-1251 lacks, a 60-character history number and a long
    // diagnosis on the movement; each must stop the save with a message naming the field.
    const Case cases[] = {
        {"SUR_NAME", u("Петров ₽"), false, u("Поле «Фамилия»: знак «₽»")},
        {"NIB", QString(60, QLatin1Char('7')), false, u("Поле «№ истории»: не более")},
        {"MKB", u("J18.9 доп. код"), true, u("Поле «МКБ»: не более")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const int indef = insertCase({{l("NIB"), l("822")}});
        openCard(indef);
        fillHeader(1, "102", "101");
        addMovement("12", d(1, 3, 2019), d(5, 3, 2019), "1234567", false);
        if (c.movement)
            dm->sets.qpacmov.setValue(l(c.field), c.value);
        else
            dm->sets.qPacient.setValue(l(c.field), c.value);
        // Cleared so that lastText can only come from this save.
        dialogs.clear();
        const SaveOutcome out = card->save();
        EXPECT_FALSE(out.saved);
        // The text comes from the stop when there is one, otherwise from the last dialog.
        const QString said = out.stop ? out.stop->message : dialogs.lastText();
        EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
        // The stop keeps the card's transaction so the field can be corrected; cancel ends it
        // before the next pass.
        EXPECT_TRUE(card->holdsTransaction());
        card->cancel();
    }
}

// Two clerks on one database: a case another connection holds is waited for
// a bounded time and the user is told so; different cases save side by side.
TEST_F(CardSaveDb, ACaseAnotherUserHoldsIsWaitedForABoundedTimeAndSaidSo)
{
    const int x = insertCase({{l("NIB"), l("830")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    const int y = insertCase({{l("NIB"), l("831")}, {l("INSUR_C"), 1}, {l("COMPANY"), 1}});
    // Both cases are committed so the second connection can see them.
    m_db->connection().commitRestart();

    // the first clerk has changed case x and not pressed OK yet
    openCard(x);
    dm->sets.qPacient.setValue(l("NIB"), l("830-1"));
    // Posting the change holds case x in the first connection's open transaction.
    dm->sets.qPacient.post();

    // the second clerk, on a connection of their own
    Connection second;
    ASSERT_TRUE(second.open(m_db->login()));
    // The second clerk gets their own connection, dialogs and data module, sharing nothing with
    // the first card.
    ScriptedUserDialogs dialogs2;
    TDM dm2(second, dialogs2);
    // Opens a case by key on the second data module and changes its surname, result and outcome,
    // so its save has something to write.
    auto openOn = [&](CaseCardData& card2, int indef) {
        Dataset& p = dm2.sets.qPacient;
        p.close();
        p.setSql(l("select * from PACIENT where INDEF = :indef"));
        p.setParam(l("indef"), indef);
        p.open();
        ASSERT_TRUE(card2.setUp().complete) << dialogs2.lastText().toStdString();
        p.setValue(l("SUR_NAME"), u("Второй"));
        p.setValue(l("REZOBR"), 102);
        p.setValue(l("ISHOD"), 101);
    };
    const auto limit = lockWaitLimit();
    // The wait limit is shortened to 1500 ms for the second clerk and restored after the block.
    setLockWaitLimit(std::chrono::milliseconds(1500));
    {
        CaseCardData card2(dm2, dialogs2);
        openOn(card2, x);
        QElapsedTimer t;
        t.start();
        const SaveOutcome out = card2.save();
        const qint64 waited = t.elapsed();
        EXPECT_FALSE(out.saved);
        EXPECT_EQ(dialogs2.lastText(), u(kCaseHeldMessage));
        // The save on x must wait about the limit, at least 1400 ms and under 6000, then report
        // kCaseHeldMessage and keep the card open.
        EXPECT_GE(waited, 1400);
        EXPECT_LT(waited, 6000);
        EXPECT_TRUE(card2.holdsTransaction()) << "the card stays open";
        card2.cancel();

        // another case saves at once while the first clerk still holds x
        openOn(card2, y);
        t.restart();
        EXPECT_TRUE(card2.save().saved) << dialogs2.texts().join(l(" | ")).toStdString();
        // Case y is not held, so its save finishes within the limit.
        EXPECT_LT(t.elapsed(), 1400);
    }
    setLockWaitLimit(limit);

    // and the first clerk's OK goes through
    dm->sets.qPacient.edit();
    // The first card's header is back in editing; it is filled and the changed NIB is set again
    // before OK.
    fillHeader(1, "102", "101");
    dm->sets.qPacient.setValue(l("NIB"), l("830-1"));
    ASSERT_TRUE(card->save().saved) << dialogs.texts().join(l(" | ")).toStdString();
    // The second connection restarts its transaction so it reads what both clerks committed.
    second.rollbackRestart();
    EXPECT_EQ(sql::scalar(second.database(), l("select NIB from PACIENT where INDEF = ?"), {x}).toString(), l("830-1"));
    EXPECT_EQ(sql::scalar(second.database(), l("select SUR_NAME from PACIENT where INDEF = ?"), {y}).toString(),
              u("Второй"));
    second.close();
    // Both cases and their movements are removed and the removal is committed.
    for (int indef : {x, y}) {
        exec("delete from PACMOV where INDEF = ?", {indef});
        exec("delete from PACIENT where INDEF = ?", {indef});
    }
    m_db->connection().commitRestart();
}

}  // namespace
