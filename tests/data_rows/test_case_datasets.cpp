// The agreement of the case datasets with the schema.

#include "data/Catalogue.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>

using namespace taven;

namespace {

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
