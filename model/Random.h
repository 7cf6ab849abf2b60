// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The one random source shared by the whole program: a 32-bit linear congruential
// generator, reseeded from the clock at the points the fire balls name.

namespace RandomSource {
/// The generator's whole state.
inline std::uint32_t State = 0;

/// A clock that `Reseed` reads: returns the value whose low 32 bits become the state.
using TClock = std::uint32_t (*)();

/// The clock `Reseed` reads from now on; nullptr restores the system clock.
void SetClock(TClock clock);

/// The system clock: the steady high-resolution counter in nanoseconds, or the millisecond
/// count where that counter is coarser than a microsecond.
std::uint32_t SystemClock();
} // namespace RandomSource

/// A uniformly distributed integer from 0 to n - 1. The state steps by x * 134775813 + 1
/// (mod 2^32) and the result is the top 32 bits of the 64-bit product state * n.
inline int RandomBelow(int n)
{
    RandomSource::State = RandomSource::State * 134775813u + 1u;
    return static_cast<int>((static_cast<std::uint64_t>(RandomSource::State) * static_cast<std::uint32_t>(n)) >> 32);
}

/// Sets the generator's state from the clock.
void Reseed();
