// SPDX-License-Identifier: MIT
#include "FireModel.h"

#include "Random.h"
#include "RingTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {
constexpr int PathCentre = 260;
constexpr long double MultiPhaseAmplitude = 185;
constexpr long double MultiPhaseFrequency = 0.75L;
constexpr long double AngleStep = 0.032L;
// Launch angles are spaced in radians, not degrees.
constexpr long double MultiPhaseSpacing = 60;
constexpr long double CircularSpacing = 16.875L;
constexpr int LaunchRadius = 135;
constexpr int LaunchRadiusStep = -2;
constexpr int RadiusLow = 10;
constexpr int RadiusHigh = 235;
constexpr int LaunchRow = 6;
constexpr int StartBandTop = 518;
constexpr THeatValue StartBandHeat = 127;

// The generator's step x -> a x + c, and the same step taken n times over: x -> A x + C
// with A = a^n and C = (a^(n-1) + ... + a + 1) c, all modulo 2^32.
constexpr std::uint32_t LcgMultiplier = 134775813u;
constexpr std::uint32_t LcgIncrement = 1u;
struct TJump {
    std::uint32_t Multiplier { 1 };
    std::uint32_t Increment { 0 };

    constexpr TJump Then() const { return { Multiplier * LcgMultiplier, Increment * LcgMultiplier + LcgIncrement }; }
    constexpr std::uint32_t From(std::uint32_t state) const { return state * Multiplier + Increment; }
};

// A ring's 360 points cover only 8 to 64 cells, and where several points fall on one
// cell the last one's value is what stays. So the stamp writes each cell once, with the
// value of its last point: that point's generator state is a jump of k steps from the
// state before the ring, whatever happens in between.
struct TLastWrite {
    std::int32_t FieldOffset { 0 };
    TJump Jump {};
};
struct TRingStamps {
    std::array<TLastWrite, RingTable::PointsPerRing> Cells {};
    int Count { 0 };
};
struct TStampTable {
    std::array<TRingStamps, RingTable::Rings> Rings {};
    TJump WholeRing {};

    TStampTable()
    {
        for (int r = 1; r <= RingTable::Rings; ++r) {
            TRingStamps& ring = Rings[r - 1];
            TJump jump;
            for (const std::int32_t offset : RingTable::FieldOffsets(r)) {
                jump = jump.Then();
                TLastWrite* cell = std::find_if(ring.Cells.begin(), ring.Cells.begin() + ring.Count,
                    [&](const TLastWrite& c) { return c.FieldOffset == offset; });
                if (cell == ring.Cells.begin() + ring.Count)
                    ++ring.Count;
                *cell = { offset, jump };
            }
            WholeRing = jump;
        }
    }
};

const TStampTable& StampTable()
{
    static const TStampTable table;
    return table;
}

// RandomBelow(40) + 100 for the state the generator has just stepped to. (state * 40) >> 32
// is (state * 5) >> 29, which takes a shift and an add instead of a multiply.
constexpr THeatValue StampValue(std::uint32_t state)
{
    const std::uint64_t s = state;
    return static_cast<THeatValue>((s + (s << 2)) >> 29) + 100;
}
static_assert(StampValue(0xFFFFFFFFu) == ((std::uint64_t { 0xFFFFFFFFu } * 40) >> 32) + 100);

// Nearest integer with halves to even: the default rounding mode, never roundl's halves away.
int Round(long double v) { return static_cast<int>(std::llrint(v)); }
} // namespace

long double TFireModel::PathX(long double t) const
{
    return ModelIndex() == MultiPhaseShift ? std::sin(MultiPhaseFrequency * t) : std::cos(t);
}

long double TFireModel::PathY(long double t) const { return std::sin(t); }

void TFireModel::LaunchBalls()
{
    Reseed();
    for (int i = 1; i <= BallCount; ++i) {
        TBall& b = Balls[i];
        b.X = RandomBelow(504) + 8;
        b.Y = LaunchRow;
        if (ModelIndex() == MultiPhaseShift)
            b.Angle = (i - 1) * MultiPhaseSpacing;
        else if (ModelIndex() == Circular)
            b.Angle = (i - 1) * CircularSpacing;
        b.AngleStep = AngleStep;
        b.RadiusX = b.RadiusY = LaunchRadius;
        b.RadiusStepX = b.RadiusStepY = LaunchRadiusStep;
    }
}

void TFireModel::MoveBall(int i)
{
    TBall& b = Balls[i];
    Reseed();
    if (ModelIndex() == MultiPhaseShift) {
        b.X = Round(PathX(b.Angle) * MultiPhaseAmplitude) + PathCentre;
        b.Y = Round(PathY(b.Angle) * MultiPhaseAmplitude) + PathCentre;
    } else if (ModelIndex() == Circular) {
        b.X = Round(PathX(b.Angle) * b.RadiusX) + PathCentre;
        b.Y = Round(PathY(b.Angle) * b.RadiusY) + PathCentre;
    }
    b.Angle += b.AngleStep;
    if (b.RadiusX < RadiusLow || b.RadiusX > RadiusHigh)
        b.RadiusStepX = -b.RadiusStepX;
    if (b.RadiusY < RadiusLow || b.RadiusY > RadiusHigh)
        b.RadiusStepY = -b.RadiusStepY;
    b.RadiusX += b.RadiusStepX;
    b.RadiusY += b.RadiusStepY;
    for (int r = 1; r <= RingTable::Rings; ++r)
        StampRing(b.X, b.Y, r);
}

void TFireModel::StampRing(int cx, int cy, int r)
{
    const TStampTable& table = StampTable();
    const TRingStamps& ring = table.Rings[r - 1];
    THeatValue* const centre = &Heat.Field[cx][cy];
    const std::uint32_t state = RandomSource::State;
    for (int i = 0; i < ring.Count; ++i)
        centre[ring.Cells[i].FieldOffset] = StampValue(ring.Cells[i].Jump.From(state));
    RandomSource::State = table.WholeRing.From(state);
    WidenHotRows(cx - r, cx + r, cy - r, cy + r);
}

void TFireModel::InitSimulation()
{
    THeatField& heat = Heat.Field;
    heat.Cells.fill(0);
    for (int x = 0; x <= PassLast; ++x)
        heat[x][StartBandTop] = heat[x][StartBandTop + 1] = heat[x][StartBandTop + 2] = StartBandHeat;
    HotRows.fill(TRowRange::Span(StartBandTop, StartBandTop + 2));
    HeatInRange = true;
    BuildPalette();
    LaunchBalls();
}
