// The operation record editor's rules below its form: the code lists it and
// its add dialogs pick from, what a picker hands back, integer boxes, the
// child lists of a record and the choices made by the movement's MES.

#include "../card_routines/CaseFixture.h"

#include "card/CardLists.h"
#include "card/OperRecord.h"

#include <QSet>

using namespace taven;
using namespace taven::test;
using operrecord::ChildList;
using operrecord::ListPicker;

namespace {

// Tests the operation record editor's rules below its form against a test database. The rules are
// the plain reference lists its pickers open and the code a picked row yields, integer boxes, the
// device, worker and service child lists of a record, the choices taken from the movement's MESL,
// and saving OPERLIST rows. The record's list id and number live in the shared operContext. Tests
// fill it by hand or through MovementListsPage's prepareNewOperation or prepareEditOperation
// before the editor saves or opens its child lists. SetUp resets operContext so no test sees
// another's keys.
QString u(const char* s) { return QString::fromUtf8(s); }
QString l(const char* s) { return QString::fromLatin1(s); }

class OperRecordDb : public CaseRoutinesDb {
protected:
    void SetUp() override
    {
        CaseRoutinesDb::SetUp();
        // operContext lives outside the fixture, so without this reset one test's list id and
        // number would reach the next.
        operContext() = OperContext{};
    }

    Dataset& cardOn(QVariantMap more = {})
    {
        // The movement runs from 10.03.2024 to 20.03.2024. more adds fields to the movement such
        // as OPER_LIST_ID or MESL.
        const int indef = insertCase({});
        insertMovement(indef, movement("12", d(10, 3, 2024), d(20, 3, 2024), more));
        CaseDatasets c = openCard(indef);
        return c.pacmov;
    }

    // Codes and names of a list in the order it comes.
    QStringList rowsOf(ListPicker picker)
    {
        // All lists are opened in the one shared SprQuery dataset, each time with the chosen
        // list's query.
        const operrecord::PlainList list = operrecord::plainList(picker);
        Dataset& q = dm->sets.SprQuery;
        operrecord::openPlainList(q, list);
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            // Each row is read as if it had been chosen. A row that yields no pick shows as "-".
            const auto picked = operrecord::pickedFromList(q, list, true);
            out << (picked ? picked->code + l("|") + picked->name : l("-"));
        }
        return out;
    }
};

TEST_F(OperRecordDb, PlainListsShowTheirRowsUnderTheirCaptions)
{
    // profiles valid on 01.01.2022 only
    exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME, DATE_BEGIN, DATE_END) values (5, 'Хирургия', ?, null)",
         {d(1, 1, 2011)});
    exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME, DATE_BEGIN, DATE_END) values (6, 'Старый', ?, ?)",
         {d(1, 1, 2011), d(31, 12, 2021)});
    exec("insert into V002_PROFMP (ID_PROFMP, PROFMP_NAME, DATE_BEGIN, DATE_END) values (7, 'Новый', ?, null)",
         {d(2, 1, 2022)});
    // the same specialty twice shows once
    exec("insert into V021_SPEC (COD_SPEC, SPEC_NAME) values (77, 'Терапия')");
    exec("insert into V021_SPEC (COD_SPEC, SPEC_NAME, DATE_BEGIN) values (77, 'Терапия', ?)", {d(1, 1, 2020)});
    // The same MES twice gives one row with an empty name.
    exec("insert into MES_DPL (MES, TARIF_1) values ('B01.001', 1)");
    exec("insert into MES_DPL (MES, TARIF_1) values ('B01.001', 2)");
    exec("insert into SPR_NOMK_ALL (ID, NAME) values ('A16.1', 'Операция')");
    // devices come in the table's own order
    exec("insert into SPR_CODE_MEDDEV (ID, NAME, FORDER) values (30, 'Стент', 1)");
    exec("insert into SPR_CODE_MEDDEV (ID, NAME, FORDER) values (10, 'Протез', 2)");
    exec("insert into SPR_CODE_MEDDEV (ID, NAME, FORDER) values (30, 'Стент', 1)");
    // the injection unit and route: a repeated row shows once
    exec("insert into SPR_ED_IZM (ID, NAME) values ('111', 'мг')");
    exec("insert into SPR_ED_IZM (ID, NAME) values ('111', 'мг')");
    exec("insert into SPR_METHOD_INJ (ID, NAME) values ('2', 'Внутривенно')");
    exec("insert into SPR_METHOD_INJ (ID, NAME) values ('2', 'Внутривенно')");

    const struct {
        ListPicker picker;
        const char* caption;
        QStringList rows;
    } cases[] = {
        {ListPicker::Profile, "Профили МП", {u("5|Хирургия")}},
        {ListPicker::Specialty, "Специальность", {u("76|"), u("77|Терапия")}},
        {ListPicker::MesNomenclature, "МЭС", {u("B01.001|")}},
        {ListPicker::Service, "Номенклатуры", {u("A16.1|Операция")}},
        {ListPicker::Device, "Код вида медицинского изделия", {u("30|Стент"), u("10|Протез")}},
        {ListPicker::InjectionUnit, "Единица измерения", {u("111|мг")}},
        {ListPicker::InjectionRoute, "Путь введения ЛП", {u("2|Внутривенно")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(operrecord::plainList(c.picker).caption, u(c.caption));
        QStringList got = rowsOf(c.picker);
        // The specialty rows are sorted first, so the comparison does not depend on the order they
        // come in.
        if (c.picker == ListPicker::Specialty)
            got.sort();
        EXPECT_EQ(got, c.rows) << c.caption;
    }
}

TEST_F(OperRecordDb, APickerHandsBackOnlyAChosenCode)
{
    exec("insert into SPR_NOMK_ALL (ID, NAME) values ('  A16.1 ', 'Операция')");
    const operrecord::PlainList list = operrecord::plainList(ListPicker::Service);
    Dataset& q = dm->sets.SprQuery;
    operrecord::openPlainList(q, list);
    // A row that was not chosen yields no pick, even when the list is on a valid row.
    EXPECT_FALSE(operrecord::pickedFromList(q, list, false).has_value());
    const auto picked = operrecord::pickedFromList(q, list, true);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->code, l("A16.1"));
    EXPECT_EQ(picked->name, u("Операция"));

    const struct {
        bool chosen;
        const char* code;
        std::optional<QString> taken;
    } codes[] = {{true, " A16.1 ", l("A16.1")}, {true, "   ", std::nullopt}, {false, "A16.1", std::nullopt}};
    for (const auto& c : codes)
        EXPECT_EQ(operrecord::takenCode(c.chosen, l(c.code)), c.taken) << c.code;
}

TEST(OperRecordRules, IntegerBoxes)
{
    // Empty and blank boxes give a null QVariant. A number with spaces around it gives the
    // integer.
    EXPECT_TRUE(operrecord::integerValue(l("")).isNull());
    EXPECT_TRUE(operrecord::integerValue(l("  ")).isNull());
    EXPECT_EQ(operrecord::integerValue(l(" 12 ")), QVariant(12));
    for (const char* bad : {"12a", "1.5", "abc"}) {
        try {
            operrecord::integerValue(l(bad));
            // Reached only if the bad text was accepted without an exception.
            ADD_FAILURE() << bad;
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("'%1' is not a valid integer value").arg(l(bad)));
        }
    }
}

TEST_F(OperRecordDb, ChildListsOfTheRecordUnderTheirTitles)
{
    // The movement points at operation list 40, under which the child rows below are inserted.
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 40}});
    exec("insert into MED_DEV (ID, NPP_OPER, NPP, DATE_MED, CODE_MEDDEV, NUMBER_SER) values (40, 2, 9, ?, 12, 'S1')",
         {d(11, 3, 2024)});
    // Record 3 is also under list 40, but each child list must show only the rows of record 2.
    exec("insert into MED_DEV (ID, NPP_OPER, NPP, CODE_MEDDEV) values (40, 3, 10, 13)");  // another record
    exec("insert into MR_USL_N (ID, NPP_OPER, NPP, MR_N, PRVS, CODE_MD) values (40, 2, 11, 1, 76, 'D1')");
    exec("insert into OPER_USL (ID, NPP_OPER, NPP, DATE_USL, CODE_USL) values (40, 2, 12, ?, 'B01')", {d(12, 3, 2024)});
    OperRecordEditor editor(*dm, m, dialogs);
    // The editor is built before the keys are set, yet the lists still open on record 2, so the
    // keys are read when each list opens.
    operContext().OperListId = l("40");
    operContext().OperNpp = l("2");

    const struct {
        ChildList list;
        QStringList titles;
        const char* first;  // value of the first shown column
    } cases[] = {
        {ChildList::Devices, {u("Дата"), u("Код изделия"), u("Серийный номер")}, "11.03.2024"},
        {ChildList::Workers, {u("НПП"), u("Специальность"), u("Код медицинского работника")}, "1"},
        {ChildList::Services, {u("Дата"), u("Услуга")}, "12.03.2024"},
    };
    for (const auto& c : cases) {
        Dataset rows(dm->connection());
        editor.openChildList(c.list, rows);
        ASSERT_TRUE(rows.isActive());
        ASSERT_EQ(rows.recordCount(), 1);
        QStringList titles;
        QString first;
        // Hidden fields are skipped. first is the value of the first visible column, and NPP is a
        // field that is never among the titles.
        for (int i = 0; i < rows.fieldCount(); ++i) {
            if (!rows.fieldDef(i).visible)
                continue;
            if (titles.isEmpty())
                first = rows.textAt(0, i);
            titles << rows.fieldDef(i).caption;
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(first, l(c.first));
        EXPECT_TRUE(rows.hasField(l("NPP")));
    }

    // without a record number the lists stay closed
    operContext().OperNpp.clear();
    EXPECT_FALSE(editor.childListsShown());
    Dataset rows(dm->connection());
    editor.openChildList(ChildList::Devices, rows);
    EXPECT_FALSE(rows.isActive());
}

TEST_F(OperRecordDb, MovementMesChoosesNomenclatureListAndAddButtons)
{
    const struct {
        const char* mes;
        bool mesList;
        bool service, device, worker;
    } cases[] = {{"6400001", true, true, false, false}, {"1200001", false, false, true, true}, {"", false, false, true, true}};
    for (const auto& c : cases) {
        Dataset& m = cardOn({{l("MESL"), l(c.mes)}});
        OperRecordEditor editor(*dm, m, dialogs);
        EXPECT_EQ(editor.nomenclatureFromMesList(), c.mesList) << c.mes;
        const operrecord::AddButtons b = editor.addButtons();
        EXPECT_EQ(b.service, c.service) << c.mes;
        EXPECT_EQ(b.device, c.device) << c.mes;
        EXPECT_EQ(b.worker, c.worker) << c.mes;
    }
}

TEST_F(OperRecordDb, NomenclatureListDateIsTheDischargeElseTheEditorsDate)
{
    Dataset& m = cardOn();
    OperRecordEditor editor(*dm, m, dialogs);
    editor.date = d(12, 3, 2024);
    // The movement's DATE_OUT of 20.03.2024 wins over the editor's date.
    EXPECT_EQ(editor.nomenclatureDate(), d(20, 3, 2024));
    m.edit();
    // Set only in the dataset and not posted, so nomenclatureDate reads the dataset's current
    // value, not the stored row.
    m.setValue(l("DATE_OUT"), QVariant());
    EXPECT_EQ(editor.nomenclatureDate(), d(12, 3, 2024));
}

TEST_F(OperRecordDb, ChildRowsOfEachListAreWrittenAndDeletedByTheirNumber)
{
    Dataset& m = cardOn();
    // Prepared before the editor is built. ensureKeys then puts the list id and record number into
    // operContext.
    MovementListsPage(*dm, m, dialogs).prepareNewOperation();
    OperRecordEditor editor(*dm, m, dialogs);
    editor.ensureKeys();
    const qint64 id = operContext().OperListId.toLongLong();
    const qint64 npp = operContext().OperNpp.toLongLong();
    editor.addDevice(d(11, 3, 2024), 12, l("SN-1"));
    editor.addWorker(1, 76, l("D12"));
    // The service code is typed in small letters and is expected to be stored as "B01.001".
    editor.addService(d(12, 3, 2024), l("b01.001"));

    const struct {
        ChildList list;
        const char* table;
        const char* check;  // the row as written
    } cases[] = {
        {ChildList::Devices, "MED_DEV", "DATE_MED = '2024-03-11' and CODE_MEDDEV = 12 and NUMBER_SER = 'SN-1'"},
        {ChildList::Workers, "MR_USL_N", "MR_N = 1 and PRVS = 76 and CODE_MD = 'D12'"},
        {ChildList::Services, "OPER_USL", "DATE_USL = '2024-03-12' and CODE_USL = 'B01.001'"},
    };
    QList<qint64> numbers;
    for (const auto& c : cases) {
        const QString where = QStringLiteral(" from %1 where ID = ? and NPP_OPER = ?").arg(l(c.table));
        EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*)") + where + QStringLiteral(" and ") + l(c.check),
                              {id, npp}).toInt(),
                  1)
            << c.table;
        numbers << m_db->scalar(QStringLiteral("select NPP") + where, {id, npp}).toLongLong();
    }
    // every child row draws its own number from the generator
    EXPECT_EQ(QSet<qint64>(numbers.begin(), numbers.end()).size(), 3);
    // Each child row has a number of its own, distinct from the others and from the record's
    // NPP_OPER.
    EXPECT_FALSE(numbers.contains(npp));

    for (int i = 0; i < 3; ++i) {
        // The count covers every row under the list id, so each delete must remove the only row
        // its table holds.
        editor.deleteChild(cases[i].list, numbers[i]);
        EXPECT_EQ(m_db->scalar(QStringLiteral("select count(*) from %1 where ID = ?").arg(l(cases[i].table)), {id})
                      .toInt(),
                  0)
            << cases[i].table;
    }
}

}  // namespace

namespace {

// An edit that meets no row used to report "saved" with nothing written.
TEST_F(OperRecordDb, AnEditThatMeetsNoRowIsAFailure)
{
    // The OPERLIST row exists only with NPP_OPER 41, so record number 42 meets no row.
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 40}});
    exec("insert into OPERLIST (ID, NOMK_ID, DATA_OPER, PROFIL, PRVS, NPP_OPER) values (40, 'A16.01', ?, 12, 76, 41)",
         {d(12, 3, 2024)});
    struct Case {
        const char* npp;
        OperRecordEditor::SaveResult result;
        int changedRows;  // rows of the list holding the new code afterwards
    };
    const Case cases[] = {{"41", OperRecordEditor::SaveResult::Saved, 1},
                          {"42", OperRecordEditor::SaveResult::StayOpen, 0}};
    for (const Case& c : cases) {
        // The first case changes the code, so each case starts again from A16.01.
        exec("update OPERLIST set NOMK_ID = 'A16.01' where ID = 40");
        dialogs.clear();
        // Prepares an edit of the row with the old code, profile, specialty and date under the
        // case's record number.
        MovementListsPage(*dm, m, dialogs).prepareEditOperation(l("A16.01"), 12, 76, QVariant(l(c.npp)), d(12, 3, 2024));
        OperRecordEditor editor(*dm, m, dialogs);
        editor.nomenclature = l("A16.09");
        editor.profile = l("12");
        editor.specialty = l("76");
        editor.date = d(13, 3, 2024);
        EXPECT_EQ(editor.save(), c.result) << c.npp;
        EXPECT_EQ(scalar("select count(*) from OPERLIST where ID = 40 and NOMK_ID = 'A16.09'").toInt(), c.changedRows)
            << c.npp;
        if (c.result == OperRecordEditor::SaveResult::StayOpen)
            EXPECT_EQ(dialogs.lastText(), u(operrecord::kOperationNotChanged));
        else
            EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(OperRecordDb, CodesTypedInSmallLettersAreStoredInCapitals)
{
    Dataset& m = cardOn({{l("OPER_LIST_ID"), 41}});
    MovementListsPage(*dm, m, dialogs).prepareNewOperation();
    OperRecordEditor editor(*dm, m, dialogs);
    // The letter ж shows that Cyrillic small letters are raised to capitals as well as Latin ones.
    editor.nomenclature = u("a16.20.001.ж");
    editor.profile = l("12");
    editor.specialty = l("76");
    editor.date = d(13, 3, 2024);
    ASSERT_EQ(editor.save(), OperRecordEditor::SaveResult::Saved) << dialogs.lastText().toStdString();
    EXPECT_EQ(scalar("select NOMK_ID from OPERLIST where ID = 41").toString(), u("A16.20.001.Ж"));

    // The number is read back from the saved row, so the second editor edits that same row.
    const QVariant npp = scalar("select NPP_OPER from OPERLIST where ID = 41");
    MovementListsPage(*dm, m, dialogs).prepareEditOperation(u("A16.20.001.Ж"), 12, 76, npp, d(13, 3, 2024));
    OperRecordEditor again(*dm, m, dialogs);
    again.nomenclature = l("b01.003");
    again.profile = l("12");
    again.specialty = l("76");
    again.date = d(13, 3, 2024);
    ASSERT_EQ(again.save(), OperRecordEditor::SaveResult::Saved);
    EXPECT_EQ(scalar("select NOMK_ID from OPERLIST where ID = 41").toString(), l("B01.003"));
}

}  // namespace
