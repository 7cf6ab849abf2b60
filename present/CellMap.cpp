// SPDX-License-Identifier: MIT
#include "CellMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
/// The first device pixel whose centre lies beyond `edge` (in device pixels).
int FirstPixelAfter(double edge) { return static_cast<int>(std::floor(edge + 0.5)); }

/// Device pixels `first` .. `end` - 1 of a row at whole scale factor `Scale`, pixel i showing
/// cell i / Scale of `from`, written to `to` from pixel `first` on.
template <int Scale> void WidenRow(const std::uint32_t* from, std::uint32_t* to, int first, int end)
{
    // Whole cells in the middle, in a loop that the compiler turns into vector shuffles.
    int x = first;
    for (; x < end && x % Scale != 0; ++x)
        *to++ = from[x / Scale];
    const int cells = (end - x) / Scale;
    const std::uint32_t* in = from + x / Scale;
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < Scale; ++k)
            to[i * Scale + k] = in[i];
    to += cells * Scale;
    for (x += cells * Scale; x < end; ++x)
        *to++ = from[x / Scale];
}
} // namespace

void TCellAxis::Fit(double origin, TCellScale scale, int cells)
{
    FirstPixel = FirstPixelAfter(origin);
    const int end = FirstPixelAfter(origin + cells * scale.Pixels / scale.Cells);
    CellOf.resize(static_cast<std::size_t>(std::max(0, end - FirstPixel)));
    for (std::size_t i = 0; i < CellOf.size(); ++i) {
        // Divided rather than multiplied by the inverse, so that a centre on an edge stays
        // exactly on it.
        const double position = (FirstPixel + static_cast<double>(i) + 0.5 - origin) * scale.Cells / scale.Pixels;
        CellOf[i] = std::clamp(static_cast<int>(std::ceil(position)) - 1, 0, cells - 1);
    }
    const double pixelsPerCell = scale.Pixels / scale.Cells;
    const int k = static_cast<int>(pixelsPerCell);
    Whole = k == pixelsPerCell && origin == FirstPixel && end - FirstPixel == k * cells ? k : 0;
}

int TCellAxis::FirstShowing(int cell) const
{
    return FirstPixel + static_cast<int>(std::lower_bound(CellOf.begin(), CellOf.end(), cell) - CellOf.begin());
}

void TCellMap::Fit(double left, double top, TCellScale across, TCellScale down)
{
    ColumnAxis.Fit(left, across, DrawSize);
    RowAxis.Fit(top, down, DrawSize);
}

TPixelRect TCellMap::DeviceBox() const
{
    return { ColumnAxis.First(), RowAxis.First(), ColumnAxis.End(), RowAxis.End() };
}

TPixelRect TCellMap::PixelsOf(const TPixelRect& part) const
{
    // The map grows with the pixel, so the pixels that show cells a .. b - 1 run from the
    // first that shows a or later to the first that shows b or later, none where a >= b.
    return { ColumnAxis.FirstShowing(part.Left), RowAxis.FirstShowing(part.Top), ColumnAxis.FirstShowing(part.Right),
        RowAxis.FirstShowing(part.Bottom) };
}

void TCellMap::Scale(
    const std::uint32_t* canvas, const TPixelRect& part, std::uint32_t* out, std::ptrdiff_t stride) const
{
    if (part.IsEmpty())
        return;
    const int width = part.Right - part.Left;
    // Columns counted from the canvas's first device pixel.
    const int first = part.Left - ColumnAxis.First();
    const int end = first + width;
    const int* columns = ColumnAxis.CellsFrom(part.Left);
    std::uint32_t* row = out;
    for (int y = part.Top; y < part.Bottom; ++y, row += stride) {
        const int cellRow = RowAxis.Cell(y);
        // Rows that show the same cells as the one above are copies of it.
        if (y > part.Top && cellRow == RowAxis.Cell(y - 1)) {
            std::memcpy(row, row - stride, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* from = canvas + std::ptrdiff_t { cellRow } * DrawSize;
        switch (ColumnAxis.WholeScale()) {
        case 1:
            std::memcpy(row, from + first, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            break;
        case 2:
            WidenRow<2>(from, row, first, end);
            break;
        case 3:
            WidenRow<3>(from, row, first, end);
            break;
        default:
            for (int x = 0; x < width; ++x)
                row[x] = from[columns[x]];
        }
    }
}
