// SPDX-License-Identifier: MIT
#include "LiteralFire.h"

#include "Random.h"

#include <cmath>

// Runs the fire effect on a heat grid, step by step as plain loops, so that TPair can compare its
// state with the model's. InitSimulation must come first: it sets the field, the palette and the
// balls. Each tick then averages and draws the grid, after which MoveBall stamps fresh heat that
// the next pass picks up. The order of cells, balls and random draws is part of the result.
void TLiteralFire::BuildPalette()
{
    // The later ramps pass 255 and carry into the next byte: entry 33 is 252 + 260 * 256 =
    // 0x0104FC.
    for (TColourWord i = 1; i <= 32; ++i) {
        Palette[i] = (i - 1) * 8 + 4;
        Palette[32 + i] = 252 + ((32 + i - 1) * 8 + 4) * 256;
        Palette[64 + i] = 0xFCFC + ((64 + i - 1) * 8 + 4) * 65536;
        for (TColourWord j = 0; j <= 8; ++j)
            Palette[96 + 32 * j + i] = 0xFCFCFC;
        Palette[384 + i] = Palette[64 + i];
        Palette[416 + i] = Palette[64 + i];
        Palette[448 + i] = Palette[64 + i];
        Palette[480 + i] = Palette[64 + i];
    }
}

THeatValue TLiteralFire::NeighbourAverage(int x, int y) const
{
    return (Heat[x][y - 1] + Heat[x - 1][y] + Heat[x + 1][y] + Heat[x][y + 1] + Heat[x - 1][y + 1] + Heat[x + 1][y + 1]
               + Heat[x - 1][y - 1] + Heat[x + 1][y - 1] + Heat[x - 2][y] + Heat[x + 2][y] + Heat[x][y + 2]
               + Heat[x][y - 2])
        / 12;
}

void TLiteralFire::DiffuseAndDraw()
{
    for (int x = 0; x <= 520; ++x) {
        for (int y = 2; y <= 520; ++y) {
            // A cell at 3 or below is neither warmed by its neighbours nor redrawn, so it keeps
            // its last pixel until a stamp reheats it.
            if (Heat[x][y] <= 3)
                continue;
            const THeatValue v = NeighbourAverage(x, y);
            // Written in place: later cells average the new values to their left and above, so
            // swapping the loops or using a second buffer changes the picture.
            Heat[x][y] = v;
            Surface.SetPixel(x, y, Palette[v]);
        }
    }
}

long double TLiteralFire::PathX(long double t) const { return Model == 0 ? sinl(0.75L * t) : cosl(t); }

long double TLiteralFire::PathY(long double t) const { return sinl(t); }

void TLiteralFire::LaunchBalls()
{
    Reseed();
    for (int i = 1; i <= 16; ++i) {
        TBall& b = Balls[i];
        b.X = RandomBelow(504) + 8;
        b.Y = 6;
        if (Model == 0)
            b.Angle = (i - 1) * 60.0L;
        if (Model == 1)
            b.Angle = (i - 1) * 16.875L;
        b.AngleStep = 0.032L;
        b.RadiusX = 135;
        b.RadiusY = 135;
        b.RadiusStepX = -2;
        b.RadiusStepY = -2;
    }
}

void TLiteralFire::MoveBall(int i)
{
    TBall& b = Balls[i];
    Reseed();
    if (Model == 0) {
        b.X = static_cast<int>(llrintl(PathX(b.Angle) * 185)) + 260;
        b.Y = static_cast<int>(llrintl(PathY(b.Angle) * 185)) + 260;
    }
    if (Model == 1) {
        b.X = static_cast<int>(llrintl(PathX(b.Angle) * b.RadiusX)) + 260;
        b.Y = static_cast<int>(llrintl(PathY(b.Angle) * b.RadiusY)) + 260;
    }
    b.Angle = b.Angle + b.AngleStep;
    // Tested before the step, so the radius overshoots by one: 11 becomes 9, then turns back to
    // 11; at the top it reaches 237, which keeps rings within 15..505.
    if (b.RadiusX < 10 || b.RadiusX > 235)
        b.RadiusStepX = -b.RadiusStepX;
    if (b.RadiusY < 10 || b.RadiusY > 235)
        b.RadiusStepY = -b.RadiusStepY;
    b.RadiusX += b.RadiusStepX;
    b.RadiusY += b.RadiusStepY;
    for (int r = 1; r <= 8; ++r)
        StampRing(b.X, b.Y, r);
}

void TLiteralFire::StampRing(int cx, int cy, int r)
{
    // k is in radians, so the 360 points wind round the ring about 57 times; where they share a
    // cell the last draw stays.
    for (int k = 1; k <= 360; ++k) {
        const int px = cx + static_cast<int>(llrintl(cosl(static_cast<long double>(k)) * r));
        const int py = cy + static_cast<int>(llrintl(sinl(static_cast<long double>(k)) * r));
        Heat[px][py] = RandomBelow(40) + 100;
    }
}

void TLiteralFire::InitSimulation()
{
    for (int x = -5; x <= 525; ++x)
        for (int y = -5; y <= 525; ++y)
            Heat[x][y] = 0;
    // Lit only here; later passes average these rows like any others.
    for (int x = 0; x <= 520; ++x) {
        Heat[x][518] = 127;
        Heat[x][519] = 127;
        Heat[x][520] = 127;
    }
    BuildPalette();
    LaunchBalls();
}
