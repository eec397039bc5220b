// Repricing an account from the registry form: what it keeps and what it
// tells the user.

#include "accounts/RegistryForm.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class AccountCostRecalculationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        db.exec(u("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
        dm.commitRestart();
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), u("001"));
        dm.sets.LPUWork.open();
        state().CurrentAccountNumber = 12;
        state().CurrentAccountDate = QDate(2024, 2, 1);
        // the error list of failed cases goes to the working folder
        previous = QDir::currentPath();
        QDir::setCurrent(db.folder());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    QString previous;
};

// The run is kept (committed) and the user hears the outcome, also when
// every case is priced.
TEST_F(AccountCostRecalculationTest, CommitsAndReportsTheOutcome)
{
    EXPECT_TRUE(recalculateAccountCost(dm, dialogs));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts().value(0), u(RecalcCostDoneMessage));

    // Written in the open transaction before the run: kept only if the run commits.
    // a KSG case of 2024 without a care level or tariff cannot be priced
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, OUT_DATE, KSG, ACCOUNT, AC_DATE) values"
              " ('001', 5, '00005', '2024-01-20', 'st99.999', 12, '2024-02-01')"));
    EXPECT_FALSE(recalculateAccountCost(dm, dialogs));
    EXPECT_EQ(dialogs.texts().value(1), u(RecalcCostFailedMessage));
    dm.rollbackRestart();
    EXPECT_EQ(sql::intOf(sql::scalar(db.db(), u("select count(*) from PACIENT where INDEF = 5"))), 1);
}

} // namespace
