// SPDX-License-Identifier: MIT
#include "ScaledBox.h"
#include "WindowFixture.h"

#include <QEvent>
#include <QBackingStore>
#include <QExposeEvent>
#include <QImage>
#include <QPaintDevice>
#include <QWindow>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

// Catches a window whose tick is not the model's: one that clears again after the first
// tick, draws on another canvas, or drops its flags, compared bit for bit (heat, balls and
// canvas) with the plain model's tick run on a copy of the fire. The tick's own steps are
// held to the literal version in the model's tests (ModelTick).
TEST_F(WindowTest, TickClearsOnceThenPassesAndMovesEveryBall)
{
    const ScriptedClock::TUse clock;
    const auto expected = Copy();
    auto driver = DriverOf(*expected);
    MarkCanvas();
    expected->Surface = Canvas();

    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        ScriptedClock::Time = 1000u * tick;
        RunTick(Form->Timer1);
        ScriptedClock::Time = 1000u * tick;
        driver.Tick();
        ExpectSameFire(*expected);
        EXPECT_FALSE(Form->ClearPending);
        if (tick == 1) {
            // The clear left no trace of what the canvas held before the first tick.
            int marked = 0;
            for (int y = 0; y < TDrawingSurface::Height; ++y)
                for (int x = 0; x < TDrawingSurface::Width; ++x)
                    marked += Canvas().Pixel(x, y) == Marker;
            EXPECT_EQ(marked, 0);
            // A cold pixel marked now must survive the later ticks: they do not clear.
            Canvas().Bits()[10 * TDrawingSurface::Width + 10] = Marker;
            expected->Surface.Bits()[10 * TDrawingSurface::Width + 10] = Marker;
        }
    }
    EXPECT_EQ(Canvas().Pixel(10, 10), Marker);
}

struct TRepaintCase {
    const char* Name;
    TPixelRect Part;
};

// Names the row in test names and messages, where GoogleTest would print its bytes.
void PrintTo(const TRepaintCase& row, std::ostream* out) { *out << row.Name; }

class RepaintTest : public WindowTest, public ::testing::WithParamInterface<TRepaintCase> { };

// Catches a repaint that clears more or less than its part, runs no pass or two, sets pixels
// outside its part, or leaves the canvas clipped afterwards. The repaint is asked for as the
// platform asks for it, by an expose event of the part.
TEST_P(RepaintTest, ClearsItsPartAndRunsOneExtraPass)
{
    ShowAndSettle();
    for (int tick = 0; tick < 20; ++tick)
        RunTick(Form->Timer1);
    Settle();
    MarkCanvas();
    const auto expected = Copy();
    auto driver = DriverOf(*expected);
    const TPixelRect part = GetParam().Part;
    const auto before = std::make_unique<THeatField>(Form->Heat);

    Expose(part);
    driver.Repaint(part);

    ExpectSameFire(*expected);
    EXPECT_EQ(Canvas().ClipRect(), TDrawingSurface::Whole);
    int outsideChanged = 0;
    int insideMarked = 0;
    int insideWrong = 0;
    for (int y = 0; y < TDrawingSurface::Height; ++y)
        for (int x = 0; x < TDrawingSurface::Width; ++x) {
            const std::uint32_t pixel = Canvas().Pixel(x, y);
            if (!part.Contains(x, y)) {
                outsideChanged += pixel != Marker;
                continue;
            }
            insideMarked += pixel == Marker;
            // Cells that were at 0 to 3 (and rows 0 and 1, which the pass never draws) stay
            // black; hotter cells show their new value.
            const bool drawn = y >= 2 && (*before)[x][y] > 3;
            insideWrong += pixel
                != (drawn ? TDrawingSurface::ToDisplay(Form->Palette[Form->Heat[x][y]]) : TDrawingSurface::Black);
        }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_EQ(insideMarked, 0);
    EXPECT_EQ(insideWrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, RepaintTest,
    ::testing::Values(TRepaintCase { "Whole", TDrawingSurface::Whole },
        TRepaintCase { "Middle", { 120, 150, 400, 330 } }, TRepaintCase { "BottomBand", { 0, 500, 520, 520 } },
        TRepaintCase { "OneCell", { 260, 260, 261, 261 } }),
    [](const ::testing::TestParamInfo<TRepaintCase>& info) { return std::string(info.param.Name); });

// Catches uncovering that is served from Qt's copy of the window without running the paint
// handler, or that runs it for more than the uncovered part: the platform's expose event
// names a part of the window, and only the paint box's share of it is repainted, also when
// it comes while a tick's drawing is waiting to be shown.
TEST_F(WindowTest, UncoveringRepaintsTheUncoveredPart)
{
    const ScriptedClock::TUse clock;
    ShowAndSettle();
    for (int tick = 0; tick < 10; ++tick)
        RunTick(Form->Timer1);
    Settle();
    MarkCanvas();
    const auto expected = Copy();
    auto driver = DriverOf(*expected);

    ScriptedClock::Time = 1;
    RunTick(Form->Timer1);
    // Window coordinates; the paint box starts at (27, 18), so the part is (73, 82)-(313, 242).
    QExposeEvent uncovered(QRegion(100, 100, 240, 160));
    QCoreApplication::sendEvent(Form->windowHandle(), &uncovered);
    Settle();
    ScriptedClock::Time = 1;
    driver.Tick();
    driver.Repaint({ 73, 82, 313, 242 });
    ExpectSameFire(*expected);
}

// Catches presentation that runs the paint handler (every tick would then be two passes),
// more than one paint per tick, a first display that does not repaint (the platform asks
// for it), and presentation work while the window is hidden or minimised.
TEST_F(WindowTest, TicksAreShownWithoutRepaintsAndOnlyWhileTheWindowIsShown)
{
    const ScriptedClock::TUse clock;
    const auto expected = Copy();
    auto driver = DriverOf(*expected);
    TPaintCounter counter;
    Form->PaintBox1.installEventFilter(&counter);

    ShowAndSettle();
    driver.Repaint(TDrawingSurface::Whole);
    ExpectSameFire(*expected);
    EXPECT_EQ(counter.Paints, 1);

    // One tick of the window and of the plain model, from the same clock reading.
    const auto tickBoth = [&](std::uint32_t time) {
        ScriptedClock::Time = time;
        RunTick(Form->Timer1);
        Settle();
        ScriptedClock::Time = time;
        driver.Tick();
    };
    for (int tick = 1; tick <= 3; ++tick) {
        tickBoth(100u * tick);
        EXPECT_EQ(counter.Paints, 1 + tick);
    }
    ExpectSameFire(*expected);

    Form->showMinimized();
    Settle();
    const int paintsMinimised = counter.Paints;
    tickBoth(400);
    EXPECT_EQ(counter.Paints, paintsMinimised);
    ExpectSameFire(*expected);
    Form->hide();
    Settle();
    const int paintsHidden = counter.Paints;
    tickBoth(500);
    EXPECT_EQ(counter.Paints, paintsHidden);
    // The ticks go on: the canvas is drawn on even though nothing is shown.
    ExpectSameFire(*expected);
}

// Catches a canvas shown smoothed, shown one device pixel off, or leaving part of the box
// out (at fractional scales Qt's painter would show it on the top-left 520 x 520 device
// pixels only): every device pixel of the box in the window's backing store shows the cell
// under its centre, and there are as many as the box is wide and high at this scale; the
// same in a grab of the box, which paints into a picture of its own instead of the backing
// store. CTest runs this at scale factors 1, 1.25, 1.5, 1.75, 2 and 3.
TEST_F(WindowTest, CanvasFillsTheBoxAtEveryScale)
{
    ShowAndSettle();
    for (int tick = 0; tick < 10; ++tick)
        RunTick(Form->Timer1);
    PaintCellPattern(Canvas());
    Form->PaintBox1.Present();
    Settle();
    // The window's backing store, in device pixels, is what the platform is given to show.
    QPaintDevice* store = Form->backingStore()->paintDevice();
    ASSERT_EQ(store->devType(), QInternal::Image);
    const QImage shown = static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
    const qreal ratio = Form->devicePixelRatioF();
    const QPoint origin = Form->PaintBox1.mapTo(Form.get(), QPoint(0, 0));
    const QRect area = DeviceArea(origin, ratio);
    ASSERT_TRUE(shown.rect().contains(area)) << "the window's picture is too small at " << ratio;
    const TShownCount count = CompareShownBox(
        origin, ratio, area, [&](int x, int y) { return shown.pixel(x, y); },
        [&](int x, int y, std::uint32_t colour) { return colour == Canvas().Pixel(x, y); });
    EXPECT_EQ(count.Wrong, 0) << "of " << count.InBox << " at device pixel ratio " << ratio;
    const int side = static_cast<int>(std::lround(TDrawingSurface::Width * ratio));
    EXPECT_NEAR(count.InBox, side * side, 2 * side) << "at device pixel ratio " << ratio;

    // The grab repaints nothing: it paints what the last present asked to show.
    const QImage grabbed = Form->PaintBox1.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect grabArea = DeviceArea(QPoint(0, 0), ratio).intersected(grabbed.rect());
    const TShownCount inGrab = CompareShownBox(
        QPoint(0, 0), ratio, grabArea, [&](int x, int y) { return grabbed.pixel(x, y); },
        [&](int x, int y, std::uint32_t colour) { return colour == Canvas().Pixel(x, y); });
    EXPECT_EQ(inGrab.Wrong, 0) << "of " << inGrab.InBox << " in the grab at device pixel ratio " << ratio;
    EXPECT_NEAR(inGrab.InBox, side * side, 2 * side) << "in the grab at device pixel ratio " << ratio;
}

// The sunken frame around the fire is whole at every scale: each of its four edges is one
// unbroken line in the window's device pixels, dark at the top and left, light at the bottom
// and right, within a pixel of where the frame's edge falls at that scale. At fractional
// scales Qt's own frame loses its right and bottom lines.
TEST_F(WindowTest, BevelIsWholeAtEveryScale)
{
    ShowAndSettle();
    QPaintDevice* store = Form->backingStore()->paintDevice();
    ASSERT_EQ(store->devType(), QInternal::Image);
    const QImage shown = static_cast<QImage*>(store)->convertToFormat(QImage::Format_RGB32);
    const qreal ratio = Form->devicePixelRatioF();
    const QRectF edges(QRectF(Form->Bevel1.geometry()).topLeft() * ratio, QSizeF(Form->Bevel1.size()) * ratio);
    const QRgb dark = Form->Bevel1.palette().color(QPalette::Dark).rgb();
    const QRgb light = Form->Bevel1.palette().color(QPalette::Light).rgb();
    ASSERT_NE(dark, light);
    // The span of an edge, short of the corners.
    const int fromX = static_cast<int>(std::ceil(edges.left())) + 3,
              toX = static_cast<int>(std::floor(edges.right())) - 4;
    const int fromY = static_cast<int>(std::ceil(edges.top())) + 3,
              toY = static_cast<int>(std::floor(edges.bottom())) - 4;
    const auto rowIs = [&](int y, QRgb colour) {
        for (int x = fromX; x <= toX; ++x)
            if (shown.pixel(x, y) != colour)
                return false;
        return true;
    };
    const auto columnIs = [&](int x, QRgb colour) {
        for (int y = fromY; y <= toY; ++y)
            if (shown.pixel(x, y) != colour)
                return false;
        return true;
    };
    // Whether a line of the colour lies on a row (or column) within a pixel of the edge.
    const auto lineNear = [&](qreal edge, bool inner, const auto& is, QRgb colour) {
        const int first = static_cast<int>(std::floor(edge)) - (inner ? 2 : 1);
        for (int at = first; at <= first + 3; ++at)
            if (is(at, colour))
                return true;
        return false;
    };
    ASSERT_TRUE(shown.rect().contains(edges.toAlignedRect().adjusted(-2, -2, 2, 2))) << "at " << ratio;
    EXPECT_TRUE(lineNear(edges.top(), false, rowIs, dark)) << "no whole top edge at " << ratio;
    EXPECT_TRUE(lineNear(edges.left(), false, columnIs, dark)) << "no whole left edge at " << ratio;
    EXPECT_TRUE(lineNear(edges.bottom(), true, rowIs, light)) << "no whole bottom edge at " << ratio;
    EXPECT_TRUE(lineNear(edges.right(), true, columnIs, light)) << "no whole right edge at " << ratio;
}
