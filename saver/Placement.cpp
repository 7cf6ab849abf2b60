// SPDX-License-Identifier: MIT
#include "Placement.h"

#include <algorithm>

// Centres the largest square, at least 1 wide: 1001 x 600 gives { 600, 200, 0 }.
TPlacement PlaceSquare(int width, int height)
{
    const int side = std::max(1, std::min(width, height));
    return { side, (width - side) / 2, (height - side) / 2 };
}
