// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

/// The offsets of the ring stamps. Point k (1..360) of the ring of radius r (1..8) lies at
/// (Round(cos(k) * r), Round(sin(k) * r)) from the centre, with k taken as radians. The
/// offsets do not depend on the ball, so they are computed once, with the same extended
/// precision arithmetic and rounding as a literal evaluation would use.
namespace RingTable {
inline constexpr int Rings = 8;
inline constexpr int PointsPerRing = 360;

/// The points of ring r (1..8) in stamping order, as offsets into the x-major heat field
/// (dx * column stride + dy).
const std::array<std::int32_t, PointsPerRing>& FieldOffsets(int r);
} // namespace RingTable
