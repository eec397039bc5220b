#include "platform/ProgramState.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Every test starts from the program-wide values of a fresh start, whatever
// the tests before it in the same process left behind.
class ProgramStateReset : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { taven::resetState(); }
};

// The server pass of a test program needs the server that scripts/test.sh
// starts; without one its tests are skipped, not failed.
class ServerPass : public ::testing::Environment {
    void SetUp() override
    {
        if (taven::test::testsRunOnServer() && taven::test::testServer().address.isEmpty())
            GTEST_SKIP() << "no test server (TAVEN_TEST_SERVER): run bash scripts/test.sh";
    }
};

} // namespace

// Qt's SQL, text and form layers want an application object; tests run
// headless on the offscreen platform.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
    ::testing::AddGlobalTestEnvironment(new ServerPass);
    return RUN_ALL_TESTS();
}
