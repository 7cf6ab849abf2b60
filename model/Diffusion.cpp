// SPDX-License-Identifier: MIT
#include "FireModel.h"

#include "Wavefront.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {
// Twelve-cell sums are at most 12 * 139, far below the range where multiplying by
// ceil(2^19 / 12) and shifting by 19 stops agreeing with division by 12.
constexpr std::uint32_t DivideBy12(std::uint32_t sum) { return (sum * 43691u) >> 19; }
static_assert(DivideBy12(12 * 512 + 11) == 512);
} // namespace

// One column with the cells in order, the way the pass is defined, run by run of the
// chunks carried as possibly hot. For each cell, the part of its twelve-cell sum that the
// column's own updates cannot change is added up first in a loop the compiler vectorises:
// columns x - 2 .. x + 2 other than x are not written while column x is swept, and the
// cells below (y + 1, y + 2) still hold their old values when (x, y) is reached. Only the
// two cells above carry this pass's new values, so what remains is a short serial chain.
// A chunk stays carried only if a cell in it was above 3, since the pass heats no other.
void TFireModel::DiffuseColumn(
    int x, TRowRange& rows, TDrawingSurface& surface, const TPixelRect& clip, const std::uint32_t* shown)
{
    THeatField& heat = Heat.Field;
    THeatValue* const col = heat[x];
    rows.Tighten(col);
    if (rows.IsEmpty())
        return;
    const THeatValue* const l2 = heat[x - 2];
    const THeatValue* const l1 = heat[x - 1];
    const THeatValue* const r1 = heat[x + 1];
    const THeatValue* const r2 = heat[x + 2];

    // Rows of this column that land on the canvas and inside the clip rectangle.
    const bool columnShown = x >= clip.Left && x < clip.Right;
    const int shownTop = columnShown ? clip.Top : 0;
    const int shownBottom = columnShown ? clip.Bottom : 0;
    std::uint32_t* const columnPixels = surface.Bits() + x;
    if (columnShown)
        surface.AddDamage({ x, std::max(rows.Top, shownTop), x + 1, std::min(rows.Bottom + 1, shownBottom) });

    std::uint64_t kept = 0;
    rows.ForEachRun([&](int top, int bottom) {
        std::array<std::uint32_t, FieldSpan> fixedPart;
        for (int y = top; y <= bottom; ++y)
            fixedPart[y] = static_cast<std::uint32_t>(l2[y] + l1[y - 1] + l1[y] + l1[y + 1] + r1[y - 1] + r1[y]
                + r1[y + 1] + r2[y] + col[y + 1] + col[y + 2]);

        std::uint32_t above2 = static_cast<std::uint32_t>(col[top - 2]);
        std::uint32_t above1 = static_cast<std::uint32_t>(col[top - 1]);
        // Chunk by chunk, so that which chunks held a hot cell costs a flag per cell.
        for (int y0 = top; y0 <= bottom;) {
            const int chunk = y0 / TRowRange::ChunkRows;
            const int y1 = std::min(bottom, chunk * TRowRange::ChunkRows + TRowRange::ChunkRows - 1);
            bool hot = false;
            for (int y = y0; y <= y1; ++y) {
                std::uint32_t value = static_cast<std::uint32_t>(col[y]);
                if (value > 3) {
                    value = DivideBy12(fixedPart[y] + above1 + above2);
                    col[y] = static_cast<THeatValue>(value);
                    hot = true;
                    if (static_cast<unsigned>(y - shownTop) < static_cast<unsigned>(shownBottom - shownTop))
                        columnPixels[y * TDrawingSurface::Width] = shown[value];
                }
                above2 = above1;
                above1 = value;
            }
            kept |= static_cast<std::uint64_t>(hot) << chunk;
            y0 = y1 + 1;
        }
    });
    rows.Chunks = kept;
}

void TFireModel::DiffuseAndDraw()
{
    TDrawingSurface& surface = DrawingSurface();
    const TPixelRect clip = surface.ClipRect();

    std::array<std::uint32_t, PaletteSize> shown;
    for (int i = 0; i < PaletteSize; ++i)
        shown[i] = TDrawingSurface::ToDisplay(Palette[i]);

    int x = DiffuseWavefront(Heat.Field, HotRows, HeatInRange, shown.data(), surface);
    for (; x <= PassLast; ++x)
        DiffuseColumn(x, HotRows[x], surface, clip, shown.data());
}
