// Forming an account: which cases each account type takes, the input checks,
// the ACCOUNT rows, and the one unit of work (formed whole or not at all).

#include "accounts/AccountFormation.h"
#include "accounts/AccountRemoval.h"
#include "cost/CaseCostDispatcher.h"
#include "data/DM.h"
#include "data/DataError.h"
#include "data/LockWait.h"
#include "data/Sql.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace taven;

namespace {

// Prices nothing; refuses or breaks on the cases named.
class FakeEngines : public CaseCostEngines {
public:
    // Every case handed over is recorded first, before the hook, the throw or the refusal. So
    // priced also lists the case that breaks, and it shows the order the run takes. The route is
    // ignored. A default-constructed outcome counts as priced.
    CaseCostOutcome price(CaseCostRoute, const CostCaseHeader& c) override
    {
        priced << c.nib;
        if (onPrice)
            onPrice(c);
        // A thrown exception stands for a failure that must roll back the whole formation; a
        // failed outcome instead only leaves the one case out.
        if (c.nib == breaksOn)
            throw std::runtime_error("сбой сервера");
        if (c.nib == refuses || refusesAll)
            return CaseCostOutcome::failed(QStringLiteral("нет тарифа"));
        return {};
    }
    QStringList priced;
    QString breaksOn, refuses;
    bool refusesAll = false;
    // Called for each case before its fate is decided, so a test can look at disk or database
    // state at that moment.
    std::function<void(const CostCaseHeader&)> onPrice;
};

// The defaults describe a plain insured KSG case of 001, insurer 7, discharged 10.02.2024 inside
// the February period, payment type 1 and no account. Aggregate initialisation fills fields in
// order, so a row gives only the leading fields it changes: {"ins2k10", 2, 10} sets INSUR_C 2 and
// KONTING 10.
struct CaseRow {
    const char* nib;
    int insur = 1;
    QVariant konting{};
    QVariant otkaz{};
    QVariant mesFed{};
    QVariant vmp{};
    QVariant ksg{QStringLiteral("st1")};
    const char* outMes = "1100001";
    QVariant zno{};
    const char* outProf = "001";
    int company = 7;
    QDate out = QDate(2024, 2, 10);
    const char* lpu = "001";
    int direct = 0;
    int paytype = 1;
    QVariant account{};
};

// Lets rows skip positional fields with a null value.
const QVariant Null;
QVariant t(const char* s) { return QString::fromUtf8(s); }

// One case per condition that tells the types apart.
const CaseRow Cases[] = {
    {"ins"},
    {"ins2k10", 2, 10},
    {"ins2k5", 2, 5},
    {"insNoKsg", 1, Null, Null, Null, Null, Null},
    {"insKsg0", 1, Null, Null, Null, Null, t("0")},
    {"insOtherCo", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 8},
    {"ins8000001", 1, Null, Null, Null, Null, t("st1"), "8000001"},
    {"insVmp", 1, Null, Null, Null, t("99")},
    {"insZno", 1, Null, Null, Null, Null, t("st1"), "1100001", 1},
    {"insRef", 1, Null, 1},
    {"insRef64", 1, Null, 2, Null, t("5"), Null, "6400001"},
    {"insRefZno", 1, Null, 1, Null, Null, t("st1"), "1100001", 1},
    {"oor", 3},
    {"oorMesFed", 5, Null, Null, t("1")},
    {"oorVmp", 3, Null, 1, Null, t("99")},
    {"oorZno", 3, Null, Null, Null, Null, t("st1"), "1100001", 1},
    {"oorRef", 3, Null, 1},
    {"oorRef99", 3, Null, 1, Null, Null, t("st1"), "1100001", Null, "99"},
    {"oorRefZno", 5, Null, 1, Null, Null, t("st1"), "1100001", 1},
    {"emg", 6, Null, Null, Null, Null, Null},
    {"emgOtherCo", 6, Null, Null, Null, Null, Null, "1100001", Null, "001", 8},
    {"invalid", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 2, 10), "001", 5},
    {"paid", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 2, 10), "001", 0, 2},
    {"inAccount", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 2, 10), "001", 0, 1, 99},
    {"early", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2023, 12, 31)},
    {"jan", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 1, 1)},
    {"late", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 3, 1)},
    {"lpu2", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 2, 29), "002"},
    {"lpu3", 1, Null, Null, Null, Null, t("st1"), "1100001", Null, "001", 7, QDate(2024, 2, 10), "003"},
};

class AccountFormation : public ::testing::Test {
protected:
    // resetState clears the shared program state left by earlier tests. Rows are inserted with
    // INDEF equal to their position in Cases, starting at 1. AC_DATE 31.01.2024 is written only
    // for the one row given an account (99). Every row gets SUMMA 150.5.
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        resetState();
        for (const char* lpu : {"001", "002", "003"})
            db.exec(QStringLiteral("insert into LPU_ALL (LPU) values (?)"), {QString::fromLatin1(lpu)});
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (7, 'СОГАЗ')"));
        db.exec(QStringLiteral("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (8, 'Росно')"));
        int indef = 0;
        for (const CaseRow& c : Cases)
            db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, INSUR_C, KONTING, OTKAZ, MES_FED, VMP, "
                                   "KSG, OUT_MES, PRIZ_ZNO, OUT_PROF, COMPANY, OUT_DATE, DIRECT, PAYTYPE_ID, "
                                   "ACCOUNT, AC_DATE, SUMMA) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?, 150.5)"),
                    {QString::fromLatin1(c.lpu), ++indef, QString::fromLatin1(c.nib), c.insur, c.konting, c.otkaz,
                     c.mesFed, c.vmp, c.ksg, QString::fromLatin1(c.outMes), c.zno, QString::fromLatin1(c.outProf),
                     c.company, c.out, c.direct, c.paytype, c.account,
                     c.account.isNull() ? QVariant() : QVariant(QDate(2024, 1, 31))});
        // Committed, so each test's rollbackRestart returns to exactly this seed.
        db.connection().commitRestart();
        context.workingLpu = QStringLiteral("001");
        // 003 is outside the set, which keeps lpu3 out of every account.
        context.setCodes = QStringList{QStringLiteral("001"), QStringLiteral("002")};
        // The ACCOUNT rows store only the first four parts of this version, 3.1.20.7.
        context.version = QStringLiteral("3.1.20.7.5");
        context.errorListFolder = dir.path();
    }

    // The period is February 2024 and the insurer is 7, СОГАЗ. The account is number 12 dated
    // 01.03.2024. Only the type entry and the number vary between tests.
    AccountFormInput input(int entry, const char* number = "12") const
    {
        AccountFormInput in;
        in.periodBegin = QDate(2024, 2, 1);
        in.periodEnd = QDate(2024, 2, 29);
        in.insurerId = 7;
        in.insurerName = QStringLiteral("СОГАЗ");
        in.typeEntry = entry;
        in.number = QString::fromLatin1(number);
        in.accountDate = QDate(2024, 3, 1);
        in.comment = QStringLiteral("февраль");
        return in;
    }

    // With action code 5, the tests show entry 0 giving type 5, entry 2 giving 4 and entry 3
    // giving 1005.
    AccountFormationResult form(const AccountFormInput& in, int actionCode = 5)
    {
        return CreateAccount(dm, dialogs, engines, settings, actionCode, in, context);
    }

    // The condition is pasted into the text of the select, so it may refer to the alias p.
    QStringList nibsWhere(const QString& where, const QVariantList& values = {})
    {
        QStringList nibs;
        for (const QVariantList& r : db.rows(QStringLiteral("select NIB from PACIENT p where %1 order by INDEF").arg(where),
                                             values))
            nibs << r[0].toString();
        return nibs;
    }
    QStringList bound() { return nibsWhere(QStringLiteral("ACCOUNT = 12 and AC_DATE = '2024-03-01'")); }
    // A full snapshot of every column of every case, in a fixed order, so before and after can be
    // compared whole.
    QList<QVariantList> cases() { return db.rows(QStringLiteral("select * from PACIENT order by LPU, INDEF")); }
    // Counts rows of number 12 for any date.
    int accountRows() { return db.scalar(QStringLiteral("select count(*) from ACCOUNT where ACCOUNT = 12")).toInt(); }

    test::TempDatabase db;
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    SettingsFile settings{dir.filePath(QStringLiteral("kv.ini"))};
    FakeEngines engines;
    AccountFormationContext context;
};

TEST_F(AccountFormation, EachTypeTakesTheCasesOfItsConditions)
{
    const struct {
        int type;
        QStringList nibs;
    } table[] = {
        {5, {"ins", "ins2k10", "insKsg0", "jan", "lpu2"}},
        {3, {"oor"}},
        {4, {"emg"}},
        {9, {"insVmp"}},
        {99, {"oorVmp"}},
        {999, {"ins8000001", "insVmp"}},
        {9999, {"oorVmp"}},
        {105, {"insZno"}},
        {103, {"oorZno"}},
        {1005, {"insRef", "insRef64"}},
        {1003, {"oorRef"}},
        {1105, {"insRefZno"}},
        {1103, {"oorRefZno"}},
    };
    // The table must cover every known type, so adding a type without adding its row here fails
    // the test.
    ASSERT_EQ(std::size(table), accountTypeConditions().size());
    const QStringList set{QStringLiteral("001"), QStringLiteral("002")};
    for (const auto& row : table) {
        const AccountTypeConditions* type = accountTypeConditions(row.type);
        ASSERT_NE(type, nullptr) << row.type;
        // a one-month period with monthp 1 opens the window on 01.01
        const FormationCaseQuery q = formationCaseQuery(*type, set, QDate(2024, 1, 1), QDate(2024, 2, 29), 7);
        QStringList nibs;
        // Keys carry the organisation as well as the number, so lpu2 of 002 is looked up under its
        // own LPU. Results are sorted because the query's order is not what is checked.
        for (const CaseKey& key : formationCases(db.db(), q))
            nibs << nibsWhere(QStringLiteral("INDEF = ? and LPU = ?"), {key.indef, key.lpu});
        nibs.sort();
        QStringList expected = row.nibs;
        expected.sort();
        // For type 5, ins2k5 differs from ins2k10 only in KONTING 5, and insOtherCo only in
        // company 8; both stay out.
        EXPECT_EQ(nibs, expected) << row.type;
    }
}

TEST_F(AccountFormation, FormsOneAccountRowPerOrganisationAndDisbandingGivesTheCasesBack)
{
    settings.write(kv::upFlag("up13"), false);
    const QList<QVariantList> before = cases();
    // Entry 0 with the default action code gives type 5, the same five cases as the table above.
    const AccountFormationResult r = form(input(0));
    ASSERT_EQ(r.outcome, FormationOutcome::Formed);
    EXPECT_EQ(r.typeCode, 5);
    EXPECT_EQ(dialogs.texts().last(), QStringLiteral("Формирование счета №12 от  01.03.2024 завершено"));
    db.connection().rollbackRestart();  // what stays was committed
    EXPECT_EQ(bound(), QStringList({"ins", "ins2k10", "insKsg0", "jan", "lpu2"}));
    // one row for each organisation of the set, also 002 with its one case; 003 is not in the set
    const QList<QVariantList> rows = db.rows(QStringLiteral(
        "select LPU, WORK_STATUS, SEND, PERIOD_BEG, PERIOD_END, COMM1, VERSION, ID from ACCOUNT order by LPU"));
    // Organisation 003 of the seed has lpu3 but is outside the set, so it gets no row.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("001"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("002"));
    for (const QVariantList& row : rows) {
        // WORK_STATUS holds 5, the same as the type code of this run, and SEND starts at 0.
        EXPECT_EQ(row[1].toInt(), 5);
        EXPECT_EQ(row[2].toInt(), 0);
        EXPECT_EQ(row[3].toDate(), QDate(2024, 2, 1));  // as entered, not moved back
        EXPECT_EQ(row[4].toDate(), QDate(2024, 2, 29));
        EXPECT_EQ(row[5].toString(), QStringLiteral("февраль"));
        EXPECT_EQ(row[6].toString(), QStringLiteral("3.1.20.7"));
        EXPECT_FALSE(row[7].isNull());
    }
    // The insurer's name is kept in the settings under ConstantsSmoplat.
    EXPECT_EQ(settings.read(kv::ConstantsSmoplat), QStringLiteral("СОГАЗ"));

    dm.work([&] { disbandAccount(dm, context.setCodes, {12, QDate(2024, 3, 1)}); });
    // After disbanding, the case rows match the snapshot column for column, and no ACCOUNT row of
    // number 12 is left.
    EXPECT_EQ(cases(), before);
    EXPECT_EQ(accountRows(), 0);
}

TEST_F(AccountFormation, ABrokenCaseRollsBackTheWholeFormationAndIsNamed)
{
    // insKsg0 is the third case priced, after ins and ins2k10, so at least one case was priced and
    // bound before the break.
    engines.breaksOn = QStringLiteral("insKsg0");
    const QList<QVariantList> before = cases();
    const AccountFormationResult r = form(input(0));
    EXPECT_EQ(r.outcome, FormationOutcome::Failed);
    EXPECT_TRUE(engines.priced.contains(QStringLiteral("ins")));  // priced and bound before the failure
    ASSERT_FALSE(dialogs.shown.isEmpty());
    const QString last = dialogs.texts().last();
    EXPECT_TRUE(last.startsWith(QStringLiteral("Ошибка формирования счета"))) << last.toStdString();
    // The error message names the broken case by its history number.
    EXPECT_TRUE(last.contains(QStringLiteral("История болезни № insKsg0"))) << last.toStdString();
    db.connection().rollbackRestart();
    // The rollback left nothing behind: not the binding of ins, not any ACCOUNT row.
    EXPECT_EQ(cases(), before);
    EXPECT_EQ(accountRows(), 0);
}

TEST_F(AccountFormation, ACaseThatCannotBePricedStaysOutsideAndFormationGoesOn)
{
    engines.refuses = QStringLiteral("ins2k10");
    const AccountFormationResult r = form(input(0));
    ASSERT_EQ(r.outcome, FormationOutcome::Formed);
    EXPECT_EQ(r.failedNibs, QStringList{QStringLiteral("ins2k10")});
    // The pricing message counts the case left out and names the list.
    ASSERT_EQ(dialogs.texts().size(), 2);
    // The warning is split into lines: header, count, one line per failed case beginning with its
    // number, then the path of the list.
    const QStringList failed = dialogs.texts()[0].split(QLatin1Char('\n'));
    EXPECT_EQ(failed.value(0), QStringLiteral("Пересчет стоимости завершен. Есть записи с ошибками"));
    EXPECT_EQ(failed.value(1), QStringLiteral("Не рассчитано случаев: 1"));
    EXPECT_TRUE(failed.value(2).startsWith(QStringLiteral("ins2k10"))) << failed.value(2).toStdString();
    EXPECT_TRUE(failed.last().startsWith(QStringLiteral("Список случаев: "))) << failed.last().toStdString();
    EXPECT_EQ(dialogs.texts()[1], QStringLiteral("Формирование счета №12 от  01.03.2024 завершено"));
    db.connection().rollbackRestart();
    // ins2k10 is the only candidate left unbound; both ACCOUNT rows are still written.
    EXPECT_EQ(bound(), QStringList({"ins", "insKsg0", "jan", "lpu2"}));
    EXPECT_EQ(accountRows(), 2);
}

// The warning about cases left unpriced waits for the user only once the
// account is committed: meanwhile another user's card or run may take its
// cases at once and sees the account.
TEST_F(AccountFormation, TheUnpricedWarningComesOnceTheAccountIsCommitted)
{
    const std::chrono::milliseconds saved = lockWaitLimit();
    // A short wait makes an update blocked by the formation's locks fail quickly with DataError
    // instead of hanging. The saved limit is restored after the run.
    setLockWaitLimit(std::chrono::milliseconds(300));
    QString error;
    // A second connection stands in for another user working at the same time.
    const std::unique_ptr<Connection> other = db.openConnection(&error);
    ASSERT_TRUE(other) << error.toStdString();
    struct Watching : ScriptedUserDialogs {
        std::function<void(const QString&)> onMessage;
        // The check runs before the base records the message, that is, while the warning would be
        // waiting for the user.
        void message(const QString& text, MessageKind kind, const QString& title) override
        {
            if (onMessage)
                onMessage(text);
            ScriptedUserDialogs::message(text, kind, title);
        }
    } watching;
    int warnings = 0;
    // Only the pricing warning is checked. The update of ins, a bound case, succeeds only if the
    // formation no longer holds it. The other connection sees both ACCOUNT rows only if they are
    // committed.
    watching.onMessage = [&](const QString& text) {
        if (!text.startsWith(QStringLiteral("Пересчет стоимости завершен")))
            return;
        ++warnings;
        try {
            EXPECT_EQ(sql::exec(other->database(), QStringLiteral("update PACIENT set SUR_NAME = 'Петров' where NIB = 'ins'")),
                      1);
            EXPECT_EQ(sql::scalar(other->database(), QStringLiteral("select count(*) from ACCOUNT where ACCOUNT = 12"))
                          .toInt(),
                      2);
        } catch (const DataError& e) {
            ADD_FAILURE() << "the formation still holds its cases: " << e.text().toStdString();
        }
        // The other connection's change is dropped, so it neither persists nor holds locks against
        // the rest of the run.
        other->rollbackRestart();
    };
    engines.refuses = QStringLiteral("ins2k10");
    const AccountFormationResult r = CreateAccount(dm, watching, engines, settings, 5, input(0), context);
    setLockWaitLimit(saved);
    EXPECT_EQ(r.outcome, FormationOutcome::Formed);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(watching.texts().last(), QStringLiteral("Формирование счета №12 от  01.03.2024 завершено"));
}

TEST_F(AccountFormation, InputChecksStopBeforeAnyChange)
{
    // Organisation 002 of the set already holds number 12 of 01.03.2024, with WORK_STATUS 3.
    db.exec(QStringLiteral("insert into ACCOUNT (ACCOUNT, AC_DATE, LPU, WORK_STATUS) values (12, '2024-03-01', '002', 3)"));
    db.connection().commitRestart();
    AccountFormInput noInsurer = input(0);
    // The insurer id is an optional; resetting it leaves no insurer chosen.
    noInsurer.insurerId.reset();
    AccountFormInput otherNumber = input(2, "13");
    // Number 13 and a period on 01.01.2020, when no seeded case was discharged.
    otherNumber.periodBegin = otherNumber.periodEnd = QDate(2020, 1, 1);
    const struct {
        AccountFormInput in;
        const char* message;
        std::optional<int> type;
    } table[] = {
        {input(0, " "), "Не выбран № счета", std::nullopt},
        {input(0, "1a"), "Номер счета должен состоять из цифр", std::nullopt},
        {input(0, "-12"), "Номер счета должен состоять из цифр", std::nullopt},
        {noInsurer, "Не выбрана страховая компания", 5},
        {otherNumber, "Не найдены записи для формирования счета", 4},
        // the number and date are held by 002 of the set: the accounts would merge
        {input(3), "Такой счет существует", 1005},
    };
    const QList<QVariantList> before = cases();
    for (const auto& row : table) {
        dialogs.clear();
        const AccountFormationResult r = form(row.in);
        EXPECT_EQ(r.outcome, FormationOutcome::Stopped) << row.message;
        EXPECT_EQ(r.typeCode, row.type) << row.message;
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(row.message)});
    }
    // None of the stops changed a case or handed one to pricing.
    EXPECT_EQ(cases(), before);
    EXPECT_TRUE(engines.priced.isEmpty());
}

TEST_F(AccountFormation, TheOutOfRegionCommandKeepsTheStoredInsurer)
{
    settings.write(kv::ConstantsSmoplat, QStringLiteral("Росно"));
    // Action code 3 leaves the stored insurer as it was, while 1003 overwrites it with the one
    // entered. The outcome of either run is not checked.
    form(input(1, ""), 3);
    EXPECT_EQ(settings.read(kv::ConstantsSmoplat), QStringLiteral("Росно"));
    form(input(1, ""), 1003);
    EXPECT_EQ(settings.read(kv::ConstantsSmoplat), QStringLiteral("СОГАЗ"));
}

// A run that takes no case forms no account: the account rows go back with
// the rest and the user is told why each case of the period stayed out.
TEST_F(AccountFormation, ARunThatTakesNoCaseFormsNoAccountAndSaysWhy)
{
    engines.refusesAll = true;
    // Every candidate is refused, so nothing is bound and the result is Stopped, not Formed.
    const AccountFormationResult r = form(input(0));
    EXPECT_EQ(r.outcome, FormationOutcome::Stopped);
    EXPECT_EQ(r.boundCases, 0);
    const QString list = errorListPath(dir.path(), QDate::currentDate());
    // One message: why no account was formed (not the pricing message before it).
    ASSERT_EQ(dialogs.texts().size(), 1);
    // The 5 unpriced cases are the five type-5 candidates. The one case already in an account is
    // the seed row with account 99.
    EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Счет №12 от 01.03.2024 не сформирован: ни одна запись не включена в счет\n"
                                                 "Записи периода, не вошедшие в счет:\n"
                                                 "  не рассчитана стоимость: 5\n"
                                                 "  с ошибками проверки: 1\n"
                                                 "  уже включены в счет: 1\n"
                                                 "Список записей без стоимости: ") + list);
    // The ACCOUNT rows are gone, yet the error list of the unpriced cases still exists on disk.
    db.connection().rollbackRestart();
    EXPECT_EQ(accountRows(), 0);
    EXPECT_TRUE(bound().isEmpty());
    EXPECT_TRUE(QFile::exists(list));

    // Formed once, the period has no candidate left: the second number says why.
    engines.refusesAll = false;
    // Number 12 was never formed above, so it is free for this run.
    ASSERT_EQ(form(input(0)).outcome, FormationOutcome::Formed);
    dialogs.clear();
    const AccountFormationResult again = form(input(0, "13"));
    EXPECT_EQ(again.outcome, FormationOutcome::Stopped);
    // All five candidates plus the seeded row with account 99 now count as already in an account,
    // six in all.
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Не найдены записи для формирования счета\n"
                                                          "Записи периода, не вошедшие в счет:\n"
                                                          "  с ошибками проверки: 1\n"
                                                          "  уже включены в счет: 6")});
}

// The cost error list is made by the first case it lists: a run killed
// before then leaves no empty list of the day behind.
TEST_F(AccountFormation, TheCostErrorListIsWrittenOnlyWithSomethingToList)
{
    const QString list = errorListPath(dir.path(), QDate::currentDate());
    QStringList seenBefore;
    engines.refuses = QStringLiteral("jan");
    // Records each case priced while the day's list already exists.
    engines.onPrice = [&](const CostCaseHeader& c) {
        if (QFile::exists(list))
            seenBefore << c.nib;
    };
    ASSERT_EQ(form(input(0)).outcome, FormationOutcome::Formed);
    // "jan" is the fourth case priced: no list under its name before it failed
    EXPECT_EQ(engines.priced, QStringList({"ins", "ins2k10", "insKsg0", "jan", "lpu2"}));
    // Only lpu2, priced after jan was refused, found the list already on disk.
    EXPECT_EQ(seenBefore, QStringList{QStringLiteral("lpu2")});
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line: the number, a tab and the reason.
    const QByteArray listed = f.readAll();
    EXPECT_TRUE(listed.startsWith("jan\t")) << listed.toStdString();
    // Lines end in CRLF.
    EXPECT_EQ(listed.count("\r\n"), 1);
    EXPECT_TRUE(listed.endsWith("\r\n"));

    // A run with nothing to list leaves no list of the day.
    engines.refuses.clear();
    // The day's list existed after the first run; this run refuses nothing, and the list is gone
    // afterwards.
    form(input(1, "14"));
    EXPECT_FALSE(QFile::exists(list));
}

// A settings file that cannot keep the insurer is told with its name; the
// formation goes on.
TEST_F(AccountFormation, AReadOnlySettingsFileIsToldAndTheFormationGoesOn)
{
    settings.write(kv::ConstantsSmoplat, QStringLiteral("Росно"));
    // Owner and group may only read, so writing the insurer to this file fails.
    ASSERT_TRUE(QFile::setPermissions(settings.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const AccountFormationResult r = form(input(0));
    EXPECT_EQ(r.outcome, FormationOutcome::Formed);
    ASSERT_EQ(dialogs.texts().size(), 2);
    // The failure is shown first, as an error naming the file, and the formation still completes.
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs.texts()[0],
              QStringLiteral("Не удается записать файл настроек ") + settings.path() + QStringLiteral(": файл только для чтения"));
    EXPECT_EQ(dialogs.texts()[1], QStringLiteral("Формирование счета №12 от  01.03.2024 завершено"));
    // The stored insurer keeps the value written before the file was made read-only.
    EXPECT_EQ(settings.read(kv::ConstantsSmoplat), QStringLiteral("Росно"));
}

} // namespace
