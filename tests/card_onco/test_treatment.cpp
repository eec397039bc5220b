// A treatment service and its injections below the form: the checks of the
// save, the values written by kind, the measures taken from the first
// radiotherapy, and the injection period.

#include "../card_routines/CaseFixture.h"

#include "RowTexts.h"
#include "card/Treatment.h"

using namespace taven;
using namespace taven::test;

namespace {

// Tests the treatment editor below its form against a test database. Each test opens a card on a
// movement whose ONK_SL_LIST is its own number, builds TreatmentEditor objects over that card's
// pacmov dataset, and reads back ZNO_LECHENIE and ZNO_LEK_PR rows as text. The tests cover refused
// saves and their dialog texts, which columns each kind writes, radiotherapy taking the measures
// of the first service, the injection period checks and ids, and injections of a service that is
// never saved. shownFor is checked last, as a plain table of kind against visible panels.
QString u(const char* s) { return QString::fromUtf8(s); }
// Latin-1 is enough here because l only wraps ASCII codes, numbers and expected rows; every
// Cyrillic message goes through u.
QString l(const char* s) { return QString::fromLatin1(s); }

class TreatmentDb : public CaseRoutinesDb {
protected:
    // The movement runs from 05.03.2023 to 20.03.2023. These dates bound the injection periods
    // tested below: 04.03 falls before the start and 21.03 after the end.
    Dataset& movementWith(int onkList)
    {
        const int indef = insertCase({});
        insertMovement(indef, movement("12", d(5, 3, 2023), d(20, 3, 2023), {{l("ONK_SL_LIST"), onkList}}));
        return openCard(indef).pacmov;
    }
    static QString row(const char* sql, const QVariantList& values)
    {
        // Rows are joined with ';' and columns with '|', so "1|2;3|5" is two rows of two columns.
        // A null shows as "null" and an empty text as nothing between two bars.
        return rowTexts(m_db->db(), sql, values).join(QLatin1Char(';'));
    }
    static QString service(int list, int id)
    {
        // The eleven columns come in this order, and every expected service string follows it,
        // from TIP_USL first to BSA last.
        return row("select TIP_USL, HIR_TIP, LEK_TIP_L, LEK_TIP_V, LUCH_TIP, NESPEC_LECH, PPTR, K_FR, WEI, HEI, BSA"
                   " from ZNO_LECHENIE where ID_POLY = ? and ID = ?",
                   {list, id});
    }
};

TEST_F(TreatmentDb, TheChecksOfTheSaveInTheirOrder)
{
    Dataset& pacmov = movementWith(800);
    // Each case gets a fresh editor, so no tick or text carries over from one case to the next.
    const struct {
        const char* mkb;
        int kind;
        bool line, cycle;
        const char* fractions;
        const char* message;
    } cases[] = {
        {"C50.1", 0, false, false, "", "Не выбрано лечение!"},
        {"C50.1", 2, false, false, "", "Не выбран Цикл лекарственной терапии !"},
        {"C50.1", 2, false, true, "", "Лекарственная противоопухолевая терапия !"},
        {"C50.1", 3, false, false, "", "Не проставленно кол-во фракций! минимально \"0\""},
        {"C50.1", 4, false, false, " ", "Не проставленно кол-во фракций! минимально \"0\""},
    };
    for (const auto& c : cases) {
        // std::nullopt asks for a new service. Passing an id, as the editing test does, loads that
        // row instead.
        TreatmentEditor e(*dm, pacmov, dialogs, l(c.mkb), std::nullopt);
        // Kind 0 leaves nothing ticked, which is the first check and gives "Не выбрано лечение!".
        e.tickKind(c.kind, c.kind != 0);
        // The second and third cases differ only in the cycle. With no cycle the cycle message
        // wins, so the cycle is checked before the line.
        e.service().lines[0] = c.line;
        e.service().cycles[0] = c.cycle;
        // Kind 4 gets a single space and is refused like kind 3 with empty text, so blank
        // fractions count as not filled.
        e.service().fractions = l(c.fractions);
        EXPECT_FALSE(e.save()) << c.message;
        EXPECT_EQ(dialogs.lastText(), u(c.message));
    }
    // None of the refused saves may leave a row under list 800.
    EXPECT_EQ(scalar("select count(*) from ZNO_LECHENIE where ID_POLY = 800").toInt(), 0);
}

TEST_F(TreatmentDb, ValuesByKindWhenAddingAndEditing)
{
    Dataset& pacmov = movementWith(801);
    // no kind for the infection diagnosis: all zero
    TreatmentEditor infection(*dm, pacmov, dialogs, l("U07.1"), std::nullopt);
    // The first new service on an empty list gets id 1. Each later new editor takes the next id
    // after the saved rows, so 2 and then 3.
    EXPECT_EQ(infection.serviceId(), 1);
    ASSERT_TRUE(infection.save());
    // Under the infection diagnosis a save with no kind ticked succeeds, unlike the "no treatment"
    // refusal for C50.1, and all eleven columns are written as 0.
    EXPECT_EQ(service(801, 1), l("0|0|0|0|0|0|0|0|0|0|0"));

    // drug therapy: the highest line and cycle
    TreatmentEditor drugs(*dm, pacmov, dialogs, l("C50.1"), std::nullopt);
    EXPECT_EQ(drugs.serviceId(), 2);
    drugs.tickKind(2, true);
    drugs.service().lines[0] = drugs.service().lines[2] = true;
    drugs.service().cycles[0] = drugs.service().cycles[1] = true;
    drugs.service().surgery[3] = true;  // not its kind: not taken
    drugs.service().prophylaxis = true;
    drugs.service().weight = l("300.5");
    ASSERT_TRUE(drugs.save());
    // TIP_USL 2, LEK_TIP_L 3, LEK_TIP_V 2, PPTR 1 from prophylaxis and WEI 300.5. HIR_TIP stays 0
    // although a surgery box was ticked.
    EXPECT_EQ(service(801, 2), l("2|0|3|2|0|0|1|0|300.5|0|0"));

    // diagnostics leaves the measures empty
    TreatmentEditor diagnostics(*dm, pacmov, dialogs, l("C50.1"), std::nullopt);
    diagnostics.tickKind(6, true);
    diagnostics.service().weight = l("70");
    ASSERT_TRUE(diagnostics.save());
    // Kind 6 shows no measures for this diagnosis, so the typed weight of 70 is dropped and K_FR
    // through BSA are written as null.
    EXPECT_EQ(service(801, 3), l("6|0|0|0|0|0|0|null|null|null|null"));

    // editing loads the row and writes empty fractions and height as null
    TreatmentEditor edit(*dm, pacmov, dialogs, l("C50.1"), 2);
    // The loaded row comes back as ticks: LEK_TIP_L 3 becomes lines[2] and LEK_TIP_V 2 becomes
    // cycles[1].
    EXPECT_EQ(edit.service().kind, 2);
    EXPECT_TRUE(edit.service().lines[2]);
    EXPECT_TRUE(edit.service().cycles[1]);
    EXPECT_TRUE(edit.service().prophylaxis);
    // Switching to kind 5 rewrites row 2 in place, so the drug line and cycle fall back to 0.
    edit.tickKind(5, true);
    edit.service().fractions.clear();
    edit.service().height.clear();
    edit.service().weight.clear();
    ASSERT_TRUE(edit.save());
    // Cleared fractions and height are written as null, but the cleared weight is stored as empty
    // text. PPTR keeps its 1.
    EXPECT_EQ(service(801, 2), l("5|0|0|0|0|1|1|null||null|0"));
}

TEST_F(TreatmentDb, RadiotherapyTakesTheFirstServicesMeasuresAndDropsInjectionsWithoutADrug)
{
    Dataset& pacmov = movementWith(802);
    // Service 1 is radiotherapy with 5 fractions, weight 70, height 170 and BSA 1.8. These are the
    // measures a later radiotherapy service must copy.
    exec("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL, LUCH_TIP, K_FR, WEI, HEI, BSA)"
         " values (802, 1, 3, 1, 5, '70', 170, '1.8')");
    // Injection 1 has an empty REGNUM and injection 2 has a drug. Only the first should go when
    // the save runs.
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (802, 1, 1, '')");
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (802, 1, 2, '123')");
    TreatmentEditor e(*dm, pacmov, dialogs, l("C50.1"), std::nullopt);
    e.tickKind(3, true);
    // Ticks 0 and 1 give LUCH_TIP 2, by the same highest-index-plus-one rule used for lines.
    e.service().radio = {true, true, false};
    e.service().fractions = l("10");
    e.service().weight = l("90");
    e.service().height = l("180");
    ASSERT_TRUE(e.save());
    // The typed fractions of 10 are kept, but the typed weight 90 and height 180 are replaced by
    // service 1's 70 and 170, and BSA 1.8 is copied too.
    EXPECT_EQ(service(802, 2), l("3|0|0|0|2|0|0|10|70|170|1.8"));
    EXPECT_EQ(row("select ID from ZNO_LEK_PR where ID_POLY = ?", {802}), l("2"));
}

TEST_F(TreatmentDb, InjectionsOverAPeriodOfTheMovement)
{
    Dataset& pacmov = movementWith(803);
    // The existing injection has id 4, so injections added here are numbered from 5.
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (803, 1, 4, 'x')");
    TreatmentEditor e(*dm, pacmov, dialogs, l("C50.1"), 1);
    treatment::Injection in;
    // A blank injection is refused for its date before any other field is checked.
    EXPECT_FALSE(e.addInjection(in));
    EXPECT_EQ(dialogs.lastText(), u("Не заполнено поле \"Дата введения лекарственного препарата\""));

    // Drug and unit are filled so that each bad case below fails on the period alone.
    in.regnum = l("LP-1");
    in.unit = l("mg");
    const struct {
        const char *from, *until;
    } bad[] = {{"10.03.2023", "21.03.2023"},
               {"04.03.2023", "12.03.2023"},
               {"12.03.2023", "10.03.2023"},
               {"10.03.2023", "12.03.20  "}};  // half typed: no period, not "no end date"
    for (const auto& b : bad) {
        in.dateText = l(b.from);
        in.untilText = l(b.until);
        EXPECT_FALSE(e.addInjection(in)) << b.until;
        EXPECT_EQ(dialogs.lastText(), u("НЕ верный период"));
    }
    // The four refused periods wrote nothing, so only the row with id 4 is listed.
    EXPECT_EQ(e.injections().size(), 1u);
    in.dateText = l("10.03.2023");
    in.untilText = l("12.03.2023");
    // The period 10.03 to 12.03 counts both ends, which gives three rows with ids 5, 6 and 7, one
    // per day.
    ASSERT_TRUE(e.addInjection(in));
    const auto rows = e.injections();
    ASSERT_EQ(rows.size(), 4u);
    // The list keeps the earlier id 4 first, so rows[1] is the first day and rows[3] the last.
    EXPECT_EQ(rows[1].id, 5);
    EXPECT_EQ(rows[1].date, d(10, 3, 2023));
    EXPECT_EQ(rows[3].id, 7);
    EXPECT_EQ(rows[3].date, d(12, 3, 2023));
    EXPECT_EQ(rows[3].dose, 0.0);  // empty dose
    // A code left unset is stored as null, and an unset count as 0.
    EXPECT_EQ(row("select CODE_SH, COL_INJ from ZNO_LEK_PR where ID_POLY = 803 and ID = 7", {}), l("null|0"));

    // The queued Ok answers the delete confirmation. Without it the delete would not go through.
    dialogs.answers.enqueue(DialogButton::Ok);
    EXPECT_TRUE(e.deleteInjection(5));
    EXPECT_EQ(dialogs.lastText(), u("Вы действитеьно хотите удалить запись c №=5?"));
    EXPECT_EQ(e.injections().size(), 3u);

    // The first value is too large above 300 and the second above 230; 300 and 230 themselves are
    // allowed. The third is too large at 3.1, and text that is not a number such as "abc" is not
    // flagged.
    EXPECT_TRUE(treatment::tooLarge(l("301"), {}, {}));
    EXPECT_TRUE(treatment::tooLarge({}, l("231"), {}));
    EXPECT_TRUE(treatment::tooLarge({}, {}, l("3.1")));
    EXPECT_FALSE(treatment::tooLarge(l("300"), l("230"), l("abc")));
}

TEST_F(TreatmentDb, InjectionsOfANewServiceNeverSavedGoWithIt)
{
    Dataset& pacmov = movementWith(804);
    // Service 1 is saved with injection 'kept'. Nothing done to the new services below may touch
    // it.
    exec("insert into ZNO_LECHENIE (ID_POLY, ID, TIP_USL) values (804, 1, 2)");
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (804, 1, 1, 'kept')");
    const auto injection = [](const char* regnum) {
        treatment::Injection in;
        // A date alone, with no until date, is a one-day injection, and together with a drug it is
        // enough for addInjection.
        in.dateText = l("10.03.2023");
        in.regnum = l(regnum);
        return in;
    };
    const auto drugs = [](int service) {
        // No injection under the service gives an empty QString.
        return row("select REGNUM from ZNO_LEK_PR where ID_POLY = 804 and ID_ONK_USL = ? order by ID", {service});
    };

    // added, then the form cancelled: the injection goes, the next new service starts clean
    {
        TreatmentEditor e(*dm, pacmov, dialogs, l("C50.1"), std::nullopt);
        EXPECT_EQ(e.serviceId(), 2);
        ASSERT_TRUE(e.addInjection(injection("cancelled")));
        // dropUnsaved deletes the injections of a service that was never saved. That is why the
        // new service's 'cancelled' row is gone and 'kept' stays.
        e.dropUnsaved();
    }
    EXPECT_EQ(drugs(2), QString());
    EXPECT_EQ(drugs(1), l("kept"));

    // injections an older database kept of a cancelled service are passed by
    exec("insert into ZNO_LEK_PR (ID_POLY, ID_ONK_USL, ID, REGNUM) values (804, 2, 1, 'left')");
    TreatmentEditor e(*dm, pacmov, dialogs, l("C50.1"), std::nullopt);
    // Id 2 is passed over because ZNO_LEK_PR still holds rows under it. The new service therefore
    // does not inherit 'left'.
    EXPECT_EQ(e.serviceId(), 3);
    EXPECT_TRUE(e.injections().empty());
    ASSERT_TRUE(e.addInjection(injection("saved")));
    e.tickKind(5, true);
    ASSERT_TRUE(e.save());
    e.dropUnsaved();  // a saved service keeps them
    // Only services 1 and 3 have rows, so id 2 never reached ZNO_LECHENIE.
    EXPECT_EQ(row("select ID, TIP_USL from ZNO_LECHENIE where ID_POLY = 804 order by ID", {}), l("1|2;3|5"));
    EXPECT_EQ(drugs(3), l("saved"));
    // Neither the save nor dropUnsaved touches the injection left under id 2.
    EXPECT_EQ(drugs(2), l("left"));
}

TEST_F(TreatmentDb, WhatEachKindShows)
{
    using treatment::Shown;
    const struct {
        int kind;
        bool infection;
        // The designated initializers leave every other panel false, so each case also states what
        // stays hidden.
        Shown shown;
    } cases[] = {
        {1, false, {.surgery = true}},
        {2, false, {.lines = true, .cycles = true, .prophylaxis = true, .measures = true}},
        {3, false, {.radio = true, .fractions = true, .measures = true}},
        {4, false, {.chemoRadio = true, .prophylaxis = true, .fractions = true, .measures = true}},
        {5, false, {.measures = true}},
        {6, false, {}},
        {6, true, {.measures = true}},
    };
    // Kind 6 shows nothing unless the diagnosis is the infection, in which case it shows the
    // measures. This matches the all-zero and all-null rows written in the values test.
    for (const auto& c : cases)
        EXPECT_EQ(treatment::shownFor(c.kind, c.infection), c.shown) << c.kind;
}

}  // namespace
