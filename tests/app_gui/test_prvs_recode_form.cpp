// The specialty recode tool's form offscreen: the caption of its account
// tick as it opens and as the tick goes on and off.

#include "app/gui/PrvsRecodeForm.h"
#include "data/DM.h"
#include "platform/ScriptedUserDialogs.h"
#include "support/TestDatabase.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace taven;

namespace {

TEST(PrvsRecodeFormWindow, TheAccountTickNamesWhichCasesItTakes)
{
    test::TempDatabase db;
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    ScriptedUserDialogs dialogs;
    TDM dm{db.connection(), dialogs};
    PrvsRecodeForm form(dm, dialogs);
    QCheckBox* tick = form.accountsTick();
    EXPECT_FALSE(tick->isChecked());
    EXPECT_EQ(tick->text(), QStringLiteral("Данные не в счетах"));
    tick->click();
    EXPECT_EQ(tick->text(), QStringLiteral("Все данные (даже в счетах!)"));
    tick->click();
    EXPECT_EQ(tick->text(), QStringLiteral("Данные без счетов"));
}

}  // namespace
