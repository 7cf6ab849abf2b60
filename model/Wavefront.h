// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingSurface.h"
#include "FireModel.h"
#include "HeatField.h"

#include <cstdint>

/// Runs the diffusion pass over the leftmost columns in blocks of eight and returns the first
/// column it left for the column-by-column sweep: 0 when it cannot run here (no vector unit it
/// knows, heat outside 0..MaxHeat, or `shown` other than the colour table BuildPalette makes).
int DiffuseWavefront(
    THeatField& heat, THotRows& hotRows, bool heatInRange, const std::uint32_t* shown, TDrawingSurface& surface);
