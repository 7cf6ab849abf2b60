// SPDX-License-Identifier: MIT
#include "CellMap.h"
#include "Placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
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

// The canvas as the screen hack fits it to a square of `Side` pixels (Origin 0), or as the
// paint box fits it at a scale factor, with the box's top-left corner at device coordinate
// Origin on both axes.
struct TFit {
    std::string Name;
    double Origin { 0 };
    TCellScale Scale {};
    int Side { 0 }; // the screen hack's square; 0 for the box

    double PixelsPerCell() const { return Scale.Pixels / Scale.Cells; }
};

TFit Square(int side) { return { "side" + std::to_string(side), 0, { static_cast<double>(side), DrawSize }, side }; }
TFit Box(const char* name, double origin, double scale) { return { name, origin, { scale }, 0 }; }

class CellMapTest : public testing::TestWithParam<TFit> {
protected:
    void SetUp() override { Map.Fit(GetParam().Origin, GetParam().Origin, GetParam().Scale, GetParam().Scale); }
    const TCellAxis& Axis() const { return Map.Columns(); }
    TCellMap Map;
};

// The canvas takes the device pixels whose centres lie in it, and each cell, in order, takes
// floor(scale) or one more of them, with none left out when the canvas is shown at least at
// its own size: at a whole scale factor on whole pixels exactly k, so that cells are crisp
// squares, and never a pixel that mixes two cells.
TEST_P(CellMapTest, SpreadsCellsEvenlyInOrder)
{
    const TFit& fit = GetParam();
    const double end = fit.Origin + DrawSize * fit.PixelsPerCell();
    EXPECT_GT(Axis().First() + 0.5, fit.Origin);
    EXPECT_LE(Axis().First() - 0.5, fit.Origin);
    EXPECT_LE(Axis().End() - 0.5, end);
    EXPECT_GT(Axis().End() + 0.5, end);
    if (fit.Side) {
        EXPECT_EQ(Map.DeviceBox(), (TPixelRect { 0, 0, fit.Side, fit.Side }));
    }
    std::vector<int> pixelsOf(DrawSize);
    for (int x = Axis().First(); x < Axis().End(); ++x) {
        ASSERT_GE(Axis().Cell(x), 0);
        ASSERT_LT(Axis().Cell(x), DrawSize);
        ASSERT_EQ(Map.Rows().Cell(x), Axis().Cell(x)) << "the same scale down as across";
        if (x > Axis().First()) {
            ASSERT_LE(Axis().Cell(x - 1), Axis().Cell(x)) << "at " << x;
        }
        ++pixelsOf[Axis().Cell(x)];
    }
    const int k = static_cast<int>(fit.PixelsPerCell());
    const bool whole = k == fit.PixelsPerCell() && fit.Origin == std::floor(fit.Origin);
    EXPECT_EQ(Axis().WholeScale(), whole ? k : 0);
    for (int c = 0; c < DrawSize; ++c) {
        if (k >= 1) {
            EXPECT_GE(pixelsOf[c], k) << "cell " << c;
        }
        EXPECT_LE(pixelsOf[c], k + 1) << "cell " << c;
        if (whole) {
            EXPECT_EQ(pixelsOf[c], k) << "cell " << c;
        }
    }
}

// What a part of the canvas maps to must be every device pixel that shows a cell of it and
// none other: a pixel left out would keep an old picture, one too many costs only time.
TEST_P(CellMapTest, MapsAPartToExactlyThePixelsThatShowIt)
{
    std::mt19937 random(static_cast<unsigned>(Axis().End()));
    std::uniform_int_distribution<int> coordinate(0, DrawSize);
    for (int round = 0; round < 200; ++round) {
        int a = coordinate(random), b = coordinate(random), c = coordinate(random), d = coordinate(random);
        const TPixelRect part { std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d) };
        const TPixelRect pixels = Map.PixelsOf(part);
        for (int x = Axis().First(); x < Axis().End(); ++x) {
            const int cell = Axis().Cell(x);
            const bool shows = cell >= part.Left && cell < part.Right;
            ASSERT_EQ(shows, x >= pixels.Left && x < pixels.Right)
                << "pixel " << x << ", part " << part.Left << ".." << part.Right;
            const bool showsRow = cell >= part.Top && cell < part.Bottom;
            ASSERT_EQ(showsRow, x >= pixels.Top && x < pixels.Bottom)
                << "row " << x << ", part " << part.Top << ".." << part.Bottom;
        }
    }
    EXPECT_TRUE(Map.PixelsOf({ 10, 10, 10, 20 }).IsEmpty());
    EXPECT_EQ(Map.PixelsOf(TDrawingSurface::Whole), Map.DeviceBox());
}

// Scaling a part writes each of its pixels from the cell under it, with rows `stride` apart,
// and nothing around it (the guard of 0 words stays): whole blocks, no smoothing.
TEST_P(CellMapTest, ScalesAPartFromTheCellsUnderIt)
{
    const auto canvas = NumberedCanvas();
    const TPixelRect box = Map.DeviceBox();
    const int w = box.Right - box.Left, h = box.Bottom - box.Top;
    const auto at = [&](int left, int top, int right, int bottom) {
        return TPixelRect { box.Left + left, box.Top + top, box.Left + right, box.Top + bottom };
    };
    // The whole box, one that starts and ends inside cells, the last column, one row.
    const TPixelRect parts[]
        = { box, at(w / 3, h / 5, w / 2 + 1, h - 1), at(w - 1, 0, w, h), at(0, h / 2, w, h / 2 + 1) };
    for (const TPixelRect& part : parts) {
        const int width = part.Right - part.Left, height = part.Bottom - part.Top;
        const int stride = width + 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * (height + 2), 0);
        Map.Scale(canvas.data(), part, out.data() + stride + 1, stride);
        for (int y = 0; y < height + 2; ++y)
            for (int x = 0; x < stride; ++x) {
                const bool inside = y >= 1 && y <= height && x >= 1 && x <= width;
                const std::uint32_t expected = inside
                    ? canvas[Map.Rows().Cell(part.Top + y - 1) * DrawSize + Map.Columns().Cell(part.Left + x - 1)]
                    : 0;
                ASSERT_EQ(out[static_cast<std::size_t>(y) * stride + x], expected)
                    << GetParam().Name << ", at " << x - 1 << ", " << y - 1 << " of the part from " << part.Left << ", "
                    << part.Top;
            }
    }
}

// The screen hack's squares: smaller than the canvas (a preview), one short of it, one to
// one, fractions up (780 puts pixel centres on cell edges), whole multiples, and the shorter
// side of a full HD and a 4K screen. The paint box's: fractional scale factors with the box
// on a whole and on a half device pixel, and whole ones on whole pixels and off them.
INSTANTIATE_TEST_SUITE_P(Fits, CellMapTest,
    testing::Values(Square(150), Square(519), Square(520), Square(600), Square(780), Square(1040), Square(1080),
        Square(1560), Square(2160), Box("box125", 12.5, 1.25), Box("box150", 3, 1.5), Box("box175", 10.5, 1.75),
        Box("box2", 4, 2), Box("box2off", 4.5, 2), Box("box3", 6, 3), Box("box250", 0.25, 2.5)),
    [](const testing::TestParamInfo<TFit>& info) { return info.param.Name; });

// On the screen hack's square, pixel x shows the cell under its centre, (x + 1/2) * 520 /
// side, worked out here in whole numbers: a centre on the edge between two cells (pixel 1
// of 780, say) shows the one on its left, at every side, however the division rounds.
TEST(SquareCellMap, ShowsTheCellUnderEachPixelsCentre)
{
    for (const int side : { 75, 150, 519, 600, 780, 1000, 1080, 1500, 2160 }) {
        TCellMap map;
        const TCellScale scale { static_cast<double>(side), DrawSize };
        map.Fit(0, 0, scale, scale);
        for (int x = 0; x < side; ++x) {
            const std::int64_t twice = (2 * std::int64_t { x } + 1) * DrawSize; // the centre's position times 2 * side
            const int cell = static_cast<int>((twice + 2 * side - 1) / (2 * side)) - 1; // rounded up, less one
            ASSERT_EQ(map.Columns().Cell(x), cell) << "pixel " << x << " of " << side;
        }
    }
}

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
