// Disbanding and deleting an account from the main window: the questions,
// what goes and what stays (only the account's own organisations), the one
// unit of work, and the messages.

#include "accounts/AccountCommands.h"
#include "accounts/AccountRemoval.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace taven;

namespace {

const AccountKey kAccount{12, QDate(2024, 2, 1)};
const DialogButton Yes = DialogButton::Yes;
const DialogButton No = DialogButton::No;

// Each test gets a fresh database, a scripted dialog queue and a data module built on both.
// Members are initialised in declaration order, so db and dialogs exist before dm takes its
// connection and its dialogs.
class AccountCommands : public ::testing::Test {
protected:
    // Each queued button answers one question, in order. The queue is cleared first so that
    // buttons left unused by an earlier command in the same test cannot answer the next one.
    void answer(const std::vector<DialogButton>& buttons)
    {
        dialogs.answers.clear();
        for (DialogButton b : buttons)
            dialogs.answers.enqueue(b);
    }

    // The seed is committed at the end. Each test later calls rollbackRestart to drop whatever a
    // command left uncommitted, and it returns to exactly this data.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // The account of the working organisation 001 and its included 002;
        // 003 formed an account of its own with the same number and date,
        // and 004 (included) has a case that carries the number without an
        // ACCOUNT row of its own.
        for (const char* lpu : {"001", "002", "003"})
            db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (?, ?, ?, 1)"),
                    {kAccount.number, kAccount.date, QString::fromLatin1(lpu)});
        // The list id is always indef + 10 (case 1 uses 11, case 5 uses 15); dependants relies on
        // that to find the MKB_LIST and OPERLIST rows.
        addCase("001", 1, 11);
        addCase("001", 2, 12);
        addCase("002", 3, 13);
        addCase("003", 4, 14);
        addCase("004", 5, 15);
        // Case 6 belongs to the working organisation but has null ACCOUNT and AC_DATE. It shows
        // that a command touches only cases carrying the account's number and date.
        addCase("001", 6, 16, /*inAccount=*/false);
        db.connection().commitRestart();
    }

    // A case with its movement, the movement's diagnosis and operation lists,
    // its out-of-region row, money and KSG rows.
    void addCase(const char* lpu, int indef, int list, bool inAccount = true)
    {
        // The same code serves as PACIENT's LPU text and, through toInt, as KSG_MONEY's numeric
        // LPU: "001" becomes 1.
        const QString l = QString::fromLatin1(lpu);
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, SUR_NAME, ACCOUNT, AC_DATE) values (?, ?, ?, ?, ?)"),
                {l, indef, QStringLiteral("Иванов %1").arg(indef), inAccount ? QVariant(kAccount.number) : QVariant(),
                 inAccount ? QVariant(kAccount.date) : QVariant()});
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, MKB_LIST_ID, OPER_LIST_ID)"
                               " values (?, ?, 1, '001', ?, ?, ?)"),
                {l, indef, QDate(2024, 1, 10), list, list});
        db.exec(QStringLiteral("insert into MKB_LIST (ID, MKB) values (?, 'I10')"), {list});
        db.exec(QStringLiteral("insert into OPERLIST (ID, NOMK_ID) values (?, 'A16.01')"), {list});
        db.exec(QStringLiteral("insert into PACINO (LPU, INDEF) values (?, ?)"), {l, indef});
        db.exec(QStringLiteral("insert into KSG_MONEY (INDEF, LPU, ST, MONEY) values (?, ?, 41, 100)"),
                {indef, l.toInt()});
        db.exec(QStringLiteral("insert into PACMOV_KSG (INDEF, ID_PACMOV, N_KSG, KSG) values (?, 1, 1, 'st1')"),
                {indef});
    }

    // Every check in these tests reads a single count(*) through this.
    int count(const char* sql, const QVariantList& values = {})
    {
        return db.scalar(QString::fromUtf8(sql), values).toInt();
    }
    // Rows that hang on a case, over every table the deletion clears.
    int dependants(int indef)
    {
        // A seeded case has exactly six dependent rows: one in each of the four INDEF-keyed
        // tables, one in MKB_LIST and one in OPERLIST. So 6 means untouched and 0 means fully
        // deleted. Indefs are unique across organisations here, so INDEF alone is enough.
        int n = 0;
        for (const char* table : {"PACMOV", "PACINO", "KSG_MONEY", "PACMOV_KSG"})
            n += count(QStringLiteral("select count(*) from %1 where INDEF = ?").arg(QLatin1String(table)).toUtf8(),
                       {indef});
        n += count("select count(*) from MKB_LIST where ID = ?", {indef + 10});
        n += count("select count(*) from OPERLIST where ID = ?", {indef + 10});
        return n;
    }
    // True only while the PACIENT row still carries both the number and the date; a row that was
    // freed, or is gone, gives false.
    bool inAccount(int indef)
    {
        return count("select count(*) from PACIENT where INDEF = ? and ACCOUNT = ? and AC_DATE = ?",
                     {indef, kAccount.number, kAccount.date}) == 1;
    }
    int accountRows(const char* lpu)
    {
        return count("select count(*) from ACCOUNT where LPU = ? and ACCOUNT = ? and AC_DATE = ?",
                     {QString::fromLatin1(lpu), kAccount.number, kAccount.date});
    }

    // Created after dialogs, so the TDM below is handed a connection that already exists.
    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    // The set holds 001, 002 and 004 and leaves out 003. 004 is in the set but has no ACCOUNT row,
    // which is how case 5 is excluded.
    const QStringList setCodes{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("004")};
};

TEST_F(AccountCommands, DisbandFreesOnlyTheCasesOfTheAccountsOwnOrganisations)
{
    answer({Yes});
    // A single Yes is enough: disbanding asks one question, and the message shows the number and
    // the date as dd.MM.yyyy.
    EXPECT_EQ(disbandAccountCommand(dm, dialogs, setCodes, kAccount), AccountCommandOutcome::Done);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Вы уверены ,что хотите расформировать счет №12 от 01.02.2024 ?"));

    // After this rollback, only what the command committed is visible.
    db.connection().rollbackRestart();  // what stays was committed
    for (int indef : {1, 2, 3})
        EXPECT_FALSE(inAccount(indef)) << indef;
    // A freed case loses both halves of the key, not just ACCOUNT.
    EXPECT_EQ(count("select count(*) from PACIENT where INDEF in (1, 2, 3) and AC_DATE is null"), 3);
    EXPECT_EQ(accountRows("001") + accountRows("002"), 0);
    // another organisation's account with the same number and date stays whole
    EXPECT_TRUE(inAccount(4));
    EXPECT_EQ(accountRows("003"), 1);
    // a case of the set whose organisation holds no such account is not this account's
    EXPECT_TRUE(inAccount(5));
    // the freed cases keep their rows
    for (int indef : {1, 3})
        EXPECT_EQ(dependants(indef), 6) << indef;
}

TEST_F(AccountCommands, DeleteTakesTheCasesWithEverythingThatHangsOnThem)
{
    // Deleting asks twice; the third shown text is the closing message, which needs no answer.
    answer({Yes, Yes});
    EXPECT_EQ(deleteAccountCommand(dm, dialogs, setCodes, kAccount), AccountCommandOutcome::Done);
    EXPECT_EQ(dialogs.texts(),
              QStringList({QStringLiteral("Вы уверены ,что хотите удалить счет №12 от 01.02.2024 ?"),
                           QStringLiteral("ВНИМАНИЕ ВСЕ ДАННЫЕ ПО СЧЕТУ №12 от 01.02.2024 БУДУТ УДАЛЕНЫ БЕЗ "
                                          "ВОЗМОЖНОСТИ ВОССТАНОВЛЕНИЯ"),
                           QStringLiteral("Счет удален!")}));
    // The command also records the deleted account in the shared program state.
    EXPECT_EQ(state().CurrentAccount.number, 12);
    EXPECT_EQ(state().CurrentAccount.date, kAccount.date);

    db.connection().rollbackRestart();
    // Cases 1 and 2 (001) and case 3 (002) go, with all six dependent rows each.
    for (int indef : {1, 2, 3}) {
        EXPECT_EQ(count("select count(*) from PACIENT where INDEF = ?", {indef}), 0) << indef;
        EXPECT_EQ(dependants(indef), 0) << indef;
    }
    EXPECT_EQ(accountRows("001") + accountRows("002"), 0);
    // the other organisations' cases and the case without an account stay with all their rows
    for (int indef : {4, 5, 6})
        EXPECT_EQ(dependants(indef), 6) << indef;
    EXPECT_TRUE(inAccount(4));
    EXPECT_TRUE(inAccount(5));
    EXPECT_EQ(accountRows("003"), 1);
}

// The cases go in the one order every run that writes cases takes them
// (organisation, then number), not in the order they happen to be stored.
TEST_F(AccountCommands, DeleteTakesTheCasesInTheOrderOfEveryRun)
{
    // Case 9 (002) is stored before case 8 (001), so storage order is 1, 2, 3, 4, 5, 6, 9, 8. The
    // expected order 1, 2, 8, 3, 9 can only come from sorting by organisation, then number.
    addCase("002", 9, 19);
    addCase("001", 8, 18);
    // Committed like the seed, so the run sees the two new cases.
    db.connection().commitRestart();
    // After each case, which of the account's cases the run has deleted so far.
    class Steps : public ScriptedUserDialogs {
    public:
        explicit Steps(test::TempDatabase& db) : m_db(db) {}
        // The base class is called first so its own bookkeeping is kept. The probe then records
        // each account case that is newly missing from PACIENT, giving the deletion order one step
        // at a time.
        void progressStep(int by = 1) override
        {
            ScriptedUserDialogs::progressStep(by);
            for (int indef : {1, 2, 3, 8, 9})
                if (!deleted.contains(indef)
                    && m_db.scalar(QStringLiteral("select count(*) from PACIENT where INDEF = ?"), {indef}).toInt() == 0)
                    deleted << indef;
        }
        QList<int> deleted;

    private:
        test::TempDatabase& m_db;
    } steps(db);

    // The run is the one unit of work given to dm.work. It returns 5, the cases deleted: 1, 2, 8
    // in 001 and 3, 9 in 002. Case 5 (004) and case 6 (not in the account) are not counted.
    dm.work([&] { EXPECT_EQ(deleteAccountWithCases(dm, setCodes, kAccount, &steps), 5); });

    EXPECT_EQ(steps.deleted, QList<int>({1, 2, 8, 3, 9}));
}

TEST_F(AccountCommands, AnswerNoChangesNothing)
{
    // questions is how many questions must have been shown before the refusal. Deleting asks its
    // second question only after a Yes to the first.
    struct Case {
        const char* name;
        bool disband;
        std::vector<DialogButton> answers;
        int questions;
    };
    const Case cases[] = {
        {"disband, No", true, {No}, 1},
        {"delete, No at the first", false, {No}, 1},
        {"delete, No at the second", false, {Yes, No}, 2},
    };
    for (const Case& c : cases) {
        // The shown list is reset for each case, so the count of questions is per case.
        dialogs.clear();
        answer(c.answers);
        const AccountCommandOutcome outcome = c.disband ? disbandAccountCommand(dm, dialogs, setCodes, kAccount)
                                                        : deleteAccountCommand(dm, dialogs, setCodes, kAccount);
        EXPECT_EQ(outcome, AccountCommandOutcome::Declined) << c.name;
        EXPECT_EQ(dialogs.shown.size(), c.questions) << c.name;
        // No rollback is needed: a declined command must not have written anything at all.
        EXPECT_TRUE(inAccount(1)) << c.name;
        EXPECT_EQ(accountRows("001"), 1) << c.name;
    }
}

TEST_F(AccountCommands, AFailureRollsBackTheWholeAccount)
{
    // the last step of both commands, the ACCOUNT rows, is refused
    db.exec(QStringLiteral("create exception E_KEEP 'kept'"));
    // The exception is committed before the trigger that names it is created.
    db.connection().commitRestart();
    db.exec(QStringLiteral("create trigger ACCOUNT_KEEP for ACCOUNT before delete as begin exception E_KEEP; end"));
    db.connection().commitRestart();

    struct Case {
        bool disband;
        const char* message;
    };
    for (const Case& c : {Case{true, "Ошибка при расформировании счета!"}, Case{false, "Ошибка при удалении счета!"}}) {
        dialogs.clear();
        // Disbanding uses only the first Yes; the spare one is cleared by answer on the next pass.
        answer({Yes, Yes});
        const AccountCommandOutcome outcome = c.disband ? disbandAccountCommand(dm, dialogs, setCodes, kAccount)
                                                        : deleteAccountCommand(dm, dialogs, setCodes, kAccount);
        EXPECT_EQ(outcome, AccountCommandOutcome::Failed);
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(c.message));
        // The failure is reported as an error message, and the command returns Failed rather than
        // throwing.
        EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
        for (int indef : {1, 2, 3}) {
            EXPECT_TRUE(inAccount(indef)) << indef;
            EXPECT_EQ(dependants(indef), 6) << indef;
        }
    }
}

TEST_F(AccountCommands, RegistryAndCostRecalculationHandTheAccountToTheRegistryForm)
{
    ProgramState& st = state();
    // The trailing slash matters: the command builds paths by appending to ProgramDir, as in temp/
    // and reports/report_sod.xlsx below.
    st.ProgramDir = db.folder() + QLatin1Char('/');
    struct Seen {
        int action;
        int number;
        QDate date;
        QString sortField;
        QString templatePath;
    };
    QList<Seen> seen;
    // The callback snapshots the shared state at the moment the form is opened. This proves the
    // command sets the account, sort field and template before handing over.
    const auto form = [&](AccountRegistryMode mode) {
        seen << Seen{int(mode), st.CurrentAccount.number, st.CurrentAccount.date, st.RegistrySortField,
                     st.RegistryTemplatePath};
    };
    IniFile settings(db.folder() + QStringLiteral("/kv.ini"));

    // After No the form is never opened and the result is Declined.
    answer({No});
    RegistryWorkbookRequest request{kAccount, 2, 1, QStringLiteral("001")};
    EXPECT_EQ(registryWorkbookCommand(dm, dialogs, settings, request, form), AccountCommandOutcome::Declined);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Сформировать реестр по счету №12 от 01.02.2024 ?"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("Вывод реестра в Excel"));

    // The account's earlier workbook goes; another account's stays.
    const QString temp = st.ProgramDir + QStringLiteral("temp/");
    QDir().mkpath(temp);
    // The first file carries this account's number 12 and date 01022024; the second carries number
    // 7. Opening with WriteOnly creates an empty file, which is closed when f leaves scope.
    for (const char* name : {"rz_12_01022024_01012024.xlsx", "rz_7_01032024_01012024.xlsx"}) {
        QFile f(temp + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    answer({Yes});
    EXPECT_EQ(registryWorkbookCommand(dm, dialogs, settings, request, form), AccountCommandOutcome::Done);
    // Only the other account's workbook is left.
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList({QStringLiteral("rz_7_01032024_01012024.xlsx")}));
    ASSERT_EQ(seen.size(), 1);
    // 1 is the mode handed over for the registry; the recalculation below hands over 200.
    EXPECT_EQ(seen[0].action, 1);
    EXPECT_EQ(seen[0].number, 12);
    EXPECT_EQ(seen[0].date, kAccount.date);
    EXPECT_EQ(seen[0].sortField, QStringLiteral("p.nib"));
    EXPECT_EQ(seen[0].templatePath, st.ProgramDir + QStringLiteral("reports/report_sod.xlsx"));

    dialogs.clear();
    answer({Yes});
    // The account passed here (7 of 01.03.2024) differs from the fixture's, so the state seen in
    // the form must come from this argument.
    EXPECT_EQ(recalculateAccountCommand(dm, dialogs, AccountKey{7, QDate(2024, 3, 1)}, form),
              AccountCommandOutcome::Done);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[1].action, 200);
    EXPECT_EQ(seen[1].number, 7);
    EXPECT_EQ(dialogs.texts(),
              QStringList({QStringLiteral("Вы уверены что хотите пересчитать стоимость по сформироанному счету ?"),
                           QStringLiteral("Пересчет стоимости счета закончен")}));
}

} // namespace
