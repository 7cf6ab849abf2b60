#include "FireModel.h"

#include "Random.h"
#include "RingTable.h"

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

// The generator's step, and the same step taken StampLanes times over: x -> A x + C with
// A = a^4 and C = a^3 + a^2 + a + 1. JumpInverse undoes a jump's multiplier (A is odd, so
// it has an inverse modulo 2^32).
constexpr int StampLanes = 4;
constexpr std::uint32_t LcgMultiplier = 134775813u;
constexpr std::uint32_t LcgIncrement = 1u;
constexpr std::uint32_t JumpMultiplier = LcgMultiplier * LcgMultiplier * LcgMultiplier * LcgMultiplier;
constexpr std::uint32_t JumpIncrement
    = LcgMultiplier * LcgMultiplier * LcgMultiplier + LcgMultiplier * LcgMultiplier + LcgMultiplier + 1u;
constexpr std::uint32_t Inverse(std::uint32_t a)
{
    std::uint32_t x = a; // Newton's iteration doubles the correct low bits each round.
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}
constexpr std::uint32_t JumpInverse = Inverse(JumpMultiplier);
static_assert(JumpMultiplier * JumpInverse == 1u);

// RandomBelow(40) + 100 for the state the generator has just stepped to.
constexpr THeatValue StampValue(std::uint32_t state)
{
    return static_cast<THeatValue>((static_cast<std::uint64_t>(state) * 40u) >> 32) + 100;
}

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
    // The generator is one serial chain, x -> 134775813 x + 1, which costs a multiply and
    // an add of latency per point. Four chains that each jump four steps at a time produce
    // the same values in the same order with a quarter of that latency; the stores still
    // go out one by one in point order, so where points coincide the last one wins.
    static_assert(RingTable::PointsPerRing % StampLanes == 0);
    THeatValue* const centre = &Heat[cx][cy];
    const std::int32_t* const offsets = RingTable::FieldOffsets(r).data();
    std::array<std::uint32_t, StampLanes> lane {};
    std::uint32_t state = RandomSource::State;
    for (std::uint32_t& s : lane)
        s = state = state * LcgMultiplier + LcgIncrement;
    for (int k = 0; k < RingTable::PointsPerRing; k += StampLanes) {
        for (int i = 0; i < StampLanes; ++i) {
            centre[offsets[k + i]] = StampValue(lane[i]);
            lane[i] = lane[i] * JumpMultiplier + JumpIncrement;
        }
    }
    // The lanes have run one jump past the last point; the shared state is that last point's.
    RandomSource::State = (lane[StampLanes - 1] - JumpIncrement) * JumpInverse;
    WidenHotRows(cx - r, cx + r, cy - r, cy + r);
}

void TFireModel::InitSimulation()
{
    Heat.Cells.fill(0);
    for (int x = 0; x <= PassLast; ++x)
        Heat[x][StartBandTop] = Heat[x][StartBandTop + 1] = Heat[x][StartBandTop + 2] = StartBandHeat;
    HotRows.fill({ StartBandTop, StartBandTop + 2 });
    HeatInRange = true;
    BuildPalette();
    LaunchBalls();
}
