// The editing pages: the insurance order with its bed-day plan by curation
// group, the bank details, and the buttons under the lists of doctors and
// names.

#include "SpravFixture.h"

#include "data/SpravPages.h"

using namespace taven;
using taven::test::SpravTest;

namespace {

// ---- insurance order ----------------------------------------------------------

TEST(SpravZakazRules, TotalAndShareTexts)
{
    // zeroEmpty turns 0 into an empty string and drops the leading zero (0.5 gives ".5"). Values
    // are rounded to two decimals with trailing zeros removed: 33.333 gives "33.33" and 100.004
    // gives "100".
    const struct {
        double value;
        bool zeroEmpty;
        const char* text;
    } totals[] = {
        {0, true, ""},       {0, false, "0"},      {100, true, "100"}, {99.9, false, "99.9"},
        {0.5, true, ".5"},   {0.5, false, "0.5"},  {33.333, false, "33.33"}, {100.004, false, "100"},
    };
    for (const auto& t : totals)
        EXPECT_EQ(totalText(t.value, t.zeroEmpty), QString::fromUtf8(t.text)) << t.value;
    EXPECT_EQ(shareText(33.34), QStringLiteral("33.34"));
    EXPECT_EQ(shareText(100), QStringLiteral("100"));
    // readShare accepts only a point as the separator, trims surrounding spaces, and gives no
    // value for empty text.
    EXPECT_FALSE(readShare(QStringLiteral("33,3")).has_value()) << "the run's decimal separator is the point";
    EXPECT_FALSE(readShare(QString()).has_value());
    EXPECT_EQ(readShare(QStringLiteral(" 12.5 ")).value_or(0), 12.5);
}

TEST(SpravZakazRules, GroupMoneyIsRoundedOnceHalfToEven)
{
    // The money values are built from text, so the expected products are exact decimals.
    const Money st9 = *Money::fromText(u"100.5");
    const Money st10 = *Money::fromText(u"200.55");
    const Money st14 = *Money::fromText(u"50.25");
    const Money kk = *Money::fromText(u"1.1");
    const Money k10 = *Money::fromText(u"1.05");
    // KK × K_ST10 × ST10 = 231.63525; the group factor is 1 + (g − 1) / 10
    const char* kdst10[] = {"231.6352", "254.7988", "277.9623", "301.1258", "324.2894"};
    // The product is rounded to four places only once, half to even. For g=1, 231.63525 is exactly
    // halfway and becomes 231.6352. For g=5, 231.63525 × 1.4 = 324.28935, which becomes 324.2894.
    for (int g = 1; g <= 5; ++g) {
        const KurRowMoney m = kurRowMoney(g, st9, st10, st14, kk, k10);
        EXPECT_EQ(m.kdst10, *Money::fromText(QString::fromLatin1(kdst10[g - 1]))) << g;
        // KDST9 and KDST14 pass through unchanged, and SUMMA adds them to the group's KDST10.
        EXPECT_EQ(m.kdst9, st9);
        EXPECT_EQ(m.kdst14, st14);
        EXPECT_EQ(m.summa, st9 + st14 + m.kdst10);
    }
}

// Organisation 001 gets KK 1.1 and K_ST10 1.05, matching the money test above. Three profiles are
// added, and 81 has no tariffs.
class SpravZakazPlan : public SpravTest {
protected:
    void SetUp() override
    {
        SpravTest::SetUp();
        exec("update LPU_ALL set KK = 1.1, K_ST10 = 1.05 where LPU = '001'");
        // The working organisation was opened in the base SetUp before this update, so it is
        // reopened to read the new factors.
        openWorking();
        exec("insert into PROF_ALL (PROF, PROFNAME, ST9, ST10, ST14) values ('40', 'Хирургия', 100.5, 200.55, 50.25)");
        exec("insert into PROF_ALL (PROF, PROFNAME, ST9, ST10, ST14) values ('12', 'Терапия', 10, 20, 30)");
        exec("insert into PROF_ALL (PROF, PROFNAME) values ('81', 'Онкология')");
        // The profiles dataset is the plan list that SpravZakaz edits, so it must be open before a
        // page is set up.
        dm->sets.profiles.open();
    }

    struct KurRow {
        int kur;
        double stkd, kdst9, kdst10, kdst14, summa, kdst1;
    };
    // KUR is read straight through SQL, not through the data module, and ordered by group, so
    // index i is group i + 1.
    QList<KurRow> kurRows(const char* prof)
    {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("select KUR, STKD, KDST9, KDST10, KDST14, SUMMA, KDST1 from KUR"
                                 " where LPU = '001' and PROF = ? order by KUR"));
        q.addBindValue(QString::fromLatin1(prof));
        EXPECT_TRUE(q.exec());
        QList<KurRow> rows;
        while (q.next())
            rows << KurRow{q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                           q.value(4).toDouble(), q.value(5).toDouble(), q.value(6).toDouble()};
        return rows;
    }

    // Appends a plan row for 001 and leaves it in insert state, which NewInsuranceOrder pages
    // expect.
    void newPlan()
    {
        Dataset& plan = dm->sets.profiles;
        plan.append();
        plan.setValue(QStringLiteral("LPU"), QStringLiteral("001"));
    }
};

TEST_F(SpravZakazPlan, NewPlanConfirmedAsOpenedStoresFiveGroups)
{
    // Profile 12 already has a plan, so the new plan may offer only 40 and 81.
    exec("insert into PROFILES (LPU, PROF, KK) values ('001', '12', 10)");
    dm->sets.profiles.refresh();
    newPlan();
    SpravZakaz page(*dm, dialogs, SpravMode::NewInsuranceOrder);
    page.setUp();
    QStringList offered;
    for (const auto& p : page.profiles())
        offered << p.code;
    EXPECT_EQ(offered, (QStringList{QStringLiteral("40"), QStringLiteral("81")})) << "profiles not yet planned";
    EXPECT_TRUE(page.profileEnabled());
    // A new plan starts with all 100 in group 1, which is why the stored STKD reads 100, 0, 0, 0,
    // 0.
    EXPECT_EQ(page.total(), QStringLiteral("100"));

    EXPECT_TRUE(page.accept(QStringLiteral("40")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    const QList<KurRow> rows = kurRows("40");
    ASSERT_EQ(rows.size(), 5);
    const double stkd[] = {100, 0, 0, 0, 0};
    const double kdst10[] = {231.6352, 254.7988, 277.9623, 301.1258, 324.2894};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rows[i].kur, i + 1);
        EXPECT_EQ(rows[i].stkd, stkd[i]);
        EXPECT_DOUBLE_EQ(rows[i].kdst10, kdst10[i]);
        EXPECT_DOUBLE_EQ(rows[i].kdst9, 100.5);
        EXPECT_DOUBLE_EQ(rows[i].kdst14, 50.25);
        EXPECT_DOUBLE_EQ(rows[i].summa, 100.5 + 50.25 + kdst10[i]);
        EXPECT_EQ(rows[i].kdst1, 0);
    }
    EXPECT_EQ(scalar("select count(*) from PROFILES where LPU = '001' and PROF = '40'").toInt(), 1);
    // committed: a rollback keeps them
    db.connection().rollbackRestart();
    EXPECT_EQ(kurRows("40").size(), 5);
}

TEST_F(SpravZakazPlan, SavingAnExistingPlanRewritesItsGroupsWithTheirOwnFactor)
{
    // This plan exists already: only groups 1 and 5 are stored, with placeholder KDST10 1 and
    // KDST1 5 to be overwritten.
    exec("insert into PROFILES (LPU, PROF, KK, FK) values ('001', '40', 10, 330)");
    exec("insert into KUR (LPU, PROF, KUR, STKD, KDST10, KDST1) values ('001', '40', 1, 70, 1, 5)");
    exec("insert into KUR (LPU, PROF, KUR, STKD, KDST10, KDST1) values ('001', '40', 5, 30, 1, 5)");
    dm->sets.profiles.refresh();
    ASSERT_TRUE(dm->sets.profiles.locate(QStringLiteral("PROF"), QStringLiteral("40")));
    SpravZakaz page(*dm, dialogs, SpravMode::InsuranceOrder);
    page.setUp();
    // The profile of an existing plan cannot be changed. The current profile is the one found by
    // locating the plan row.
    EXPECT_FALSE(page.profileEnabled());
    ASSERT_GE(page.currentProfile(), 0);
    EXPECT_EQ(page.profiles()[page.currentProfile()].name, QStringLiteral("Хирургия"));
    EXPECT_EQ(page.shares()[0], QStringLiteral("70"));
    EXPECT_EQ(page.shares()[4], QStringLiteral("30"));
    // Groups with no KUR row show "0".
    EXPECT_EQ(page.shares()[1], QStringLiteral("0"));
    EXPECT_EQ(page.total(), QStringLiteral("100"));

    QString text = QStringLiteral("60");
    // leaveShare takes 1-based group numbers.
    EXPECT_TRUE(page.leaveShare(1, text));
    text = QStringLiteral("40");
    EXPECT_TRUE(page.leaveShare(5, text));
    // An empty code keeps the plan's profile. Each stored group is recomputed with its own group
    // factor: group 1 gets 231.6352 and group 5 gets 324.2894. KDST1 is reset to 0.
    EXPECT_TRUE(page.accept(QString()));
    const QList<KurRow> rows = kurRows("40");
    ASSERT_EQ(rows.size(), 2) << "existing rows are rewritten, none added";
    EXPECT_EQ(rows[0].stkd, 60);
    EXPECT_DOUBLE_EQ(rows[0].kdst10, 231.6352);
    EXPECT_EQ(rows[0].kdst1, 0);
    EXPECT_EQ(rows[1].stkd, 40);
    EXPECT_DOUBLE_EQ(rows[1].kdst10, 324.2894);
}

TEST_F(SpravZakazPlan, SharesMustTotalExactlyOneHundred)
{
    // Shares are summed as typed and must equal 100 exactly: 33.33 + 33.33 + 33.34 passes, while
    // 99.9 and 110 are refused with one error and nothing stored.
    const struct {
        QStringList shares;
        const char* total;
        bool accepted;
    } cases[] = {
        {{"33.33", "33.33", "33.34", "0", "0"}, "100", true},
        {{"33.3", "33.3", "33.3", "0", "0"}, "99.9", false},
        {{"50", "50", "0", "0", "10"}, "110", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        // KUR is cleared between cases. An accepted case also deletes PROFILES so that profile 81
        // is offered again.
        exec("delete from KUR");
        dm->sets.profiles.refresh();
        newPlan();
        dialogs.clear();
        SpravZakaz page(*dm, dialogs, SpravMode::NewInsuranceOrder);
        page.setUp();
        for (int g = 1; g <= 5; ++g) {
            QString text = c.shares[g - 1];
            EXPECT_TRUE(page.leaveShare(g, text));
        }
        EXPECT_EQ(page.total(), QString::fromUtf8(c.total));
        EXPECT_EQ(page.accept(QStringLiteral("81")), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            EXPECT_EQ(kurRows("81").size(), 5);
            exec("delete from PROFILES");
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("Сумма по структуре плана к/д должна быть 100%"));
            EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
            EXPECT_TRUE(kurRows("81").isEmpty()) << "nothing saved";
            // cancel drops the appended plan row before the next case appends another.
            page.cancel();
        }
    }
}

TEST_F(SpravZakazPlan, ShareThatIsNoNumberBecomesZero)
{
    newPlan();
    SpravZakaz page(*dm, dialogs, SpravMode::NewInsuranceOrder);
    page.setUp();
    QString text = QStringLiteral("abc");
    // Text that is not a number is refused: the box text is replaced with "0" and an error is
    // shown.
    EXPECT_FALSE(page.leaveShare(2, text));
    EXPECT_EQ(text, QStringLiteral("0"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("Не верное значение"));
    // an empty box is let through, but no total can be formed from it
    text = QStringLiteral("60");
    EXPECT_TRUE(page.leaveShare(1, text));
    EXPECT_EQ(page.total(), QStringLiteral("60"));
    // An empty box is accepted, but the total keeps its last value. The last message is still the
    // error from "abc".
    text.clear();
    EXPECT_TRUE(page.leaveShare(3, text));
    EXPECT_EQ(page.total(), QStringLiteral("60")) << "keeps its last value";
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
}

TEST_F(SpravZakazPlan, FailedSaveIsToldAndLeavesNoGroups)
{
    newPlan();  // no profile chosen: the plan row cannot be stored
    SpravZakaz page(*dm, dialogs, SpravMode::NewInsuranceOrder);
    page.setUp();
    // accept returns true even though the save fails. The error is shown, the dataset leaves edit
    // state, and neither table gains rows.
    EXPECT_TRUE(page.accept(QString())) << "the form closes";
    ASSERT_EQ(dialogs.shown.size(), 1) << "the failure is shown";
    EXPECT_EQ(dialogs.shown.last().kind, MessageKind::Error);
    EXPECT_FALSE(dm->sets.profiles.isEditing());
    EXPECT_EQ(scalar("select count(*) from KUR").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from PROFILES").toInt(), 0);
}

// ---- bank details ------------------------------------------------------------------

class SpravRekvizDetails : public SpravTest {
protected:
    void SetUp() override
    {
        SpravTest::SetUp();
        // ID 1 has TIPE 0, the organisation's own details; IDs 2 and 3 are payers. Company 3
        // shares payer 2's name, and company 4 matches no payer.
        exec("insert into RECVIZ (LPU, TIPE, NAME, ID, INN) values ('001', 0, 'Больница 1 рекв', 1, '6700000001')");
        exec("insert into RECVIZ (LPU, TIPE, NAME, ID) values ('001', 1, 'Согаз', 2)");
        exec("insert into RECVIZ (LPU, TIPE, NAME, ID) values ('001', 1, 'Альфа', 3)");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (3, 'Согаз')");
        exec("insert into COMPANY (COMPANY_ID, COMPANY_NAME) values (4, 'Ингосстрах')");
        dm->sets.rekviz.open();
    }
    // Each page reads the current RECVIZ row, so the tests position it before setUp.
    void stand(int id) { ASSERT_TRUE(dm->sets.rekviz.locate(QStringLiteral("ID"), id)); }
};

TEST_F(SpravRekvizDetails, OwnOrganisationNamesAndLevelAreWritten)
{
    // A TIPE 0 row opens as the organisation's own page, showing its names from LPU_ALL and the
    // levels from KKAT in key order.
    stand(1);
    SpravRekviz page(*dm, dialogs);
    page.setUp();
    EXPECT_TRUE(page.ownOrganisation());
    EXPECT_EQ(page.levels(), (QStringList{QStringLiteral("Первый уровень"), QStringLiteral("Второй уровень")}));
    EXPECT_EQ(page.level(), QStringLiteral("Первый уровень"));
    EXPECT_EQ(page.fullName(), QStringLiteral("Больница номер один"));
    EXPECT_EQ(page.shortName(), QStringLiteral("Больница 1"));
    EXPECT_EQ(page.width(), 420);

    EXPECT_FALSE(page.organisationShown());
    // 128 and 80 characters are the longest names accepted; the next test shows that 129 and 81
    // are refused.
    const QString full(128, QLatin1Char('F'));
    const QString shortName(80, QLatin1Char('S'));
    EXPECT_TRUE(page.accept(full, shortName, QStringLiteral("Второй уровень")));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
    db.connection().rollbackRestart();  // committed
    EXPECT_EQ(scalar("select FULLNAME from LPU_ALL where LPU = '001'").toString(), full);
    EXPECT_EQ(scalar("select SHORTNAME from LPU_ALL where LPU = '001'").toString(), shortName);
    EXPECT_EQ(scalar("select LPU_RANG from LPU_ALL where LPU = '001'").toInt(), 2);
    // Choosing the second level stores LPU_RANG 2 and writes that level's K of 2.6 into KK as 3.
    EXPECT_EQ(scalar("select KK from LPU_ALL where LPU = '001'").toDouble(), 3.0) << "K 2.6 as a whole number";
    EXPECT_EQ(page.organisationShown(),
              (QStringList{QStringLiteral("Код 001"), shortName, QStringLiteral("Ур-нь Второй уровень")}));
}

TEST_F(SpravRekvizDetails, OverlongNamesAreRefusedBeforeAnythingIsWritten)
{
    const struct {
        int full;
        int shortName;
        const char* message;
    } cases[] = {
        {10, 81, "Большая длина для наименования(справочник). сократите "},
        {129, 10, "Очень длинное полное наименование. сократите "},
    };
    // Each case goes one character over a limit. Only that message is shown, LPU_ALL stays
    // unchanged, and cancel ends the edit before the next case.
    for (const auto& c : cases) {
        stand(1);
        dialogs.clear();
        SpravRekviz page(*dm, dialogs);
        page.setUp();
        EXPECT_FALSE(page.accept(QString(c.full, QLatin1Char('F')), QString(c.shortName, QLatin1Char('S')),
                                 QStringLiteral("Второй уровень")));
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(scalar("select SHORTNAME from LPU_ALL where LPU = '001'").toString(), QStringLiteral("Больница 1"));
        page.cancel();
    }
}

TEST_F(SpravRekvizDetails, RenamedPayerRenamesItsInsurer)
{
    const struct {
        int id;
        const char* newName;
        const char* company3;
    } cases[] = {
        {2, "Согаз-Мед", "Согаз-Мед"},
        {3, "Альфа-2", "Согаз-Мед"},  // no insurer bears the old name: only the details change
    };
    for (const auto& c : cases) {
        // Renaming payer 2 carries the new name to company 3, which bore the old name. Payer 3's
        // old name matches no company, so company 3 keeps the name from the first case.
        stand(c.id);
        SpravRekviz page(*dm, dialogs);
        page.setUp();
        // Payer rows do not show the organisation name fields, so they are accepted with empty
        // names and level.
        EXPECT_FALSE(page.showNames());
        Dataset& r = dm->sets.rekviz;
        r.edit();
        r.setValue(QStringLiteral("NAME"), QString::fromUtf8(c.newName));
        EXPECT_TRUE(page.accept(QString(), QString(), QString()));
        EXPECT_EQ(scalar("select COMPANY_NAME from COMPANY where COMPANY_ID = 3").toString(),
                  QString::fromUtf8(c.company3));
        EXPECT_EQ(scalar("select COMPANY_NAME from COMPANY where COMPANY_ID = 4").toString(),
                  QStringLiteral("Ингосстрах"));
        EXPECT_EQ(scalar("select NAME from RECVIZ where ID = ?", {c.id}).toString(), QString::fromUtf8(c.newName));
    }
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.texts().join(QLatin1Char('|')).toStdString();
}

// ---- buttons under the lists -------------------------------------------------------

TEST_F(SpravTest, DeleteAskedAndAnsweredNoDeletesNothing)
{
    exec("insert into DOCTORS (LPU, CODE, SNAME) values ('001', '77', 'Петров')");
    exec("insert into DOCTORS (LPU, CODE, SNAME) values ('001', '78', 'Иванов')");
    auto book = open(45);
    go(*book, "CODE", QStringLiteral("77"));
    // The reference-data generation counter stays the same when nothing is deleted and grows after
    // a deletion.
    const quint64 generation = dm->referenceData.generation();
    // Answering No shows the question, then the error "Отмена операции", both titled "Удаление",
    // and keeps both rows.
    dialogs.answers.enqueue(DialogButton::No);
    book->deleteRow();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Подтвердите команду удаления записи"));
    EXPECT_TRUE(dialogs.shown[0].isQuestion);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("Отмена операции"));
    EXPECT_EQ(dialogs.shown[1].kind, MessageKind::Error);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("Удаление"));
    EXPECT_EQ(dialogs.shown[1].title, QStringLiteral("Удаление"));
    EXPECT_EQ(scalar("select count(*) from DOCTORS").toInt(), 2);
    EXPECT_EQ(dm->referenceData.generation(), generation) << "nothing deleted, no reference row changed";

    dialogs.answers.enqueue(DialogButton::Yes);
    book->deleteRow();
    // rollbackRestart after the Yes answer shows that the deletion was committed.
    db.connection().rollbackRestart();  // committed
    EXPECT_EQ(scalar("select count(*) from DOCTORS where CODE = '77'").toInt(), 0);
    EXPECT_EQ(scalar("select count(*) from DOCTORS").toInt(), 1);
    EXPECT_GT(dm->referenceData.generation(), generation) << "caches of reference rows load again";
}

TEST_F(SpravTest, AddAppendsTheRowForTheSelectionDialog)
{
    const struct {
        int mode;
        int dialogMode;  // the selection dialog's mode; 0 none
    } cases[] = {{45, 1004}, {413, 1005}, {414, 1006}, {46, 0}};
    for (const auto& c : cases) {
        auto book = open(c.mode);
        const std::optional<RowDialog> page = book->addRow();
        EXPECT_EQ(page ? int(*page) : 0, c.dialogMode) << c.mode;
        if (c.dialogMode) {
            EXPECT_EQ(book->dataset()->state(), DatasetState::Insert);
        }
        if (c.mode == 45) {
            EXPECT_EQ(book->dataset()->value(QStringLiteral("LPU")).toString(), QStringLiteral("001"));
        }
        // Cancelling drops the appended row so the next mode starts from an unchanged table.
        book->dataset()->cancel();
    }
}

}  // namespace
