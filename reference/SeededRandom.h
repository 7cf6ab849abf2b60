// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>

/// The source of the randomized runs' choices. The standard fixes mt19937_64's sequence,
/// so a seed names the same run on every platform and standard library.
struct TSeededRandom {
    std::mt19937_64 Engine;

    explicit TSeededRandom(std::uint64_t seed = 0)
        : Engine(seed)
    {
    }
    std::uint64_t Next() { return Engine(); }
    /// A value from 0 to n - 1; the slight bias of the remainder does not matter here.
    int Below(int n) { return static_cast<int>(Engine() % static_cast<std::uint64_t>(n)); }
};
