/*
 * Exercises DatasetModel as a table view of an open Dataset over a two-row ITEM table. The fixture
 * builds a temporary database from kScript and declares the fields with captions, one hidden field
 * and one display format. It adds a calculated LABEL and opens the dataset, and each test then
 * wraps it in a fresh model. The tests check that visible fields become columns under their
 * captions and that setData moves the dataset, validates the entry and posts when the row changes.
 * They also check that appends and removals in the dataset reach the model as row signals.
 */
#include "data/Dataset.h"
#include "data/gui/DatasetModel.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Row 1 has every column filled and row 2 has a NULL date, so the tests can check how an empty
// date is shown.
const char* kScript =
    "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), MADE DATE, PRICE DOUBLE PRECISION);\n"
    "INSERT INTO ITEM VALUES (1, 'Бинт', '2024-03-05', 2.5);\n"
    "INSERT INTO ITEM VALUES (2, 'Вата', NULL, 10);\n";

class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        items.setSql(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
        items.setUpdateTable(QStringLiteral("ITEM"), {QStringLiteral("ID")});
        // ID is hidden, so the model's columns start at NAME, and the captions declared below are
        // the header texts the first test expects.
        FieldDef id;
        id.name = QStringLiteral("ID");
        id.visible = false;
        FieldDef name;
        name.name = QStringLiteral("NAME");
        name.caption = QStringLiteral("Название");
        FieldDef made;
        made.name = QStringLiteral("MADE");
        made.caption = QStringLiteral("Дата");
        FieldDef price;
        price.name = QStringLiteral("PRICE");
        price.caption = QStringLiteral("Цена");
        price.displayFormat = QStringLiteral("0.00");
        items.declareFields({id, name, made, price});
        // LABEL is computed for each record from ID, so row 2 shows "#2". It has no table column,
        // and the model reports it as not editable.
        items.addCalculatedField(QStringLiteral("LABEL"), QMetaType::QString, 0, QStringLiteral("Метка"));
        items.onCalcFields = [](Dataset& d) {
            d.setValue(QStringLiteral("LABEL"), QStringLiteral("#") + d.field(QStringLiteral("ID")).asString());
        };
        items.open();
    }

    // db is declared before items, and members are built in declaration order, so the connection
    // exists when items is constructed.
    test::TempDatabase db{QString::fromUtf8(kScript)};
    Dataset items{db.connection(), QStringLiteral("items")};
};

TEST_F(DatasetModelTest, ShowsVisibleFieldsUnderTheirCaptions)
{
    DatasetModel model(&items);
    ASSERT_EQ(model.columnCount(), 4);
    ASSERT_EQ(model.rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Название"), QStringLiteral("Дата"), QStringLiteral("Цена"),
                                    QStringLiteral("Метка")}));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Бинт"));
    // MADE 2024-03-05 is shown as 05.03.2024, and the NULL date of row 2 gives an empty string.
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    // PRICE 10 under the "0.00" format reads 10.00.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("10.00"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("#2"));
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    // Making ID visible adds it as the first column, so NAME moves to column 1. The lookup by a
    // lower-case name shows that it ignores case.
    items.setFieldVisible(QStringLiteral("ID"), true);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(model.columnOfField(QStringLiteral("name")), 1);
}

TEST_F(DatasetModelTest, EditingACellMovesTheDatasetAndRefusedEntriesAreReported)
{
    DatasetModel model(&items);
    QList<int> currentRows;
    QObject::connect(&model, &DatasetModel::currentRowChanged, [&](int row) { currentRows << row; });
    QStringList refused;
    QObject::connect(&model, &DatasetModel::entryRefused, [&](const QString& m) { refused << m; });

    // Editing a cell of row 1 while the dataset sits on row 0 moves it to record 1, opens it for
    // editing and emits currentRowChanged once.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("01.02.2024")));
    EXPECT_EQ(items.recNo(), 1);
    EXPECT_EQ(items.state(), DatasetState::Edit);
    EXPECT_EQ(items.field(QStringLiteral("MADE")).asDate(), QDate(2024, 2, 1));
    EXPECT_EQ(currentRows, QList<int>{1});

    // 31.02.2024 is no date, so setData returns false, entryRefused fires once and the field keeps
    // 01.02.2024.
    EXPECT_FALSE(model.setData(model.index(1, 1), QStringLiteral("31.02.2024")));
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(items.field(QStringLiteral("MADE")).asDate(), QDate(2024, 2, 1));

    // Moving the grid posts the edited row.
    model.setCurrentRow(0);
    EXPECT_EQ(items.state(), DatasetState::Browse);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT MADE FROM ITEM WHERE ID = 2")).toDate(), QDate(2024, 2, 1));
}

TEST_F(DatasetModelTest, FollowsRowsAddedAndRemoved)
{
    DatasetModel model(&items);
    int inserted = 0;
    int removed = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    // The row appears as soon as append runs, before post. Post then fills it in place, so
    // inserted counts one, not two.
    items.append();
    EXPECT_EQ(model.rowCount(), 3);
    items.setValue(QStringLiteral("ID"), 3);
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Гипс"));
    items.post();
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("Гипс"));
    items.first();
    // Removing the first record drops Бинт, so Вата moves up to row 0.
    items.remove();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Вата"));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
}

} // namespace
