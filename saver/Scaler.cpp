// SPDX-License-Identifier: MIT
#include "Scaler.h"

#include <algorithm>
#include <cstring>

TPlacement PlaceSquare(int width, int height)
{
    const int side = std::max(1, std::min(width, height));
    return { side, (width - side) / 2, (height - side) / 2 };
}

void TScaler::SetSide(int side)
{
    side = std::max(side, 1);
    SourceOf.resize(static_cast<std::size_t>(side));
    // 64-bit products: a side of several thousand pixels times 520 fits 32 bits, but only just.
    for (int x = 0; x < side; ++x)
        SourceOf[static_cast<std::size_t>(x)]
            = static_cast<std::uint16_t>(static_cast<std::int64_t>(x) * DrawSize / side);
}

TPixelRect TScaler::ToScaled(const TPixelRect& part) const
{
    // Scaled pixel X shows canvas pixel floor(X * 520 / side), which lies in [a, b) exactly
    // when X lies in [ceil(a * side / 520), ceil(b * side / 520)).
    const std::int64_t side = Side();
    const auto first = [side](int a) { return static_cast<int>((a * side + DrawSize - 1) / DrawSize); };
    return { first(part.Left), first(part.Top), first(part.Right), first(part.Bottom) };
}

void TScaler::Scale(const std::uint32_t* canvas, const TPixelRect& part, std::uint32_t* out, std::ptrdiff_t stride) const
{
    const int width = part.Right - part.Left;
    if (width <= 0)
        return;
    const std::uint16_t* columns = SourceOf.data() + part.Left;
    std::uint32_t* row = out;
    for (int y = part.Top; y < part.Bottom; ++y, row += stride) {
        // Neighbouring scaled rows that show the same canvas row are the same pixels.
        if (y > part.Top && SourceOf[static_cast<std::size_t>(y)] == SourceOf[static_cast<std::size_t>(y - 1)]) {
            std::memcpy(row, row - stride, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
            continue;
        }
        const std::uint32_t* source = canvas + static_cast<std::ptrdiff_t>(SourceOf[static_cast<std::size_t>(y)]) * DrawSize;
        for (int x = 0; x < width; ++x)
            row[x] = source[columns[x]];
    }
}
