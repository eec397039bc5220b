// Reference rows that another connection commits while the program runs (a
// grouping rule, an organisation's level of care) count in the program's next
// KSG recount and pricing run, without a restart: its transaction reads
// committed data, and each run reads the reference at its start.

#include "accounts/AccountBatchActions.h"
#include "batch/BatchRuns.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/Money.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

class ReferenceBetweenRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        state().ProgramDir = QStringLiteral("/opt/taven/");
        db.exec(QStringLiteral("insert into LPU_ALL (LPU) values ('001')"));
        db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st13.005', 1.2, ?, ?)"),
                {QDate(2021, 1, 1), QDate(2025, 12, 31)});
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SEX, BDATE, OUT_DATE, KSG, KSG2, DIRECT, "
                               "PAYTYPE_ID) values ('001', 1, '1/24', 1, ?, ?, '0', '0', 0, 1)"),
                {QDate(1960, 3, 1), QDate(2024, 2, 20)});
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, MKB, DATE_IN, DATE_OUT, KDFACT) "
                               "values ('001', 1, 101, '20', 'I21.0', ?, ?, 10)"),
                {QDate(2024, 2, 10), QDate(2024, 2, 20)});
        db.connection().commitRestart();
        dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
        dm.sets.LPUWork.open();
        addAccountActions(actions, dm, {[this]() -> SettingsFile& { return settings; }, QStringLiteral("3.1")});
        QString error;
        other = db.openConnection(&error);
        ASSERT_TRUE(other) << error.toStdString();
    }

    // "Пересчет КСГ" over every case of the organisation.
    void recountKsg()
    {
        dialogs.clear();
        BatchRunInput in;
        in.actionCode = 444;
        in.dialogs = &dialogs;
        actions.at(444)(in);
    }
    // "Расчет стоимости за период" of the case.
    void price()
    {
        dialogs.clear();
        CaseRunInput in;
        in.cases = {1};
        in.folder = folder.path();
        in.today = QDate(2024, 3, 15);
        recalcCostForPeriod(dm, dialogs, in);
    }
    // Committed by the other connection, as an SQL script of the fund run elsewhere.
    void otherCommits(const QString& statement, const QVariantList& values = {})
    {
        sql::exec(other->database(), statement, values);
        other->commitRestart();
    }
    QVariant caseColumn(const char* column)
    {
        return db.scalar(QStringLiteral("select %1 from PACIENT where INDEF = 1").arg(QLatin1String(column)));
    }

    test::TempDatabase db;
    QTemporaryDir folder;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    SettingsFile settings{folder.filePath(QStringLiteral("kv.ini"))};
    BatchActions actions;
    std::unique_ptr<Connection> other;
};

TEST_F(ReferenceBetweenRuns, AGroupingRuleAndALevelRowCommittedElsewhereCountInTheNextRun)
{
    // No grouping rule of 2024 yet: the recount ends without a KSG and says
    // so, with the table that is empty and where its rules come from.
    recountKsg();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Пересчет завершен\n"
                                         "Случаев с КСГ \"0\": 1\n"
                                         "Таблицы группировки пусты, КСГ этих дат не определяется:\n"
                                         "SPR_KSG_GROUPING_MKB2_202401 (выписка с 01.01.2024 по 31.12.2024)\n"
                                         "Правила группировки КСГ поставляет фонд SQL-скриптами: положите их в "
                                         "папку /opt/taven/sql/insert, они выполнятся при следующем запуске "
                                         "программы")});
    EXPECT_EQ(dialogs.shown.value(0).kind, MessageKind::Warning);
    EXPECT_EQ(caseColumn("KSG").toString().trimmed(), QStringLiteral("0"));

    otherCommits(QStringLiteral("insert into SPR_KSG_GROUPING_MKB2_202401 (KSG, MKB, NOMK_ID, SH) "
                                "values ('st13.005', 'I21.0', '', '')"));
    recountKsg();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пересчет успешно завершен")});
    EXPECT_EQ(dialogs.shown.value(0).kind, MessageKind::Information);
    EXPECT_EQ(caseColumn("KSG").toString().trimmed(), QStringLiteral("st13.005"));

    // No level of care for the organisation: not priced, the reason names
    // the empty table, the box warns.
    price();
    ASSERT_EQ(dialogs.shown.size(), 1);
    const QStringList failed = dialogs.shown[0].text.split(QLatin1Char('\n'));
    EXPECT_EQ(failed.value(0), QStringLiteral("Пересчет стоимости завершен. Есть записи с ошибками"));
    EXPECT_EQ(failed.value(2), QStringLiteral("1/24: Нет уровня оказания медицинской помощи организации 001 на "
                                              "20.02.2024 (таблица SPR_KSG_LPU_LEVELS пуста на эту дату)"));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Warning);
    EXPECT_TRUE(caseColumn("SUMMA").isNull());

    // Level 2: 1.05; 1.2 × 1.05 × 31955.85 = 40264.371.
    otherCommits(QStringLiteral("insert into SPR_KSG_LPU_LEVELS (LPU, DATE_BEGIN, DATE_END, LVL) values "
                                "('001', ?, ?, '2')"),
                 {QDate(2021, 1, 1), QDate(2025, 12, 31)});
    price();
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пересчет стоимости успешно завершен")});
    EXPECT_EQ(Money::fromDouble(caseColumn("SUMMA").toDouble()), *Money::fromText(QStringLiteral("40264.37")));
}

} // namespace
