// SPDX-License-Identifier: MIT
#include "FireHarness.h"
#include "Random.h"

#include <gtest/gtest.h>

#include <array>

namespace {
// The generator's exact sequence from a known state: x' = x * 134775813 + 1 (mod 2^32),
// result = (x' * n) >> 32.
TEST(RandomTest, FirstValuesFromKnownState)
{
    RandomSource::State = 0;
    std::array<std::uint32_t, 4> states {};
    std::array<int, 4> values {};
    for (int i = 0; i < 4; ++i) {
        values[i] = RandomBelow(40);
        states[i] = RandomSource::State;
    }
    EXPECT_EQ(states, (std::array<std::uint32_t, 4> { 1u, 134775814u, 3698175007u, 870078620u }));
    EXPECT_EQ(values, (std::array<int, 4> { 0, 1, 34, 8 }));
    // From the top of the range the product wraps: the state becomes 4160191484, whose
    // share of 504 is 488.
    RandomSource::State = 0xFFFFFFFFu;
    EXPECT_EQ(RandomBelow(504), 488);
    EXPECT_EQ(RandomSource::State, 4160191484u);
}

TEST(RandomTest, StaysInRange)
{
    RandomSource::State = 99;
    std::array<int, 40> seen {};
    for (int i = 0; i < 40000; ++i) {
        const int v = RandomBelow(40);
        ASSERT_TRUE(v >= 0 && v < 40) << v;
        ++seen[v];
    }
    for (int count : seen)
        EXPECT_GT(count, 800); // uniform: 1000 expected in each bucket
}

// Reseed reads the replaceable clock, and the system clock once the seam is released.
TEST(RandomTest, ReseedReadsClockSeam)
{
    {
        ScriptedClock::TUse clock { 5 };
        Reseed();
        EXPECT_EQ(RandomSource::State, 5u + 7919u);
        Reseed();
        EXPECT_EQ(RandomSource::State, 5u + 2 * 7919u);
    }
    ScriptedClock::Time = 0;
    Reseed();
    const std::uint32_t first = RandomSource::State;
    EXPECT_EQ(ScriptedClock::Time, 0u);
    // The nanosecond counter moves between two readings taken a moment apart.
    std::uint32_t second = first;
    for (int i = 0; i < 1000000 && second == first; ++i) {
        Reseed();
        second = RandomSource::State;
    }
    EXPECT_NE(first, second);
}
} // namespace
