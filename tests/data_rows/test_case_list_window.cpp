// The on-demand case list and the agreement of the case datasets with the schema.

#include "data/CaseListWindow.h"
#include "data/Catalogue.h"
#include "data/DataError.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace taven;

namespace {

// Of the 30 cases, every third (3, 6, …, 30) goes to 005, so 001 holds the 20 cases 1, 2, 4, 5, 7,
// … and the first page of five is INDEF 1, 2, 4, 5, 7.
TEST(CaseListWindow, ReadsOnlyTheRowsAskedFor)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    for (int i = 1; i <= 30; ++i)
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, SUR_NAME) values (?, ?, ?)"),
                {i % 3 == 0 ? QStringLiteral("005") : QStringLiteral("001"), i, QStringLiteral("Фамилия %1").arg(i)});

    CaseListWindow list(db.db());
    // a colon inside a string literal is no parameter
    list.open(QStringLiteral("select INDEF, SUR_NAME, ':x' as T from PACIENT where LPU = :lpu order by INDEF"),
              {{QStringLiteral("LPU"), QStringLiteral("001")}}, 5);
    EXPECT_EQ(list.rowCount(), 5);
    EXPECT_TRUE(list.canFetchMore());
    EXPECT_EQ(list.value(0, QStringLiteral("INDEF")).toInt(), 1);
    EXPECT_EQ(list.value(2, QStringLiteral("INDEF")).toInt(), 4);
    EXPECT_EQ(list.value(4, QStringLiteral("SUR_NAME")).toString(), QStringLiteral("Фамилия 7"));
    EXPECT_EQ(list.value(0, QStringLiteral("T")).toString().trimmed(), QStringLiteral(":x"));
    // Asking for 100 more rows returns only the 15 left of the 20, after which nothing remains to
    // fetch.
    EXPECT_EQ(list.fetchMore(100), 15);  // 20 cases of 001 in all
    EXPECT_EQ(list.rowCount(), 20);
    EXPECT_FALSE(list.canFetchMore());
    EXPECT_EQ(list.fetchMore(10), 0);

    // Leaving ":lpu" without a value must throw DataError and leave the list inactive rather than
    // half-open.
    EXPECT_THROW(list.open(QStringLiteral("select * from PACIENT where LPU = :lpu"), {}, 5), DataError);
    EXPECT_FALSE(list.isActive());
}

// Every column of the case tables is a declared field of its live dataset
// (PACMOV.DS_ONK excepted), so that posting a row can write all of them.
TEST(CaseDatasets, DeclareEveryColumnOfTheirTables)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    const struct {
        const char* dataset;
        const char* table;
        QStringList notDeclared;
    } cases[] = {
        {"qPacient", "PACIENT", {}},
        {"qpacmov", "PACMOV", {QStringLiteral("DS_ONK")}},
        {"qpacino", "PACINO", {}},
        {"profiles", "PROFILES", {}},
        {"qkur", "KUR", {}},
    };
    for (const auto& c : cases) {
        const catalogue::DatasetDef* def = catalogue::find(QString::fromLatin1(c.dataset));
        ASSERT_NE(def, nullptr);
        QSqlQuery q(db.db());
        ASSERT_TRUE(q.exec(QStringLiteral("select trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS"
                                          " where RDB$RELATION_NAME = '%1'")
                               .arg(QLatin1String(c.table))));
        int columns = 0;
        while (q.next()) {
            const QString column = q.value(0).toString();
            ++columns;
            const catalogue::FieldDef* f = def->field(column);
            if (c.notDeclared.contains(column))
                EXPECT_EQ(f, nullptr) << c.dataset << "." << column.toStdString();
            else
                EXPECT_TRUE(f && f->stored()) << c.dataset << "." << column.toStdString();
        }
        EXPECT_GT(columns, 0) << c.table;
    }
}

}  // namespace
