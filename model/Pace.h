// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

/// The fire's pace: 64 ticks a second (15.625 ms apart), the pace at which a classic
/// desktop timer answers a 1 ms request. The fire balls' paths were designed at this pace,
/// and the window's timer never delivers ticks faster.
inline constexpr int TicksPerSecond = 64;
inline constexpr std::chrono::nanoseconds ShortestTickPeriod { std::chrono::nanoseconds(std::chrono::seconds(1))
    / TicksPerSecond };
static_assert(ShortestTickPeriod == std::chrono::microseconds(15'625));
