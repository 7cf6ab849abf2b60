#include "FireModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void TFireModel::WidenHotRows(int left, int right, int top, int bottom)
{
    left = std::max(left, 0);
    right = std::min(right, PassLast);
    top = std::max(top, PassFirstRow);
    bottom = std::min(bottom, PassLast);
    if (top > bottom)
        return;
    for (int x = left; x <= right; ++x) {
        TRowRange& rows = HotRows[x];
        if (rows.IsEmpty()) {
            rows = TRowRange::Span(top, bottom);
        } else {
            rows.Top = std::min(rows.Top, top);
            rows.Bottom = std::max(rows.Bottom, bottom);
            rows.Chunks |= TRowRange::ChunksOf(top, bottom);
        }
    }
}

void TFireModel::HeatChangedOutside()
{
    HotRows.fill(TRowRange::Span(PassFirstRow, PassLast));
    HeatInRange
        = std::all_of(Heat.Cells.begin(), Heat.Cells.end(), [](THeatValue v) { return v >= 0 && v <= MaxHeat; });
}

void TFireModel::CheckHotRows() const
{
    for (int x = 0; x <= PassLast; ++x) {
        for (int y = PassFirstRow; y <= PassLast; ++y) {
            const TRowRange& rows = HotRows[x];
            const bool carried = y >= rows.Top && y <= rows.Bottom && (rows.Chunks >> (y / TRowRange::ChunkRows) & 1);
            if (Heat[x][y] > 3 && !carried) {
                std::fprintf(stderr,
                    "Heat[%d][%d] = %d is hot outside the carried rows %d..%d: a write to Heat "
                    "was not followed by HeatChangedOutside()\n",
                    x, y, Heat[x][y], HotRows[x].Top, HotRows[x].Bottom);
                std::abort();
            }
        }
    }
    if (HeatInRange)
        for (int x = FieldMin; x <= FieldMax; ++x)
            for (int y = FieldMin; y <= FieldMax; ++y)
                if (Heat[x][y] < 0 || Heat[x][y] > MaxHeat) {
                    std::fprintf(stderr,
                        "Heat[%d][%d] = %d is outside 0..%d: a write to Heat was not followed by "
                        "HeatChangedOutside()\n",
                        x, y, Heat[x][y], MaxHeat);
                    std::abort();
                }
}
