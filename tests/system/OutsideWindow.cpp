// SPDX-License-Identifier: MIT
// An X window of any size for the program to draw into from outside: made, mapped, its id
// printed on standard output, and kept until the process is ended (by SIGTERM, say).
//
//   outside_window WIDTH HEIGHT

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>
#include <xcb/xcb.h>

#include "XcbReply.h"

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: outside_window WIDTH HEIGHT\n", stderr);
        return 1;
    }
    const long width = std::strtol(argv[1], nullptr, 10), height = std::strtol(argv[2], nullptr, 10);
    if (width < 1 || width > 32767 || height < 1 || height > 32767) {
        std::fputs("outside_window: a side lies outside 1 to 32767\n", stderr);
        return 1;
    }
    const TXcbConnection own = ConnectOrSay("outside_window");
    if (!own)
        return 1;
    xcb_connection_t* const connection = own.get();
    const xcb_screen_t* screen = FirstScreen(connection);
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = { screen->black_pixel, 1 }; // black, and no window manager
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, static_cast<std::uint16_t>(width),
        static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(connection, window);
    // A round trip: the window exists and is mapped once its id is printed.
    RoundTrip(connection);
    std::printf("0x%x\n", window);
    std::fflush(stdout);
    for (;;)
        pause();
}
