// Two clerks forming accounts on one database at the same time, each through
// a connection of its own: an account number and date is taken once, a case
// goes into one account only, and a run that loses its cases to the other
// says so and keeps no empty account. Runs embedded and on the server pass.

#include "accounts/AccountFormation.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "data/LockWait.h"
#include "platform/CodePage.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace taven;

namespace {

// Prices every case; the first call of a run can start the other clerk's run.
class Engines : public CaseCostEngines {
public:
    CaseCostOutcome price(CaseCostRoute, const CostCaseHeader& c) override
    {
        priced << c.nib;
        if (meanwhile && priced.size() == meanwhileAfter) {
            auto run = std::move(meanwhile);
            meanwhile = nullptr;
            run();
        }
        return {};
    }
    QStringList priced;
    std::function<void()> meanwhile;  // the other clerk's run, once
    qsizetype meanwhileAfter = 1;     // after this many cases priced
};

struct Clerk {
    explicit Clerk(Connection& connection, const QString& folder) : dm(connection, dialogs), settings(folder + "/kv.ini")
    {
        context.workingLpu = QStringLiteral("001");
        context.setCodes = QStringList{QStringLiteral("001")};
        context.version = QStringLiteral("3.1.20.7");
        context.errorListFolder = folder;
    }
    AccountFormationResult form(const char* number)
    {
        AccountFormInput in;
        in.periodBegin = QDate(2024, 2, 1);
        in.periodEnd = QDate(2024, 2, 29);
        in.insurerId = 7;
        in.insurerName = QStringLiteral("СОГАЗ");
        in.typeEntry = 0;  // insured, basic
        in.number = QString::fromLatin1(number);
        in.accountDate = QDate(2024, 3, 1);
        return CreateAccount(dm, dialogs, engines, settings, 5, in, context);
    }
    QString errorList() const
    {
        QFile f(errorListPath(context.errorListFolder, QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? decodeText(f.readAll(), CodePage::Windows1251) : QString();
    }

    ScriptedUserDialogs dialogs;
    TDM dm;
    SettingsFile settings;
    Engines engines;
    AccountFormationContext context;
};

class TwoClerks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        setLockWaitLimit(std::chrono::milliseconds(300));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU) values ('001')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (7, 'СОГАЗ')"));
        for (int indef = 1; indef <= 3; ++indef)
            db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, INSUR_C, KSG, OUT_MES, COMPANY, OUT_DATE, "
                                   "DIRECT, PAYTYPE_ID) values ('001', ?, ?, 1, 'st1', '1100001', 7, '2024-02-10', "
                                   "0, 1)"),
                    {indef, QStringLiteral("%1/24").arg(indef)});
        db.connection().commitRestart();
        QString error;
        second = db.openConnection(&error);
        ASSERT_TRUE(second) << error.toStdString();
        first = std::make_unique<Clerk>(db.connection(), folders[0].path());
        other = std::make_unique<Clerk>(*second, folders[1].path());
    }
    void TearDown() override { setLockWaitLimit(saved); }

    QList<QVariantList> accounts()
    {
        db.connection().commitRestart();  // a fresh look at what both committed
        return db.rows(QStringLiteral("select ACCOUNT, LPU from ACCOUNT order by ACCOUNT, LPU"));
    }
    QStringList casesOf(int account)
    {
        QStringList nibs;
        for (const QVariantList& r :
             db.rows(QStringLiteral("select NIB from PACIENT where ACCOUNT = ? order by INDEF"), {account}))
            nibs << r[0].toString();
        return nibs;
    }

    const std::chrono::milliseconds saved = lockWaitLimit();
    test::TempDatabase db;
    QTemporaryDir folders[2];
    std::unique_ptr<Connection> second;
    std::unique_ptr<Clerk> first, other;
};

// Both press "Ок" on account 7 of 01.03.2024: the second waits on the
// number the first has taken, is told, and keeps nothing.
TEST_F(TwoClerks, TheSameNumberAtOnceIsTakenOnce)
{
    AccountFormationResult theirs;
    first->engines.meanwhile = [&] { theirs = other->form("7"); };
    const AccountFormationResult r = first->form("7");
    EXPECT_EQ(r.outcome, FormationOutcome::Formed);
    EXPECT_EQ(first->dialogs.lastText(), QStringLiteral("Формирование счета №7 от  01.03.2024 завершено"));
    EXPECT_EQ(theirs.outcome, FormationOutcome::Stopped);
    EXPECT_EQ(other->dialogs.texts(),
              QStringList{QStringLiteral("Счет №7 от 01.03.2024 сейчас формирует другой пользователь. "
                                         "Повторите формирование позже")});
    EXPECT_TRUE(other->engines.priced.isEmpty());  // the number is taken before any case is priced
    EXPECT_EQ(accounts(), (QList<QVariantList>{{7, QStringLiteral("001")}}));
    EXPECT_EQ(casesOf(7), QStringList({"1/24", "2/24", "3/24"}));
}

// The second clerk's transaction began before the first committed account 7:
// it sees what the first committed all the same, the cases taken and the
// number, which is refused.
TEST_F(TwoClerks, ANumberCommittedMeanwhileIsRefused)
{
    EXPECT_EQ(sql::scalar(second->database(), QStringLiteral("select count(*) from ACCOUNT")).toInt(), 0);
    ASSERT_EQ(first->form("7").outcome, FormationOutcome::Formed);
    // a case of the period that came after the first account
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, INSUR_C, KSG, OUT_MES, COMPANY, OUT_DATE, DIRECT, "
                           "PAYTYPE_ID) values ('001', 4, '4/24', 1, 'st1', '1100001', 7, '2024-02-10', 0, 1)"));
    db.connection().commitRestart();
    const AccountFormationResult r = other->form("7");
    EXPECT_EQ(r.outcome, FormationOutcome::Stopped);
    EXPECT_EQ(other->dialogs.texts(), QStringList{QStringLiteral("Такой счет существует")})
        << other->dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(accounts(), (QList<QVariantList>{{7, QStringLiteral("001")}}));
}

// While the first clerk's run holds every case, the second forms account 8
// of the same period: each case is listed as held, and no empty account 8
// is left behind.
TEST_F(TwoClerks, ARunThatLosesEveryCaseSaysSoAndKeepsNoAccount)
{
    AccountFormationResult theirs;
    first->engines.meanwhileAfter = 3;  // the first run has taken all three
    first->engines.meanwhile = [&] { theirs = other->form("8"); };
    ASSERT_EQ(first->form("7").outcome, FormationOutcome::Formed);

    EXPECT_EQ(theirs.outcome, FormationOutcome::Stopped);
    EXPECT_EQ(theirs.heldNibs, QStringList({"1/24", "2/24", "3/24"}));
    const QString list = errorListPath(folders[1].path(), QDate::currentDate());
    EXPECT_EQ(other->dialogs.lastText(),
              QStringLiteral("Счет №8 от 01.03.2024 не сформирован: ни одна запись не включена в счет\n"
                             "Записи периода, не вошедшие в счет:\n"
                             "  заняты другим пользователем: 3\n"
                             "Список записей без стоимости: ")
                  + list);
    EXPECT_EQ(other->errorList(), QStringLiteral("1/24 занята другим пользователем\r\n"
                                                 "2/24 занята другим пользователем\r\n"
                                                 "3/24 занята другим пользователем\r\n"));
    EXPECT_EQ(accounts(), (QList<QVariantList>{{7, QStringLiteral("001")}}));
    EXPECT_EQ(casesOf(7), QStringList({"1/24", "2/24", "3/24"}));
}

// The second clerk starts while the first has taken one case: each case
// ends in one account, and the first run lists the cases it lost.
TEST_F(TwoClerks, EachCaseGoesIntoOneAccount)
{
    AccountFormationResult theirs;
    first->engines.meanwhile = [&] { theirs = other->form("8"); };
    ASSERT_EQ(first->form("7").outcome, FormationOutcome::Formed);
    ASSERT_EQ(theirs.outcome, FormationOutcome::Formed);
    EXPECT_EQ(theirs.heldNibs, QStringList{QStringLiteral("1/24")});
    EXPECT_EQ(casesOf(7), QStringList{QStringLiteral("1/24")});
    EXPECT_EQ(casesOf(8), QStringList({"2/24", "3/24"}));
    EXPECT_EQ(first->errorList(), QStringLiteral("2/24 занята другим пользователем\r\n"
                                                 "3/24 занята другим пользователем\r\n"));
    EXPECT_EQ(accounts(), (QList<QVariantList>{{7, QStringLiteral("001")}, {8, QStringLiteral("001")}}));
}

} // namespace
