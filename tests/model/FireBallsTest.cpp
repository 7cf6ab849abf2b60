// SPDX-License-Identifier: MIT
#include "FireHarness.h"
#include "RingTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>

namespace {
class FireBallsTest : public testing::Test {
protected:
    ScriptedClock::TUse Clock { 1000 };
    std::unique_ptr<TTestFire> Fire = std::make_unique<TTestFire>();
};

// The first move takes the centre from the launch angle and only then advances it.
TEST_F(FireBallsTest, FirstMovesAfterEachLaunch)
{
    struct TRow {
        int Model, Ball, X, Y;
        long double AngleAfter;
        int RadiusAfter;
    } const rows[] = {
        { MultiPhaseShift, 1, 260, 260, 0.032L, 133 },
        { MultiPhaseShift, 2, 417, 204, 60.032L, 133 },
        { Circular, 1, 395, 260, 0.032L, 133 },
        { Circular, 2, 207, 136, 16.875L + 0.032L, 133 },
    };
    for (const TRow& row : rows) {
        Fire->Model = row.Model;
        Fire->InitSimulation();
        Fire->MoveBall(row.Ball);
        const TBall& b = Fire->Balls[row.Ball];
        EXPECT_EQ(b.X, row.X) << row.Model << "/" << row.Ball;
        EXPECT_EQ(b.Y, row.Y) << row.Model << "/" << row.Ball;
        EXPECT_EQ(b.Angle, row.AngleAfter) << row.Model << "/" << row.Ball;
        EXPECT_EQ(b.RadiusX, row.RadiusAfter);
        EXPECT_EQ(b.RadiusY, row.RadiusAfter);
    }
}

TEST_F(FireBallsTest, LaunchState)
{
    for (int model : { MultiPhaseShift, Circular, NoModel }) {
        Fire->Model = model;
        for (int i = 1; i <= 16; ++i)
            Fire->Balls[i].Angle = 7.5L * i;
        Fire->LaunchBalls();
        for (int i = 1; i <= 16; ++i) {
            const TBall& b = Fire->Balls[i];
            EXPECT_GE(b.X, 8);
            EXPECT_LE(b.X, 511);
            EXPECT_EQ(b.Y, 6);
            const long double angle = model == MultiPhaseShift ? (i - 1) * 60.0L
                : model == Circular                            ? (i - 1) * 16.875L
                                                               : 7.5L * i; // kept without a model
            EXPECT_EQ(b.Angle, angle) << model << "/" << i;
            EXPECT_EQ(b.AngleStep, 0.032L);
            EXPECT_EQ(b.RadiusX, 135);
            EXPECT_EQ(b.RadiusStepY, -2);
        }
    }
}

// A radius turns only once it is strictly outside 10..235.
TEST_F(FireBallsTest, RadiusBounce)
{
    struct TRow {
        int Radius, Step, RadiusAfter, StepAfter;
    } const rows[]
        = { { 9, -2, 11, 2 }, { 10, -2, 8, -2 }, { 235, 2, 237, 2 }, { 237, 2, 235, -2 }, { 135, -2, 133, -2 } };
    Fire->Model = Circular;
    Fire->InitSimulation();
    for (const TRow& row : rows) {
        TBall& b = Fire->Balls[3];
        b.RadiusX = b.RadiusY = row.Radius;
        b.RadiusStepX = b.RadiusStepY = row.Step;
        Fire->MoveBall(3);
        EXPECT_EQ(b.RadiusX, row.RadiusAfter) << row.Radius;
        EXPECT_EQ(b.RadiusY, row.RadiusAfter) << row.Radius;
        EXPECT_EQ(b.RadiusStepX, row.StepAfter) << row.Radius;
    }
}

// Without a selected model the balls stay where they are but keep stamping, and their
// angle and radii keep advancing.
TEST_F(FireBallsTest, NoModelStandsStillButStamps)
{
    Fire->Model = Circular;
    Fire->InitSimulation();
    Fire->MoveBall(5);
    Fire->Model = NoModel;
    const TBall before = Fire->Balls[5];
    Fire->WriteHeat([](THeatField& h) { h.Cells.fill(0); });
    Fire->MoveBall(5);
    const TBall& b = Fire->Balls[5];
    EXPECT_EQ(b.X, before.X);
    EXPECT_EQ(b.Y, before.Y);
    EXPECT_EQ(b.Angle, before.Angle + 0.032L);
    EXPECT_EQ(b.RadiusX, before.RadiusX - 2);
    EXPECT_GE(Fire->Heat[before.X + 1][before.Y], 100);
}

// Ring r covers 8r cells up to r = 6, then 54 and 64, and never the centre; which cells,
// and in which order, StampMatchesOneDrawAfterAnother compares with the literal version.
TEST_F(FireBallsTest, RingCoverage)
{
    const int coverage[] = { 8, 16, 24, 32, 40, 48, 54, 64 };
    for (int r = 1; r <= 8; ++r) {
        const auto& offsets = RingTable::FieldOffsets(r);
        const std::set<std::int32_t> cells(offsets.begin(), offsets.end());
        EXPECT_EQ(cells.size(), static_cast<size_t>(coverage[r - 1])) << r;
        EXPECT_FALSE(cells.contains(0)) << r;
    }
}

TEST_F(FireBallsTest, StampWritesHotValuesAroundCentreOnly)
{
    Fire->WriteHeat([](THeatField& h) { h[200][300] = 7; });
    for (int r = 1; r <= 8; ++r)
        Fire->StampRing(200, 300, r);
    int hot = 0;
    for (int x = -5; x <= 525; ++x)
        for (int y = -5; y <= 525; ++y) {
            const THeatValue v = Fire->Heat[x][y];
            if (x == 200 && y == 300) {
                EXPECT_EQ(v, 7);
            } else if (v != 0) {
                ++hot;
                EXPECT_TRUE(v >= 100 && v <= 139) << v;
                EXPECT_LE(std::abs(x - 200), 8);
                EXPECT_LE(std::abs(y - 300), 8);
            }
        }
    EXPECT_EQ(hot, 240); // the eight rings overlap in 46 of their 286 cells
}

// The stamp runs the generator as several interleaved chains; it must leave exactly the
// values, and the generator exactly in the state, of one draw after another. States near
// the top of the range catch a jump constant that is off in its high bits.
TEST_F(FireBallsTest, StampMatchesOneDrawAfterAnother)
{
    auto literal = std::make_unique<TLiteralFire>();
    for (const std::uint32_t start : { 0u, 1u, 0x9E3779B9u, 0xFFFFFFFFu }) {
        for (int r = 1; r <= 8; ++r) {
            RandomSource::State = start;
            Fire->StampRing(250, 140, r);
            const std::uint32_t after = RandomSource::State;
            RandomSource::State = start;
            literal->StampRing(250, 140, r);
            ASSERT_EQ(after, RandomSource::State) << start << "/" << r;
            ASSERT_TRUE(Fire->Heat == literal->Heat) << start << "/" << r;
        }
    }
}

// The later ball's rings stand where two balls overlap, because balls move in order.
TEST_F(FireBallsTest, LaterBallWinsOverlap)
{
    Fire->Model = MultiPhaseShift;
    Fire->InitSimulation();
    Fire->Balls[2].Angle = Fire->Balls[1].Angle; // both centred at (260, 260)
    Fire->MoveBall(1);
    ScriptedClock::Time = 50;
    Fire->MoveBall(2);
    const THeatField both = Fire->Heat;
    Fire->WriteHeat([](THeatField& h) { h.Cells.fill(0); });
    Fire->Balls[2].Angle -= 0.032L;
    ScriptedClock::Time = 50;
    Fire->MoveBall(2);
    for (int x = 250; x <= 270; ++x)
        for (int y = 250; y <= 270; ++y)
            ASSERT_TRUE(Fire->Heat[x][y] == 0 || both[x][y] == Fire->Heat[x][y]) << x << "," << y;
}

TEST_F(FireBallsTest, InitSimulationStartField)
{
    Fire->WriteHeat([](THeatField& h) { h.Cells.fill(55); });
    Fire->InitSimulation();
    for (int x = -5; x <= 525; ++x)
        for (int y = -5; y <= 525; ++y) {
            const bool band = x >= 0 && x <= 520 && y >= 518 && y <= 520;
            ASSERT_EQ(Fire->Heat[x][y], band ? 127 : 0) << x << "," << y;
        }
    EXPECT_EQ(Fire->Palette[127], 0xFCFCFCu);
}
} // namespace
