// The movement links of the older pricing: a stored link keeps its KSG
// number, a movement without one gets the number of the walk, and every link
// of the case takes the case's KSG of its number.

#include "cost/KsgCostWriter.h"

#include "CostTestText.h"

#include <gtest/gtest.h>

using namespace taven;
using namespace taven::test;

TEST(KsgCostWriter, AddedLinksKeepTheStoredOnes)
{
    TempDatabase db;
    ASSERT_TRUE(db.isValid());
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (7, 70, 1, 'st02.001')");
    db.exec("insert into pacmov_ksg (indef, id_pacmov, n_ksg, ksg) values (7, 72, 2, 'st04.002')");
    KsgCostWriter writer(db.db());
    writer.addMovementLinks(7, t("st02.003"), t("0"), {{70, 2}, {71, 2}, {72, 1}});
    EXPECT_EQ(rowsOf(db, "select id_pacmov, n_ksg, ksg from pacmov_ksg where indef = ? order by id_pacmov", 7),
              t("70/1/st02.003 71/2/0 72/2/0"));

    // Without links only the KSG texts are renewed.
    writer.addMovementLinks(7, t("st02.004"), t(""), {});
    EXPECT_EQ(rowsOf(db, "select id_pacmov, ksg from pacmov_ksg where indef = ? order by id_pacmov", 7),
              t("70/st02.004 71/ 72/"));
}
