// The run in progress is the program's, not its form's: a run asked for on
// another form while one lasts starts nothing and the user is told which
// run goes on; the buttons of the run come back when it ends.

#include "platform/RunInProgress.h"
#include "platform/ScriptedUserDialogs.h"
#include "platform/gui/RunButtons.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace taven;

namespace {

TEST(RunButtons, ARunOfAnotherFormWhileOneLastsStartsNothingAndIsTold)
{
    ScriptedUserDialogs dialogs;
    QPushButton import, accept;
    RunButtons xmlForm, batchDialog;
    xmlForm.add({&import});
    batchDialog.add({&accept});
    int batchRuns = 0;
    bool disabledMeanwhile = false;
    const bool ran = xmlForm.run(QStringLiteral("импорт XML"), dialogs, [&] {
        disabledMeanwhile = !import.isEnabled();
        EXPECT_EQ(runInProgress(), QStringLiteral("импорт XML"));
        EXPECT_FALSE(batchDialog.run(QStringLiteral("прием данных"), dialogs, [&] { ++batchRuns; }));
        EXPECT_THROW(RunMark(QStringLiteral("прием данных")), std::logic_error);
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(batchRuns, 0);
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Идет импорт XML. Дождитесь его окончания.")});

    EXPECT_TRUE(import.isEnabled());
    EXPECT_TRUE(runInProgress().isEmpty());
    EXPECT_TRUE(batchDialog.run(QStringLiteral("прием данных"), dialogs, [&] { ++batchRuns; }));
    EXPECT_EQ(batchRuns, 1);

    // a run that fails gives the mark back too
    EXPECT_THROW(xmlForm.run(QStringLiteral("импорт XML"), dialogs, [] { throw std::runtime_error("failed"); }),
                 std::runtime_error);
    EXPECT_TRUE(runInProgress().isEmpty());
    EXPECT_TRUE(import.isEnabled());
}

} // namespace
