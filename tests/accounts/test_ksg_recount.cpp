// The KSG recount of a period: its own period bounds, cases without a
// discharge date, cases in accounts (asked about, repriced), and the one
// unit of work.

#include "accounts/KsgRecount.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "ksg/KsgError.h"
#include "ksg/KsgReference.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

TEST(KsgRecountPeriods, OwnBoundsDifferFromTheCardOnlyInMarch2018)
{
    using P = KsgPeriod;
    const struct {
        QDate discharge;
        KsgPeriod recount;
    } table[] = {
        {QDate(2014, 12, 31), P::Legacy},   {QDate(2015, 1, 1), P::P2015},      {QDate(2015, 12, 31), P::P052015},
        {QDate(2016, 6, 1), P::None},       {QDate(2017, 2, 28), P::P012017},   {QDate(2018, 2, 15), P::P012018},
        {QDate(2018, 3, 1), P::P032018},    {QDate(2018, 3, 15), P::P032018},   {QDate(2018, 3, 31), P::P032018},
        {QDate(2018, 4, 1), P::P032018},    {QDate(2019, 12, 31), P::P012019},  {QDate(2020, 2, 29), P::P012020},
        {QDate(2020, 3, 1), P::P042020},    {QDate(2022, 3, 31), P::P202201},   {QDate(2024, 12, 31), P::P202401},
        {QDate(2025, 1, 1), P::None},       {QDate(), P::None},
    };
    for (const auto& row : table) {
        EXPECT_EQ(recountPeriodFor(row.discharge), row.recount) << row.discharge.toString(Qt::ISODate).toStdString();
        const bool march2018 = row.discharge >= QDate(2018, 3, 1) && row.discharge < QDate(2018, 4, 1);
        if (row.discharge.isValid() && !march2018) {
            EXPECT_EQ(grouperPeriodFor(row.discharge), row.recount) << row.discharge.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(grouperPeriodFor(QDate(2018, 3, 15)), P::P012018);
}

class CountingEngines : public CaseCostEngines {
public:
    CaseCostOutcome price(CaseCostRoute, const CostCaseHeader& c) override
    {
        priced << c.key.indef;
        return c.key.indef == refuses ? CaseCostOutcome::failed(QStringLiteral("нет тарифа")) : CaseCostOutcome{};
    }
    QList<int> priced;
    int refuses = 0;
};

class KsgRecountRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        // 1 free, 2 in an account, 3 without a discharge date, 4 free, 5 of another organisation
        addCase(1, QDate(2024, 2, 10));
        addCase(2, QDate(2024, 2, 11), 7);
        addCase(3, QDate());
        addCase(4, QDate(2018, 3, 15));
        addCase(5, QDate(2024, 2, 12), {}, "002");
        db.connection().commitRestart();
        request.workingLpu = QStringLiteral("001");
        request.setCodes = QStringList{QStringLiteral("001"), QStringLiteral("002")};
        request.errorListFolder = dir.path();
        request.regroup = [this](const KsgRecountCase& c, const QDate&, KsgPeriod period, QString& ksg, QString& ksg2) {
            periods[c.key.indef] = period;
            if (c.key.indef == breaksOn)
                throw KsgDataError(QStringLiteral("нет таблицы"));
            ksg = QStringLiteral("st%1").arg(c.key.indef);
            ksg2 = QStringLiteral("0");
        };
    }
    void addCase(int indef, const QDate& out, const QVariant& account = {}, const char* lpu = "001")
    {
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, OUT_DATE, KSG, KSG2, ACCOUNT, AC_DATE, DIRECT) "
                               "values (?, ?, ?, ?, 'old', 'old2', ?, ?, 0)"),
                {QString::fromLatin1(lpu), indef, QStringLiteral("n%1").arg(indef), out.isValid() ? QVariant(out) : QVariant(),
                 account, account.isNull() ? QVariant() : QVariant(QDate(2024, 3, 1))});
    }
    QString ksgOf(int indef)
    {
        return db.scalar(QStringLiteral("select KSG || '/' || KSG2 from PACIENT where INDEF = ?"), {indef}).toString();
    }
    KsgRecountResult run() { return RecountKsg(dm, dialogs, engines, request); }

    test::TempDatabase db;
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    CountingEngines engines;
    KsgRecountRequest request;
    std::map<qint64, KsgPeriod> periods;
    qint64 breaksOn = 0;
};

TEST_F(KsgRecountRun, LeavesAccountsOutUnlessTickedAndSkipsACaseWithoutDischarge)
{
    // A grouping rule of 2024: only the table of 2018 is empty.
    db.exec(QStringLiteral("insert into SPR_KSG_GROUPING_MKB2_202401 (KSG, MKB) values ('st04.002', 'K80.1')"));
    const KsgRecountResult r = run();
    EXPECT_EQ(r.outcome, KsgRecountOutcome::Done);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пересчет успешно завершен\n"
                                                          "Таблицы группировки пусты, КСГ этих дат не определяется:\n"
                                                          "SPR_KSG_GROUPING_MKB2_032018 (выписка с 01.03.2018 по 31.12.2018)")});
    EXPECT_EQ(r.skipped, QList<qint64>{3});
    EXPECT_EQ(periods.count(3), 0u);  // no grouper ran on the zero date
    EXPECT_EQ(periods[4], KsgPeriod::P032018);
    db.connection().rollbackRestart();
    EXPECT_EQ(ksgOf(1), QStringLiteral("st1/0"));
    EXPECT_EQ(ksgOf(2), QStringLiteral("old/old2"));
    EXPECT_EQ(ksgOf(3), QStringLiteral("old/old2"));
    EXPECT_EQ(ksgOf(5), QStringLiteral("old/old2"));  // not of the working organisation
    EXPECT_TRUE(engines.priced.isEmpty());            // free cases are not priced
}

TEST_F(KsgRecountRun, AsksBeforeTouchingCasesInAccountsAndRepricesThem)
{
    request.controls.includeAccounts = true;
    request.controls.includedLpus = true;
    dialogs.answers.enqueue(DialogButton::No);
    KsgRecountResult r = run();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("входят в счета")));
    EXPECT_TRUE(r.accountCasesLeftOut);
    EXPECT_EQ(ksgOf(2), QStringLiteral("old/old2"));
    EXPECT_EQ(ksgOf(5), QStringLiteral("st5/0"));  // the set's organisation with the box ticked

    dialogs.clear();
    dialogs.answers.enqueue(DialogButton::Yes);
    r = run();
    EXPECT_EQ(r.outcome, KsgRecountOutcome::Done);
    db.connection().rollbackRestart();
    EXPECT_EQ(ksgOf(2), QStringLiteral("st2/0"));
    EXPECT_EQ(engines.priced, QList<int>{2});  // only the account's case, and it stays in its account
    EXPECT_EQ(db.scalar(QStringLiteral("select ACCOUNT from PACIENT where INDEF = 2")).toInt(), 7);
}

TEST_F(KsgRecountRun, AFailureRollsBackTheWholeRunAndNamesTheCase)
{
    breaksOn = 4;
    const KsgRecountResult r = run();
    EXPECT_EQ(r.outcome, KsgRecountOutcome::Failed);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Ошибка пересчёта ")));
    EXPECT_TRUE(dialogs.texts()[0].endsWith(QStringLiteral(" 4")));
    db.connection().rollbackRestart();
    EXPECT_EQ(ksgOf(1), QStringLiteral("old/old2"));  // regrouped before the failure, rolled back

    // an account case that cannot be repriced fails the run too: its KSG would not match its amount
    breaksOn = 0;
    engines.refuses = 2;
    request.controls.includeAccounts = true;
    dialogs.clear();
    dialogs.answers.enqueue(DialogButton::Yes);
    EXPECT_EQ(run().outcome, KsgRecountOutcome::Failed);
    db.connection().rollbackRestart();
    EXPECT_EQ(ksgOf(2), QStringLiteral("old/old2"));
}

// On tables that hold no rule every case stays without a KSG: the end
// message, a warning, says the recount ended (not that it succeeded), how
// many cases are left, which tables of which dates are empty and where
// their rules come from.
TEST_F(KsgRecountRun, TheEndMessageCountsCasesWithoutKsgAndNamesEmptyTables)
{
    state().ProgramDir = QStringLiteral("/opt/taven/");
    // coefficients at both dates: the rules alone are missing
    db.exec(QStringLiteral("insert into SPR_KSG (KSG, KF, KSG_GROUP, DATE_BEGIN, DATE_END) "
                           "values ('st04.002', 0.8, 1, '2018-01-01', '2025-12-31')"));
    request.regroup = [](const KsgRecountCase&, const QDate&, KsgPeriod, QString& ksg, QString& ksg2) {
        ksg = QStringLiteral("0");
        ksg2 = QStringLiteral("0");
    };
    const KsgRecountResult r = run();
    EXPECT_EQ(r.withoutKsg, 2);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Пересчет завершен\n"
                                                          "Случаев с КСГ \"0\": 2\n"
                                                          "Таблицы группировки пусты, КСГ этих дат не определяется:\n"
                                                          "SPR_KSG_GROUPING_MKB2_032018 (выписка с 01.03.2018 по 31.12.2018)\n"
                                                          "SPR_KSG_GROUPING_MKB2_202401 (выписка с 01.01.2024 по 31.12.2024)\n"
                                                          "Правила группировки КСГ поставляет фонд SQL-скриптами: "
                                                          "положите их в папку /opt/taven/sql/insert, они выполнятся "
                                                          "при следующем запуске программы")});
    EXPECT_EQ(dialogs.shown.value(0).kind, MessageKind::Warning);
}

// A case of 2024 regrouped by the grouper of its date over three states of
// the reference: the end message names what is missing at its date, the
// rules or the coefficients (which the grouper needs to keep a KSG), and the
// fund's rules only where they are what is missing.
TEST_F(KsgRecountRun, TheEndMessageNamesWhatIsMissingAtTheCasesDates)
{
    state().ProgramDir = QStringLiteral("/opt/taven/");
    db.exec(QStringLiteral("update PACIENT set SEX = 1, BDATE = '1980-01-01' where INDEF = 1"));
    db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT, MKB, KDFACT) "
                           "values ('001', 1, 11, '12', '2024-02-01', '2024-02-10', 'K80.1', 9)"));
    db.connection().commitRestart();
    request.regroup = nullptr;  // the grouper of the case's date
    request.controls.byDate = true;
    request.controls.from = QDate(2024, 2, 1);
    request.controls.to = QDate(2024, 2, 29);
    const QString rulesFromTheFund = QStringLiteral("Правила группировки КСГ поставляет фонд SQL-скриптами: "
                                                    "положите их в папку /opt/taven/sql/insert, они выполнятся "
                                                    "при следующем запуске программы");
    const struct {
        const char* state;
        const char* rules;  // the statements that put the reference in this state (null: none)
        const char* coefficients;
        QString ksg;
        QStringList message;
    } states[] = {
        {"no rules", "delete from SPR_KSG_GROUPING_MKB2_202401",
         "insert into SPR_KSG (KSG, KF, KSG_GROUP, DATE_BEGIN, DATE_END) "
         "values ('st04.002', 0.8, 1, '2023-01-01', '2024-12-31')",
         QStringLiteral("0"),
         {QStringLiteral("Пересчет завершен"), QStringLiteral("Случаев с КСГ \"0\": 1"),
          QStringLiteral("Таблицы группировки пусты, КСГ этих дат не определяется:"),
          QStringLiteral("SPR_KSG_GROUPING_MKB2_202401 (выписка с 01.01.2024 по 31.12.2024)"), rulesFromTheFund}},
        {"rules without coefficients", "insert into SPR_KSG_GROUPING_MKB2_202401 (KSG, MKB) values ('st04.002', 'K80.1')",
         "update SPR_KSG set DATE_END = '2022-12-31'",
         QStringLiteral("0"),
         {QStringLiteral("Пересчет завершен"), QStringLiteral("Случаев с КСГ \"0\": 1"),
          QStringLiteral("Нет коэффициентов КСГ на 10.02.2024 (таблица SPR_KSG пуста на эту дату)")}},
        {"both", nullptr, "update SPR_KSG set DATE_END = '2024-12-31'",
         QStringLiteral("st04.002"), {QStringLiteral("Пересчет успешно завершен")}},
    };
    for (const auto& s : states) {
        if (s.rules)
            db.exec(QString::fromUtf8(s.rules));
        db.exec(QString::fromUtf8(s.coefficients));
        db.connection().commitRestart();
        readKsgReferenceAnew(dm);  // as the batch dialog's run does
        dialogs.clear();
        const KsgRecountResult r = run();
        EXPECT_EQ(r.outcome, KsgRecountOutcome::Done) << s.state;
        EXPECT_EQ(r.regrouped, 1) << s.state;
        EXPECT_EQ(ksgOf(1).section(QLatin1Char('/'), 0, 0), s.ksg) << s.state;
        EXPECT_EQ(dialogs.texts(), QStringList{s.message.join(QLatin1Char('\n'))}) << s.state;
    }
}

} // namespace
