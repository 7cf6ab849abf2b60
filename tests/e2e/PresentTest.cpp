// SPDX-License-Identifier: MIT
// The paint box on a real X server (Xvfb), where each tick goes straight from the canvas to
// the X window and Qt paints only repaints: what the server shows is read back from the
// window and compared with the canvas, pixel for pixel.

#include "ScaledBox.h"
#include "Unit1.h"
#include "WindowFixture.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include <xcb/xcb.h>

namespace {
class PresentTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ShowAndSettle();
        Form->PaintBox1.installEventFilter(&Counter);
    }

    /// Where the canvas does not match what the X server shows of the box: the number of
    /// device pixels of the box that do not show their cell, inside `part` (in canvas pixels)
    /// as `inside` has it and outside it as `outside` has it. At a fractional scale, a part
    /// given in device pixels by the X server takes in the logical pixels it touches, so
    /// there the ring of cells around `part` may show either.
    int CellsShownWrong(const TDrawingSurface& inside, const TDrawingSurface& outside, const TPixelRect& part)
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11->connection();
        const qreal ratio = Form->devicePixelRatioF();
        const QPoint origin = Form->PaintBox1.mapTo(Form.get(), QPoint(0, 0));
        const QRect area = DeviceArea(origin, ratio);
        // The puts go on the presenter's own connection: once the server has read them, and
        // since it handles a client's requests in order, this reads what every put and flush
        // made so far has left.
        Form->PaintBox1.GetCanvasReady();
        const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
            static_cast<xcb_drawable_t>(Form->windowHandle()->winId()), static_cast<std::int16_t>(area.left()),
            static_cast<std::int16_t>(area.top()), static_cast<std::uint16_t>(area.width()),
            static_cast<std::uint16_t>(area.height()), ~0u);
        const TReply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, cookie, nullptr));
        if (!image || xcb_get_image_data_length(image.get()) != area.width() * area.height() * 4) {
            ADD_FAILURE() << "could not read the box back from the X server";
            return -1;
        }
        const auto* shown = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const TShownCount count = CompareShownBox(
            origin, ratio, area, [&](int x, int y) { return shown[(y - area.top()) * area.width() + x - area.left()]; },
            [&](int x, int y, std::uint32_t colour) {
                if (part.Contains(x, y))
                    return colour == inside.Pixel(x, y);
                const bool ring = ratio != std::floor(ratio)
                    && TPixelRect { part.Left - 1, part.Top - 1, part.Right + 1, part.Bottom + 1 }.Contains(x, y);
                return colour == outside.Pixel(x, y) || (ring && colour == inside.Pixel(x, y));
            });
        const int side = static_cast<int>(std::lround(TDrawingSurface::Width * ratio));
        EXPECT_NEAR(count.InBox, side * side, 2 * side);
        return count.Wrong;
    }

    int CellsShownWrong() { return CellsShownWrong(Canvas(), Canvas(), TDrawingSurface::Whole); }

    /// Has the X server close every connection of its clients but Qt's, which in this test's
    /// own server leaves the presenter's; the number of connections closed. Each is named by
    /// its first resource (a client's resource ids lie above a base of its own, and xcb hands
    /// out base + 1 first).
    static int KillConnectionsButQts()
    {
        xcb_connection_t* qt = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const xcb_setup_t* setup = xcb_get_setup(qt);
        const std::uint32_t step = setup->resource_id_mask + 1;
        int killed = 0;
        for (std::uint32_t base = step; base != 0 && base < 64 * step; base += step) {
            if (base == setup->resource_id_base)
                continue;
            killed += !RequestError(qt, xcb_kill_client_checked(qt, base | 1));
        }
        return killed;
    }

    TPaintCounter Counter;
};

// Catches ticks that do not reach the screen as drawn: a put at the wrong place, in the wrong
// pixel format, scaled wrongly or from a stale canvas. Where a canvas pixel is a whole square
// of device pixels, the ticks must not go through Qt's paint events (each one a paint, a
// copy of the box and a flush); at fractional scales they go through a paint of the parts
// drawn on. CTest runs this at scale factors 1, 1.25, 1.5, 1.75, 2 and 3.
TEST_F(PresentTest, EveryTickReachesTheScreenExactly)
{
    const qreal ratio = Form->PaintBox1.devicePixelRatioF();
    const bool straight = ratio == std::floor(ratio);
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        const int paints = Counter.Paints;
        RunTick(Form->Timer1);
        if (straight) {
            EXPECT_EQ(CellsShownWrong(), 0) << "the tick is not on the screen before any event is handled";
        }
        Settle();
        EXPECT_EQ(Counter.Paints, paints + (straight ? 0 : 1));
        EXPECT_EQ(CellsShownWrong(), 0);
    }
    // A different colour in every cell shows any cell put one device pixel off.
    PaintCellPattern(Canvas());
    Form->PaintBox1.Present();
    Settle();
    EXPECT_EQ(CellsShownWrong(), 0) << "in a canvas of a different colour in every cell";
}

// Catches a presenter that goes on putting into a connection that the X server has closed,
// or that takes the program down with it: the screen would keep showing the last tick. The
// ticks go on reaching the screen, through Qt's paints.
TEST_F(PresentTest, TicksReachTheScreenAfterThePresentersConnectionCloses)
{
    const qreal ratio = Form->PaintBox1.devicePixelRatioF();
    if (ratio != std::floor(ratio))
        GTEST_SKIP() << "Qt shows the ticks at this scale";
    RunTick(Form->Timer1);
    ASSERT_EQ(CellsShownWrong(), 0);
    RunTick(Form->Timer1); // its reply still unread
    ASSERT_EQ(KillConnectionsButQts(), 1);
    const int paints = Counter.Paints;
    for (int tick = 1; tick <= 3; ++tick) {
        SCOPED_TRACE(tick);
        RunTick(Form->Timer1);
        Settle();
        EXPECT_EQ(CellsShownWrong(), 0);
    }
    EXPECT_GE(Counter.Paints, paints + 3);
}

// Catches uncovering answered from Qt's copy of the window, which the ticks no longer keep
// up to date, or a repaint shown beyond its part: once a window that covered part of the box
// goes away, that part shows the canvas as the repaint left it, the rest of the box still
// what the last tick showed, and the next tick the whole canvas again.
TEST_F(PresentTest, UncoveringShowsTheCanvasAsRepainted)
{
    for (int tick = 0; tick < 20; ++tick)
        RunTick(Form->Timer1);
    Settle();
    const auto lastShown = std::make_unique<TDrawingSurface>(Canvas());
    ASSERT_EQ(CellsShownWrong(), 0);

    // A window of its own over part of the box, placed and stacked by the X server alone.
    const TPixelRect part { 100, 120, 300, 270 };
    QWidget cover(nullptr, Qt::ToolTip | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    const QPoint origin = Form->PaintBox1.mapToGlobal(QPoint(0, 0));
    cover.setGeometry(origin.x() + part.Left, origin.y() + part.Top, part.Right - part.Left, part.Bottom - part.Top);
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    Settle();
    const int paints = Counter.Paints;
    cover.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Counter.Paints > paints; }));
    Settle();
    EXPECT_EQ(CellsShownWrong(Canvas(), *lastShown, part), 0);

    RunTick(Form->Timer1);
    Settle();
    EXPECT_EQ(CellsShownWrong(), 0);
}

// Catches drawing on the canvas while the X server may still be reading the last tick from
// it, which would show parts of two ticks at once: with the server held by another client,
// the tick's puts wait in the queue, and the next tick must wait until the server has let go
// before its handler draws, since the pass itself never waits. (A repaint waits too, but
// here Qt's own painting waits for the held server before the paint event, so this cannot
// show whether the box does.)
TEST_F(PresentTest, DrawingAgainWaitsUntilTheServerHasReadTheTick)
{
    if (Form->PaintBox1.devicePixelRatioF() != 1)
        GTEST_SKIP() << "scaled, the ticks go through Qt's paints";
    // The first tick sets up the way to the screen, which needs the server's replies.
    RunTick(Form->Timer1);
    Settle();
    Form->PaintBox1.GetCanvasReady();

    const TXcbConnection other = ConnectToDisplay();
    ASSERT_TRUE(other);
    xcb_grab_server(other.get());
    RoundTrip(other.get()); // the grab holds
    RunTick(Form->Timer1);

    // Whether the server had let go once the tick's handler had drawn: the probe is connected
    // after the window's own slots, so it runs when they are done.
    std::atomic<bool> released { false };
    std::optional<bool> drewAfterRelease;
    const QMetaObject::Connection probe = QObject::connect(&Form->Timer1, &TTimer::Tick, [&] {
        if (!drewAfterRelease)
            drewAfterRelease = released.load();
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        xcb_ungrab_server(other.get());
        xcb_flush(other.get());
    });
    RunTick(Form->Timer1);
    releaser.join();
    QObject::disconnect(probe);
    ASSERT_TRUE(drewAfterRelease.has_value());
    EXPECT_TRUE(*drewAfterRelease) << "the canvas was drawn on while the server had not read the tick";
    EXPECT_EQ(CellsShownWrong(), 0);
}
} // namespace
