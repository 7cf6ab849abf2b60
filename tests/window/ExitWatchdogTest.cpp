// SPDX-License-Identifier: MIT
// The watch over the program's teardown on Wayland: a teardown that hangs ends the process
// with the event loop's code, one that finishes ends the watch and nothing else.

#include "ExitWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <sys/wait.h>

namespace {
using namespace std::chrono_literals;

// A teardown that never returns, as Qt's does when its event thread waits for ever.
[[noreturn]] void HangingTeardown()
{
    std::promise<void> never;
    never.get_future().wait();
    std::abort();
}

class ExitWatchdogTest : public ::testing::Test {
protected:
    // The application's threads are running: the child of a death test starts afresh.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

class ExitWatchdogCodeTest : public ExitWatchdogTest, public ::testing::WithParamInterface<int> { };

// Catches a watch that kills with a code of its own, or not at all, when the teardown hangs.
TEST_P(ExitWatchdogCodeTest, HangingTeardownEndsWithTheLoopsCode)
{
    const int code = GetParam();
    EXPECT_EXIT(
        {
            TExitWatchdog watchdog;
            watchdog.Arm(code, 100ms);
            HangingTeardown();
        },
        ::testing::ExitedWithCode(code), "");
}
INSTANTIATE_TEST_SUITE_P(Codes, ExitWatchdogCodeTest, ::testing::Values(0, 1, 3));

// Catches a watch that outlives a teardown that finished in time, and so would end the
// process later (with the exit handlers half run), or a destructor that waits out the limit.
TEST_F(ExitWatchdogTest, TeardownInTimeEndsTheWatch)
{
    EXPECT_EXIT(
        {
            const auto start = std::chrono::steady_clock::now();
            {
                TExitWatchdog watchdog;
                watchdog.Arm(3, 200ms);
            }
            if (std::chrono::steady_clock::now() - start >= 200ms)
                std::_Exit(4);
            // Past the limit: a watch that is still there would now have ended the process.
            std::this_thread::sleep_for(400ms);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

#if defined(__SANITIZE_ADDRESS__)
// Catches a forced exit that skips the leak check, which a normal exit runs: the leak is
// reported, and the sanitizer's failure code, not the loop's 0, ends the process.
TEST_F(ExitWatchdogTest, ForcedExitRunsTheLeakCheckFirst)
{
    EXPECT_EXIT(
        {
            char* volatile leaked = new char[4096];
            leaked = nullptr;
            TExitWatchdog watchdog;
            watchdog.Arm(0, 100ms);
            HangingTeardown();
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }, "detected memory leaks");
}
#endif
} // namespace
