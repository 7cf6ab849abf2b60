// SPDX-License-Identifier: MIT
#include "ExitWatchdog.h"

#include <cstdio>
#include <cstdlib>

// LeakSanitizer's own entry, present only in a sanitizer build: a forced exit skips the
// check that it runs at a normal one.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

TExitWatchdog::~TExitWatchdog()
{
    if (!Watch.joinable())
        return;
    {
        const std::lock_guard guard(Lock);
        Done = true;
    }
    TeardownDone.notify_one();
    Watch.join();
}

void TExitWatchdog::Arm(int code, std::chrono::milliseconds limit)
{
    if (Watch.joinable())
        return;
    Watch = std::thread([this, code, limit] {
        std::unique_lock guard(Lock);
        if (TeardownDone.wait_for(guard, limit, [this] { return Done; }))
            return;
        // The stuck thread holds nothing that these need: it waits in Qt's teardown.
        if (__lsan_do_leak_check)
            __lsan_do_leak_check();
        std::fflush(nullptr);
        std::_Exit(code);
    });
}
