// A pricing run and an account formation over the same cases of one period,
// started together by two users, each in a thread with a connection of its
// own and the real pricing: the later run waits behind the earlier and then
// goes on, so every case is priced and taken into the account, none is lost
// to the other run, and neither waits out a lock on each case. Runs embedded
// and on the server pass.

#include "accounts/AccountFormation.h"
#include "cost/CaseCostDispatcher.h"
#include "cost/KsgCostEngine.h"
#include "data/DM.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "ksg/KsgTables.h"
#include "platform/Money.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace taven;

namespace {

constexpr int CaseCount = 8;

// The real engines of a run; before the first case is priced, the run may
// wait for the other user's run to come up against it.
class FirstCaseHook : public CaseCostEngines {
public:
    FirstCaseHook(CaseCostEngines& inner, std::function<void()> beforeFirst)
        : m_inner(inner), m_beforeFirst(std::move(beforeFirst))
    {
    }
    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override
    {
        if (m_beforeFirst)
            std::exchange(m_beforeFirst, nullptr)();
        return m_inner.price(route, c);
    }
    bool storesInOneStatement(CaseCostRoute route) const override { return m_inner.storesInOneStatement(route); }
    void readAhead(std::span<const qint64> keys) override { m_inner.readAhead(keys); }

private:
    CaseCostEngines& m_inner;
    std::function<void()> m_beforeFirst;
};

// What one user's run did.
struct RunOutcome {
    QString opened;           // why the connection did not open
    QStringList failed, held;
    std::optional<FormationOutcome> formation;
    QStringList messages;
};

enum class RunKind { Pricing, Formation };

class TwoRuns : public ::testing::TestWithParam<RunKind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        setLockWaitLimit(std::chrono::seconds(20));  // far beyond what the other run takes
        db.exec(QStringLiteral("insert into LPU_ALL (LPU) values ('001')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (7, 'СОГАЗ')"));
        db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, DATE_BEGIN, DATE_END) values ('st13.005', 1.2, ?, ?)"),
                {QDate(2021, 1, 1), QDate(2025, 12, 31)});
        db.exec(QStringLiteral("insert into SPR_KSG_LPU_LEVELS (LPU, DATE_BEGIN, DATE_END, LVL) values "
                               "('001', ?, ?, '2')"),
                {QDate(2021, 1, 1), QDate(2025, 12, 31)});
        db.exec(QStringLiteral("insert into %1 (KSG, MKB, NOMK_ID, SH) values ('st13.005', 'I21.0', '', '')")
                    .arg(QLatin1String(ksg_tables::Grouping202401)));
        for (int indef = 1; indef <= CaseCount; ++indef) {
            db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SEX, BDATE, INSUR_C, KSG, KSG2, OUT_MES, "
                                   "COMPANY, OUT_DATE, DIRECT, PAYTYPE_ID) values ('001', ?, ?, 1, ?, 1, 'st13.005', "
                                   "'0', '1100001', 7, ?, 0, 1)"),
                    {indef, QStringLiteral("%1/24").arg(indef), QDate(1960, 3, 1), QDate(2024, 2, 20)});
            db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, MKB, DATE_IN, DATE_OUT, KDFACT) "
                                   "values ('001', ?, ?, '20', 'I21.0', ?, ?, 10)"),
                    {indef, 100 + indef, QDate(2024, 2, 10), QDate(2024, 2, 20)});
        }
        db.connection().commitRestart();
    }
    void TearDown() override { setLockWaitLimit(saved); }

    // One user's run in a thread of its own, on a connection of its own.
    RunOutcome run(RunKind which, const QString& folder, const std::function<void()>& beforeFirstCase)
    {
        RunOutcome out;
        Connection connection;
        if (!connection.open(db.login(), &out.opened))
            return out;
        ScriptedUserDialogs dialogs;
        TDM dm(connection, dialogs);
        DatabaseCaseCostEngines real(connection, dialogs, QStringLiteral("001"), CostSiteRules{},
                                     std::make_unique<KsgCostEngine>(
                                         connection, std::make_shared<SqlCostReferenceSource>(connection.database()),
                                         std::make_shared<SqlCostCaseSource>(connection.database()), CostSiteRules{}));
        FirstCaseHook engines(real, beforeFirstCase);
        if (which == RunKind::Pricing) {
            std::vector<CaseKey> cases;
            for (int indef = CaseCount; indef >= 1; --indef)  // as the user's selection lists them
                cases.push_back({QStringLiteral("001"), indef});
            RecalcCostRequest request;
            request.folder = folder;
            RecalcCostResult priced;
            dm.work([&] { priced = RecalcCost(connection, engines, dialogs, cases, request); });
            out.failed = priced.failedNibs;
            out.held = priced.heldNibs;
        } else {
            SettingsFile settings(folder + QStringLiteral("/kv.ini"));
            AccountFormationContext context;
            context.workingLpu = QStringLiteral("001");
            context.setCodes = QStringList{QStringLiteral("001")};
            context.version = QStringLiteral("3.1.20.7");
            context.errorListFolder = folder;
            AccountFormInput in;
            in.periodBegin = QDate(2024, 2, 1);
            in.periodEnd = QDate(2024, 2, 29);
            in.insurerId = 7;
            in.insurerName = QStringLiteral("СОГАЗ");
            in.number = QStringLiteral("7");
            in.accountDate = QDate(2024, 3, 1);
            const AccountFormationResult r = CreateAccount(dm, dialogs, engines, settings, 5, in, context);
            out.formation = r.outcome;
            out.failed = r.failedNibs;
            out.held = r.heldNibs;
        }
        out.messages = dialogs.texts();
        return out;
    }

    const std::chrono::milliseconds saved = lockWaitLimit();
    test::TempDatabase db;
    QTemporaryDir folders[2];
};

// True once a statement of another attachment on the cases is running, as
// one that waits for a row does; the probe sees every attachment.
bool someoneWaits(Connection& probe)
{
    probe.commitRestart();  // the monitoring tables as they are now
    return sql::scalar(probe.database(),
                       QStringLiteral("select count(*) from MON$STATEMENTS where MON$STATE = 1 and "
                                      "MON$ATTACHMENT_ID <> CURRENT_CONNECTION and MON$SQL_TEXT containing 'pacient'"))
               .toInt()
           > 0;
}

// The first run has taken its first case; the second starts then, and the
// first goes on once the second waits on that case.
TEST_P(TwoRuns, TheLaterRunWaitsBehindTheEarlierAndEveryCaseIsPricedOnce)
{
    const RunKind first = GetParam();
    const RunKind second = first == RunKind::Pricing ? RunKind::Formation : RunKind::Pricing;
    RunOutcome firstOut, secondOut;
    std::thread secondThread;
    bool secondSeenWaiting = false;
    std::thread firstThread([&] {
        firstOut = run(first, folders[0].path(), [&] {
            secondThread = std::thread([&] { secondOut = run(second, folders[1].path(), {}); });
            Connection probe;
            if (!probe.open(db.login()))
                return;
            for (int i = 0; i < 1200 && !secondSeenWaiting; ++i) {
                secondSeenWaiting = someoneWaits(probe);
                if (!secondSeenWaiting)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    });
    firstThread.join();
    if (secondThread.joinable())
        secondThread.join();

    EXPECT_TRUE(secondSeenWaiting) << "the second run never met the first";
    ASSERT_EQ(firstOut.opened, QString());
    ASSERT_EQ(secondOut.opened, QString());
    for (const RunOutcome* out : {&firstOut, &secondOut}) {
        EXPECT_EQ(out->held, QStringList()) << out->messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(out->failed, QStringList()) << out->messages.join(QLatin1Char('|')).toStdString();
    }
    const RunOutcome& formation = first == RunKind::Formation ? firstOut : secondOut;
    EXPECT_EQ(formation.formation, FormationOutcome::Formed);

    db.connection().commitRestart();  // a fresh look at what both committed
    // Every case in the account, priced once: its three money rows and its
    // total, 1.2 × 1.05 × 31955.85 = 40264.371.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from PACIENT where ACCOUNT = 7")).toInt(), CaseCount);
    for (int indef = 1; indef <= CaseCount; ++indef) {
        SCOPED_TRACE(indef);
        EXPECT_EQ(db.rows(QStringLiteral("select ST, MONEY from KSG_MONEY where INDEF = ? order by ST"), {indef}),
                  (QList<QVariantList>{{41, 40264.37}, {42, 0.0}, {43, 0.0}}));
        EXPECT_EQ(Money::fromDouble(db.scalar(QStringLiteral("select SUMMA from PACIENT where INDEF = ?"), {indef})
                                        .toDouble()),
                  *Money::fromText(QStringLiteral("40264.37")));
    }
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, TwoRuns, ::testing::Values(RunKind::Pricing, RunKind::Formation),
                         [](const ::testing::TestParamInfo<RunKind>& info) {
                             return std::string(info.param == RunKind::Pricing ? "PricingFirst" : "FormationFirst");
                         });

} // namespace
