// SPDX-License-Identifier: MIT
#pragma once

// The fire effect written straight from its rules, with no tables and no shortcuts, for the
// model to be compared with bit for bit; the two share only the random source.

#include "DrawingSurface.h"
#include "FireModel.h"
#include "HeatField.h"

class TLiteralFire {
public:
    TPalette Palette {};
    THeatField Heat {};
    TBalls Balls {};
    TDrawingSurface Surface;
    int Model { MultiPhaseShift };

    void BuildPalette();
    THeatValue NeighbourAverage(int x, int y) const;
    void DiffuseAndDraw();
    long double PathX(long double t) const;
    long double PathY(long double t) const;
    void LaunchBalls();
    void MoveBall(int i);
    void StampRing(int cx, int cy, int r);
    void InitSimulation();
};
