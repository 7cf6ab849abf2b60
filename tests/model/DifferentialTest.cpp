// SPDX-License-Identifier: MIT
#include "FireHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#ifndef ARDELUME_SCENARIO_PERCENT
#define ARDELUME_SCENARIO_PERCENT 100
#endif

namespace {
// One scripted event of a run, and how many ticks follow it.
struct TStep {
    enum class TKind { Ticks, Model, BallsOff, BallsOn, Repaint } Kind;
    int Ticks { 0 };
    int Model { 0 };
    TPixelRect Part {};
};

// Emulated builds run a share of each scenario's ticks (ARDELUME_SCENARIO_PERCENT).
TStep Ticks(int n) { return { TStep::TKind::Ticks, std::max(1, n * ARDELUME_SCENARIO_PERCENT / 100) }; }
TStep Model(int m) { return { TStep::TKind::Model, 0, m }; }
TStep BallsOff() { return { TStep::TKind::BallsOff }; }
TStep BallsOn() { return { TStep::TKind::BallsOn }; }
TStep Repaint(TPixelRect part) { return { TStep::TKind::Repaint, 0, 0, part }; }

struct TScenario {
    std::string Name;
    int StartModel;
    std::vector<TStep> Steps;
};

void PrintTo(const TScenario& scenario, std::ostream* out) { *out << scenario.Name; }

class DifferentialTest : public testing::TestWithParam<TScenario> { };

// The model against the literal version over whole runs: every heat value, every ball
// field and every pixel after every event. This is what lets the model's fast paths
// change without changing a single result.
TEST_P(DifferentialTest, MatchesLiteralVersionBitForBit)
{
    ScriptedClock::TUse clock;
    TPair pair;
    const TScenario& scenario = GetParam();
    pair.SetModel(scenario.StartModel);
    pair.Both([](auto& d) { d.Create(); });
    ASSERT_EQ(pair.Difference(), "");

    int tick = 0;
    for (const TStep& step : scenario.Steps) {
        switch (step.Kind) {
        case TStep::TKind::Ticks:
            for (int i = 0; i < step.Ticks; ++i, ++tick) {
                pair.Both([](auto& d) { d.Tick(); });
                ASSERT_EQ(pair.Difference(), "") << "after tick " << tick;
            }
            break;
        case TStep::TKind::Model:
            pair.SetModel(step.Model);
            break;
        case TStep::TKind::BallsOff:
            pair.Both([](auto& d) { d.SetBalls(false); });
            break;
        case TStep::TKind::BallsOn:
            pair.Both([](auto& d) { d.SetBalls(true); });
            break;
        case TStep::TKind::Repaint:
            pair.Both([&](auto& d) { d.Repaint(step.Part); });
            ASSERT_EQ(pair.Difference(), "") << "after repaint at tick " << tick;
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, DifferentialTest,
    testing::Values(
        TScenario { "MultiPhaseLong", MultiPhaseShift,
            { Ticks(300), Repaint(TDrawingSurface::Whole), Ticks(300), Repaint({ 100, 50, 260, 400 }), Ticks(400) } },
        // Long enough for the circle's radius to bounce at both ends (about 63 and 177 moves).
        TScenario { "CircularLong", Circular, { Ticks(500), Repaint({ 0, 300, 520, 520 }), Ticks(500) } },
        TScenario { "SwitchingModels", MultiPhaseShift,
            { Ticks(150), Model(Circular), Ticks(150), Model(NoModel), Ticks(100), Model(MultiPhaseShift), Ticks(100),
                BallsOff(), Ticks(150), Model(Circular), BallsOn(), Ticks(150) } },
        // A launch without a model puts the balls on row 6, so their rings reach rows -2..14,
        // where the pass never cools; balls off lets the rest of the field die down.
        TScenario { "LaunchWithoutModel", MultiPhaseShift,
            { Ticks(50), Model(NoModel), BallsOff(), BallsOn(), Ticks(150), BallsOff(), Ticks(400),
                Repaint({ 0, 0, 520, 20 }), Ticks(20), Model(MultiPhaseShift), BallsOn(), Ticks(100) } },
        TScenario { "BallsOffUntilCold", Circular,
            { Ticks(100), BallsOff(), Ticks(600), Repaint(TDrawingSurface::Whole), Ticks(10), BallsOn(), Ticks(50) } }),
    [](const testing::TestParamInfo<TScenario>& info) { return info.param.Name; });

// The model's tick against the literal version's steps where a fresh canvas cannot show
// them: on a canvas that holds a colour the fire never draws, a tick that clears on every
// tick, never, or after its pass, or that leaves out a ball or moves them before the pass,
// draws differently from the literal tick.
TEST(ModelTick, ClearsOnceThenPassesAndMovesEveryBall)
{
    ScriptedClock::TUse clock;
    TPair pair;
    pair.Both([](auto& d) { d.Create(); });
    constexpr std::uint32_t marker = 0xFF123456u;
    for (TDrawingSurface* surface : { &pair.Fast->Surface, &pair.Slow->Surface })
        std::fill(surface->Bits(), surface->Bits() + TDrawingSurface::Width * TDrawingSurface::Height, marker);

    for (int tick = 1; tick <= 3; ++tick) {
        pair.Both([](auto& d) { d.Tick(); });
        ASSERT_EQ(pair.Difference(), "") << "after tick " << tick;
        EXPECT_FALSE(pair.FastDriver.ClearPending);
        if (tick == 1)
            // A cold pixel marked now must survive the later ticks: they do not clear.
            for (TDrawingSurface* surface : { &pair.Fast->Surface, &pair.Slow->Surface })
                surface->Bits()[10 * TDrawingSurface::Width + 10] = marker;
    }
    EXPECT_EQ(pair.Fast->Surface.Pixel(10, 10), marker);
}

// The model's repaint against the literal version's steps on a canvas marked with a colour
// the fire never draws, where a fresh canvas would hide a missing fill: a repaint that
// leaves out its black fill or its pass, runs two passes, fills outside its part or clears
// its clip draws differently from the literal repaint.
TEST(ModelRepaint, FillsItsPartBlackThenRunsOnePass)
{
    ScriptedClock::TUse clock;
    TPair pair;
    pair.Both([](auto& d) { d.Create(); });
    for (int tick = 0; tick < 20; ++tick)
        pair.Both([](auto& d) { d.Tick(); });
    constexpr std::uint32_t marker = 0xFF123456u;
    for (TDrawingSurface* surface : { &pair.Fast->Surface, &pair.Slow->Surface })
        std::fill(surface->Bits(), surface->Bits() + TDrawingSurface::Width * TDrawingSurface::Height, marker);

    for (const TPixelRect part : { TPixelRect { 120, 150, 400, 330 }, TPixelRect { 0, 480, 520, 520 },
             TPixelRect { 260, 260, 261, 261 }, TDrawingSurface::Whole }) {
        pair.Both([&](auto& d) { d.Repaint(part); });
        ASSERT_EQ(pair.Difference(), "") << "after the repaint of " << part.Left << "," << part.Top << "-" << part.Right
                                         << "," << part.Bottom;
    }
    // The last part was the whole canvas: no marked pixel is left.
    EXPECT_EQ(std::count(pair.Fast->Surface.Bits(),
                  pair.Fast->Surface.Bits() + TDrawingSurface::Width * TDrawingSurface::Height, marker),
        0);
}
} // namespace
