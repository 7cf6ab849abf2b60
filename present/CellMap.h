// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingSurface.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Which canvas cell each device pixel shows where the canvas is drawn at another size than its
// own, nearest neighbour: the cell under the pixel's centre, or, for a centre on the edge
// between two cells, the one on its left (or above).

/// How large a cell is on the device: `Pixels` device pixels to every `Cells` cells (both more
/// than 0). Kept as a ratio so that a canvas fitted to a whole number of pixels maps exactly,
/// a centre on an edge included.
struct TCellScale {
    double Pixels { 1 };
    double Cells { 1 };
};

/// One axis of the map: which cell each device pixel of a row (or column) shows.
class TCellAxis {
public:
    /// Fits the axis to `cells` cells at `scale` that start at device coordinate `origin`.
    void Fit(double origin, TCellScale scale, int cells);

    /// The device pixels First() .. End() - 1 show the cells.
    int First() const { return FirstPixel; }
    int End() const { return FirstPixel + static_cast<int>(CellOf.size()); }
    /// The cell that device pixel `pixel` shows, First() <= pixel < End().
    int Cell(int pixel) const { return CellOf[static_cast<std::size_t>(pixel - FirstPixel)]; }
    /// The cells that device pixels `pixel`, `pixel` + 1, ... show, up to End().
    const int* CellsFrom(int pixel) const { return CellOf.data() + (pixel - FirstPixel); }
    /// The first device pixel that shows `cell` or a cell after it; End() where none does.
    int FirstShowing(int cell) const;
    /// k where device pixel First() + i shows cell i / k for every i, 0 elsewhere.
    int WholeScale() const { return Whole; }

private:
    std::vector<int> CellOf;
    int FirstPixel { 0 };
    int Whole { 0 };
};

/// The canvas on a device: the cell of the canvas that each device pixel shows, both ways.
class TCellMap {
public:
    /// Fits the map to the canvas shown with its top-left corner at device point (left, top),
    /// at `across` along its rows and `down` along its columns.
    void Fit(double left, double top, TCellScale across, TCellScale down);

    const TCellAxis& Columns() const { return ColumnAxis; }
    const TCellAxis& Rows() const { return RowAxis; }
    /// The device pixels that show the canvas.
    TPixelRect DeviceBox() const;
    /// The device pixels that show the cells in `part`: every one of them and no other, so
    /// that writing them shows everything that changed in the part.
    TPixelRect PixelsOf(const TPixelRect& part) const;
    /// Writes device pixels `part` (within DeviceBox()) from `canvas`, the canvas's pixels row
    /// by row, to `out`, which points at the part's top-left pixel, with rows `stride` words
    /// apart.
    void Scale(const std::uint32_t* canvas, const TPixelRect& part, std::uint32_t* out, std::ptrdiff_t stride) const;

private:
    TCellAxis ColumnAxis;
    TCellAxis RowAxis;
};
