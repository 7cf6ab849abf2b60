// SPDX-License-Identifier: MIT
#pragma once

// The tests' door into the window's timer: a tick run now, and a due tick run at a moment of
// the test's choosing, with the deadline it leaves behind.

#include "Timer.h"

#include <chrono>

struct TTimerProbe {
    /// Runs one tick now, as the timer does when a tick is due; the schedule is left alone.
    static void RunTick(TTimer& timer) { emit timer.Tick(); }
    /// Makes the timer read the time from `now` instead of the steady clock.
    static void UseClock(TTimer& timer, std::chrono::steady_clock::time_point (*now)()) { timer.Now = now; }
    /// Does what the timer does when its deadline has come: the tick, then the next deadline.
    static void RunDueTick(TTimer& timer) { timer.Due(); }
    /// When the next tick is due.
    static std::chrono::steady_clock::time_point Deadline(const TTimer& timer) { return timer.Deadline; }
};

/// Runs one tick of `timer` now, as when one is due, leaving its schedule alone.
inline void RunTick(TTimer& timer) { TTimerProbe::RunTick(timer); }
