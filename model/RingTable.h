// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

/// The offsets of the ring stamps, the same for every ball: point k (1..360) of the ring of
/// radius r (1..8) lies at (Round(cos(k) * r), Round(sin(k) * r)), k in radians, computed once
/// with the extended precision and rounding that a literal evaluation uses.
namespace RingTable {
inline constexpr int Rings = 8;
inline constexpr int PointsPerRing = 360;

/// The points of ring r (1..8) in stamping order, as offsets into the x-major heat field
/// (dx * column stride + dy).
const std::array<std::int32_t, PointsPerRing>& FieldOffsets(int r);
} // namespace RingTable
