// SPDX-License-Identifier: MIT
// Where the main window is first shown on a real X server's screen, whose size and scale
// factor CTest picks (tests/e2e/CMakeLists.txt): a window taller than the screen once went
// above its top edge, title bar and all.

#include "WindowFixture.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

namespace {
// Catches a window centred off the screen's top or left edge where the screen is too small
// for it, or not centred where it fits.
TEST_F(WindowTest, FirstShownOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ShowAndSettle();
    const QRect area = Form->screen()->availableGeometry();
    ExpectPlacedOn(Form->frameGeometry(), area);
    // Where the X server has it, not only where Qt thinks it is, in device pixels.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(Form->windowHandle()->winId());
    const xcb_window_t root = FirstScreen(connection)->root;
    const TReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    ASSERT_TRUE(at);
    const qreal ratio = Form->devicePixelRatioF();
    EXPECT_GE(at->dst_y, std::lround(area.top() * ratio));
    EXPECT_GE(at->dst_x, std::lround(area.left() * ratio));
    EXPECT_NEAR(at->dst_y, Form->geometry().top() * ratio, 1);
    EXPECT_NEAR(at->dst_x, Form->geometry().left() * ratio, 1);
}
} // namespace
