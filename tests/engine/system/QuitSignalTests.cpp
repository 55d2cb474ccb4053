/*
 * Checks that a first termination signal is merely noted and a second one ends the process.
 */
#include "engine/system/QuitSignal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class QuitSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::installQuitSignalHandlers();
        engine::setQuitSignalForTesting(0);
    }
    void TearDown() override { engine::setQuitSignalForTesting(0); }
};

TEST_F(QuitSignalTest, ATerminationSignalIsNotedAndTheProcessGoesOn) {
    for (int signal : {SIGTERM, SIGINT}) {
        // Clears the first signal, since a second one on top would end the test run.
        engine::setQuitSignalForTesting(0);
        EXPECT_FALSE(engine::isQuitSignalled());
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(engine::isQuitSignalled());
        EXPECT_EQ(engine::quitSignalNumber(), signal);
        EXPECT_EQ(engine::quitSignalExitStatus(), 128 + signal);
    }
}

TEST_F(QuitSignalTest, ASecondSignalEndsTheProcessAtOnce) {
    // Runs in a child process; the status comes from the first signal, 128 + 2 = 130.
    EXPECT_EXIT(
        {
            std::raise(SIGINT);
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

}  // namespace
