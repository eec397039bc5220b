// The case reports of the batch dialog over the page's selection: which
// cases count as in no account for the duplicate stays and for the cases
// outside accounts.

#include "app/BatchRunActions.h"
#include "batch/Selection.h"
#include "data/DM.h"
#include "data/Dataset.h"
#include "platform/ProgramState.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/Worksheet.h"
#include "support/TestDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

// One person with two overlapping stays is run through two reports: action 22, the duplicate-stays
// workbook, must list both stays, while action 20, the cases outside accounts, must list only D-1.
// D-2 has an AC_DATE but no account number, and the outside-accounts list still leaves it out.
TEST(CaseReportActions, ACaseTakenOutOfAnAccountIsADuplicateButNotOutsideTheAccounts)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    // The working-organisation set opened below with Lpu 001 reads this row of LPU_ALL.
    db.exec(QStringLiteral("insert into LPU_ALL (LPU, LPU_RANG, SHORTNAME) values ('001', 1, 'Больница')"));
    // One person, two overlapping stays: the second was taken out of an
    // account (its number cleared, its date left).
    const struct {
        int indef;
        const char* nib;
        // The value is null for D-1 and a date for D-2; ACCOUNT is never inserted, so neither stay
        // has an account number.
        QVariant acDate;
        QDate in, out;
    } stays[] = {{1, "D-1", QVariant(), QDate(2024, 3, 1), QDate(2024, 3, 10)},
                 {2, "D-2", QDate(2024, 4, 1), QDate(2024, 3, 5), QDate(2024, 3, 15)}};
    for (const auto& s : stays) {
        db.exec(QStringLiteral("insert into PACIENT (LPU, INDEF, NIB, SUR_NAME, FIRST_NAME, LAST_NAME, BDATE, "
                               "OUT_DATE, AC_DATE, INSUR_C) values ('001', ?, ?, 'Петров', 'Иван', 'Иванович', ?, ?, ?, 4)"),
                {s.indef, QString::fromLatin1(s.nib), QDate(1950, 4, 3), s.out, s.acDate});
        // Each stay gets one movement whose PK equals its INDEF, with the same profile and the
        // stay's dates.
        db.exec(QStringLiteral("insert into PACMOV (LPU, INDEF, PK, PROF, DATE_IN, DATE_OUT) values ('001', ?, ?, '12', ?, ?)"),
                {s.indef, s.indef, s.in, s.out});
    }
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    dm.sets.LPUWork.setParam(QStringLiteral("Lpu"), QStringLiteral("001"));
    dm.sets.LPUWork.open();
    const QString program = db.folder() + QStringLiteral("/prog/");
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("temp")));
    // The actions take the program folder from the global state; its temp subfolder is created
    // before any action runs.
    state().ProgramDir = program;
    SettingsFile settings(program + QStringLiteral("kv.ini"));
    // Both registrations get the same SettingsFile by reference, so `settings` must outlive
    // `actions`.
    const auto settingsOf = [&settings]() -> SettingsFile& { return settings; };
    BatchActions actions;
    addBatchRunActions(actions, dm, BatchRunSetup{settingsOf, program, QStringLiteral("8.9.2022.0"), {}});
    BoundSql outside;
    // The callback only keeps the bound statement; the test opens it further down.
    addCasesOutsideAccountsAction(actions, dm, settingsOf, [&outside](const BoundSql& sql) { outside = sql; });

    BatchRunInput in;  // the page as it opens: no date, every record
    in.actionCode = 22;
    actions.at(22)(in);
    // Exactly one opened file means the report was written once and handed to the dialogs.
    ASSERT_EQ(dialogs.opened.size(), 1) << dialogs.texts().join(u'\n').toStdString();
    Workbook book = Workbook::open(dialogs.opened.front());
    const Worksheet& sheet = book.sheet(1);
    EXPECT_EQ(sheet.value(2, 2).toString(), QStringLiteral("D-1"));
    EXPECT_EQ(sheet.value(3, 2).toString(), QStringLiteral("D-2"));
    // Row 2 holds D-1 and row 3 holds D-2; an empty row 4 shows that no third line was written.
    EXPECT_TRUE(sheet.value(4, 2).isEmpty());

    in.actionCode = 20;
    actions.at(20)(in);
    Dataset cases(db.connection(), QStringLiteral("statquery"));
    // The captured statement and its parameters go into a fresh dataset, which is then read like
    // any other.
    outside.bindTo(cases);
    cases.open();
    QStringList listed;
    for (int i = 0; i < cases.recordCount(); ++i)
        listed << cases.valueAt(i, cases.fieldIndex(QStringLiteral("NIB"))).toString().trimmed();
    EXPECT_EQ(listed, QStringList{QStringLiteral("D-1")});
}

}  // namespace
