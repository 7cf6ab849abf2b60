// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Qt 6.4's Wayland client can wait for ever while the application object takes down its
// connection: QtWaylandClient::QWaylandDisplay's destructor stops its EventThread and waits for
// it (QThread::wait), and that thread can sit in wl_display_read_events() for a reader that
// never comes, about once in a hundred exits under load. The program then tears down as
// usual under this watch, which ends the process with the event loop's code only where the
// teardown overruns its limit; under LeakSanitizer it runs the leak check before that.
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
