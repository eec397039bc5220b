#pragma once
// The whole program started offscreen on the main window's fixture database,
// from a program folder of its own: the base of the window's tests.

#include "app/AppFixture.h"
#include "app/gui/ProgramStart.h"
#include "app/gui/Tmainfrm.h"
#include "platform/ScriptedUserDialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace taven::test {

class ProgramFixture : public ::testing::Test {
protected:
    // kv: lines of kv.ini after "[Start]" and "Lpu=001"; moreCases: cases
    // added to 001 without an account.
    StartOutcome startProgram(const QByteArray& kv = {}, int moreCases = 0)
    {
        db = appProgramFolder(folder.path(), kv, moreCases);
        EXPECT_TRUE(db->isValid()) << db->error().toStdString();
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("kv.ini"))));
        program = std::make_unique<Program>();
        StartOptions options;
        options.programDir = folder.path();
        options.dialogs = &dialogs;
        options.splash = false;
        options.showWindow = false;
        const StartOutcome outcome = program->start(options);
        w = program->window();
        QCoreApplication::processEvents();  // the case under the cursor follows the grid
        return outcome;
    }
    void TearDown() override
    {
        program.reset();
        db.reset();
    }

    QTemporaryDir folder;
    ScriptedUserDialogs dialogs;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<Program> program;
    Tmainfrm* w = nullptr;
};

} // namespace taven::test
