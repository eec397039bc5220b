// Taking listed cases out of their accounts: which entries apply, which cases
// match, the report lines, the commit, and a second run over the same list.

#include "accounts/CaseRemovalList.h"
#include "data/DM.h"
#include "data/Sql.h"
#include "platform/IniFile.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace taven;

namespace {

// Builds a QString from a UTF-8 literal; the numbers, report texts and list lines include
// Cyrillic.
QString u(const char* s) { return QString::fromUtf8(s); }

class CaseRemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.isValid()) << db.error().toStdString();
        caseRow("001", 1, "1", 12, QDate(2024, 2, 1));
        caseRow("001", 2, "2", 15, QDate(2024, 3, 1));   // in another account than listed
        caseRow("001", 3, "3", 12, QDate(2024, 2, 1));   // listed only for organisation 5
        caseRow("001", 4, "4/А", 12, QDate(2024, 2, 1));
        caseRow("001", 9, "1", 12, QDate(2024, 3, 1));   // same number, other account date
        caseRow("101", 1, "1", 12, QDate(2024, 2, 1));   // a code that ends in the same digit
        caseRow("005", 3, "3", 12, QDate(2024, 2, 1));
        // Committed so that the second connection in accountsSeenElsewhere sees these rows.
        db.connection().commitRestart();
        const QString section = QString::fromLatin1(CaseRemovalListSection);
        // Each line reads organisation;NIB;account;account date, keyed 1 to 5 in the list section.
        // The fourth names account 12 while case 2 is in account 15. The fifth has a NIB of x and
        // the account abc, and it produces the report line Ошибка-x.
        const char* lines[] = {"1;1;12;01.02.2024", "1;4/А;12;01.02.2024", "5;3;12;01.02.2024",
                               "1;2;12;01.02.2024", "1;x;abc;01.02.2024"};
        int k = 1;
        for (const char* line : lines)
            settings.writeText(section, QString::number(k++), u(line));
    }
    void caseRow(const char* lpu, int indef, const char* nib, int account, QDate date)
    {
        db.exec(u("insert into PACIENT (LPU, INDEF, NIB, ACCOUNT, AC_DATE) values (?, ?, ?, ?, ?)"),
                {u(lpu), indef, u(nib), account, date});
    }
    // LPU/INDEF:account number and date of every case, as another clerk sees them.
    std::string accountsSeenElsewhere()
    {
        // A separate connection sees only committed rows, so its output shows whether
        // removeListedCases committed.
        auto other = db.openConnection();
        QStringList out;
        QSqlQuery q = sql::run(other->database(),
                               u("select LPU, INDEF, ACCOUNT, AC_DATE from PACIENT order by LPU, INDEF"));
        while (q.next())
            out << sql::textOf(q.value(0)) + u("/") + sql::textOf(q.value(1)) + u(":") + sql::textOf(q.value(2)) +
                       u(" ") + sql::dateOf(q.value(3)).toString(u("dd.MM.yyyy"));
        return out.join(u("|")).toStdString();
    }

    test::TempDatabase db;
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    IniFile settings{db.folder() + u("/kv.ini")};
};

TEST_F(CaseRemovalTest, TheListReadsInFileOrder)
{
    const auto entries = readCaseRemovalList(settings);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[1].lpu, 1);
    EXPECT_EQ(entries[1].nib, u("4/А"));
    EXPECT_EQ(entries[1].account, u("12"));
    EXPECT_EQ(entries[1].accountDate, u("01.02.2024"));
    EXPECT_EQ(entries[2].lpu, 5);
}

TEST_F(CaseRemovalTest, RemovesTheWorkingOrganisationsEntriesOnceAndCommits)
{
    const auto entries = readCaseRemovalList(settings);
    const QStringList expected{u("Ошибка-x"), u("Обновлено записей: 3")};
    // Listed organisation 1 matches 001 but not 101. Only cases 1 and 4 lose their account: case 2
    // is in another account, case 9 has another date, and cases 3 and 005/3 are listed for
    // organisation 5.
    EXPECT_EQ(removeListedCases(dm, u("001"), entries), expected);
    const std::string wanted = "001/1: |001/2:15 01.03.2024|001/3:12 01.02.2024|001/4: |001/9:12 01.03.2024|"
                               "005/3:12 01.02.2024|101/1:12 01.02.2024";
    EXPECT_EQ(accountsSeenElsewhere(), wanted);

    // The second run changes nothing and reports the same.
    EXPECT_EQ(removeListedCases(dm, u("001"), entries), expected);
    EXPECT_EQ(accountsSeenElsewhere(), wanted);
}

TEST_F(CaseRemovalTest, WithoutEntriesOfTheOrganisationNothingRuns)
{
    // Organisation 007 has no entries, so the report is a zero count and no case changes.
    EXPECT_EQ(removeListedCases(dm, u("007"), readCaseRemovalList(settings)),
              QStringList{u("Обновлено записей: 0")});
    // ab1 is not a number, so it cannot be compared with the list's organisations and the call
    // throws.
    EXPECT_THROW(removeListedCases(dm, u("ab1"), readCaseRemovalList(settings)), std::invalid_argument);
    // No case printed with an empty account shows that neither call above cleared anything.
    EXPECT_EQ(accountsSeenElsewhere().find(": |"), std::string::npos);
}

} // namespace
