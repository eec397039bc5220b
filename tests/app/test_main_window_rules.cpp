// Rules of the main window without widgets: tool-button states per page and
// node, filter hints, texts of the start, the defaults of a new case from
// the settings, and the command table as data.

#include "app/AppFixture.h"
#include "app/Commands.h"
#include "app/MainWindowRules.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/SettingsIni.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace taven {
namespace {

// Each row gives the tab, an empty list, a zero root and the node, followed by the expected
// buttons. For example, on Accounts a non-zero root disables add and delete, and an empty list
// also disables edit. On Lpu, MesTariffs leaves only filter enabled.
TEST(ToolButtons, StatesPerTabNodeAndList)
{
    struct Case {
        LeftTab tab;
        bool empty;
        bool rootZero;
        LpuNode node;
        bool add, edit, del, sort, filter, sortVisible;
    };
    const Case cases[] = {
        {LeftTab::Accounts, false, true, LpuNode::BankDetails, true, true, true, true, true, true},
        {LeftTab::Accounts, true, true, LpuNode::BankDetails, true, false, false, true, true, true},
        {LeftTab::Accounts, false, false, LpuNode::BankDetails, false, true, false, true, true, true},
        {LeftTab::Accounts, true, false, LpuNode::BankDetails, false, false, false, true, true, true},
        {LeftTab::Lpu, false, true, LpuNode::BankDetails, true, true, true, false, false, false},
        {LeftTab::Lpu, false, true, LpuNode::InsuranceOrder, true, true, true, false, false, false},
        {LeftTab::Lpu, false, true, LpuNode::MesTariffs, false, false, false, false, true, false},
        {LeftTab::Lpu, true, false, LpuNode::Doctors, true, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        // The row's inputs are printed with any failure so that the failing row can be found; the
        // enums are cast to int for the stream.
        SCOPED_TRACE(testing::Message() << int(c.tab) << c.empty << c.rootZero << int(c.node));
        const ToolButtonStates s = toolButtonStates(c.tab, c.empty, c.rootZero, c.node);
        EXPECT_EQ(s.add, c.add);
        EXPECT_EQ(s.edit, c.edit);
        EXPECT_EQ(s.del, c.del);
        EXPECT_EQ(s.sort, c.sort);
        EXPECT_EQ(s.filter, c.filter);
        EXPECT_EQ(s.sortVisible, c.sortVisible);
        // Search and export to the workbook are expected to be on in every row.
        EXPECT_TRUE(s.search);
        EXPECT_TRUE(s.excel);
    }
}

TEST(MainWindowTexts, HintsTitleAndVersion)
{
    EXPECT_EQ(caseFilterHint(true), QStringLiteral("Не отображать пациентов подчиненных ЛПУ"));
    EXPECT_EQ(caseFilterHint(false), QStringLiteral("Отображать пациентов подчиненных ЛПУ"));
    EXPECT_EQ(mesFilterHint(true), QStringLiteral("Отображать все МЭС"));
    EXPECT_EQ(mesFilterHint(false), QStringLiteral("Отображать только действующие МЭС"));
    EXPECT_EQ(QString::fromUtf8(ApplicationTitle), QStringLiteral("Тавен 08.09.2022 "));
    EXPECT_EQ(splashVersionText(), QStringLiteral("Версия 8.9.2022.0"));
    EXPECT_EQ(mainWindowCaption(), QStringLiteral("Тавен 8.9.2022.0"));
    // the platform has no configuration of the former database engine to change
    EXPECT_FALSE(CheckBdeSystemLangDriver(QStringLiteral("db866ru0")));
    EXPECT_FALSE(CheckBdeDbaseDriver(QStringLiteral("DBASE"), QStringLiteral("db866ru0")));
}

// Item names must not repeat. Batch-dialog commands that set BatchRunning open in the mode and
// service command given by their tag. Reference-book commands open in their tag's mode with the
// Russian keyboard.
TEST(CommandTable, ItemsAreUniqueAndServiceCommandsCarryTheirTag)
{
    QSet<QString> items;
    for (const CommandDef& c : mainWindowCommands()) {
        SCOPED_TRACE(c.item);
        // The check comes before the insert, so a repeated name fails on its second occurrence.
        EXPECT_FALSE(items.contains(QLatin1String(c.item)));
        items.insert(QLatin1String(c.item));
        if (c.target == CommandTarget::BatchDialog && (c.flags & SetsBatchRunning)) {
            EXPECT_EQ(c.mode, c.tag);
            EXPECT_EQ(c.serviceCommand, c.tag);
        }
        if (c.target == CommandTarget::ReferenceBook) {
            EXPECT_EQ(c.mode, c.tag);
            EXPECT_TRUE(c.flags & RussianKeyboard);
        }
    }
    // the duplicate check opens in mode 22 only; the register of deceased no BatchRunning
    const CommandDef* dup = findCommand(QStringLiteral("N54"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->mode, 22);
    EXPECT_EQ(dup->serviceCommand, NoValue);
    EXPECT_FALSE(dup->flags & (SetsBatchRunning | WritesCaseCount));
    // N59 sits outside the tag rule above, because it has no SetsBatchRunning, yet it still
    // carries service command 50 and writes the case count.
    const CommandDef* deaths = findCommand(QStringLiteral("N59"));
    ASSERT_NE(deaths, nullptr);
    EXPECT_EQ(deaths->serviceCommand, 50);
    EXPECT_FALSE(deaths->flags & SetsBatchRunning);
    EXPECT_TRUE(deaths->flags & WritesCaseCount);
    const CommandDef* stat = findCommand(QStringLiteral("stat"));
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->mode, NoValue);
}

// qPacient is opened on INDEF = -1, so it starts with no rows and append gives a fresh case.
// qpacmov is opened so that a movement can be appended to it.
class NewCaseDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = test::appFixtureDatabase();
        ASSERT_TRUE(db->isValid()) << db->error().toStdString();
        dm = std::make_unique<TDM>(db->connection(), dialogs);
        dm->sets.qPacient.setSql(QStringLiteral("select * from PACIENT where INDEF = -1"));
        dm->sets.qPacient.open();
        dm->sets.qpacmov.open();
    }
    // The text is written as kv.ini in a temporary folder and read back through IniFile. EXPECT is
    // used rather than ASSERT because the function returns a value.
    std::unique_ptr<IniFile> ini(const QByteArray& text)
    {
        QFile f(dir.filePath(QStringLiteral("kv.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        return std::make_unique<IniFile>(f.fileName());
    }
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<test::TempDatabase> db;
    std::unique_ptr<TDM> dm;
};

TEST_F(NewCaseDefaults, FlagsSpelledAnyWayAndTheirDefaults)
{
    // The lines end in CRLF and the keys vary in case. Each "…A" flag decides whether its value is
    // applied: strahA=1 with strah=3 gives INSUR_C 3, socA=2 leaves SOCIUM null, and resultA=1
    // with the unreadable x gives RESULT 1.
    auto settings = ini("[DefaultValForCard]\r\nstrahA=1\r\nstrah=3\r\nIndexA=1\r\nsocA=2\r\nsoc=7\r\n"
                        "resultA=1\r\nresult=x\r\nmesA=1\r\nmes=140001\r\nProfA=0\r\nProf=31\r\n");
    Dataset& p = dm->sets.qPacient;
    p.append();
    applyNewCaseDefaults(*settings, p);
    EXPECT_EQ(p.value(QStringLiteral("INSUR_C")).toInt(), 3);
    // IndexA=1 with no Index key gives the literal text "error".
    EXPECT_EQ(p.value(QStringLiteral("POST_IDX")).toString(), QStringLiteral("error"));
    EXPECT_TRUE(p.value(QStringLiteral("SOCIUM")).isNull());  // flag 2 is not "1"
    EXPECT_EQ(p.value(QStringLiteral("RESULT")).toInt(), 1);    // an unreadable value gives 1
    EXPECT_EQ(p.value(QStringLiteral("PAYTYPE_ID")).toInt(), 1);  // no PayA: as if "1"
    EXPECT_EQ(p.value(QStringLiteral("ANONYM_ID")).toInt(), 2);   // no AnonA
    // With no keys at all, PR_M and VID_TR come out as 0 rather than null.
    EXPECT_EQ(p.value(QStringLiteral("PR_M")).toInt(), 0);
    EXPECT_EQ(p.value(QStringLiteral("VID_TR")).toInt(), 0);
    EXPECT_FALSE(p.value(QStringLiteral("PR_M")).isNull());

    Dataset& m = dm->sets.qpacmov;
    // mesA=1 makes a movement carrying MESL 140001, and ProfA=0 leaves its PROF null.
    ASSERT_TRUE(appendFirstMovement(*settings, m));
    EXPECT_EQ(m.value(QStringLiteral("MESL")).toString(), QStringLiteral("140001"));
    EXPECT_TRUE(m.value(QStringLiteral("PROF")).isNull());
}

TEST_F(NewCaseDefaults, FlagsOffLeaveTheCaseAndGiveNoMovement)
{
    // The section name is spelled in another case here. PayA=0 leaves PAYTYPE_ID null, and AnonA=1
    // gives ANONYM_ID 1 instead of the default 2.
    auto settings = ini("[Defaultvalforcard]\r\nPayA=0\r\nAnonA=1\r\nstrahA=0\r\nstrah=3\r\n");
    Dataset& p = dm->sets.qPacient;
    p.append();
    applyNewCaseDefaults(*settings, p);
    EXPECT_TRUE(p.value(QStringLiteral("INSUR_C")).isNull());
    EXPECT_TRUE(p.value(QStringLiteral("PAYTYPE_ID")).isNull());
    EXPECT_EQ(p.value(QStringLiteral("ANONYM_ID")).toInt(), 1);
    // With no mesA or ProfA in the file, no movement is made: the call returns false and adds no
    // row.
    EXPECT_FALSE(appendFirstMovement(*settings, dm->sets.qpacmov));
    EXPECT_EQ(dm->sets.qpacmov.recordCount(), 0);
}

} // namespace
} // namespace taven
