#include "FireModel.h"

#include "Random.h"
#include "RingTable.h"

#include <cmath>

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
    THeatValue* const centre = &Heat[cx][cy];
    for (const std::int32_t offset : RingTable::FieldOffsets(r))
        centre[offset] = RandomBelow(40) + 100;
}

void TFireModel::InitSimulation()
{
    Heat.Cells.fill(0);
    for (int x = 0; x <= PassLast; ++x)
        Heat[x][518] = Heat[x][519] = Heat[x][520] = 127;
    BuildPalette();
    LaunchBalls();
}
