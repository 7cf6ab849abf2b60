// SPDX-License-Identifier: MIT
#pragma once

// A slow, literal version of the fire effect, written straight from its rules with no
// tables and no shortcuts, for comparing against the model bit for bit. It shares only
// the random source with the model, so both runs see the same random values whenever
// they reseed from the same scripted clock.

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
