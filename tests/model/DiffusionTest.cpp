// SPDX-License-Identifier: MIT
#include "FireHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {
// Marks every pixel with a colour the table never produces, so that a test can tell
// which pixels a pass set.
constexpr std::uint32_t Unset = 0xFF123456u;

class DiffusionTest : public testing::Test {
protected:
    std::unique_ptr<TTestFire> Fire = std::make_unique<TTestFire>();
    std::unique_ptr<TLiteralFire> Literal = std::make_unique<TLiteralFire>();

    void SetUp() override
    {
        Fire->BuildPalette();
        Literal->Palette = Fire->Palette;
        std::fill_n(Fire->Surface.Bits(), 520 * 520, Unset);
    }
    std::uint32_t Shown(int v) const { return TDrawingSurface::ToDisplay(Fire->Palette[v]); }
    bool Drawn(int x, int y) const { return Fire->Surface.Pixel(x, y) != Unset; }
    // Fills the whole field, margin included, with values drawn from `values`.
    void Fill(std::uniform_int_distribution<int>& values, std::mt19937& random)
    {
        Fire->WriteHeat([&](THeatField& h) {
            for (auto& c : h.Cells)
                c = values(random);
        });
    }

    // Runs one pass of both versions from the same field and compares everything.
    void ExpectPassMatchesLiteral()
    {
        Literal->Heat = Fire->Heat;
        std::copy_n(Fire->Surface.Bits(), 520 * 520, Literal->Surface.Bits());
        Literal->Surface.SetClipRect(Fire->Surface.ClipRect());
        Fire->DiffuseAndDraw();
        Literal->DiffuseAndDraw();
        ASSERT_TRUE(Fire->Heat == Literal->Heat);
        ASSERT_TRUE(std::equal(Fire->Surface.Bits(), Fire->Surface.Bits() + 520 * 520, Literal->Surface.Bits()));
    }
};

TEST_F(DiffusionTest, ColdFieldDrawsNothingAndStaysCold)
{
    Fire->DiffuseAndDraw();
    EXPECT_TRUE(Fire->Heat == THeatField {});
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            ASSERT_FALSE(Drawn(x, y));
}

// A lone hot cell averages only cold neighbours, so it goes black in one pass; the cell
// itself is not part of its own average.
TEST_F(DiffusionTest, LoneHotCellCoolsToBlackAndOnlyItIsDrawn)
{
    Fire->WriteHeat([](THeatField& h) { h[300][200] = 100; });
    Fire->DiffuseAndDraw();
    EXPECT_EQ(Fire->Heat[300][200], 0);
    EXPECT_EQ(Fire->Surface.Pixel(300, 200), TDrawingSurface::Black);
    int drawn = 0;
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            drawn += Drawn(x, y);
    EXPECT_EQ(drawn, 1);
}

// The skip test is "at most 3", not "below 3": 3 stays and is not drawn, 4 is averaged.
TEST_F(DiffusionTest, ThresholdIsAboveThree)
{
    Fire->WriteHeat([](THeatField& h) {
        h[100][100] = 3;
        h[100][110] = 4;
        h[102][100] = h[102][110] = 2; // cold, but feeds both averages
    });
    Fire->DiffuseAndDraw();
    EXPECT_EQ(Fire->Heat[100][100], 3);
    EXPECT_FALSE(Drawn(100, 100));
    EXPECT_EQ(Fire->Heat[100][110], 0);
    EXPECT_TRUE(Drawn(100, 110));
}

// The worked values of the start band show the in-place sweep: (0, 519) reads the 52
// that (0, 518) has just become, not its old 127.
TEST_F(DiffusionTest, FirstPassOnStartField)
{
    Fire->WriteHeat([](THeatField& h) {
        for (int x = 0; x <= 520; ++x)
            h[x][518] = h[x][519] = h[x][520] = 127;
    });
    THeatField before = Fire->Heat;
    Fire->DiffuseAndDraw();

    struct TRow {
        int X, Y, Value;
    } const rows[]
        = { { 0, 518, 52 }, { 0, 519, 57 }, { 0, 520, 40 }, { 260, 518, 71 }, { 260, 519, 83 }, { 260, 520, 61 } };
    for (const TRow& row : rows)
        EXPECT_EQ(Fire->Heat[row.X][row.Y], row.Value) << row.X << "," << row.Y;
    EXPECT_EQ(Fire->Surface.Pixel(260, 519), Shown(83));

    int changedCells = 0;
    for (int x = -5; x <= 525; ++x)
        for (int y = -5; y <= 525; ++y)
            if (Fire->Heat[x][y] != before[x][y]) {
                ++changedCells;
                EXPECT_TRUE(x >= 0 && x <= 520 && y >= 518 && y <= 520) << x << "," << y;
            }
    EXPECT_EQ(changedCells, 3 * 521);
    // Row 520 and column 520 are computed but fall off the canvas.
    for (int x = 0; x < 520; ++x)
        EXPECT_TRUE(Drawn(x, 518) && Drawn(x, 519));
}

// Rows 0 and 1 are outside the pass: heat there neither cools nor is drawn, but it keeps
// feeding rows 2 and 3.
TEST_F(DiffusionTest, RowsZeroAndOneAreNeverProcessed)
{
    Fire->WriteHeat([](THeatField& h) {
        for (int x = 0; x <= 520; ++x)
            for (int y = -2; y <= 1; ++y)
                h[x][y] = 120;
        h[50][2] = 120;
    });
    Fire->DiffuseAndDraw();
    for (int y = -2; y <= 1; ++y) {
        EXPECT_EQ(Fire->Heat[50][y], 120);
        EXPECT_TRUE(y < 0 || !Drawn(50, y)) << y;
    }
    // (50, 0), (50, 1), (49, 1) and (51, 1) are hot: 4 * 120 / 12.
    EXPECT_EQ(Fire->Heat[50][2], 40);
}

// The fast pass holds values in 16 bits and computes colours instead of looking them up.
// Heat above 139 (which only a test can write) or a colour table changed by hand must send
// it to the exact path, or the colours and sums would come out wrong.
TEST_F(DiffusionTest, MatchesLiteralPassWhereTheFastPathCannotGo)
{
    std::mt19937 random(777);
    std::uniform_int_distribution<int> hot(4, 512);
    Fill(hot, random);
    ExpectPassMatchesLiteral();

    std::uniform_int_distribution<int> usual(0, 139);
    Fill(usual, random);
    Fire->Palette[100] = Literal->Palette[100] = 0x123456;
    ExpectPassMatchesLiteral();
}

// The pass skips the rows it carries as cold. The check that the tests' fire runs before
// every pass must catch heat there, and heat out of range while the model takes it to be
// in range, or every other test could pass on a field the pass never looked at. The
// writes below go around WriteHeat on purpose, as a faulty stamp or pass would.
TEST_F(DiffusionTest, HeatTheModelDoesNotKnowOfIsCaught)
{
    Fire->InitSimulation();
    Fire->DiffuseAndDraw();
    EXPECT_DEATH(
        {
            const_cast<THeatValue*>(Fire->Heat[300])[200] = 100;
            Fire->DiffuseAndDraw();
        },
        "hot outside the carried rows");
    EXPECT_DEATH(
        {
            const_cast<THeatValue*>(Fire->Heat[300])[519] = 255;
            Fire->DiffuseAndDraw();
        },
        "outside 0..139");
}

// The pass against the literal loop on fields that stress it: hot everywhere (every cell
// updated, the longest in-place chains), random hot and cold cells (the skip in the middle
// of chains), hot edges and margins, and a clip rectangle (pixels outside it stay as
// they were).
TEST_F(DiffusionTest, MatchesLiteralPassOnStressFields)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> hot(4, 139), any(0, 139), cold(0, 3);

    Fill(hot, random);
    ExpectPassMatchesLiteral();
    ExpectPassMatchesLiteral();

    Fire->WriteHeat([&](THeatField& h) {
        for (auto& c : h.Cells)
            c = random() % 3 == 0 ? cold(random) : any(random);
    });
    ExpectPassMatchesLiteral();

    std::fill_n(Fire->Surface.Bits(), 520 * 520, Unset);
    Fire->Surface.SetClipRect({ 37, 3, 301, 480 });
    Fill(any, random);
    ExpectPassMatchesLiteral();
    for (int y = 0; y < 520; ++y)
        for (int x = 0; x < 520; ++x)
            ASSERT_TRUE(Fire->Surface.ClipRect().Contains(x, y) || !Drawn(x, y)) << x << "," << y;
}
// The pass carries from one pass to the next which rows of each column can still be hot,
// and skips the rest. Over passes that are not declared afresh, whole or clipped, it must
// keep every row that stays hot: row 520, which is never drawn, fed from the margin below
// it; hot patches with cold stretches between them in the same columns; and rows hidden
// by a clip rectangle.
TEST_F(DiffusionTest, CarriedRowsFollowTheHeatAcrossPasses)
{
    Fire->WriteHeat([](THeatField& h) {
        for (int x = 100; x <= 140; ++x) {
            h[x][520] = 100;
            h[x][521] = h[x][522] = 139;
        }
        for (int x = 200; x <= 230; ++x)
            for (int y : { 20, 21, 60, 61, 62, 140, 300, 301 })
                h[x][y] = 139;
    });
    Literal->Heat = Fire->Heat;
    std::copy_n(Fire->Surface.Bits(), 520 * 520, Literal->Surface.Bits());
    const TPixelRect clips[] = { TDrawingSurface::Whole, { 0, 0, 520, 100 }, TDrawingSurface::Whole,
        { 205, 50, 215, 520 }, TDrawingSurface::Whole, TDrawingSurface::Whole };
    for (const TPixelRect& clip : clips) {
        Fire->Surface.SetClipRect(clip);
        Literal->Surface.SetClipRect(clip);
        Fire->DiffuseAndDraw();
        Literal->DiffuseAndDraw();
        ASSERT_TRUE(Fire->Heat == Literal->Heat);
        ASSERT_TRUE(std::equal(Fire->Surface.Bits(), Fire->Surface.Bits() + 520 * 520, Literal->Surface.Bits()));
    }
    EXPECT_GT(Fire->Heat[120][520], 3);
}
} // namespace
