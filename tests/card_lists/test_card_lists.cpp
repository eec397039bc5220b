// Movements of the card and the lists of a movement over a small database:
// adding and deleting a movement with its list rows, the diagnosis and
// operation lists, the operation record editor's keys, checks and child rows.

#include "../card_routines/CaseFixture.h"

#include "card/CardLists.h"
#include "card/OperRecord.h"

#include <QSqlQuery>

using namespace taven;
using namespace taven::test;

namespace {

// Tests of the movement grid, its diagnosis and operation lists and the operation record editor,
// run against a small database. Each database test uses the CardListsDb fixture, where cardOn
// inserts a case with one movement and opens its card. The tests drive MovementList,
// MovementListsPage or OperRecordEditor over that movement's dataset and a recording dialogs
// object: answers are queued in dialogs.answers beforehand and the messages are read from
// dialogs.shown afterwards. Results are checked through the dataset's values and through
// count/scalar queries on the tables. The operation tests call a prepare method on the page before
// they drive the editor, because both share the keys held in operContext().
QString u(const char* s) { return QString::fromUtf8(s); }
// Field names and codes are plain ASCII and go through l; messages with Cyrillic text go through
// u.
QString l(const char* s) { return QString::fromLatin1(s); }

// Adds to the case fixture a card with one movement and a shortcut for integer queries.
class CardListsDb : public CaseRoutinesDb {
protected:
    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        // operContext() returns shared state that the prepare calls and the editor write.
        // Resetting it keeps one test's list id and row number from reaching the next test.
        operContext() = OperContext{};
    }

    // A case with one movement (10.03.2024 - 20.03.2024) and the card on it.
    Dataset& cardOn(QVariantMap more = {})
    {
        // The case key is kept so tests can filter PACMOV rows and compare the movement's INDEF
        // with it.
        indef = insertCase({});
        insertMovement(indef, movement("12", d(10, 3, 2024), d(20, 3, 2024), more));
        CaseDatasets c = openCard(indef);
        return c.pacmov;
    }

    // Serves count(*) queries and also reads of a generator's current value through gen_id(...,
    // 0).
    static int count(const char* sql, const QVariantList& values = {}) { return scalar(sql, values).toInt(); }

    // Stays 0 until cardOn runs.
    int indef = 0;
};

// ---- movements -------------------------------------------------------------------------

TEST_F(CardListsDb, AddMovementDrawsIdAndOncologyKey)
{
    Dataset& m = cardOn();
    // An increment of 0 reads each generator without advancing it. The movement that addMovement
    // starts must take the next value, e.g. 41 gives 42.
    const qint64 id = scalar("select gen_id(GEN_ID_PACMOV, 0) from rdb$database").toLongLong();
    const qint64 onk = scalar("select gen_id(GEN_ONK, 0) from rdb$database").toLongLong();
    MovementList list(*dm, m, dialogs);
    ASSERT_TRUE(list.addMovement());
    EXPECT_EQ(m.state(), DatasetState::Insert);
    EXPECT_EQ(m.value(l("ID")).toLongLong(), id + 1);
    EXPECT_EQ(m.value(l("ONK_SL_LIST")).toLongLong(), onk + 1);
    EXPECT_EQ(m.value(l("INDEF")).toInt(), indef);
    // The new movement starts on the DATE_OUT of the existing one, 20.03.2024.
    EXPECT_EQ(m.value(l("DATE_IN")).toDate(), d(20, 3, 2024));
    // No dialog appears when the previous movement is complete.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CardListsDb, AddMovementAfterAnIncompleteOneSaysSoAndAddsNothing)
{
    Dataset& m = cardOn();
    // The appended row is still in insert state when addMovement runs, so addMovement must try to
    // post it first.
    m.append();
    // a diagnosis longer than its column: the post fails in the database
    m.setValue(l("PROF"), l("12"));
    m.setValue(l("MKB"), QString(40, QLatin1Char('J')));
    MovementList list(*dm, m, dialogs);
    EXPECT_FALSE(list.addMovement());
    // the card's text, then what failed
    EXPECT_EQ(dialogs.lastText(), u(cardlists::kMovementIncomplete) + QStringLiteral("\nПоле «МКБ»: не более 11 знаков, а введено 40"));
    // After the failed post, no row is left in insert state: no new movement is started.
    EXPECT_NE(m.state(), DatasetState::Insert);
}

TEST_F(CardListsDb, DeleteMovementAsksAndTakesItsListRowsWithIt)
{
    // The movement points at operation list 70, diagnosis list 71 and oncology list 72.
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 70}, {l("MKB_LIST_ID"), 71}, {l("ONK_SL_LIST"), 72}});
    // a second movement of another case shares nothing; an unrelated list stays
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (70, 'A16.1', 5)");
    // Operation list 99 belongs to no movement and must survive the delete.
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (99, 'A16.9', 1)");
    // The device, worker and service rows hang on operation row 5 of list 70, the same ID and
    // NPP_OPER pair.
    exec("insert into MED_DEV (ID, NPP_OPER, NPP) values (70, 5, 6)");
    exec("insert into MR_USL_N (ID, NPP_OPER, NPP) values (70, 5, 7)");
    exec("insert into OPER_USL (ID, NPP_OPER, NPP) values (70, 5, 8)");
    exec("insert into MKB_LIST (ID, MKB) values (71, 'I10')");
    exec("insert into ONK_SL (ID) values (72)");

    MovementList list(*dm, m, dialogs);
    // A No answer must leave the movement and all its list rows in place.
    dialogs.answers.enqueue(DialogButton::No);
    EXPECT_FALSE(list.deleteMovement());
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 1);
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = 70"), 1);

    dialogs.answers.enqueue(DialogButton::Yes);
    // A Yes answer deletes the movement together with every row its three list keys reach.
    ASSERT_TRUE(list.deleteMovement());
    EXPECT_EQ(dialogs.shown.last().text, u(cardlists::kDeleteMovementQuestion));
    EXPECT_EQ(count("select count(*) from PACMOV where INDEF = ?", {indef}), 0);
    for (const char* sql : {"select count(*) from OPERLIST where ID = 70", "select count(*) from MED_DEV where ID = 70",
                            "select count(*) from MR_USL_N where ID = 70", "select count(*) from OPER_USL where ID = 70",
                            "select count(*) from MKB_LIST where ID = 71", "select count(*) from ONK_SL where ID = 72"})
        EXPECT_EQ(count(sql), 0) << sql;
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = 99"), 1);
}

TEST_F(CardListsDb, DeleteMovementKeepsListsAnotherMovementShares)
{
    // Both cases' movements use diagnosis list 81. Deleting one movement must not remove rows the
    // other still refers to.
    Dataset& m = cardOn({{l("MKB_LIST_ID"), 81}});
    const int other = insertCase({});
    insertMovement(other, movement("12", d(1, 3, 2024), d(5, 3, 2024), {{l("MKB_LIST_ID"), 81}}));
    exec("insert into MKB_LIST (ID, MKB) values (81, 'I10')");
    dialogs.answers.enqueue(DialogButton::Yes);
    ASSERT_TRUE(MovementList(*dm, m, dialogs).deleteMovement());
    EXPECT_EQ(count("select count(*) from MKB_LIST where ID = 81"), 1);
}

// Enter moves through the grid columns in a fixed order, and PRVS, the last column, maps to
// itself. Each listed field opens its own picker mode. KDFACT opens no picker, and only the
// argument 0 makes the Delete key remove the movement.
TEST(CardListsRules, GridKeysAndPickers)
{
    const struct {
        const char* field;
        const char* next;
    } enter[] = {{"PROF", "MESL"}, {"MESL", "DATE_IN"}, {"DATE_IN", "DATE_OUT"}, {"DATE_OUT", "MKB"}, {"MKB", "UKMP"},
                 {"UKMP", "DR_CODE"}, {"DR_CODE", "PROFIL"}, {"PROFIL", "PRVS"},   {"PRVS", "PRVS"}};
    for (const auto& e : enter)
        EXPECT_EQ(cardlists::nextEnterField(l(e.field)), l(e.next)) << e.field;

    const struct {
        const char* field;
        int mode;
    } modes[] = {{"PROF", 42},      {"MESL", 43},         {"MKB", 44},           {"DR_CODE", 45},
                 {"VID_HMP", 442},  {"METOD_HMP", 444},   {"SH", 11012018},      {"otdelenie", 12042018},
                 {"C_ZAB", 29102018}, {"PROFIL", 171220191}, {"PRVS", 171220192}};
    for (const auto& m : modes)
        EXPECT_EQ(cardlists::pickerMode(l(m.field)), std::optional<SpravMode>(SpravMode(m.mode))) << m.field;
    EXPECT_FALSE(cardlists::pickerMode(l("KDFACT")).has_value());
    EXPECT_TRUE(cardlists::deleteKeyDeletesMovement(0));
    EXPECT_FALSE(cardlists::deleteKeyDeletesMovement(1));
}

TEST_F(CardListsDb, PickWritesCodeAndHighTechGroupAndModel)
{
    Dataset& m = cardOn();
    MovementList list(*dm, m, dialogs);
    // A pick of only spaces is ignored and the dataset does not enter edit mode.
    list.applyPick(l("MKB"), l("   "));
    EXPECT_FALSE(m.isEditing());
    // A high-tech method pick also carries its group into HGR and its model into IDMODP. The
    // values are compared after trimming, so trailing padding plays no part in the check.
    list.applyPick(l("METOD_HMP"), l("123"), l("7"), l("456"));
    EXPECT_EQ(m.value(l("METOD_HMP")).toString().trimmed(), l("123"));
    EXPECT_EQ(m.value(l("HGR")).toString().trimmed(), l("7"));
    EXPECT_EQ(m.value(l("IDMODP")).toString().trimmed(), l("456"));
}

// ---- list texts --------------------------------------------------------------------------

TEST_F(CardListsDb, ListTextsOfAMovement)
{
    // List texts join the codes with a trailing ", ". A null or unknown key gives an empty string,
    // and an oncology row that exists gives the fixed word instead of codes.
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (5, 'A16.1', 1)");
    exec("insert into MKB_LIST (ID, MKB) values (6, 'I10')");
    exec("insert into ONK_SL (ID) values (7)");
    EXPECT_EQ(sets->OperListToStr(5), l("A16.1, "));
    EXPECT_EQ(sets->OperListToStr(QVariant()), QString());
    EXPECT_EQ(sets->MKBListToStr(6), l("I10, "));
    EXPECT_EQ(sets->MKBListToStr(8), QString());
    EXPECT_EQ(sets->ONKListToStr(7), u("Заполнен"));
    EXPECT_EQ(sets->ONKListToStr(QVariant()), QString());
}

// ---- extra diagnoses ----------------------------------------------------------------------

// The imports draw list ids from GEN_MKB_LIST: the card's id is drawn
// through it too, so that the next draw never hands it out again.
TEST_F(CardListsDb, FirstDiagnosisCreatesListAfterTheGreatestId)
{
    const struct {
        int existing;   // 0: table empty
        int generator;  // what the imports have drawn
        int expected;
    } cases[] = {{0, 0, 1}, {57, 0, 58}, {57, 57, 58}, {57, 60, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        exec("delete from MKB_LIST");
        // Adding (target - current) to the generator sets it to c.generator whatever value it held
        // before.
        scalar("select gen_id(GEN_MKB_LIST, cast(? as integer) - gen_id(GEN_MKB_LIST, 0)) from rdb$database",
               {c.generator});
        if (c.existing)
            exec("insert into MKB_LIST (ID, MKB) values (?, 'X00')", {c.existing});
        Dataset& m = cardOn();
        MovementListsPage page(*dm, m, dialogs);
        ASSERT_TRUE(page.AddMkbToList(l(" I10 ")));
        EXPECT_EQ(m.value(l("MKB_LIST_ID")).toInt(), c.expected);
        EXPECT_EQ(count("select count(*) from MKB_LIST where ID = ? and MKB = 'I10'", {c.expected}), 1);
        // The generator must end exactly on the id the card took, so the next draw moves past it.
        EXPECT_EQ(count("select gen_id(GEN_MKB_LIST, 0) from rdb$database"), c.expected);
        // Posting ends the edit before the next round opens a new card on the same fixture.
        m.post();
    }
}

TEST_F(CardListsDb, DuplicateAndBlankDiagnosis)
{
    Dataset& m = cardOn({{l("MKB_LIST_ID"), 9}});
    exec("insert into MKB_LIST (ID, MKB) values (9, 'I10')");
    MovementListsPage page(*dm, m, dialogs);
    // An empty code is refused without any message.
    EXPECT_FALSE(page.AddMkbToList(l("")));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A code already in the movement's list is refused with the duplicate message, and no row is
    // added.
    EXPECT_FALSE(page.AddMkbToList(l("I10")));
    EXPECT_EQ(dialogs.lastText(), u(cardlists::kDuplicateRow));
    EXPECT_EQ(count("select count(*) from MKB_LIST where ID = 9"), 1);
}

TEST_F(CardListsDb, DiagnosisInsertFailureIsReported)
{
    Dataset& m = cardOn({{l("MKB_LIST_ID"), 9}});
    MovementListsPage page(*dm, m, dialogs);
    EXPECT_FALSE(page.AddMkbToList(QString(30, QLatin1Char('X'))));  // longer than the column
    ASSERT_FALSE(dialogs.shown.isEmpty());
    // The database error from the overlong value reaches the user as an error message.
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
}

TEST_F(CardListsDb, DeletingDiagnosesEmptiesTheMovementKeyWithTheLastOne)
{
    Dataset& m = cardOn({{l("MKB_LIST_ID"), 12}});
    exec("insert into MKB_LIST (ID, MKB) values (12, 'I10')");
    exec("insert into MKB_LIST (ID, MKB) values (12, 'J18.9')");
    MovementListsPage page(*dm, m, dialogs);
    // Removing one of two diagnoses keeps the list key.
    page.DelMkbFromList(l("I10"));
    EXPECT_EQ(m.value(l("MKB_LIST_ID")).toInt(), 12);
    // Removing the last one clears MKB_LIST_ID to 0, and no rows remain under 12.
    page.DelMkbFromList(l("J18.9"));
    EXPECT_EQ(m.value(l("MKB_LIST_ID")).toInt(), 0);
    EXPECT_EQ(count("select count(*) from MKB_LIST where ID = 12"), 0);
}

// ---- operations ---------------------------------------------------------------------------

TEST_F(CardListsDb, DeleteOperationRowOnlyWithANumber)
{
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 20}});
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (20, 'A16.1', 0)");
    exec("insert into OPERLIST (ID, NOMK_ID, NPP_OPER) values (20, 'A16.2', 3)");
    exec("insert into MED_DEV (ID, NPP_OPER, NPP) values (20, 3, 4)");
    MovementListsPage page(*dm, m, dialogs);
    // Row number 0 counts as no number, so nothing is deleted.
    page.delOperFromList(0);
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = 20"), 2);
    // Only the row with NPP_OPER 3 goes, and the row numbered 0 stays.
    page.delOperFromList(3);
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = 20 and NPP_OPER = 3"), 0);
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = 20"), 1);
}

TEST_F(CardListsDb, EditorStartsForNewAndEditedOperations)
{
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 20}});
    MovementListsPage page(*dm, m, dialogs);
    // A new operation starts with the placeholder text, profile and specialty "0", and the
    // movement's DATE_IN as its date.
    const OperEditorStart fresh = page.prepareNewOperation();
    EXPECT_EQ(fresh.nomenclature, u("Введите номеклатуру"));
    EXPECT_EQ(fresh.profile, l("0"));
    EXPECT_EQ(fresh.specialty, l("0"));
    EXPECT_EQ(fresh.date, d(10, 3, 2024));
    // An empty edit mode marks a new record. The row number is "0" until ensureKeys draws one, and
    // the list id is the movement's key as text.
    EXPECT_EQ(operContext().OperEditMode, QString());
    EXPECT_EQ(operContext().OperNpp, l("0"));
    EXPECT_EQ(operContext().OperListId, l("20"));

    // The arguments are nomenclature, profile 5, specialty 76, row 3 and a null date. A null date
    // falls back to the movement's DATE_IN, and the mode becomes UPDATE.
    const OperEditorStart noDate = page.prepareEditOperation(l("A16.1"), 5, 76, 3, QVariant());
    EXPECT_EQ(noDate.date, d(10, 3, 2024));
    EXPECT_EQ(operContext().OperEditMode, l("UPDATE"));
    EXPECT_EQ(operContext().OperNpp, l("3"));
    EXPECT_EQ(page.prepareEditOperation(l("A16.1"), 5, 76, 3, d(12, 3, 2024)).date, d(12, 3, 2024));
}

TEST_F(CardListsDb, NewRecordDrawsListIdAndNumberAndADeviceAddedFirstBelongsToIt)
{
    Dataset& m = cardOn();
    MovementListsPage page(*dm, m, dialogs);
    OperRecordEditor editor(*dm, m, dialogs);
    const OperEditorStart start = page.prepareNewOperation();
    editor.nomenclature = l("A16.20.001");
    editor.profile = l("5");
    editor.specialty = l("76");
    editor.date = start.date;

    // ensureKeys gives the movement an operation list id and the record a row number before
    // saving. This lets the device below attach to them while the record itself is still unsaved.
    editor.ensureKeys();
    editor.addDevice(editor.date, 12, l("SN-1"));
    const QString npp = operContext().OperNpp;
    const qint64 listId = m.value(l("OPER_LIST_ID")).toLongLong();
    EXPECT_NE(listId, 0);
    // The row number is drawn separately from the list id.
    EXPECT_NE(npp.toLongLong(), listId);

    // The last message is printed when the save fails, so the failing check is visible.
    ASSERT_EQ(editor.save(), OperRecordEditor::SaveResult::Saved) << dialogs.lastText().toStdString();
    // Saving keeps the row number drawn by ensureKeys.
    EXPECT_EQ(operContext().OperNpp, npp);
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = ? and NPP_OPER = ? and NOMK_ID = 'A16.20.001'"
                    " and PROFIL = 5 and PRVS = 76 and DATA_OPER = ?",
                    {listId, npp.toLongLong(), d(10, 3, 2024)}),
              1);
    EXPECT_EQ(count("select count(*) from MED_DEV where ID = ? and NPP_OPER = ? and CODE_MEDDEV = 12",
                    {listId, npp.toLongLong()}),
              1);

    // edit the same record
    page.prepareEditOperation(l("A16.20.001"), 5, 76, npp.toLongLong(), d(10, 3, 2024));
    editor.nomenclature = l("A16.20.002");
    editor.date = d(20, 3, 2024);
    ASSERT_EQ(editor.save(), OperRecordEditor::SaveResult::Saved);
    EXPECT_EQ(scalar("select NOMK_ID from OPERLIST where ID = ?", {listId}).toString(), l("A16.20.002"));
    EXPECT_EQ(count("select count(*) from OPERLIST where ID = ?", {listId}), 1);
}

TEST_F(CardListsDb, SaveChecksKeepTheEditorOpenWithNothingWritten)
{
    // The movement runs from 10.03 to 20.03. The 9.03 and 21.03 dates fall one day outside at each
    // end, a blank profile or specialty is refused, and "5x" fails the number conversion.
    const struct {
        QDate date;
        const char* profile;
        const char* specialty;
        const char* message;  // null: the conversion error
    } cases[] = {
        {d(9, 3, 2024), "5", "76", operrecord::kDateOutsideMovement},
        {d(21, 3, 2024), "5", "76", operrecord::kDateOutsideMovement},
        {d(15, 3, 2024), "", "76", operrecord::kProfileMissing},
        {d(15, 3, 2024), "5", " ", operrecord::kSpecialtyMissing},
        {d(15, 3, 2024), "5x", "76", nullptr},
    };
    Dataset& m = cardOn();
    for (const auto& c : cases) {
        // Each round prepares a fresh new record, so no keys carry over from the previous attempt.
        MovementListsPage(*dm, m, dialogs).prepareNewOperation();
        OperRecordEditor editor(*dm, m, dialogs);
        editor.nomenclature = l("A16.1");
        editor.profile = l(c.profile);
        editor.specialty = l(c.specialty);
        editor.date = c.date;
        // Clearing the recorded messages lets each check show exactly one.
        dialogs.shown.clear();
        EXPECT_EQ(editor.save(), OperRecordEditor::SaveResult::StayOpen) << c.profile;
        ASSERT_EQ(dialogs.shown.size(), 1);
        if (c.message)
            EXPECT_EQ(dialogs.lastText(), u(c.message));
        else
            EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
    }
    // None of the refused saves wrote an operation row.
    EXPECT_EQ(count("select count(*) from OPERLIST"), 0);
}

TEST_F(CardListsDb, ChildRowsAddAndDelete)
{
    // With this MESL the service list is the one that applies; addButtonsFor below shows only the
    // service button for it.
    Dataset& m = cardOn({{l("MESL"), l("6400001")}});
    MovementListsPage(*dm, m, dialogs).prepareNewOperation();
    OperRecordEditor editor(*dm, m, dialogs);
    editor.ensureKeys();
    // The service code is stored in upper case, so b01.001 becomes B01.001.
    editor.addService(d(11, 3, 2024), l("b01.001"));
    editor.addWorker(1, 76, l("D12"));
    const qint64 id = operContext().OperListId.toLongLong();
    const qint64 npp = operContext().OperNpp.toLongLong();
    EXPECT_EQ(scalar("select CODE_USL from OPER_USL where ID = ? and NPP_OPER = ?", {id, npp}).toString(),
              l("B01.001"));
    const QVariant workerNpp = scalar("select NPP from MR_USL_N where ID = ? and NPP_OPER = ?", {id, npp});
    // Workers are deleted by their NPP, and the service row under the same operation stays.
    editor.deleteChild(operrecord::ChildList::Workers, workerNpp);
    EXPECT_EQ(count("select count(*) from MR_USL_N where ID = ?", {id}), 0);
    EXPECT_EQ(count("select count(*) from OPER_USL where ID = ?", {id}), 1);
}

// withMonth keeps the day where it can and otherwise clamps to the month's last day: 31.01 to
// November gives 30.11. In a leap year such as 2000, 30.01 to February gives 29.02, and in 1900 or
// 2023 it gives 28.02. withYear clamps 29.02.2024 to 28.02.2023 in the same way.
TEST(OperRecordRules, MonthYearSpecialtyAndButtons)
{
    const struct {
        QDate from;
        int month;
        QDate to;
    } months[] = {{d(31, 1, 2024), 10, d(31, 10, 2024)}, {d(31, 1, 2024), 11, d(30, 11, 2024)},
                  {d(30, 1, 2000), 2, d(29, 2, 2000)},   {d(30, 1, 1900), 2, d(28, 2, 1900)},
                  {d(29, 1, 2023), 2, d(28, 2, 2023)},   {d(15, 5, 2023), 6, d(15, 6, 2023)}};
    for (const auto& c : months)
        EXPECT_EQ(operrecord::withMonth(c.from, c.month), c.to) << c.month;
    EXPECT_EQ(operrecord::withYear(d(29, 2, 2024), 2023), d(28, 2, 2023));

    // MESL 6400001 enables only adding services, and 1200001 enables devices and workers but not
    // services.
    const operrecord::AddButtons mes = operrecord::addButtonsFor(l("6400001"));
    EXPECT_TRUE(mes.service);
    EXPECT_FALSE(mes.device || mes.worker);
    const operrecord::AddButtons other = operrecord::addButtonsFor(l("1200001"));
    EXPECT_FALSE(other.service);
    EXPECT_TRUE(other.device && other.worker);
}

TEST_F(CardListsDb, SpecialtyPickerNeedsAProfile)
{
    Dataset& m = cardOn();
    OperRecordEditor editor(*dm, m, dialogs);
    // A profile of "0" counts as no profile. The specialty picker is then refused with a message.
    editor.profile = l("0");
    EXPECT_FALSE(editor.specialtyPickAllowed());
    EXPECT_EQ(dialogs.lastText(), u(operrecord::kNoProfile));
    editor.profile = l("5");
    EXPECT_TRUE(editor.specialtyPickAllowed());
}

}  // namespace
