// SPDX-License-Identifier: MIT
#include "Scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {
// A canvas whose every pixel differs from every other, so that a pixel taken from the wrong
// cell shows.
std::vector<std::uint32_t> NumberedCanvas()
{
    std::vector<std::uint32_t> canvas(DrawSize * DrawSize);
    for (std::size_t i = 0; i < canvas.size(); ++i)
        canvas[i] = static_cast<std::uint32_t>(i) | 0xFF000000u;
    return canvas;
}

class ScalerTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { Scaler.SetSide(GetParam()); }
    TScaler Scaler;
};

// Each cell takes floor(side / 520) or one more pixels, in order, with none left out when
// the picture is at least as large as the canvas; at whole multiples exactly k pixels, so
// that cells are crisp squares.
TEST_P(ScalerTest, SpreadsCellsEvenlyInOrder)
{
    const int side = GetParam();
    ASSERT_EQ(Scaler.Side(), side);
    std::vector<int> pixelsOf(DrawSize);
    for (int x = 0; x < side; ++x) {
        ASSERT_GE(Scaler.Source(x), 0);
        ASSERT_LT(Scaler.Source(x), DrawSize);
        if (x > 0) {
            ASSERT_LE(Scaler.Source(x - 1), Scaler.Source(x)) << "at " << x;
        }
        ++pixelsOf[Scaler.Source(x)];
    }
    const int k = side / DrawSize;
    for (int c = 0; c < DrawSize; ++c) {
        if (side >= DrawSize) {
            EXPECT_GE(pixelsOf[c], k) << "cell " << c;
        }
        EXPECT_LE(pixelsOf[c], k + 1) << "cell " << c;
        if (side % DrawSize == 0) {
            EXPECT_EQ(pixelsOf[c], k) << "cell " << c;
        }
    }
}

// What a part of the canvas maps to must be every scaled pixel that shows a cell of it and
// none other: a pixel left out would keep an old picture, one too many costs only time.
TEST_P(ScalerTest, MapsAPartToExactlyThePixelsThatShowIt)
{
    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> coordinate(0, DrawSize);
    for (int round = 0; round < 200; ++round) {
        int a = coordinate(random), b = coordinate(random), c = coordinate(random), d = coordinate(random);
        const TPixelRect part { std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d) };
        const TPixelRect scaled = Scaler.ToScaled(part);
        for (int x = 0; x < Scaler.Side(); ++x) {
            const bool shows = Scaler.Source(x) >= part.Left && Scaler.Source(x) < part.Right;
            ASSERT_EQ(shows, x >= scaled.Left && x < scaled.Right)
                << "pixel " << x << ", part " << part.Left << ".." << part.Right;
            const bool showsRow = Scaler.Source(x) >= part.Top && Scaler.Source(x) < part.Bottom;
            ASSERT_EQ(showsRow, x >= scaled.Top && x < scaled.Bottom)
                << "row " << x << ", part " << part.Top << ".." << part.Bottom;
        }
    }
}

// Scaling a part writes each of its pixels from the cell under it, with rows `stride` apart,
// and nothing around it (the guard of 0 words stays).
TEST_P(ScalerTest, ScalesAPartFromTheCellsUnderIt)
{
    const auto canvas = NumberedCanvas();
    const int side = GetParam();
    const TPixelRect parts[] = { { 0, 0, side, side }, { side / 3, side / 5, side / 2 + 1, side - 1 },
        { side - 1, 0, side, side }, { 0, side / 2, side, side / 2 + 1 } };
    for (const TPixelRect& part : parts) {
        const int width = part.Right - part.Left, height = part.Bottom - part.Top;
        const int stride = width + 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * (height + 2), 0);
        Scaler.Scale(canvas.data(), part, out.data() + stride + 1, stride);
        for (int y = 0; y < height + 2; ++y)
            for (int x = 0; x < stride; ++x) {
                const bool inside = y >= 1 && y <= height && x >= 1 && x <= width;
                const std::uint32_t expected = inside
                    ? canvas[Scaler.Source(part.Top + y - 1) * DrawSize + Scaler.Source(part.Left + x - 1)]
                    : 0;
                ASSERT_EQ(out[static_cast<std::size_t>(y) * stride + x], expected)
                    << "side " << side << ", at " << x - 1 << ", " << y - 1 << " of the part from " << part.Left << ", "
                    << part.Top;
            }
    }
}

// Smaller than the canvas (a preview), one to one, a fraction up, whole multiples, and the
// shorter side of a 4K screen.
INSTANTIATE_TEST_SUITE_P(Sides, ScalerTest, testing::Values(150, 519, 520, 600, 1040, 1080, 1560, 2160));

TEST(PlaceSquare, FillsTheShorterSideCentred)
{
    struct TCase {
        int Width, Height;
        TPlacement Expected;
    } cases[] = {
        { 800, 600, { 600, 100, 0 } },
        { 1040, 520, { 520, 260, 0 } },
        { 520, 1040, { 520, 0, 260 } },
        { 801, 600, { 600, 100, 0 } }, // the odd pixel goes to the right
        { 1920, 1080, { 1080, 420, 0 } },
        { 300, 300, { 300, 0, 0 } },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlaceSquare(c.Width, c.Height), c.Expected) << c.Width << " x " << c.Height;
}
} // namespace
