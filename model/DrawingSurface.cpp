// SPDX-License-Identifier: MIT
#include "DrawingSurface.h"

#include <algorithm>

void TDrawingSurface::FillBlack()
{
    for (int y = Clip.Top; y < Clip.Bottom; ++y)
        std::fill(Pixels.data() + y * Width + Clip.Left, Pixels.data() + y * Width + Clip.Right, Black);
    Drawn.Add(Clip);
}

void TDrawingSurface::SetClipRect(const TPixelRect& r)
{
    Clip = { std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, Width), std::min(r.Bottom, Height) };
    // A rectangle starting at Left 600, with Right cut to 520, would hand FillBlack's std::fill a
    // reversed range; all zeros leave it no rows.
    if (Clip.IsEmpty())
        Clip = {};
}
