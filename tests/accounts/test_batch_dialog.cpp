// The batch dialog without widgets: the case condition of the batch page,
// the set-up by mode, and what "Ок" runs.

#include "accounts/BatchDialogModel.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// The fixture fills PACIENT with seven cases for working organisation 001 around February 2024.
// Each one sits on an edge of the batch filter: the period's first and last day, a day on each
// side of it, an organisation of the set (002), one outside the set (003), and case 6, which is
// already in an account.
class BatchCaseFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        // indef: lpu, out_date, pay type, direct, in an account
        add(1, "001", QDate(2024, 1, 31), 1, 0, false);
        // Case 2 has DIRECT 39. The default erroneous filter leaves it out, while the recount's
        // rules take it in.
        add(2, "001", QDate(2024, 2, 1), 2, 39, false);
        add(3, "001", QDate(2024, 2, 29), 5, 7, false);
        add(4, "001", QDate(2024, 3, 1), 1, 0, false);
        add(5, "002", QDate(2024, 2, 10), 1, 0, false);
        add(6, "001", QDate(2024, 2, 10), 1, 0, true);
        add(7, "003", QDate(2024, 2, 10), 1, 0, false);
    }
    // ACCOUNT and AC_DATE stay null unless account is set. In that case they become 3 and
    // 05.03.2024, so only case 6 counts as being in an account.
    void add(int indef, const char* lpu, const QDate& out, int pay, int direct, bool account)
    {
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, OUT_DATE, PAYTYPE_ID, DIRECT, ACCOUNT, AC_DATE) "
                               "values (?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromLatin1(lpu), indef, out, pay, direct, account ? QVariant(3) : QVariant(),
                 account ? QVariant(QDate(2024, 3, 5)) : QVariant()});
    }
    // gtest creates a fixture object for each test, so each test constructs its own database and
    // rows.
    test::TempDatabase db;
};

TEST_F(BatchCaseFilterTest, ControlsSelectTheCases)
{
    using R = BatchFilterControls::Records;
    BatchFilterControls february;
    february.byDate = true;
    february.from = QDate(2024, 2, 1);
    february.to = QDate(2024, 2, 29);
    // Each variant is copied from a base and changes one field, so a row's outcome comes from that
    // field alone.
    BatchFilterControls datesUnticked = february;
    datesUnticked.byDate = false;
    BatchFilterControls payNoneTicked;
    payNoneTicked.byPayType = true;
    BatchFilterControls payTicked = payNoneTicked;
    // Ticks sit at positions 1 and 4, and the expected cases 2 and 3 carry pay types 2 and 5.
    // Position i therefore stands for pay type i + 1.
    payTicked.payTypes = {false, true, false, false, true};
    BatchFilterControls payTickedOff = payTicked;
    payTickedOff.byPayType = false;
    BatchFilterControls erroneous;
    erroneous.records = R::Erroneous;
    BatchFilterControls valid;
    valid.records = R::Valid;
    BatchFilterControls set = february;
    set.includedLpus = true;
    BatchFilterControls withAccounts;
    withAccounts.includeAccounts = true;

    // Copied so the table rows can hold the recount's rules by value next to the
    // default-constructed rules.
    const CaseFilterRules recount = KsgRecountFilterRules;
    const struct {
        const char* what;
        BatchFilterControls controls;
        CaseFilterRules rules;
        std::vector<qint64> ids;
    } table[] = {
        {"both days of the period included", february, {}, {2, 3}},
        {"no date tick: every discharge date", datesUnticked, {}, {1, 2, 3, 4}},
        {"pay type box with nothing ticked: no limit", payNoneTicked, {}, {1, 2, 3, 4}},
        {"ticked pay types", payTicked, {}, {2, 3}},
        {"ticks of a switched-off group do not count", payTickedOff, {}, {1, 2, 3, 4}},
        {"erroneous leaves out 39", erroneous, {}, {3}},
        {"the recount's erroneous takes 39", erroneous, recount, {2, 3}},
        {"the recount has no pay type part", payTicked, recount, {1, 2, 3, 4}},
        {"valid only direct 0", valid, {}, {1, 4}},
        {"the working organisation's set", set, {}, {2, 3, 5}},
        {"the account box lifts the account part where the run allows", withAccounts, recount, {1, 2, 3, 4, 6}},
        {"... and nowhere else", withAccounts, {}, {1, 2, 3, 4}},
    };
    // Case 5 (002) enters only when includedLpus is set, and case 7 (003) never enters because it
    // is outside this set.
    const QStringList setCodes{QStringLiteral("001"), QStringLiteral("002")};
    for (const auto& row : table) {
        // Organisation 001 is the working one throughout, which is why cases 5 and 7 are absent
        // from the other rows.
        const CaseFilter f = BuildCaseFilter(row.controls, QStringLiteral("001"), setCodes, row.rules);
        EXPECT_EQ(selectCaseIds(db.db(), f), row.ids) << row.what;
    }
}

TEST_F(BatchCaseFilterTest, TheReportsWindowOpensEarlierAndTakesCasesWithoutDischarge)
{
    // Case 8 has no discharge date. It shows that widened rules also admit cases without a
    // discharge.
    add(8, "001", QDate(), 1, 0, false);
    BatchFilterControls february;
    february.byDate = true;
    february.from = QDate(2024, 2, 1);
    february.to = QDate(2024, 2, 29);
    CaseFilterRules reports;
    // One month of widening opens the window at 31.01.2024, which takes in case 1. The end stays
    // at 29.02.2024, so case 4 of 01.03.2024 stays out.
    reports.widenMonths = 1;
    const QStringList setCodes{QStringLiteral("001")};
    EXPECT_EQ(selectCaseIds(db.db(), BuildCaseFilter(february, QStringLiteral("001"), setCodes, reports)),
              (std::vector<qint64>{1, 2, 3, 8}));
    EXPECT_EQ(selectCaseIds(db.db(), BuildCaseFilter(february, QStringLiteral("001"), setCodes)),
              (std::vector<qint64>{2, 3}));
}

TEST_F(BatchCaseFilterTest, TypedValuesAreBoundNotSpliced)
{
    // The quote and the or clause would match every row if the text were pasted into the
    // condition. Bound as a value, it is just an organisation code that no case has.
    const QString hostile = QStringLiteral("001') or (1=1");
    const CaseFilter f = BuildCaseFilter({}, hostile, {});
    EXPECT_FALSE(f.where.contains(hostile));
    EXPECT_TRUE(selectCaseIds(db.db(), f).empty());
}

class BatchDialogSetUp : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsFile settings{dir.filePath(QStringLiteral("kv.ini"))};
    // Fixing today at 15.03.2024 makes the expected period the previous month, 01.02.2024 to
    // 29.02.2024 (a leap year).
    const QDate today{2024, 3, 15};
};

TEST_F(BatchDialogSetUp, FormationCommandsOpenTheirEntryAndInsurer)
{
    // The insurer name comes from this setting for most codes. Codes 3 and 1003 expect ЛУНДО
    // instead.
    settings.write(kv::ConstantsSmoplat, QStringLiteral("СОГАЗ"));
    const struct {
        int code;
        int entry;
        const char* entryText;
        const char* insurer;
        const char* entry9;
    } table[] = {
        {5, 0, "Застрахованные(осн.)", "СОГАЗ", "Застрахованные(ЗНО)"},
        {3, 1, "Иногородние(осн.)", "ЛУНДО", "Застрахованные(ЗНО))"},
        {1004, 4, "Иногородние(отказ)", "СОГАЗ", "Застрахованные(ЗНО)"},
        {1003, 4, "Иногородние(отказ)", "ЛУНДО", "Застрахованные(ЗНО))"},
        {105, 9, "Застрахованные(ЗНО)", "СОГАЗ", "Застрахованные(ЗНО)"},
        {1105, 12, "Застрахованные(отказ ЗНО)", "СОГАЗ", "Застрахованные(ЗНО)"},
    };
    for (const auto& row : table) {
        // An empty optional means the code leaves the page as it is. For those codes there is no
        // state to check.
        const std::optional<BatchPageState> s = setUpBatchPage(row.code, settings, today);
        ASSERT_TRUE(s) << row.code;
        EXPECT_EQ(s->mode.page, BatchPage::Formation);
        EXPECT_EQ(s->caption, QStringLiteral("Формирование счета"));
        EXPECT_EQ(s->size, QSize(279, 348));
        ASSERT_EQ(s->typeList.size(), 13);
        EXPECT_EQ(s->typeEntry, row.entry) << row.code;
        EXPECT_EQ(s->typeList[row.entry], QString::fromUtf8(row.entryText)) << row.code;
        EXPECT_EQ(s->typeList[9], QString::fromUtf8(row.entry9)) << row.code;
        EXPECT_EQ(s->insurerName, QString::fromUtf8(row.insurer)) << row.code;
        EXPECT_EQ(s->periodBegin, QDate(2024, 2, 1));
        EXPECT_EQ(s->periodEnd, QDate(2024, 2, 29));
        EXPECT_EQ(s->accountDate, today);
        EXPECT_FALSE(s->commentShown);  // up13 missing reads true
    }
    // the codes formation leaves behind keep the page as it is
    for (int code : {9, 99, 999, 9999})
        EXPECT_FALSE(setUpBatchPage(code, settings, today)) << code;
    // Once up13 is written as false, code 5 shows the comment box and code 50 does not.
    settings.write(kv::upFlag("up13"), false);
    EXPECT_TRUE(setUpBatchPage(5, settings, today)->commentShown);
    EXPECT_FALSE(setUpBatchPage(50, settings, today)->commentShown);
}

TEST_F(BatchDialogSetUp, RecountModeShowsItsBatchPage)
{
    const std::optional<BatchPageState> s = setUpBatchPage(444, settings, today);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->caption, QStringLiteral("Пересчёт КСГ за период"));
    EXPECT_EQ(s->mode.page, BatchPage::Batch);
    EXPECT_EQ(s->size, QSize(350, 330));
    EXPECT_FALSE(s->mode.payTypeShown);
    EXPECT_TRUE(s->mode.chooseAll);
    // The account box caption depends on the mode: code 444 includes account data and code 6
    // deletes it.
    EXPECT_EQ(QString::fromUtf8(accountBoxCaption(s->mode.accountBox)), QStringLiteral("Включать данные счетов"));
    // The date tick starts off, yet the period bounds are still set to the previous month.
    EXPECT_FALSE(s->filter.byDate);
    EXPECT_EQ(s->filter.from, QDate(2024, 2, 1));
    EXPECT_EQ(QString::fromUtf8(accountBoxCaption(setUpBatchPage(6, settings, today)->mode.accountBox)),
              QStringLiteral("Удалять данные счетов"));
}

TEST(BatchDialogOk, RunsTheModesActionAndFollowsTheCodeItLeaves)
{
    ScriptedUserDialogs dialogs;
    // Actions are keyed by mode code, and each one returns whether to close the dialog and which
    // code to follow next.
    BatchActions actions;
    QList<int> ran;
    actions[5] = [&](const BatchRunInput& in) {
        ran << in.actionCode;
        return BatchRunEnd{false, 1003};
    };
    QList<bool> after;
    // The callback records its argument each time the model calls it after a run. Code 5 passes
    // true, which matches runRebuildsAccountTree(5).
    BatchDialogModel model(5, actions, dialogs, [&](bool tree) { after << tree; });
    EXPECT_FALSE(model.ok({}).closeDialog);
    EXPECT_EQ(ran, QList<int>{5});
    // The model takes over 1003, the code the run returned, as its current mode.
    EXPECT_EQ(model.actionCode(), 1003);
    EXPECT_EQ(after, QList<bool>{true});

    // a mode without a run tells so and runs nothing
    BatchDialogModel other(17, actions, dialogs, [&](bool tree) { after << tree; });
    other.ok({});
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Режим \"Перенос данных\" в этой версии пока недоступен")});
    EXPECT_EQ(after.size(), 1);
}

TEST(BatchDialogOk, OnlyAccountModesRebuildTheAccountTree)
{
    for (int code : {3, 4, 5, 6, 9, 99, 103, 105, 999, 1003, 1004, 1005, 1103, 1105, 9999})
        EXPECT_TRUE(runRebuildsAccountTree(code)) << code;
    for (int code : {1, 2, 7, 16, 17, 18, 20, 22, 50, 444})
        EXPECT_FALSE(runRebuildsAccountTree(code)) << code;
}

} // namespace
