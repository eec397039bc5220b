// Runs that read cases and write by what they read, with another clerk's
// commit placed between the run's read and its write by a hook the run is
// given: a case the other clerk changed is handled as it stands when the run
// writes it, or left as it is and named, never written on what the run read
// before. Also: the error boxes of a high-tech case and of a bed-day recount
// wait until the run has committed. Runs embedded and on the server pass.

#include "accounts/AccountFormation.h"
#include "accounts/AccountRemoval.h"
#include "accounts/KsgRecount.h"
#include "batch/BatchRuns.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/KsgCostEngine.h"
#include "cost/VmpCostEngine.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "ksg/KsgTables.h"
#include "platform/Money.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace taven;

namespace {

constexpr int CaseCount = 8;
const QDate AccountDate{2024, 3, 1};

// The engines of the run; before the first case is priced, the hook.
class HookedEngines : public CaseCostEngines {
public:
    HookedEngines(CaseCostEngines& inner, std::function<void()>& hook) : m_inner(inner), m_hook(hook) {}
    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override
    {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
        return m_inner.price(route, c);
    }
    bool storesInOneStatement(CaseCostRoute route) const override { return m_inner.storesInOneStatement(route); }
    void readAhead(std::span<const qint64> keys) override { m_inner.readAhead(keys); }

private:
    CaseCostEngines& m_inner;
    std::function<void()>& m_hook;
};

// The dialogs of the run; when the run starts its progress, the hook.
class HookedDialogs : public ScriptedUserDialogs {
public:
    explicit HookedDialogs(std::function<void()>& hook) : m_hook(hook) {}
    void progressStart(int maximum, const QString& caption = {}) override
    {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
        ScriptedUserDialogs::progressStart(maximum, caption);
    }

private:
    std::function<void()>& m_hook;
};

enum class Run {
    Pricing,          // RecalcCost over the eight cases
    Formation,        // account 7 of 02.2024, insurer 7
    KsgRecount,       // 02.2024, the account box not ticked; every case regrouped to st04.005
    Deletion,         // service command 6 over the eight cases
    AccountDeletion,  // account 7 with its cases
};

struct Statement {
    const char* sql;
    QVariantList values;
};

// Case 8 after the run: its account (null: none), KSG and total.
struct CaseEight {
    QVariant account;
    const char* ksg;
    const char* summa;
};

struct Scenario {
    const char* name;
    Run run;
    bool inAccount7;                 // the eight cases are in account 7 before the run
    std::vector<Statement> other;    // the other clerk's commit
    std::optional<CaseEight> eight;  // none: deleted
    QStringList named;               // what the run lists as left out
    int inAccount7After;             // cases in account 7 after the run
    int casesAfter;
    std::optional<int> account7RowsAfter = {};  // ACCOUNT rows of account 7; none: not looked at
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

QStringList nibs(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QStringLiteral("%1/24").arg(i);
    return out;
}

// st13.005: 1.2 × 1.05 × 31955.85 = 40264.37; st04.005: 1.6 × 1.05 × 31955.85 = 53685.83.
const std::vector<Scenario> Scenarios = {
    {"PricingTakesTheCaseAsTheCardLeftIt", Run::Pricing, false,
     {{"update PACMOV set MKB = 'K85.0' where INDEF = 8", {}}, {"update PACIENT set KSG = 'st04.005' where INDEF = 8", {}}},
     CaseEight{QVariant(), "st04.005", "53685.83"}, {}, 0, CaseCount},
    {"FormationLeavesOutACaseOfAnotherInsurer", Run::Formation, false,
     {{"update PACIENT set COMPANY = 8 where INDEF = 8", {}}},
     CaseEight{QVariant(), "st13.005", "40264.37"}, {"8/24"}, 7, CaseCount},
    {"FormationLeavesOutACaseFoundInvalid", Run::Formation, false,
     {{"update PACIENT set DIRECT = 3 where INDEF = 8", {}}},
     CaseEight{QVariant(), "st13.005", "40264.37"}, {"8/24"}, 7, CaseCount},
    {"FormationLeavesOutACaseDischargedAfterThePeriod", Run::Formation, false,
     {{"update PACIENT set OUT_DATE = ? where INDEF = 8", {QDate(2024, 3, 20)}}},
     CaseEight{QVariant(), "st13.005", "40264.37"}, {"8/24"}, 7, CaseCount},
    {"FormationLeavesOutARefusal", Run::Formation, false,
     {{"update PACIENT set OTKAZ = 1 where INDEF = 8", {}}},
     CaseEight{QVariant(), "st13.005", "40264.37"}, {"8/24"}, 7, CaseCount},
    {"KsgRecountLeavesACaseTakenIntoAnAccountAsItWas", Run::KsgRecount, false,
     {{"insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END) values (7, ?, '001', 5, ?, ?)",
       {AccountDate, QDate(2024, 2, 1), QDate(2024, 2, 29)}},
      {"update PACIENT set ACCOUNT = 7, AC_DATE = ? where INDEF = 8", {AccountDate}}},
     CaseEight{7, "st13.005", "40264.37"}, {"8"}, 1, CaseCount},
    {"DeletionKeepsTheCasesTakenIntoAnAccount", Run::Deletion, false,
     {{"insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END) values (7, ?, '001', 5, ?, ?)",
       {AccountDate, QDate(2024, 2, 1), QDate(2024, 2, 29)}},
      {"update PACIENT set ACCOUNT = 7, AC_DATE = ?", {AccountDate}}},
     CaseEight{7, "st13.005", "40264.37"}, nibs(1, CaseCount), CaseCount, CaseCount},
    {"AccountDeletionKeepsACaseTakenOutOfTheAccount", Run::AccountDeletion, true,
     {{"update PACIENT set ACCOUNT = null, AC_DATE = null where INDEF = 8", {}}},
     CaseEight{QVariant(), "st13.005", "40264.37"}, {}, 0, 1, 0},
    {"AccountDeletionKeepsACaseMovedToAnotherAccount", Run::AccountDeletion, true,
     {{"insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END) values (9, ?, '001', 5, ?, ?)",
       {AccountDate, QDate(2024, 2, 1), QDate(2024, 2, 29)}},
      {"update PACIENT set ACCOUNT = 9 where INDEF = 8", {}}},
     CaseEight{9, "st13.005", "40264.37"}, {}, 0, 1, 0},
    // The account is not deleted from under a case it has just received:
    // the whole deletion is undone.
    {"AccountDeletionStopsAtACasePutIntoTheAccount", Run::AccountDeletion, true,
     {{"insert into PACIENT (LPU, INDEF, NIB, SEX, BDATE, KSG, KSG2, COMPANY, OUT_DATE, DIRECT, PAYTYPE_ID, SUMMA, "
       "ACCOUNT, AC_DATE) values ('001', 9, '9/24', 1, ?, 'st13.005', '0', 7, ?, 0, 1, 40264.37, 7, ?)",
       {QDate(1960, 3, 1), QDate(2024, 2, 20), AccountDate}}},
     CaseEight{7, "st13.005", "40264.37"},
     {QStringLiteral("Случай 9/24 включен в счет другим пользователем во время удаления; счет не удален")},
     CaseCount + 1, CaseCount + 1, 1},
};

// Eight cases of 02.2024 in st13.005 with their movements, and the other
// clerk's connection.
template <class Param>
class TwoClerks : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        setLockWaitLimit(std::chrono::seconds(1));
        db.exec(QStringLiteral("insert into LPU_ALL (LPU) values ('001')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (7, 'СОГАЗ')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (8, 'АльфаСтрахование')"));
        for (const auto& [ksg, kf] : {std::pair{"st13.005", 1.2}, std::pair{"st04.005", 1.6}})
            db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values (?, ?, ?, ?)"),
                    {QString::fromLatin1(ksg), kf, QDate(2021, 1, 1), QDate(2025, 12, 31)});
        db.exec(QStringLiteral("insert into SPR_KSG_LPU_LEVELS (LPU, DATE_BEGIN, DATE_END, LVL) values "
                               "('001', ?, ?, '2')"),
                {QDate(2021, 1, 1), QDate(2025, 12, 31)});
        for (const auto& [ksg, mkb] : {std::pair{"st13.005", "I21.0"}, std::pair{"st04.005", "K85.0"}})
            db.exec(QStringLiteral("insert into %1 (KSG, MKB, NOMK_ID, SH) values (?, ?, '', '')")
                        .arg(QLatin1String(ksg_tables::Grouping202401)),
                    {QString::fromLatin1(ksg), QString::fromLatin1(mkb)});
        for (int indef = 1; indef <= CaseCount; ++indef) {
            db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SEX, BDATE, INSUR_C, KSG, KSG2, OUT_MES, "
                                   "COMPANY, OUT_DATE, DIRECT, PAYTYPE_ID, SUMMA) values ('001', ?, ?, 1, ?, 1, "
                                   "'st13.005', '0', '1100001', 7, ?, 0, 1, 40264.37)"),
                    {indef, QStringLiteral("%1/24").arg(indef), QDate(1960, 3, 1), QDate(2024, 2, 20)});
            db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, MKB, DATE_IN, DATE_OUT, KDFACT) "
                                   "values ('001', ?, ?, '20', 'I21.0', ?, ?, 10)"),
                    {indef, 100 + indef, QDate(2024, 2, 10), QDate(2024, 2, 20)});
        }
        db.connection().commitRestart();
        QString error;
        other = db.openConnection(&error);
        ASSERT_TRUE(other) << error.toStdString();
    }
    void TearDown() override { setLockWaitLimit(saved); }

    // The other clerk's statements, committed; what failed, if anything.
    QString otherCommits(const std::vector<Statement>& statements)
    {
        try {
            for (const Statement& s : statements)
                sql::exec(other->database(), QString::fromUtf8(s.sql), s.values);
            other->commitRestart();
        } catch (const DataError& e) {
            other->rollbackRestart();
            return e.text();
        }
        return {};
    }

    const std::chrono::milliseconds saved = lockWaitLimit();
    test::TempDatabase db;
    std::unique_ptr<Connection> other;
    QTemporaryDir folder;
};

class CommitBetweenReadAndWrite : public TwoClerks<Scenario> {};

TEST_P(CommitBetweenReadAndWrite, TheCaseIsHandledAsItStandsOrLeftAndNamed)
{
    const Scenario& s = GetParam();
    if (s.inAccount7) {
        db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS, PERIOD_BEG, PERIOD_END) "
                               "values (7, ?, '001', 5, ?, ?)"),
                {AccountDate, QDate(2024, 2, 1), QDate(2024, 2, 29)});
        db.exec(QStringLiteral("update PACIENT set ACCOUNT = 7, AC_DATE = ?"), {AccountDate});
        db.connection().commitRestart();
    }
    QString otherFailed = QStringLiteral("the hook never ran");
    std::function<void()> hook = [&] { otherFailed = otherCommits(s.other); };
    std::function<void()> none;

    // Each run meets the hook where it has read and not yet written.
    HookedDialogs dialogs(s.run == Run::AccountDeletion ? hook : none);
    TDM dm(db.connection(), dialogs);
    DatabaseCaseCostEngines real(db.connection(), dialogs, QStringLiteral("001"), CostSiteRules{},
                                 std::make_unique<KsgCostEngine>(
                                     db.connection(), std::make_shared<SqlCostReferenceSource>(db.db()),
                                     std::make_shared<SqlCostCaseSource>(db.db()), CostSiteRules{}));
    HookedEngines engines(real, s.run == Run::Pricing || s.run == Run::Formation ? hook : none);
    std::vector<CaseKey> keys;
    for (int indef = CaseCount; indef >= 1; --indef)  // as the user's selection lists them
        keys.push_back({QStringLiteral("001"), indef});

    QStringList named;
    switch (s.run) {
    case Run::Pricing: {
        RecalcCostRequest request;
        request.folder = folder.path();
        RecalcCostResult priced;
        dm.work([&] { priced = RecalcCost(db.connection(), engines, dialogs, keys, request); });
        named = priced.failedNibs;
        break;
    }
    case Run::Formation: {
        SettingsFile settings(folder.path() + QStringLiteral("/kv.ini"));
        AccountFormationContext context;
        context.workingLpu = QStringLiteral("001");
        context.setCodes = QStringList{QStringLiteral("001")};
        context.errorListFolder = folder.path();
        AccountFormInput in;
        in.periodBegin = QDate(2024, 2, 1);
        in.periodEnd = QDate(2024, 2, 29);
        in.insurerId = 7;
        in.insurerName = QStringLiteral("СОГАЗ");
        in.number = QStringLiteral("7");
        in.accountDate = AccountDate;
        const AccountFormationResult r = CreateAccount(dm, dialogs, engines, settings, 5, in, context);
        EXPECT_EQ(r.outcome, FormationOutcome::Formed) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        named = r.failedNibs;
        EXPECT_EQ(r.heldNibs, r.failedNibs);
        break;
    }
    case Run::KsgRecount: {
        KsgRecountRequest request;
        request.controls.byDate = true;
        request.controls.from = QDate(2024, 2, 1);
        request.controls.to = QDate(2024, 2, 29);
        request.workingLpu = QStringLiteral("001");
        request.setCodes = QStringList{QStringLiteral("001")};
        request.errorListFolder = folder.path();
        // The rules have changed: every case now groups to st04.005.
        request.regroup = [&](const KsgRecountCase&, const QDate&, KsgPeriod, QString& ksg, QString&) {
            if (hook)
                std::exchange(hook, nullptr)();
            ksg = QStringLiteral("st04.005");
        };
        const KsgRecountResult r = RecountKsg(dm, dialogs, engines, request);
        EXPECT_EQ(r.outcome, KsgRecountOutcome::Done) << dialogs.texts().join(QLatin1Char('|')).toStdString();
        for (qint64 key : r.leftOut)
            named << QString::number(key);
        break;
    }
    case Run::Deletion: {
        dialogs.answers.enqueue(DialogButton::Yes);
        dialogs.answers.enqueue(DialogButton::Yes);
        CaseRunInput input;
        for (const CaseKey& key : keys)
            input.cases.push_back(key.indef);
        input.folder = folder.path();
        input.progress = [&](int, int) {
            if (hook)
                std::exchange(hook, nullptr)();
        };
        const BatchRunResult r = deleteCases(dm, dialogs, input);
        EXPECT_TRUE(r.committed) << r.failure.toStdString();
        named = r.failedNibs;
        break;
    }
    case Run::AccountDeletion:
        try {
            dm.work([&] { deleteAccountWithCases(dm, {QStringLiteral("001")}, {7, AccountDate}, &dialogs); });
        } catch (const DataError& e) {
            named << e.text();
        }
        break;
    }

    EXPECT_TRUE(otherFailed.isEmpty()) << otherFailed.toStdString();
    EXPECT_EQ(named, s.named) << named.join(QLatin1Char(' ')).toStdString() << " | "
                              << dialogs.texts().join(QLatin1Char('|')).toStdString();
    db.connection().commitRestart();  // a fresh look at what both committed
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT")).toInt(), s.casesAfter);
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where ACCOUNT = 7")).toInt(), s.inAccount7After);
    if (s.account7RowsAfter) {
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from ACCOUNT where ACCOUNT = 7")).toInt(),
                  *s.account7RowsAfter);
    }
    const QList<QVariantList> eight =
        db.rows(QStringLiteral("select ACCOUNT, KSG, SUMMA from PACIENT where INDEF = 8"));
    ASSERT_EQ(eight.size(), s.eight ? 1 : 0);
    if (s.eight) {
        EXPECT_EQ(eight[0][0].isNull() ? QVariant() : QVariant(eight[0][0].toInt()), s.eight->account);
        EXPECT_EQ(eight[0][1].toString().trimmed(), QString::fromLatin1(s.eight->ksg));
        EXPECT_EQ(Money::fromDouble(eight[0][2].toDouble()), *Money::fromText(QString::fromLatin1(s.eight->summa)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CommitBetweenReadAndWrite, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The dialogs of a run; when a box that begins with `box` is shown, the hook.
class BoxDialogs : public ScriptedUserDialogs {
public:
    BoxDialogs(QString box, std::function<void()> hook) : m_box(std::move(box)), m_hook(std::move(hook)) {}
    void message(const QString& text, MessageKind kind = MessageKind::Information, const QString& title = {}) override
    {
        ScriptedUserDialogs::message(text, kind, title);
        if (m_hook && text.startsWith(m_box))
            std::exchange(m_hook, nullptr)();
    }

private:
    QString m_box;
    std::function<void()> m_hook;
};

// A bed-day recount over cases 1 and 2 with the other clerk at work on them:
// a case the run could not take is named, never marked as a failed count,
// and no failure box holds the cases the run has taken while it waits for
// the user.
struct BedDayScenario {
    const char* name;
    std::vector<Statement> before;     // the other clerk's, once the run has read its cases
    bool held;                         // ... left uncommitted until the box
    const char* box;                   // the failure box the run shows
    std::vector<Statement> meanwhile;  // the other clerk's, committed while the box is up
    std::optional<int> secondDirect;   // of case 2 after the run; none: deleted
};

void PrintTo(const BedDayScenario& s, std::ostream* os) { *os << s.name; }

const std::vector<BedDayScenario> BedDayScenarios = {
    {"AHeldCaseSavedWhileTheBoxIsUpIsNotMarked",
     {{"update PACIENT set SUMMA = 2 where INDEF = 2", {}}}, true,
     "Случай 2/24 занят другим пользователем", {}, 0},
    {"ACaseDeletedMeanwhileIsNamed",
     {{"delete from PACMOV where INDEF = 2", {}}, {"delete from PACIENT where INDEF = 2", {}}}, false,
     "Случай 2/24 удален другим пользователем", {}, std::nullopt},
    {"ACountFailureBoxLetsTheOtherClerkSaveACountedCase",
     {{"update PACMOV set DATE_IN = ? where INDEF = 2", {QDate(2024, 2, 25)}}}, false,
     "Дата выписки раньше даты поступления", {{"update PACIENT set SUMMA = 2 where INDEF = 1", {}}}, 501},
};

class BedDaysBesideAnotherClerk : public TwoClerks<BedDayScenario> {};

TEST_P(BedDaysBesideAnotherClerk, ACaseNotTakenIsNamedNotMarked)
{
    const BedDayScenario& s = GetParam();
    QString otherFailed = QStringLiteral("the hook never ran");
    QString otherMeanwhile = QStringLiteral("the box never came");
    BoxDialogs dialogs(QString::fromUtf8(s.box), [&] {
        otherMeanwhile = otherCommits(s.meanwhile);
    });
    TDM dm(db.connection(), dialogs);
    CaseRunInput input;
    input.cases = {2, 1};
    input.folder = folder.path();
    input.today = QDate(2024, 3, 15);
    input.progress = [&](int position, int) {
        if (position != 0)
            return;
        if (!s.held) {
            otherFailed = otherCommits(s.before);
            return;
        }
        otherFailed.clear();
        try {
            for (const Statement& st : s.before)
                sql::exec(other->database(), QString::fromUtf8(st.sql), st.values);
        } catch (const DataError& e) {
            otherFailed = e.text();
        }
    };

    const BatchRunResult r = recountBedDays(dm, dialogs, input);

    EXPECT_TRUE(otherFailed.isEmpty()) << otherFailed.toStdString();
    EXPECT_TRUE(otherMeanwhile.isEmpty()) << otherMeanwhile.toStdString();
    EXPECT_TRUE(r.committed) << r.failure.toStdString();
    EXPECT_EQ(r.failedNibs, QStringList{QStringLiteral("2/24")});
    // the failure's box, then the end message
    const QStringList texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(s.box))) << texts[0].toStdString();
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(texts[1], QString::fromUtf8(BedDaysFailedMessage) + QStringLiteral("150324"));
    db.connection().commitRestart();  // a fresh look at what both committed
    EXPECT_EQ(db.scalar(QStringLiteral("select DIRECT from PACIENT where INDEF = 1")).toInt(), 0);
    const QList<QVariantList> second = db.rows(QStringLiteral("select DIRECT from PACIENT where INDEF = 2"));
    ASSERT_EQ(second.size(), s.secondDirect ? 1 : 0);
    if (s.secondDirect) {
        EXPECT_EQ(second[0][0].toInt(), *s.secondDirect);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, BedDaysBesideAnotherClerk, ::testing::ValuesIn(BedDayScenarios),
                         [](const ::testing::TestParamInfo<BedDayScenario>& info) {
                             return std::string(info.param.name);
                         });

// The error box of a high-tech case the run could not price is shown once
// the run has committed: while it waits for the user, another clerk can
// write the case.
TEST(RunMessages, AHighTechErrorBoxWaitsUntilTheRunHasCommitted)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    resetState();
    const std::chrono::milliseconds saved = lockWaitLimit();
    setLockWaitLimit(std::chrono::seconds(1));
    db.exec(QStringLiteral("insert into LPU_ALL (LPU) values ('001')"));
    db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, OUT_DATE, VMP, SUMMA) "
                           "values ('001', 1, 'N1', ?, '99', 1)"),
            {QDate(2024, 6, 15)});
    db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, HGR) "
                           "values ('001', 1, 10, '20', ?, ?, '12')"),
            {QDate(2024, 6, 14), QDate(2024, 6, 15)});
    db.exec(QStringLiteral("drop table SPR_GRUPPY_HMP"));  // the high-tech engine fails on it
    db.connection().commitRestart();

    // While the box is up, the other clerk writes the case.
    class OtherClerkMeanwhile : public ScriptedUserDialogs {
    public:
        explicit OtherClerkMeanwhile(test::TempDatabase& db) : m_db(db) {}
        void message(const QString& text, MessageKind kind = MessageKind::Information,
                     const QString& title = {}) override
        {
            ScriptedUserDialogs::message(text, kind, title);
            if (!text.startsWith(QString::fromUtf8(VmpCostFailedMessage)))
                return;
            std::unique_ptr<Connection> other = m_db.openConnection(&otherWrote);
            if (!other)
                return;
            try {
                sql::exec(other->database(), QStringLiteral("update PACIENT set SUMMA = 2 where INDEF = 1"));
                other->commitRestart();
                otherWrote = QStringLiteral("written");
            } catch (const DataError& e) {
                otherWrote = e.text();
            }
        }
        QString otherWrote;

    private:
        test::TempDatabase& m_db;
    } dialogs(db);
    TDM dm(db.connection(), dialogs);
    CaseRunInput input;
    input.cases = {1};
    QTemporaryDir folder;
    input.folder = folder.path();
    const BatchRunResult r = recalcCostForPeriod(dm, dialogs, input);
    setLockWaitLimit(saved);

    EXPECT_TRUE(r.committed);
    EXPECT_EQ(r.failedNibs, QStringList{QStringLiteral("N1")});
    EXPECT_TRUE(dialogs.texts().contains(QStringLiteral("Ошибка рассчёта ВМП № истории болезни: N1")))
        << dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.otherWrote.toStdString(), "written");
}

} // namespace
