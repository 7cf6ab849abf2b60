// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A watch over the program's teardown, which ends the process with the event loop's code where
// the teardown overruns its limit; under LeakSanitizer it runs the leak check first.
class TExitWatchdog {
public:
    TExitWatchdog() = default;
    TExitWatchdog(const TExitWatchdog&) = delete;
    TExitWatchdog& operator=(const TExitWatchdog&) = delete;
    /// Stops the watch: the teardown is over.
    ~TExitWatchdog();

    /// Starts the watch: unless this watchdog is destroyed within `limit`, the process ends
    /// with `code`. Once only.
    void Arm(int code, std::chrono::milliseconds limit);

private:
    std::mutex Lock;
    std::condition_variable TeardownDone;
    bool Done { false };
    std::thread Watch;
};
