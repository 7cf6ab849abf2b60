// SPDX-License-Identifier: MIT
#include "Random.h"

#include <chrono>
#include <ratio>

namespace RandomSource {
namespace {
// Seeds the generator behind RandomBelow: Reseed overwrites its state from the clock held here, or
// from the steady system clock while this is null.
TClock CurrentClock = nullptr;
}

void SetClock(TClock clock) { CurrentClock = clock; }

std::uint32_t SystemClock()
{
    using Steady = std::chrono::steady_clock;
    const auto now = Steady::now().time_since_epoch();
    // Only the low 32 bits survive, so the nanosecond count wraps about every 4.3 seconds.
    if constexpr (std::ratio_less_equal_v<Steady::period, std::micro>)
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    else
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
} // namespace RandomSource

void Reseed()
{
    RandomSource::State = RandomSource::CurrentClock ? RandomSource::CurrentClock() : RandomSource::SystemClock();
}
