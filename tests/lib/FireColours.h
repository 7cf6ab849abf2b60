// SPDX-License-Identifier: MIT
#pragma once

// The fire's colours as a screen shows them, for the judges that read pictures back.

#include "FireModel.h"

#include <cstdint>
#include <unordered_map>

namespace FireColours {
inline constexpr int DrawnHeat = 139; // the hottest value the pass can draw
inline constexpr int Yellow = 65; // from here on the colours run from yellow to white
inline constexpr int BandTop = 518; // the start band's visible rows: 518 and 519

/// The heat each colour of the table stands for (the hottest, where colours repeat), by the
/// colour's 0xRRGGBB.
inline const std::unordered_map<std::uint32_t, int>& HeatOfColour()
{
    class TPaletteOnly final : public TFireModel {
    public:
        TDrawingSurface Surface;
        TDrawingSurface& DrawingSurface() override { return Surface; }
        int ModelIndex() const override { return NoModel; }
    };
    static const auto table = [] {
        TPaletteOnly fire;
        fire.BuildPalette();
        std::unordered_map<std::uint32_t, int> heat;
        for (int h = 0; h <= DrawnHeat; ++h)
            heat[TDrawingSurface::ToDisplay(fire.Palette[h]) & 0xFFFFFFu] = h;
        return heat;
    }();
    return table;
}
} // namespace FireColours
