// SPDX-License-Identifier: MIT
#include "RingTable.h"

#include "HeatField.h"

#include <cmath>

namespace RingTable {
namespace {
// Computes the ring offsets once, on the first FieldOffsets call, and hands out references into
// that one table.
struct TTables {
    std::array<std::array<std::int32_t, PointsPerRing>, Rings> FieldOffsets {};

    TTables()
    {
        for (int r = 1; r <= Rings; ++r) {
            for (int k = 1; k <= PointsPerRing; ++k) {
                const long double angle = k;
                const auto dx = static_cast<int>(std::llrint(std::cos(angle) * r));
                const auto dy = static_cast<int>(std::llrint(std::sin(angle) * r));
                // One column is 531 cells: r = 8, k = 1 gives dx = 4, dy = 7 and offset 2131.
                FieldOffsets[r - 1][k - 1] = dx * FieldSpan + dy;
            }
        }
    }
};

const TTables& Tables()
{
    // Initialised once even if several threads arrive together.
    static const TTables tables;
    return tables;
}
} // namespace

const std::array<std::int32_t, PointsPerRing>& FieldOffsets(int r) { return Tables().FieldOffsets[r - 1]; }
} // namespace RingTable
