// SPDX-License-Identifier: MIT
#include "FireModel.h"

void TFireModel::BuildPalette()
{
    // Each round writes one step of the four ramps. c(k) is deliberately not limited to a
    // byte: green's carry leaves 1 in the blue byte of entries 33..64, and blue's leaves 2
    // in the top byte of entries 65..96, which the canvas ignores.
    const auto c = [](std::uint32_t k) { return (k - 1) * 8 + 4; };
    for (std::uint32_t i = 1; i <= 32; ++i) {
        Palette[i] = c(i);
        Palette[32 + i] = 252 + c(32 + i) * 256;
        Palette[64 + i] = 0xFCFC + c(64 + i) * 65536;
        for (std::uint32_t j = 0; j <= 8; ++j)
            Palette[96 + 32 * j + i] = 0xFCFCFC;
        for (std::uint32_t base : { 384u, 416u, 448u, 480u })
            Palette[base + i] = Palette[64 + i];
    }
}
