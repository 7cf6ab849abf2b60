// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The fire is a 520 x 520 picture; a window of someone else's has any size. The picture is
// scaled to a square that fills the window's shorter side, nearest neighbour and with no
// smoothing: scaled pixel X shows canvas pixel X * 520 / side (rounded down), so at a whole
// multiple k of 520 every cell is a crisp k x k square, and at other sides each scaled pixel
// shows the cell under its top-left corner, so that cells are k or k + 1 pixels wide.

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

class TScaler {
public:
    /// Sets the scaled picture's side, in pixels (at least 1).
    void SetSide(int side);
    int Side() const { return static_cast<int>(SourceOf.size()); }

    /// The canvas pixel that scaled pixel x (or row y) shows, on either axis.
    int Source(int x) const { return SourceOf[static_cast<std::size_t>(x)]; }

    /// The scaled pixels that show canvas pixels within `part`: every one of them, and no
    /// other, so that putting them shows everything that changed in the part.
    TPixelRect ToScaled(const TPixelRect& part) const;

    /// Writes the scaled picture's pixels within `part` (scaled coordinates) from `canvas`
    /// (520 x 520 words, row by row) to `out`, which points at the part's top-left pixel,
    /// with rows `stride` words apart.
    void Scale(const std::uint32_t* canvas, const TPixelRect& part, std::uint32_t* out, std::ptrdiff_t stride) const;

private:
    std::vector<std::uint16_t> SourceOf;
};
