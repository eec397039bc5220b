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
        state().CurrentAccount.number = 12;
        state().CurrentAccount.date = QDate(2024, 2, 1);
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

// The run is kept (committed); the user hears of it only when a case was
// not priced, with how many, why and where the list lies.
TEST_F(AccountCostRecalculationTest, CommitsAndReportsOnlyAFailure)
{
    EXPECT_TRUE(recalculateAccountCost(dm, dialogs));
    EXPECT_TRUE(dialogs.texts().isEmpty());

    // Written in the open transaction before the run: kept only if the run commits.
    // a KSG case of 2024 without a care level or tariff cannot be priced
    db.exec(u("insert into PACIENT (LPU, INDEF, NIB, OUT_DATE, KSG, ACCOUNT, AC_DATE) values"
              " ('001', 5, '00005', '2024-01-20', 'st99.999', 12, '2024-02-01')"));
    EXPECT_FALSE(recalculateAccountCost(dm, dialogs));
    const QString list =
        QDir(db.folder()).absoluteFilePath(u("errmoney") + QDate::currentDate().toString(u("ddMMyy")));
    EXPECT_EQ(dialogs.texts(),
              QStringList{u("Пересчет стоимости завершен. Есть записи с ошибками\n"
                            "Не рассчитано случаев: 1\n"
                            "00005: Нет уровня оказания медицинской помощи организации 001 на 20.01.2024 "
                            "(таблица SPR_KSG_LPU_LEVELS пуста на эту дату)\n"
                            "Список случаев: ") +
                          QDir::toNativeSeparators(list)});
    dm.rollbackRestart();
    EXPECT_EQ(sql::intOf(sql::scalar(db.db(), u("select count(*) from PACIENT where INDEF = 5"))), 1);
}

} // namespace
