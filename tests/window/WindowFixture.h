// SPDX-License-Identifier: MIT
#pragma once

// A fresh main window per test, with its timer stopped so that the test drives every tick
// itself, and helpers to compare the window's fire with the plain model run step by step.

#include "FireHarness.h"
#include "TimerProbe.h"
#include "Unit1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QObject>
#include <QRect>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

/// Counts the paint events that reach a widget.
class TPaintCounter : public QObject {
public:
    int Paints { 0 };
    bool eventFilter(QObject*, QEvent* event) override
    {
        Paints += event->type() == QEvent::Paint;
        return false;
    }
};

/// Checks that a window's frame stands where a window is first shown on `area`, the screen's
/// free area: centred, except that a frame too wide or too high for the area has its left or
/// top edge on the area's, so that its title bar can be reached.
inline void ExpectPlacedOn(const QRect& frame, const QRect& area)
{
    if (frame.width() <= area.width())
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << "not centred across";
    else
        EXPECT_EQ(frame.left(), area.left()) << "wider than the screen, and not at its left edge";
    if (frame.height() <= area.height())
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << "not centred up and down";
    else
        EXPECT_EQ(frame.top(), area.top()) << "higher than the screen, and not at its top edge";
}

class WindowTest : public ::testing::Test {
protected:
    std::unique_ptr<TForm1> Form { std::make_unique<TForm1>() };

    void SetUp() override { Form->Timer1.SetEnabled(false); }

    /// Shows the window and handles everything that showing it brings about.
    void ShowAndSettle()
    {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Settle();
    }

    /// Handles every event that is waiting, including the paints they lead to.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    /// Asks for a repaint of a part of the box (in canvas pixels, the box's logical pixels at
    /// scale 1) as the platform does, with an expose event of that part of the window, and
    /// handles what it brings about.
    void Expose(const TPixelRect& part)
    {
        const QPoint at = Form->PaintBox1.mapTo(Form.get(), QPoint(0, 0));
        QExposeEvent exposed(
            QRegion(at.x() + part.Left, at.y() + part.Top, part.Right - part.Left, part.Bottom - part.Top));
        QCoreApplication::sendEvent(Form->windowHandle(), &exposed);
        Settle();
    }

    TDrawingSurface& Canvas() { return Form->PaintBox1.Canvas(); }

    /// The window's fire copied into a plain model, to run the expected steps on.
    std::unique_ptr<TTestFire> Copy()
    {
        auto fire = std::make_unique<TTestFire>();
        fire->Palette = Form->Palette;
        fire->WriteHeat([&](THeatField& h) { h = Form->Heat; });
        fire->Balls = Form->Balls;
        fire->Surface = Canvas();
        fire->Model = Form->ModelIndex();
        return fire;
    }

    /// The driver of the window's handlers over `fire`, starting from the window's flags.
    TDriver<TTestFire> DriverOf(TTestFire& fire) { return { fire, Form->BallsOn, Form->ClearPending }; }

    void ExpectSameFire(const TTestFire& expected)
    {
        EXPECT_TRUE(Form->Heat == expected.Heat);
        EXPECT_TRUE(Form->Balls == expected.Balls);
        EXPECT_EQ(CountDifferentPixels(Canvas(), expected.Surface), 0);
    }

    static int CountDifferentPixels(const TDrawingSurface& a, const TDrawingSurface& b)
    {
        int different = 0;
        for (int y = 0; y < TDrawingSurface::Height; ++y)
            for (int x = 0; x < TDrawingSurface::Width; ++x)
                different += a.Pixel(x, y) != b.Pixel(x, y);
        return different;
    }

    /// Paints every pixel of the canvas in a colour that the fire never draws.
    void MarkCanvas()
    {
        std::uint32_t* pixels = Canvas().Bits();
        std::fill(pixels, pixels + TDrawingSurface::Width * TDrawingSurface::Height, Marker);
    }

    static constexpr std::uint32_t Marker = 0xFF123456u;
};
