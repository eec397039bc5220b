/*
 * Exercises the Dataset class against a temporary database built from a script: opening and
 * navigating rows, binding named parameters, editing, appending, cancelling and deleting rows, and
 * locating by value. It also covers master-detail linking, per-field rules, calculated and
 * declared fields, refreshing, filtering, running statements and the signals grids listen to. Each
 * test gets a fresh fixture, so its database starts from the same seed rows. The tests check what
 * the dataset holds and compare it with what the database returns through the same connection.
 */
#include "data/Dataset.h"
#include "data/Connection.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// QTY defaults to 7, which the append test reads back after a refresh. The unique index on NAME is
// what makes the failed-post test's duplicate name fail. PART has a two-column key for the detail
// dataset. The generator is set to 100, so the first value drawn from it is 101.
const char* kScript =
    "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30) NOT NULL, QTY INTEGER DEFAULT 7,\n"
    "  PRICE DOUBLE PRECISION, MADE DATE, NOTE VARCHAR(40));\n"
    "CREATE UNIQUE INDEX ITEM_NAME ON ITEM (NAME);\n"
    "CREATE TABLE PART (ITEM_ID INTEGER NOT NULL, N INTEGER NOT NULL, TXT VARCHAR(20), PRIMARY KEY (ITEM_ID, N));\n"
    "CREATE GENERATOR GEN_ITEM;\n"
    "SET GENERATOR GEN_ITEM TO 100;\n";

// Google Test builds a new fixture for every test, so each test runs against its own database and
// seed rows. db must stay declared before items: members are initialised in declaration order, and
// items takes db.connection() in its initialiser.
class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, PRICE, MADE, NOTE) VALUES "
                               "(1, 'Бинт', 10, 12.5, '2024-01-10', 'склад')"));
        db.exec(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, PRICE, MADE) VALUES (2, 'Вата', 3, 4.25, NULL)"));
        db.exec(QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY) VALUES (3, 'Гипс', 0)"));
        db.exec(QStringLiteral("INSERT INTO PART VALUES (1, 1, 'a')"));
        db.exec(QStringLiteral("INSERT INTO PART VALUES (1, 2, 'b')"));
        db.exec(QStringLiteral("INSERT INTO PART VALUES (2, 1, 'c')"));
        // Commits the seed rows. The uncommitted work in later tests, such as the note set before
        // a failed post, comes on top of this committed state.
        db.connection().commitRestart();
        // Every test that uses items relies on ORDER BY ID for row positions: index 0 is ID 1,
        // index 1 is ID 2 and index 2 is ID 3.
        items.setSql(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
        // Giving an update table and key column is what allows items to be edited. A dataset
        // without this refuses edit and append, as AssigningOutsideEditIsRefused shows.
        items.setUpdateTable(QStringLiteral("ITEM"), {QStringLiteral("ID")});
    }

    // Reads through the fixture's own connection. That is why it sees changes the tests have not
    // committed yet.
    QVariant stored(const QString& sql, const QVariantList& values = {}) { return db.scalar(sql, values); }

    test::TempDatabase db{QString::fromUtf8(kScript)};
    Dataset items{db.connection(), QStringLiteral("items")};
};

TEST_F(DatasetTest, OpensRowsAndReadsFieldsByNameInAnyCase)
{
    items.open();
    ASSERT_EQ(items.recordCount(), 3);
    EXPECT_EQ(items.recNo(), 0);
    EXPECT_EQ(items.field(QStringLiteral("name")).asString(), QStringLiteral("Бинт"));
    EXPECT_EQ(items.field(QStringLiteral("Qty")).asInt(), 10);
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("PRICE")).asDouble(), 12.5);
    EXPECT_EQ(items.field(QStringLiteral("made")).asDate(), QDate(2024, 1, 10));
    EXPECT_EQ(items.text(QStringLiteral("MADE")), QStringLiteral("10.01.2024"));
    // An unknown field name throws instead of returning an empty field.
    EXPECT_THROW(items.field(QStringLiteral("NOPE")), DataError);

    QStringList names;
    // eof() becomes true only after next() moves past the last row, so the loop collects all three
    // names in ID order.
    for (items.first(); !items.eof(); items.next())
        names << items.field(QStringLiteral("NAME")).asString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Бинт"), QStringLiteral("Вата"), QStringLiteral("Гипс")}));

    items.next();  // the second row: nulls read as empty, zero and invalid
    // The next() above is called while already at eof and must not throw. first() and next() then
    // land on ID 2, whose MADE and NOTE were inserted as null or left out.
    items.first();
    items.next();
    EXPECT_TRUE(items.field(QStringLiteral("MADE")).isNull());
    EXPECT_EQ(items.field(QStringLiteral("NOTE")).asString(), QString());
    EXPECT_FALSE(items.field(QStringLiteral("MADE")).asDate().isValid());
}

TEST_F(DatasetTest, NamedParametersBindEveryUse)
{
    Dataset q(db.connection());
    // :lo is used three times, but paramNames lists it once. The ':lo' inside quotes and the :not
    // after -- are not parameters. Traced with lo=2 and hi=3: ID 1 fails ID >= 2. ID 2 passes,
    // since QTY 3 > 2. ID 3 fails, since QTY 0 is not > 2 and its name is not ':lo'. That leaves
    // exactly one row.
    q.setSql(QStringLiteral("SELECT ID FROM ITEM WHERE ID >= :lo AND (QTY > :lo OR NAME = ':lo') -- :not\n"
                            "AND ID <= :HI ORDER BY ID"));
    EXPECT_EQ(q.paramNames(), (QStringList{QStringLiteral("lo"), QStringLiteral("HI")}));
    // Parameter names match regardless of case: LO and hi set the parameters listed as lo and HI.
    q.setParam(QStringLiteral("LO"), 2);
    q.setParam(QStringLiteral("hi"), 3);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("ID")).asInt(), 2);
    // Setting a name the SQL does not contain throws a DataError.
    EXPECT_THROW(q.setParam(QStringLiteral("missing"), 1), DataError);
}

TEST_F(DatasetTest, PostWritesOnlyTheChangedFields)
{
    items.open();
    items.edit();
    items.setValue(QStringLiteral("NOTE"), QStringLiteral("аптека"));
    // Someone else changed another column of the row meanwhile.
    db.exec(QStringLiteral("UPDATE ITEM SET QTY = 99 WHERE ID = 1"));
    // After post, the database row still has QTY 99. So the UPDATE set only NOTE, the one assigned
    // field, and did not write back the QTY value the dataset read when it opened.
    items.post();
    EXPECT_EQ(items.state(), DatasetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("SELECT NOTE FROM ITEM WHERE ID = 1")).toString(), QStringLiteral("аптека"));
    EXPECT_EQ(stored(QStringLiteral("SELECT QTY FROM ITEM WHERE ID = 1")).toInt(), 99);
    EXPECT_EQ(items.field(QStringLiteral("NOTE")).asString(), QStringLiteral("аптека"));
}

TEST_F(DatasetTest, CancelRestoresTheRow)
{
    items.open();
    items.next();
    items.edit();
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Марля"));
    // A text given for an INTEGER column is converted, so the field then holds the integer 42, not
    // the string.
    items.setValue(QStringLiteral("QTY"), QStringLiteral("42"));
    EXPECT_EQ(items.field(QStringLiteral("QTY")).value(), QVariant(42));
    EXPECT_TRUE(items.modified());
    // cancel puts back the values read when editing began and leaves the database unchanged.
    items.cancel();
    EXPECT_EQ(items.state(), DatasetState::Browse);
    EXPECT_EQ(items.field(QStringLiteral("NAME")).asString(), QStringLiteral("Вата"));
    EXPECT_EQ(items.field(QStringLiteral("QTY")).asInt(), 3);
    EXPECT_EQ(stored(QStringLiteral("SELECT NAME FROM ITEM WHERE ID = 2")).toString(), QStringLiteral("Вата"));
}

TEST_F(DatasetTest, AppendTakesAGeneratorKeyAndLeavesDefaultsToTheDatabase)
{
    // The handler runs inside append(). The generator stands at 100, so the first key drawn is
    // 101.
    items.onNewRecord = [&](Dataset& d) {
        d.setValue(QStringLiteral("ID"), d.connection().nextGeneratorValue(QStringLiteral("GEN_ITEM")));
    };
    // With refresh after post, the row is read again after it is written. That is how the dataset
    // picks up the column default QTY 7, which it never sent.
    items.setRefreshAfterPost(true);
    items.open();
    items.append();
    EXPECT_EQ(items.state(), DatasetState::Insert);
    EXPECT_EQ(items.recordCount(), 4);
    EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), 101);
    // The ID assigned inside onNewRecord does not count as a user change, so the new row is still
    // unmodified.
    EXPECT_FALSE(items.modified());
    // Double quotes and an apostrophe must reach the database intact.
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Шприц \"5 мл\" O'Brien"));
    items.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT NAME FROM ITEM WHERE ID = 101")).toString(),
              QStringLiteral("Шприц \"5 мл\" O'Brien"));
    // QTY was never assigned: the column default applies and the refresh shows it.
    EXPECT_EQ(stored(QStringLiteral("SELECT QTY FROM ITEM WHERE ID = 101")).toInt(), 7);
    EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), 101);
    EXPECT_EQ(items.field(QStringLiteral("QTY")).asInt(), 7);
}

TEST_F(DatasetTest, AnUnchangedNewRowIsDroppedWhenMovingAway)
{
    items.onNewRecord = [&](Dataset& d) {
        d.setValue(QStringLiteral("ID"), d.connection().nextGeneratorValue(QStringLiteral("GEN_ITEM")));
    };
    items.open();
    items.append();
    // Leaving an appended row that has no user changes drops it: nothing is inserted and the row
    // count goes back to 3.
    items.first();
    EXPECT_EQ(items.state(), DatasetState::Browse);
    EXPECT_EQ(items.recordCount(), 3);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ITEM")).toInt(), 3);
    // The key drawn for it stays used.
    EXPECT_EQ(db.connection().nextGeneratorValue(QStringLiteral("GEN_ITEM")), 102);
}

TEST_F(DatasetTest, RemoveDeletesTheRowAndBeforeDeleteMayRefuse)
{
    items.open();
    // Positions the dataset on ID 2, the middle row.
    ASSERT_TRUE(items.locate(QStringLiteral("ID"), 2));
    bool refuse = true;
    items.beforeDelete = [&](Dataset&) {
        if (refuse)
            throw SilentAbort();
    };
    // The SilentAbort thrown by beforeDelete propagates out of remove(), and the row stays in both
    // the dataset and the database.
    EXPECT_THROW(items.remove(), SilentAbort);
    EXPECT_EQ(items.recordCount(), 3);
    refuse = false;
    items.remove();
    EXPECT_EQ(items.recordCount(), 2);
    EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), 3);  // the next row is current
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID = 2")).toInt(), 0);
    // ID 3 is now the last row, so removing it makes ID 1, the row before it, current.
    items.remove();
    EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), 1);  // the last row went: the one before
}

TEST_F(DatasetTest, Locate)
{
    items.open();
    // Each case runs from the last row (ID 3). A failed search must leave the dataset there.
    struct Case {
        QStringList fields;
        QVariantList values;
        LocateOptions options;
        int expectedId;  // 0: not found
    };
    // The cases show how locate matches. The text "2" matches the integer 2. Matching is
    // case-sensitive unless the first option is set. The second option matches a prefix, so "Гип"
    // finds Гипс. Several fields must all match. A null QVariant matches a null MADE. Rows 2 and 3
    // both have a null MADE, yet the search finds 2, even though it starts on 3, so locate scans
    // from the first row. A text that is not a number, given for QTY, finds nothing and does not
    // throw.
    const Case cases[] = {
        {{"ID"}, {3}, {}, 3},
        {{"ID"}, {QStringLiteral("2")}, {}, 2},
        {{"name"}, {QStringLiteral("вата")}, {}, 0},
        {{"name"}, {QStringLiteral("вата")}, {true, false}, 2},
        {{"NAME"}, {QStringLiteral("Гип")}, {false, true}, 3},
        {{"NAME", "QTY"}, {QStringLiteral("Бинт"), 10}, {}, 1},
        {{"NAME", "QTY"}, {QStringLiteral("Бинт"), 11}, {}, 0},
        {{"MADE"}, {QVariant()}, {}, 2},
        {{"QTY"}, {QStringLiteral("много")}, {}, 0},
    };
    for (const Case& c : cases) {
        items.first();
        items.next();
        items.next();  // start on the last row
        const bool found = items.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields.join(',').toStdString();
        EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), c.expectedId ? c.expectedId : 3)
            << c.fields.join(',').toStdString();
    }
}

TEST_F(DatasetTest, DetailFollowsTheMastersCurrentRow)
{
    Dataset parts(db.connection(), QStringLiteral("parts"));
    parts.setSql(QStringLiteral("SELECT * FROM PART WHERE ITEM_ID = :item ORDER BY N"));
    parts.setUpdateTable(QStringLiteral("PART"), {QStringLiteral("ITEM_ID"), QStringLiteral("N")});
    // Links the master's ID field to the detail's :item parameter. Each move of items re-opens
    // parts for the new ID: ID 1 has two parts, ID 2 has one and ID 3 has none.
    parts.setMaster(&items, {{QStringLiteral("ID"), QStringLiteral("item")}});
    items.onNewRecord = [&](Dataset& d) {
        d.setValue(QStringLiteral("ID"), d.connection().nextGeneratorValue(QStringLiteral("GEN_ITEM")));
    };
    items.open();
    parts.open();
    EXPECT_EQ(parts.recordCount(), 2);
    items.next();
    EXPECT_EQ(parts.recordCount(), 1);
    EXPECT_EQ(parts.field(QStringLiteral("TXT")).asString(), QStringLiteral("c"));
    items.next();
    EXPECT_EQ(parts.recordCount(), 0);

    // A new master row: the detail follows its new key and takes rows for it.
    items.append();
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Новый"));
    // onNewRecord set ID to 101 inside append(), and the detail parameter already follows the new
    // key before the master is posted.
    EXPECT_EQ(parts.param(QStringLiteral("item")).toInt(), 101);
    parts.append();
    parts.setValue(QStringLiteral("ITEM_ID"), items.value(QStringLiteral("ID")));
    parts.setValue(QStringLiteral("N"), 1);
    // The master is posted before the detail, so the ITEM row with ID 101 exists when the PART row
    // for it is written.
    items.post();
    parts.post();
    items.first();
    EXPECT_EQ(parts.recordCount(), 2);
    items.last();
    EXPECT_EQ(parts.recordCount(), 1);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM PART WHERE ITEM_ID = 101")).toInt(), 1);

    // Moving the master posts a pending detail change first.
    items.first();
    parts.edit();
    parts.setValue(QStringLiteral("TXT"), QStringLiteral("изменено"));
    // Moving the master first posts the detail row left in edit, so its new TXT is stored.
    items.next();
    EXPECT_EQ(stored(QStringLiteral("SELECT TXT FROM PART WHERE ITEM_ID = 1 AND N = 1")).toString(),
              QStringLiteral("изменено"));

    // A closed master leaves its detail without rows.
    items.close();
    EXPECT_TRUE(parts.isActive());
    EXPECT_EQ(parts.recordCount(), 0);
}

TEST_F(DatasetTest, FieldRulesValidateChangeAndSetText)
{
    QStringList log;
    // Rules are looked up by field name regardless of case: "qty" here and "QTY" below name the
    // same field.
    items.setOnValidate(QStringLiteral("qty"), [&](Field f) {
        log << QStringLiteral("validate %1").arg(f.asInt());
        if (f.asInt() < 0)
            throw DataError(QStringLiteral("Количество не может быть отрицательным"));
    });
    // The change handler may assign another field of the same row through f.dataset().
    items.setOnChange(QStringLiteral("QTY"), [&](Field f) {
        log << QStringLiteral("change %1").arg(f.asInt());
        f.dataset().setValue(QStringLiteral("NOTE"), QStringLiteral("qty=%1").arg(f.asInt()));
    });
    // This rule runs only for setText, the path for typed input. It trims the text and stores it
    // in upper case, and refuses blank input by throwing SilentAbort.
    items.setOnSetText(QStringLiteral("NAME"), [&](Field f, const QString& typed) {
        if (typed.trimmed().isEmpty())
            throw SilentAbort();
        f.setValue(typed.trimmed().toUpper());
    });
    items.open();
    items.edit();
    items.setValue(QStringLiteral("QTY"), 5);
    // Validation comes before the change, and a throw from it leaves QTY at 5. The change handler
    // is not called for -1, as the log shows.
    EXPECT_THROW(items.setValue(QStringLiteral("QTY"), -1), DataError);
    EXPECT_EQ(items.field(QStringLiteral("QTY")).asInt(), 5);  // the refused value is taken back
    EXPECT_EQ(log, (QStringList{QStringLiteral("validate 5"), QStringLiteral("change 5"), QStringLiteral("validate -1")}));
    EXPECT_EQ(items.field(QStringLiteral("NOTE")).asString(), QStringLiteral("qty=5"));

    items.setText(QStringLiteral("NAME"), QStringLiteral("  марля "));
    EXPECT_EQ(items.field(QStringLiteral("NAME")).asString(), QStringLiteral("МАРЛЯ"));
    // A refused entry propagates out of setText and leaves the previous value in place.
    EXPECT_THROW(items.setText(QStringLiteral("NAME"), QStringLiteral("  ")), SilentAbort);
    EXPECT_EQ(items.field(QStringLiteral("NAME")).asString(), QStringLiteral("МАРЛЯ"));
    // Program assignment passes by the set-text rule.
    items.setValue(QStringLiteral("NAME"), QStringLiteral(" как есть"));
    EXPECT_EQ(items.field(QStringLiteral("NAME")).asString(), QStringLiteral(" как есть"));

    // Dates are read as day.month.year, and an impossible day such as 31 February throws. 29
    // February 2024 is accepted because 2024 is a leap year.
    EXPECT_THROW(items.setText(QStringLiteral("MADE"), QStringLiteral("31.02.2024")), DataError);
    items.setText(QStringLiteral("MADE"), QStringLiteral("29.02.2024"));
    EXPECT_EQ(items.field(QStringLiteral("MADE")).asDate(), QDate(2024, 2, 29));
    items.setText(QStringLiteral("PRICE"), QStringLiteral("1.75"));
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("PRICE")).asDouble(), 1.75);
    // An empty text stores null, not an empty string.
    items.setText(QStringLiteral("NOTE"), QString());
    EXPECT_TRUE(items.field(QStringLiteral("NOTE")).isNull());
    // Whole numbers: a text or a real is taken, a value out of range is not.
    items.setValue(QStringLiteral("QTY"), 2.5);
    EXPECT_EQ(items.field(QStringLiteral("QTY")).value(), QVariant(2));  // halves to the even neighbour
    // 3000000000 is beyond the 32-bit INTEGER range (at most 2147483647), so it is refused instead
    // of wrapped. Text with trailing letters is refused too.
    EXPECT_THROW(items.setValue(QStringLiteral("QTY"), qint64(3000000000)), DataError);
    EXPECT_THROW(items.setText(QStringLiteral("QTY"), QStringLiteral("12a")), DataError);
    EXPECT_EQ(items.field(QStringLiteral("QTY")).value(), QVariant(2));
}

TEST_F(DatasetTest, AssigningOutsideEditIsRefused)
{
    items.open();
    EXPECT_THROW(items.setValue(QStringLiteral("NAME"), QStringLiteral("x")), DataError);
    // readOnly has no update table, so edit() and append() throw.
    Dataset readOnly(db.connection());
    readOnly.setSql(QStringLiteral("SELECT * FROM ITEM"));
    readOnly.open();
    EXPECT_THROW(readOnly.edit(), DataError);
    EXPECT_THROW(readOnly.append(), DataError);
}

TEST_F(DatasetTest, CalculatedFieldsAreWorkedOutAndNeverStored)
{
    // LABEL holds at most 8 characters and is captioned Метка. TOTAL has no size or caption.
    items.addCalculatedField(QStringLiteral("LABEL"), QMetaType::QString, 8, QStringLiteral("Метка"));
    items.addCalculatedField(QStringLiteral("TOTAL"), QMetaType::Double);
    int calculations = 0;
    items.onCalcFields = [&](Dataset& d) {
        ++calculations;
        d.setValue(QStringLiteral("LABEL"), d.field(QStringLiteral("NAME")).asString() + QStringLiteral(" — товар"));
        d.setValue(QStringLiteral("TOTAL"), d.field(QStringLiteral("QTY")).asInt() * d.field(QStringLiteral("PRICE")).asDouble());
    };
    items.open();
    // "Бинт — товар" cut to 8 characters keeps Б, и, н, т, space, dash, space and т. TOTAL for ID
    // 1 is 10 × 12.5 = 125.
    EXPECT_EQ(items.field(QStringLiteral("LABEL")).asString(), QStringLiteral("Бинт — т"));  // cut to 8
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("TOTAL")).asDouble(), 125.0);
    EXPECT_EQ(items.fieldDef(items.fieldIndex(QStringLiteral("LABEL"))).caption, QStringLiteral("Метка"));
    const int before = calculations;
    items.field(QStringLiteral("TOTAL")).asDouble();
    EXPECT_EQ(calculations, before);  // worked out once per row, not per read
    // Matching on NAME, a stored field, does not call onCalcFields for the rows it passes.
    ASSERT_TRUE(items.locate(QStringLiteral("NAME"), QStringLiteral("Гипс")));
    EXPECT_EQ(calculations, before);  // searching stored fields works out nothing
    // Reading the found row works out its fields once: QTY 0 gives a TOTAL of 0.
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("TOTAL")).asDouble(), 0.0);
    EXPECT_EQ(calculations, before + 1);
    items.first();

    items.edit();
    items.setValue(QStringLiteral("QTY"), 2);
    // Assigning QTY during edit works out the calculated fields again: 2 × 12.5 = 25.
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("TOTAL")).asDouble(), 25.0);
    items.post();
    EXPECT_DOUBLE_EQ(items.field(QStringLiteral("TOTAL")).asDouble(), 25.0);
    EXPECT_EQ(stored(QStringLiteral("SELECT QTY FROM ITEM WHERE ID = 1")).toInt(), 2);
}

// A dataset never rolls back the transaction: what was written before a
// failed post stays, for its caller (the card's OK or Cancel) to decide.
TEST_F(DatasetTest, FailedPostKeepsTheRowAndTheTransaction)
{
    items.open();
    // Earlier work of the same transaction, not yet committed.
    db.exec(QStringLiteral("UPDATE ITEM SET NOTE = 'uncommitted' WHERE ID = 3"));
    items.append();
    items.setValue(QStringLiteral("ID"), 50);
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Бинт"));  // the unique name is taken
    // The name Бинт is already taken under the unique index ITEM_NAME. The failed post keeps the
    // row in Insert with its values, and the earlier uncommitted update is still visible.
    EXPECT_THROW(items.post(), DataError);
    EXPECT_EQ(items.state(), DatasetState::Insert);
    EXPECT_EQ(items.field(QStringLiteral("NAME")).asString(), QStringLiteral("Бинт"));
    EXPECT_EQ(stored(QStringLiteral("SELECT NOTE FROM ITEM WHERE ID = 3")).toString(), QStringLiteral("uncommitted"));

    // The row can be mended and posted.
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Бинт стерильный"));
    items.post();
    EXPECT_EQ(stored(QStringLiteral("SELECT NAME FROM ITEM WHERE ID = 50")).toString(),
              QStringLiteral("Бинт стерильный"));

    // An update of a row that is gone fails the same way and stays in edit.
    items.first();
    items.edit();
    items.setValue(QStringLiteral("NOTE"), QStringLiteral("x"));
    db.exec(QStringLiteral("DELETE FROM ITEM WHERE ID = 1"));
    // The row was deleted underneath, so the UPDATE changes nothing and post throws.
    EXPECT_THROW(items.post(), DataError);
    EXPECT_EQ(items.state(), DatasetState::Edit);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID = 1")).toInt(), 0) << "the deletion stays";
}

// A text longer than its column or with a character windows-1251 lacks is
// refused before it reaches the server, the field named as the user sees it.
TEST_F(DatasetTest, TextsAreCheckedAgainstTheirColumnBeforePosting)
{
    // Only these three fields are exposed. The declared caption names NAME in the error, and
    // setFieldLabel gives NOTE its label afterwards.
    items.declareFields({FieldDef{.name = QStringLiteral("ID")},
                         FieldDef{.name = QStringLiteral("NAME"), .caption = QStringLiteral("Название")},
                         FieldDef{.name = QStringLiteral("NOTE")}});
    items.setFieldLabel(QStringLiteral("NOTE"), QStringLiteral("Примечание"));
    items.open();
    const struct {
        const char* field;
        QString value;
        QString message;  // empty: stored
    } cases[] = {
        {"NAME", QString(31, QChar(u'ж')), QStringLiteral("Поле «Название»: не более 30 знаков, а введено 31")},
        {"NAME", QString(30, QChar(u'ж')), {}},
        {"NOTE", QStringLiteral("цена 100 ₽"),
         QStringLiteral("Поле «Примечание»: знак «₽» нельзя сохранить в базе (она хранит текст в кодировке "
                        "windows-1251)")},
        {"NOTE", QStringLiteral("№ 5 — «ёлка» €"), {}},
    };
    // Each case starts from ID 1 in edit. After a refusal the row stays in edit, and cancel()
    // restores it before the next case.
    for (const auto& c : cases) {
        items.first();
        items.edit();
        items.setValue(QString::fromLatin1(c.field), c.value);
        if (c.message.isEmpty()) {
            EXPECT_NO_THROW(items.post()) << c.field;
            EXPECT_EQ(stored(QStringLiteral("SELECT %1 FROM ITEM WHERE ID = 1").arg(QString::fromLatin1(c.field)))
                          .toString(),
                      c.value);
            continue;
        }
        try {
            items.post();
            ADD_FAILURE() << "posted: " << c.field;
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), c.message);
        }
        EXPECT_EQ(items.state(), DatasetState::Edit);
        items.cancel();
    }
}

// A key with an empty part may match several rows: such an update is taken
// back whole instead of changing them all.
TEST_F(DatasetTest, AnUpdateByAKeyThatMatchesTwoRowsChangesNone)
{
    // After this update, rows 2 and 3 both have QTY 3 and a null MADE. Row 3 was inserted without
    // MADE.
    db.exec(QStringLiteral("UPDATE ITEM SET QTY = 3 WHERE ID = 3"));  // rows 2 and 3: QTY 3, MADE empty
    Dataset loose(db.connection(), QStringLiteral("loose"));
    loose.setSql(QStringLiteral("SELECT ID, QTY, MADE, NOTE FROM ITEM WHERE ID = 2"));
    // QTY and MADE serve as the key, and for row 2 they match row 3 as well.
    loose.setUpdateTable(QStringLiteral("ITEM"), {QStringLiteral("QTY"), QStringLiteral("MADE")});
    loose.open();
    loose.edit();
    loose.setValue(QStringLiteral("NOTE"), QStringLiteral("n"));
    // The update would touch two rows, so post throws, and the NOTE count of 0 shows neither row
    // kept the change.
    EXPECT_THROW(loose.post(), DataError);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE NOTE = 'n'")).toInt(), 0);
}

TEST_F(DatasetTest, RequiredFieldMustHaveAValue)
{
    FieldDef id;
    id.name = QStringLiteral("ID");
    FieldDef name;
    name.name = QStringLiteral("NAME");
    name.required = true;
    name.caption = QStringLiteral("Название");
    items.declareFields({id, name});
    items.open();
    items.append();
    items.setValue(QStringLiteral("ID"), 60);
    // Only ID was assigned, so the required NAME is empty. The post throws, stays in Insert and
    // writes no row.
    EXPECT_THROW(items.post(), DataError);
    EXPECT_EQ(items.state(), DatasetState::Insert);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE ID = 60")).toInt(), 0);
}

TEST_F(DatasetTest, DeclaredFieldsAreExactlyTheExposedOnes)
{
    FieldDef name;
    name.name = QStringLiteral("name");
    name.caption = QStringLiteral("Название");
    FieldDef id;
    id.name = QStringLiteral("ID");
    id.visible = false;
    // The declared order sets field positions: NAME, declared as "name", is field 0 and ID is
    // field 1. Columns not declared, such as QTY, are not exposed.
    items.declareFields({name, id});
    items.open();
    ASSERT_EQ(items.fieldCount(), 2);
    EXPECT_EQ(items.fieldDef(0).caption, QStringLiteral("Название"));
    EXPECT_FALSE(items.fieldDef(1).visible);
    EXPECT_FALSE(items.hasField(QStringLiteral("QTY")));

    items.setSql(QStringLiteral("SELECT ID FROM ITEM"));
    // A query that lacks a declared field (NAME here) fails to open, and the dataset stays closed.
    EXPECT_THROW(items.open(), DataError);
    EXPECT_FALSE(items.isActive());
}

TEST_F(DatasetTest, RefreshRereadsAndKeepsTheCurrentRowByKey)
{
    items.open();
    items.locate(QStringLiteral("ID"), 2);
    // ID 0 sorts before every seed row, so after the refresh ID 2 moves from position 1 to
    // position 2. The current row is found again by key, not by position.
    db.exec(QStringLiteral("INSERT INTO ITEM (ID, NAME) VALUES (0, 'Аптечка')"));
    db.exec(QStringLiteral("UPDATE ITEM SET QTY = 33 WHERE ID = 2"));
    items.refresh();
    EXPECT_EQ(items.recordCount(), 4);
    EXPECT_EQ(items.field(QStringLiteral("ID")).asInt(), 2);
    EXPECT_EQ(items.field(QStringLiteral("QTY")).asInt(), 33);
}

TEST_F(DatasetTest, FilterKeepsOnlyAcceptedRows)
{
    // ID 3 has QTY 0, so the filter hides it. locate does not find hidden rows.
    items.setFilter([](const Dataset& d) { return d.value(QStringLiteral("QTY")).toInt() > 0; });
    items.open();
    EXPECT_EQ(items.recordCount(), 2);
    EXPECT_FALSE(items.locate(QStringLiteral("ID"), 3));
}

TEST_F(DatasetTest, ExecRunsAStatementWithParameters)
{
    Dataset q(db.connection());
    q.setSql(QStringLiteral("UPDATE ITEM SET NOTE = :note WHERE QTY >= :qty"));
    q.setParam(QStringLiteral("note"), QStringLiteral("it's \"quoted\""));
    q.setParam(QStringLiteral("qty"), 3);
    // QTY >= 3 matches ID 1 (10) and ID 2 (3), so exec returns 2 affected rows.
    EXPECT_EQ(q.exec(), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT NOTE FROM ITEM WHERE ID = 2")).toString(),
              QStringLiteral("it's \"quoted\""));
    q.setSql(QStringLiteral("UPDATE NOWHERE SET X = 1"));
    // A statement the server rejects throws a DataError from exec().
    EXPECT_THROW(q.exec(), DataError);
}

TEST_F(DatasetTest, SignalsTellGridsWhatChanged)
{
    items.open();
    QStringList events;
    QObject::connect(&items, &Dataset::rowInserted, [&](int row) { events << QStringLiteral("inserted %1").arg(row); });
    QObject::connect(&items, &Dataset::rowRemoved, [&](int row) { events << QStringLiteral("removed %1").arg(row); });
    QObject::connect(&items, &Dataset::rowChanged, [&](int row) { events << QStringLiteral("changed %1").arg(row); });
    QObject::connect(&items, &Dataset::currentChanged, [&](int row) { events << QStringLiteral("current %1").arg(row); });
    // Rows are counted from 0. The appended row is 3: it is inserted and becomes current. The
    // assignment reports it changed. Cancel removes it and makes row 2 current.
    items.append();
    items.setValue(QStringLiteral("NAME"), QStringLiteral("x"));
    items.cancel();
    EXPECT_EQ(events, (QStringList{QStringLiteral("inserted 3"), QStringLiteral("current 3"),
                                   QStringLiteral("changed 3"), QStringLiteral("removed 3"),
                                   QStringLiteral("current 2")}));
    EXPECT_EQ(items.recNo(), 2);
}

TEST(DatasetVolume, AYearOfRowsOpensAndLocates)
{
    // SET TERM makes ^ end the EXECUTE BLOCK, so the semicolons inside the block do not end the
    // statement early. The block inserts 30000 rows with INDEF 1 to 30000.
    test::TempDatabase db(QStringLiteral(
        "CREATE TABLE C (INDEF INTEGER NOT NULL PRIMARY KEY, LPU VARCHAR(3), SUR_NAME VARCHAR(60),\n"
        "  OUT_DATE DATE, SUMMA DOUBLE PRECISION);\n"
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN\n"
        "  WHILE (I <= 30000) DO BEGIN\n"
        "    INSERT INTO C VALUES (:I, '001', 'Фамилия' || :I, DATEADD(MOD(:I, 365) DAY TO DATE '2024-01-01'), :I * 1.5);\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n"));
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    Dataset cases(db.connection());
    cases.setSql(QStringLiteral("SELECT * FROM C ORDER BY INDEF"));
    cases.open();
    ASSERT_EQ(cases.recordCount(), 30000);
    // The searched name is near the end of the rows, so locate has to pass almost all 30000 of
    // them.
    ASSERT_TRUE(cases.locate(QStringLiteral("SUR_NAME"), QStringLiteral("Фамилия29999")));
    EXPECT_EQ(cases.field(QStringLiteral("INDEF")).asInt(), 29999);
}

} // namespace
