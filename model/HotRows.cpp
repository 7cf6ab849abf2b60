// SPDX-License-Identifier: MIT
#include "FireModel.h"

#include <algorithm>

// Tracks, per column, which rows the diffusion pass must visit: a rectangle is clipped to the
// pass's limits, then merged into each column's range.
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
            // Rows between two separate spans fall inside Top..Bottom, but their chunk bits stay
            // as they were.
            rows.Chunks |= TRowRange::ChunksOf(top, bottom);
        }
    }
}

void TFireModel::ResetHotRows()
{
    HotRows.fill(TRowRange::Span(PassFirstRow, PassLast));
    // The scan includes the margin, so one cell above MaxHeat anywhere makes this false.
    HeatInRange = std::all_of(Heat.Field.Cells.begin(), Heat.Field.Cells.end(), InHeatRange);
}
