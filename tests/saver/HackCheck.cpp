// SPDX-License-Identifier: MIT
// Judges what an X window shows while the program draws into it from outside, for the test
// with a real screensaver: waits until the window shows the fire in the square on its
// shorter side, centred and black around, and keeps the last picture it read as a PNG.
//
//   hack_check WINDOW-ID|root FILE.png     exit code 0 when right, 1 when never right

#include "PictureJudge.h"
#include "XcbReply.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: hack_check WINDOW-ID|root FILE.png\n", stderr);
        return 1;
    }
    const TXcbConnection own = ConnectOrSay("hack_check");
    if (!own)
        return 1;
    xcb_connection_t* const connection = own.get();
    const std::uint32_t window = std::string_view(argv[1]) == "root"
        ? FirstScreen(connection)->root
        : static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 0));
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) {
        std::fprintf(stderr, "hack_check: no window %s\n", argv[1]);
        return 1;
    }
    const int width = geometry->width, height = geometry->height, side = std::min(width, height);
    std::vector<std::uint32_t> shot;
    const std::string why
        = WaitForPicture(connection, window, { width, height, side, (width - side) / 2, (height - side) / 2 }, &shot);
    if (!shot.empty()) {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::copy_n(shot.data() + static_cast<std::size_t>(y) * width, width,
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
        image.save(QString::fromLocal8Bit(argv[2]), "PNG");
    }
    if (!why.empty()) {
        std::fprintf(stderr, "hack_check: window %s: %s (picture: %s)\n", argv[1], why.c_str(), argv[2]);
        return 1;
    }
    std::printf("hack_check: window %s, %d x %d, shows the fire in its middle %d x %d, black around (%s)\n", argv[1],
        width, height, side, side, argv[2]);
    return 0;
}
