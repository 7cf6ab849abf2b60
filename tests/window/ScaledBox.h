// SPDX-License-Identifier: MIT
#pragma once

// What the paint box must show at a device pixel ratio, worked out apart from the cell map:
// device pixel p shows the cell under its centre, (p + 0.5) / ratio; a centre on an edge,
// the box's included, belongs to the cell on its left or above.

#include "DrawingSurface.h"

#include <QPoint>
#include <QRect>

#include <cmath>
#include <cstdint>
#include <functional>

/// Fills the canvas with a different colour in every cell, so that a cell shown one pixel
/// off is seen, and records the whole canvas as drawn.
inline void PaintCellPattern(TDrawingSurface& canvas)
{
    for (int y = 0; y < TDrawingSurface::Height; ++y)
        for (int x = 0; x < TDrawingSurface::Width; ++x)
            canvas.Bits()[y * TDrawingSurface::Width + x]
                = TDrawingSurface::Black | static_cast<std::uint32_t>(x) << 12 | static_cast<std::uint32_t>(y);
    canvas.AddDamage(TDrawingSurface::Whole);
}

/// The window's device pixels that may belong to a box at logical `origin`: a rectangle that
/// holds them all, with a pixel to spare on each side.
inline QRect DeviceArea(QPoint origin, qreal ratio)
{
    const int left = static_cast<int>(std::floor(origin.x() * ratio)) - 1;
    const int top = static_cast<int>(std::floor(origin.y() * ratio)) - 1;
    const int right = static_cast<int>(std::ceil((origin.x() + TDrawingSurface::Width) * ratio)) + 1;
    const int bottom = static_cast<int>(std::ceil((origin.y() + TDrawingSurface::Height) * ratio)) + 1;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

struct TShownCount {
    int Wrong { 0 }; // device pixels of the box that do not show their cell
    int InBox { 0 }; // device pixels whose centres lie in the box
};

/// Compares every device pixel of `area` (window device coordinates) whose centre lies in
/// the box at logical `origin` with the cell under it; `shown(x, y)` reads pixel (x, y) of
/// the window and `right(x, y, colour)` says whether cell (x, y) may show `colour`.
inline TShownCount CompareShownBox(QPoint origin, qreal ratio, const QRect& area,
    const std::function<std::uint32_t(int, int)>& shown, const std::function<bool(int, int, std::uint32_t)>& right)
{
    TShownCount count;
    for (int py = area.top(); py <= area.bottom(); ++py) {
        const double cy = (py + 0.5) / ratio - origin.y();
        if (cy <= 0 || cy > TDrawingSurface::Height)
            continue;
        for (int px = area.left(); px <= area.right(); ++px) {
            const double cx = (px + 0.5) / ratio - origin.x();
            if (cx <= 0 || cx > TDrawingSurface::Width)
                continue;
            ++count.InBox;
            const int x = static_cast<int>(std::ceil(cx)) - 1;
            const int y = static_cast<int>(std::ceil(cy)) - 1;
            count.Wrong += !right(x, y, shown(px, py) | 0xFF000000u);
        }
    }
    return count;
}
