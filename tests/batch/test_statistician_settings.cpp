// The statistician query form's start: its own IniFile.ini read into the
// state of its lists and boxes, and the message on a list value that is no
// integer.

#include "batch/StatisticianSettings.h"
#include "platform/ScriptedUserDialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace taven;

namespace {

void writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    QFile f(dir.filePath(QStringLiteral("IniFile.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(StatisticianSettings, WithoutTheFileTheStartIsSilentAndNothingChanges)
{
    QTemporaryDir dir;
    ScriptedUserDialogs dialogs;
    StatisticianFormState state;
    state.listIndex[4] = 3;
    state.checked[0] = true;
    EXPECT_TRUE(readStatisticianSettings(dir.path(), state, dialogs));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(state.listIndex[4], 3);
    EXPECT_TRUE(state.checked[0]);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("IniFile.ini"))));  // nothing is written
}

TEST(StatisticianSettings, ListsAndBoxesFromSectionDir)
{
    QTemporaryDir dir;
    writeIni(dir, "[Dir]\nDirDe1=2\nDirDe11=5\nDir6=1\nDir30=1\nDir7=0\n");
    ScriptedUserDialogs dialogs;
    StatisticianFormState state;
    state.checked[1] = true;  // Dir7
    EXPECT_TRUE(readStatisticianSettings(dir.path(), state, dialogs));
    EXPECT_EQ(state.listIndex[0], 2);   // the first list's third item
    EXPECT_EQ(state.listIndex[10], 5);
    EXPECT_EQ(state.listIndex[1], 0);
    EXPECT_TRUE(state.checked[0]);
    EXPECT_FALSE(state.checked[1]);
    EXPECT_TRUE(state.checked[24]);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST(StatisticianSettings, ANonIntegerListValueIsReportedAndTheReadingStops)
{
    QTemporaryDir dir;
    writeIni(dir, "[Dir]\nDirDe1=4\nDirDe2=abc\nDirDe3=7\nDir6=1\n");
    ScriptedUserDialogs dialogs;
    StatisticianFormState state;
    EXPECT_FALSE(readStatisticianSettings(dir.path(), state, dialogs));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("'abc' не является целым числом"));
    EXPECT_EQ(dialogs.shown[0].kind, MessageKind::Error);
    EXPECT_EQ(state.listIndex[0], 4);  // reached before the bad value
    EXPECT_EQ(state.listIndex[2], 0);
    EXPECT_FALSE(state.checked[0]);
}

} // namespace
