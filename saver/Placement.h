// SPDX-License-Identifier: MIT
#pragma once

// The fire is a 520 x 520 picture; a window of someone else's has any size. The picture is
// scaled (CellMap.h) to a square that fills the window's shorter side, black around it.

/// Where the scaled picture lies in a target of the given size: a square of `Side` pixels
/// with its top-left corner at (Left, Top), centred, black around it.
struct TPlacement {
    int Side { 0 };
    int Left { 0 };
    int Top { 0 };

    bool operator==(const TPlacement&) const = default;
};

/// The square that fills the shorter side of a width x height target, centred.
TPlacement PlaceSquare(int width, int height);
