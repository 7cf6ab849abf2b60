// SPDX-License-Identifier: MIT
#include "FireHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
struct TRgb {
    int R, G, B;
    bool operator==(const TRgb&) const = default;
};

TRgb Visible(TColourWord c) { return { int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF) }; }

class PaletteTest : public testing::Test {
protected:
    std::unique_ptr<TTestFire> Fire = std::make_unique<TTestFire>();
    void SetUp() override { Fire->BuildPalette(); }
};

// Worked values of the table, including the carries of the ramps into the next byte:
// a table built byte by byte would lose them.
TEST_F(PaletteTest, WorkedEntries)
{
    struct TRow {
        int Index;
        TColourWord Word;
    } const rows[] = {
        { 0, 0 },
        { 1, 0x000004 },
        { 4, 0x00001C },
        { 32, 0x0000FC },
        { 33, 0x0104FC },
        { 64, 0x01FCFC },
        { 65, 0x0204FCFC },
        { 96, 0x02FCFCFC },
        { 97, 0xFCFCFC },
        { 127, 0xFCFCFC },
        { 139, 0xFCFCFC },
        { 384, 0xFCFCFC },
        { 385, 0x0204FCFC },
        { 512, 0x02FCFCFC },
    };
    for (const TRow& row : rows)
        EXPECT_EQ(Fire->Palette[row.Index], row.Word) << "entry " << row.Index;
}

// The ramps run red, then green, then blue in steps of 8 from 4, and everything the
// pass can draw (0..139) ends in white.
TEST_F(PaletteTest, RampsAndRepeats)
{
    for (int i = 1; i <= 32; ++i) {
        const int step = 8 * i - 4;
        EXPECT_EQ(Visible(Fire->Palette[i]), (TRgb { step, 0, 0 })) << i;
        EXPECT_EQ(Visible(Fire->Palette[32 + i]), (TRgb { 252, step, 1 })) << 32 + i;
        EXPECT_EQ(Visible(Fire->Palette[64 + i]), (TRgb { 252, 252, step })) << 64 + i;
        for (int base : { 384, 416, 448, 480 })
            EXPECT_EQ(Fire->Palette[base + i], Fire->Palette[64 + i]) << base + i;
    }
    for (int i = 97; i <= 384; ++i)
        EXPECT_EQ(Fire->Palette[i], 0xFCFCFCu) << i;
}

// The canvas takes its colour from the low three bytes only: entry 65's top byte of 2
// must not leak into what is shown.
TEST(DrawingSurfaceTest, IgnoresTopByteAndSwapsToDisplayOrder)
{
    EXPECT_EQ(TDrawingSurface::ToDisplay(0x0204FCFC), 0xFFFCFC04u);
    EXPECT_EQ(TDrawingSurface::ToDisplay(0x00000004), 0xFF040000u);
    EXPECT_EQ(TDrawingSurface::ToDisplay(0), TDrawingSurface::Black);
}

TEST(DrawingSurfaceTest, ClipsPixelsAndFillToClipRect)
{
    auto s = std::make_unique<TDrawingSurface>();
    const std::uint32_t white = TDrawingSurface::ToDisplay(0xFFFFFF);
    for (auto [x, y] : { std::pair { -1, 0 }, { 0, -1 }, { 520, 0 }, { 0, 520 } })
        s->SetPixel(x, y, 0xFFFFFF);
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            ASSERT_EQ(s->Pixel(x, y), TDrawingSurface::Black);

    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            s->SetPixel(x, y, 0xFFFFFF);
    s->SetClipRect({ 10, 20, 30, 40 });
    s->SetPixel(9, 25, 0x000004);
    s->FillBlack();
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            ASSERT_EQ(s->Pixel(x, y), (x >= 10 && x < 30 && y >= 20 && y < 40) ? TDrawingSurface::Black : white)
                << x << "," << y;

    s->SetClipRect({ 500, 500, 900, 900 });
    EXPECT_EQ(s->ClipRect(), (TPixelRect { 500, 500, 520, 520 }));
    s->SetClipRect({ 600, 0, 700, 10 });
    EXPECT_TRUE(s->ClipRect().IsEmpty());
}

// Repaints and exposes gather their parts with United, and cut them with Intersected: an
// empty part, wherever its corners lie, must neither grow nor shrink what was gathered.
TEST(PixelRectTest, UnitedAndIntersected)
{
    const TPixelRect a { 10, 20, 30, 40 };
    const struct {
        TPixelRect B, United, Intersected;
    } cases[] = {
        { { 20, 30, 50, 60 }, { 10, 20, 50, 60 }, { 20, 30, 30, 40 } }, // overlapping
        { { 12, 22, 18, 28 }, a, { 12, 22, 18, 28 } }, // inside
        { { 30, 20, 40, 40 }, { 10, 20, 40, 40 }, {} }, // touching on the right: no common pixel
        { {}, a, {} }, // empty at the origin
        { { 200, 300, 200, 310 }, a, {} }, // empty far away
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.United(c.B), c.United) << c.B.Left << "," << c.B.Top;
        EXPECT_EQ(c.B.United(a), c.United) << c.B.Left << "," << c.B.Top;
        const TPixelRect common = a.Intersected(c.B);
        EXPECT_TRUE(common.IsEmpty() ? c.Intersected.IsEmpty() : common == c.Intersected) << c.B.Left << "," << c.B.Top;
    }
    EXPECT_TRUE(TPixelRect {}.United(TPixelRect { 5, 5, 5, 9 }).IsEmpty());
}
} // namespace
