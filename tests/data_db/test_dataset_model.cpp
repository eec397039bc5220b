/*
 * Exercises DatasetModel, the item model that puts a Dataset in a grid, and DatasetSortProxy,
 * which sorts that model. The fixture declares five fields, two of them hidden, plus a calculated
 * label, and opens the dataset. Each test builds a model on it and reads headers, display text,
 * flags and check states. Editing through setData moves the dataset to the edited row and puts it
 * in edit, and moving the current row posts it. The model follows rows the dataset adds or
 * removes, and the proxy sorts by stored values rather than by display text.
 */
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace taven;

namespace {

// Row 1 has every value set and STERILE 1. Row 2 has a null MADE and STERILE 0, so the tests see
// both states in each column.
const char* kScript =
    "CREATE TABLE ITEM (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), MADE DATE, PRICE DOUBLE PRECISION,"
    " STERILE SMALLINT);\n"
    "INSERT INTO ITEM VALUES (1, 'Бинт', '2024-03-05', 2.5, 1);\n"
    "INSERT INTO ITEM VALUES (2, 'Вата', NULL, 10, 0);\n";

class DatasetModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        items.setSql(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
        items.setUpdateTable(QStringLiteral("ITEM"), {QStringLiteral("ID")});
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
        FieldDef sterile;
        sterile.name = QStringLiteral("STERILE");
        sterile.visible = false;
        // ID and STERILE are hidden. The shown columns are NAME, MADE and PRICE under their
        // captions, with PRICE displayed as "0.00", followed by the calculated LABEL, for four
        // columns.
        items.declareFields({id, name, made, price, sterile});
        items.addCalculatedField(QStringLiteral("LABEL"), QMetaType::QString, 0, QStringLiteral("Метка"));
        items.onCalcFields = [](Dataset& d) {
            // ID 2 gives the label "#2".
            d.setValue(QStringLiteral("LABEL"), QStringLiteral("#") + d.field(QStringLiteral("ID")).asString());
        };
        items.open();
    }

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
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("05.03.2024"));
    // A null date is shown as an empty text. The price 10 is shown as "10.00".
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString());
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("10.00"));
    EXPECT_EQ(model.data(model.index(1, 3)).toString(), QStringLiteral("#2"));
    // The calculated column is not editable, but a stored field's column is.
    EXPECT_FALSE(model.flags(model.index(0, 3)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    // Showing ID adds a column in front, so NAME moves to column 1. The name lookup ignores case.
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

    // Editing a cell in row 1 makes that row current and puts the dataset in edit. The text goes
    // through the date rule, and currentRowChanged fires once.
    EXPECT_TRUE(model.setData(model.index(1, 1), QStringLiteral("01.02.2024")));
    EXPECT_EQ(items.recNo(), 1);
    EXPECT_EQ(items.state(), DatasetState::Edit);
    EXPECT_EQ(items.field(QStringLiteral("MADE")).asDate(), QDate(2024, 2, 1));
    EXPECT_EQ(currentRows, QList<int>{1});

    // An impossible date makes setData return false and emit entryRefused, and the stored date is
    // kept.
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
    // append() makes the model emit rowsInserted once. The later post does not emit it again.
    items.append();
    EXPECT_EQ(model.rowCount(), 3);
    items.setValue(QStringLiteral("ID"), 3);
    items.setValue(QStringLiteral("NAME"), QStringLiteral("Гипс"));
    items.post();
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), QStringLiteral("Гипс"));
    items.first();
    items.remove();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Вата"));
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 1);
}

TEST_F(DatasetModelTest, FixedColumnsWithACheckBoxAndTitlesOfTheCaller)
{
    DatasetModel model(&items);
    // Only listed fields become columns, in the listed order, and STERILE is shown even though the
    // dataset hides it. The third item makes a column a check box and the fourth makes it
    // read-only. PRICE has no title, so its field caption is used.
    model.setColumns(QList<GridColumn>{{QStringLiteral("NAME"), QStringLiteral("Изделие")},
                                       {QStringLiteral("NO_SUCH_FIELD"), QStringLiteral("Нет")},
                                       {QStringLiteral("PRICE"), QString(), false, true},
                                       {QStringLiteral("STERILE"), QStringLiteral("Стерильно"), true}});
    ASSERT_EQ(model.columnCount(), 3);  // a field the dataset lacks is left out
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Изделие"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, FieldNameRole).toString(), QStringLiteral("STERILE"));
    // The check state comes from the stored value: 1 is shown as checked and 0 as unchecked. A
    // check-box column shows no text.
    EXPECT_EQ(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model.data(model.index(1, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QString());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);  // a read-only column
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);

    // ticking the box writes 1 into the row
    EXPECT_TRUE(model.setData(model.index(1, 2), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(items.recNo(), 1);
    EXPECT_EQ(items.value(QStringLiteral("STERILE")).toInt(), 1);
    items.post();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT STERILE FROM ITEM WHERE ID = 2")).toInt(), 1);

    // The title source overrides headers: it gives a title for column 0, and the empty title it
    // returns for other columns falls back to the caption.
    model.setTitleSource([](int column) { return column == 0 ? QStringLiteral("Наименование") : QString(); });
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена"));

    // A read-only model drops the edit and check flags, and setData returns false.
    model.setReadOnly(true);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("Марля")));
}

TEST_F(DatasetModelTest, SortsByStoredValuesAndColoursRows)
{
    DatasetModel model(&items);
    // valueAt reads any row without moving the dataset, so each row is coloured by its own STERILE
    // value.
    model.setRowForeground([](const Dataset& d, int row) -> QVariant {
        return d.valueAt(row, d.fieldIndex(QStringLiteral("STERILE"))).toInt() == 1 ? QVariant(QStringLiteral("green"))
                                                                                   : QVariant();
    });
    EXPECT_EQ(model.data(model.index(0, 0), Qt::ForegroundRole).toString(), QStringLiteral("green"));
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ForegroundRole).isValid());

    // 10 after 2.5 as numbers, where the texts "10.00" and "2.50" would order the other way
    DatasetSortProxy proxy;
    proxy.setSourceModel(&model);
    const int price = model.columnOfField(QStringLiteral("PRICE"));
    proxy.sort(price, Qt::DescendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, 0)).toString(), QStringLiteral("Вата"));
    proxy.sort(price, Qt::AscendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, 0)).toString(), QStringLiteral("Бинт"));
    // an empty date sorts first
    proxy.sort(model.columnOfField(QStringLiteral("MADE")), Qt::AscendingOrder);
    EXPECT_EQ(proxy.data(proxy.index(0, 0)).toString(), QStringLiteral("Вата"));
}

} // namespace
