// The walk over cases: the engine each case is routed to, the account stamp,
// the error list of the failed cases, and that a failed case leaves nothing.

#include "cost/CaseCostDispatcher.h"
#include "cost/KsgCostEngine.h"
#include "data/DataError.h"
#include "data/Sql.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace taven;
using namespace taven::test;

namespace {

// Writes a price of 777 into the case, then fails for the listed keys: by
// an error after the write, or by not pricing.
class RecordingEngines : public CaseCostEngines {
public:
    explicit RecordingEngines(TempDatabase& db) : m_db(db) {}

    CaseCostOutcome price(CaseCostRoute route, const CostCaseHeader& c) override
    {
        calls << QStringLiteral("%1:%2").arg(c.key.indef).arg(QLatin1String(routeName(route)));
        m_db.exec("update pacient set summa = 777 where indef = ? and lpu = ?", {c.key.indef, c.key.lpu});
        if (throwing.count(c.key.indef))
            throw DataError(QStringLiteral("сбой"));
        if (notPriced.count(c.key.indef))
            return CaseCostOutcome::failed(QStringLiteral("нет тарифа"));
        return {};
    }

    QStringList calls;
    std::set<int> throwing, notPriced;

private:
    TempDatabase& m_db;
};

class CaseCostDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isValid()) << db.error().toStdString(); }

    void patient(int indef, QDate out, const char* vmp = "", int otkaz = 0, const char* mes = "")
    {
        db.exec("insert into pacient (lpu, indef, nib, out_date, vmp, otkaz, out_mes, summa, account, ac_date) "
                "values ('001', ?, ?, ?, ?, ?, ?, 1, 5, ?)",
                {indef, QStringLiteral("N%1").arg(indef), out, vmp, otkaz, mes, QDate(2020, 1, 1)});
    }
    RecalcCostResult run(std::vector<int> keys, RecalcCostRequest request = {})
    {
        std::vector<CaseKey> cases;
        for (int k : keys)
            cases.push_back({QStringLiteral("001"), k});
        request.folder = folder.path();
        request.today = Today;
        return RecalcCost(db.connection(), engines, dialogs, cases, request);
    }
    // "summa/account/ac_date"
    QString caseRow(int indef)
    {
        const QList<QVariantList> r =
            db.rows("select summa, account, ac_date from pacient where indef = ?", {indef});
        return QStringLiteral("%1/%2/%3")
            .arg(r[0][0].toInt())
            .arg(r[0][1].toInt())
            .arg(r[0][2].toDate().toString(QStringLiteral("dd.MM.yyyy")));
    }
    QString errorList() const
    {
        QFile f(folder.filePath(QStringLiteral("errmoney150624")));
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<none>");
        return QStringDecoder("windows-1251").decode(f.readAll());
    }

    static inline const QDate Today{2024, 6, 15};
    TempDatabase db;
    QTemporaryDir folder;
    ScriptedUserDialogs dialogs;
    RecordingEngines engines{db};
};

} // namespace

TEST_F(CaseCostDispatcherTest, NoCasesNoFailureAndNoErrorList)
{
    QFile old(folder.filePath(QStringLiteral("errmoney150624")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("N0\r\n");
    old.close();
    const RecalcCostResult r = run({});
    EXPECT_FALSE(r.anyFailed);
    EXPECT_EQ(errorList(), QStringLiteral("<none>"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CaseCostDispatcherTest, EachCaseGoesToTheEngineOfItsRoute)
{
    patient(1, QDate(2012, 12, 31));
    patient(2, QDate(2013, 1, 1));
    patient(3, QDate(2014, 3, 31));
    patient(4, QDate(2014, 4, 1));
    patient(5, QDate(2015, 12, 31), "", 0, "6350003");
    patient(6, QDate(2016, 1, 1), "", 0, "6350003");
    patient(7, QDate(2024, 2, 1), "99", 1);  // a refused high-tech case
    patient(8, QDate(2017, 2, 1), "99", 0, "6400001");
    engines.notPriced = {1, 2};  // two cases their engines cannot price
    const RecalcCostResult r = run({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(engines.calls.join(QLatin1Char(' ')),
              QStringLiteral("1:CalcMesCostBefore2013 2:CalcMesCost2013 3:CalcMesCost 4:CalcKsgCost "
                             "5:CalcMesCost 6:CalcKsgCost 7:CalcMesCost 8:CalcVmpCost"));
    EXPECT_EQ(r.failedNibs, QStringList({QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(dialogs.progressPosition, 6);
}

// A case that fails is listed and keeps nothing of its pricing and no stamp;
// the others are priced and stamped. Whatever order the cases come in, the
// run takes them by key, as every run that writes cases does, and lists
// them so.
TEST_F(CaseCostDispatcherTest, FailedCasesAreListedInOrderAndLeaveNothing)
{
    for (int k = 1; k <= 4; ++k)
        patient(k, QDate(2024, 5, 1));
    db.exec("update pacient set account = null, ac_date = null");  // only a case in no account is stamped
    engines.throwing = {3};
    engines.notPriced = {2};
    RecalcCostRequest stamp;
    stamp.account = AccountKey{42, QDate(2024, 5, 31)};
    const RecalcCostResult r = run({1, 3, 2, 4, 99}, stamp);
    EXPECT_TRUE(r.anyFailed);
    EXPECT_EQ(errorList(), QStringLiteral("N2\tнет тарифа\r\nN3\tсбой\r\n99\tСлучай 99 организации 001 не найден\r\n"));
    EXPECT_EQ(r.failedNibs, QStringList({QStringLiteral("N2"), QStringLiteral("N3"), QStringLiteral("99")}));
    EXPECT_EQ(recalcCostFailedText(r),
              QStringLiteral("Пересчет стоимости завершен. Есть записи с ошибками\nНе рассчитано случаев: 3\n"
                             "N2: нет тарифа\nN3: сбой\n99: Случай 99 организации 001 не найден\nСписок случаев: ") +
                  QDir::toNativeSeparators(folder.filePath(QStringLiteral("errmoney150624"))));
    EXPECT_EQ(caseRow(1), QStringLiteral("777/42/31.05.2024"));
    EXPECT_EQ(caseRow(2), QStringLiteral("1/0/"));
    EXPECT_EQ(caseRow(3), QStringLiteral("1/0/"));
    EXPECT_EQ(caseRow(4), QStringLiteral("777/42/31.05.2024"));
    EXPECT_EQ(dialogs.progressPosition, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(CaseCostDispatcherTest, WithoutAccountTheStampStays)
{
    patient(1, QDate(2024, 5, 1));
    const RecalcCostResult r = run({1});
    EXPECT_FALSE(r.anyFailed);
    EXPECT_EQ(caseRow(1), QStringLiteral("777/5/01.01.2020"));
    EXPECT_EQ(errorList(), QStringLiteral("<none>"));
}

// An account date that is no valid date stamps nothing: not the number with
// the old date, not a price.
TEST_F(CaseCostDispatcherTest, ABadAccountDateTouchesNoCase)
{
    patient(1, QDate(2024, 5, 1));
    patient(2, QDate(2024, 5, 1));
    RecalcCostRequest stamp;
    stamp.account = AccountKey{42, QDate(2024, 2, 31)};
    ASSERT_FALSE(stamp.account->date.isValid());
    const RecalcCostResult r = run({1, 2}, stamp);
    EXPECT_TRUE(r.anyFailed);
    const QString why = QStringLiteral("\tДата счета \"\" не является датой: стоимость не пересчитана\r\n");
    EXPECT_EQ(errorList(), QStringLiteral("N1") + why + QStringLiteral("N2") + why);
    EXPECT_EQ(caseRow(1), QStringLiteral("1/5/01.01.2020"));
    EXPECT_EQ(caseRow(2), QStringLiteral("1/5/01.01.2020"));
    EXPECT_TRUE(engines.calls.isEmpty());
    // Told by the caller once the run's transaction has ended, not inside it.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(r.messages, QStringList{why.trimmed()});
}

// The message names the first five cases and their reasons only.
TEST(CaseCostErrorList, TheMessageShowsTheFirstReasons)
{
    RecalcCostResult r;
    r.anyFailed = true;
    for (int i = 1; i <= 6; ++i) {
        r.failedNibs << QString::number(i);
        r.reasons << QStringLiteral("нет тарифа %1").arg(i);
    }
    const QStringList lines = recalcCostFailedText(r).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[1], QStringLiteral("Не рассчитано случаев: 6"));
    EXPECT_EQ(lines[6], QStringLiteral("5: нет тарифа 5"));
    EXPECT_EQ(lines[7], QStringLiteral("…"));
}

TEST(CaseCostErrorList, NamedByTheDay)
{
    EXPECT_TRUE(errorListPath(QStringLiteral("/w"), QDate(2024, 1, 5)).endsWith(QStringLiteral("/w/errmoney050124")));
}

// The walk with the engines of the database: a refused high-tech case of
// 2024 is priced as a refusal (the period's fixed amount), not at its
// group's tariff.
TEST_F(CaseCostDispatcherTest, ARefusedHighTechCaseIsPricedAsARefusal)
{
    db.exec("insert into spr_gruppy_hmp (n_gr, tarif, date_begin, date_end) values ('12', 150000, ?, ?)",
            {QDate(2024, 1, 1), QDate(2024, 12, 31)});
    patient(1, QDate(2024, 6, 15), "99", 1);
    db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, mesl, kdfact, hgr) "
            "values ('001', 1, 10, '20', ?, ?, '6010001', 1, '12')",
            {QDate(2024, 6, 14), QDate(2024, 6, 15)});
    DatabaseCaseCostEngines real(db.connection(), dialogs, QStringLiteral("001"), CostSiteRules{},
                                 std::make_unique<KsgCostEngine>(db.connection(),
                                                                 std::make_shared<SqlCostReferenceSource>(db.db()),
                                                                 std::make_shared<SqlCostCaseSource>(db.db()),
                                                                 CostSiteRules{}));
    const std::vector<CaseKey> cases{{QStringLiteral("001"), 1}};
    RecalcCostRequest request;
    request.folder = folder.path();
    const RecalcCostResult r = RecalcCost(db.connection(), real, dialogs, cases, request);
    EXPECT_FALSE(r.anyFailed);
    EXPECT_DOUBLE_EQ(db.scalar("select summa from pacient where indef = 1").toDouble(), 908.91);
}

// The high-tech engine names the case it could not price (a box for the
// caller to show); the case is listed and keeps its old total.
TEST_F(CaseCostDispatcherTest, AFailedHighTechCaseIsShownAndListed)
{
    patient(1, QDate(2024, 6, 15), "99");
    db.exec("insert into pacmov (lpu, indef, pk, prof, date_in, date_out, hgr) values ('001', 1, 10, '20', ?, ?, '12')",
            {QDate(2024, 6, 14), QDate(2024, 6, 15)});
    db.exec("drop table spr_gruppy_hmp");
    db.connection().commitRestart();
    DatabaseCaseCostEngines real(db.connection(), dialogs, QStringLiteral("001"), CostSiteRules{},
                                 std::make_unique<KsgCostEngine>(db.connection(),
                                                                 std::make_shared<SqlCostReferenceSource>(db.db()),
                                                                 std::make_shared<SqlCostCaseSource>(db.db()),
                                                                 CostSiteRules{}));
    const std::vector<CaseKey> cases{{QStringLiteral("001"), 1}};
    RecalcCostRequest request;
    request.folder = folder.path();
    request.today = Today;
    const RecalcCostResult r = RecalcCost(db.connection(), real, dialogs, cases, request);
    EXPECT_TRUE(r.anyFailed);
    // The database's text of several lines stays on the case's one line.
    EXPECT_TRUE(errorList().startsWith(QStringLiteral("N1\t"))) << errorList().toStdString();
    EXPECT_EQ(errorList().count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());  // the caller shows it after the run
    EXPECT_EQ(r.messages, QStringList{QStringLiteral("Ошибка рассчёта ВМП № истории болезни: N1")});
    EXPECT_DOUBLE_EQ(db.scalar("select summa from pacient where indef = 1").toDouble(), 1);
}
