// SPDX-License-Identifier: MIT
#include "PictureJudge.h"

#include "FireColours.h"

#include "FireModel.h"
#include "XcbReply.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace {
using namespace FireColours;

} // namespace

// Collects every fault into one text, so an empty result means the picture passed. Each check
// counts all its failures but describes only the first. The later checks look at one colour per
// cell, so a picture that passes the outline check is first reduced from scaled pixels to cells.
// The shot must hold Width * Height pixels and the square must lie inside them, as nothing here
// checks either.
std::string JudgePicture(const std::vector<std::uint32_t>& shot, const TExpected& e)
{
    std::ostringstream why;
    // The top byte is masked off because only the low 24 bits carry the colour.
    const auto at = [&](int x, int y) { return shot[static_cast<std::size_t>(y) * e.Width + x] & 0xFFFFFFu; };
    int outsideLit = 0;
    for (int y = 0; y < e.Height; ++y)
        for (int x = 0; x < e.Width; ++x) {
            const bool inside = x >= e.Left && x < e.Left + e.Side && y >= e.Top && y < e.Top + e.Side;
            if (!inside && at(x, y) != 0 && outsideLit++ == 0)
                why << "(" << x << ", " << y << ") outside the square is #" << std::hex << at(x, y) << std::dec << "; ";
        }
    if (outsideLit)
        why << outsideLit << " pixels outside the square are not black; ";

    // The cell under scaled pixel x's centre, (x + 1/2) * 520 / side, rounded up less one: a
    // centre on the edge between two cells shows the one on its left. Each cell's colour is
    // read at the first scaled pixel that shows it.
    const auto cellOf = [&](int x) {
        // Twice the centre keeps the sum in whole numbers. With side 780, pixel 1 has its centre
        // at exactly 1.0 cells: 3 * 520 = 1560, (1560 + 1559) / 1560 = 1, less one is cell 0, the
        // left one.
        const long long twice = (2 * static_cast<long long>(x) + 1) * DrawSize;
        return static_cast<int>((twice + 2 * e.Side - 1) / (2 * e.Side)) - 1;
    };
    // Walking down from the right lets the lowest pixel of each cell be written last and stay. A
    // side below 520 leaves some cells at -1, and these are taken as black below.
    std::vector<int> firstOf(DrawSize, -1);
    for (int x = e.Side - 1; x >= 0; --x)
        firstOf[cellOf(x)] = x;
    std::vector<std::uint32_t> cells(DrawSize * DrawSize);
    for (int cy = 0; cy < DrawSize; ++cy)
        for (int cx = 0; cx < DrawSize; ++cx)
            cells[cy * DrawSize + cx]
                = firstOf[cx] < 0 || firstOf[cy] < 0 ? 0 : at(e.Left + firstOf[cx], e.Top + firstOf[cy]);
    // A cell's pixels must all equal its first one, so smoothing between cells or a misplaced cell
    // border shows up here.
    int unlike = 0;
    for (int y = 0; y < e.Side; ++y)
        for (int x = 0; x < e.Side; ++x)
            if (at(e.Left + x, e.Top + y) != cells[cellOf(y) * DrawSize + cellOf(x)] && unlike++ == 0)
                why << "scaled pixel (" << x << ", " << y << ") differs from its cell (" << cellOf(x) << ", "
                    << cellOf(y) << "); ";
    if (unlike)
        why << unlike << " scaled pixels differ from their cell; ";

    int foreign = 0, hot = 0, bandLit = 0;
    for (int cy = 0; cy < DrawSize; ++cy)
        for (int cx = 0; cx < DrawSize; ++cx) {
            const auto found = HeatOfColour().find(cells[cy * DrawSize + cx]);
            if (found == HeatOfColour().end()) {
                if (foreign++ == 0)
                    why << "cell (" << cx << ", " << cy << ") is #" << std::hex << cells[cy * DrawSize + cx] << std::dec
                        << ", no colour of the table; ";
                continue;
            }
            // Heat in the band itself is left out, so that a burning band cannot pass for balls.
            hot += found->second >= Yellow && cy < BandTop;
        }
    // A column counts only if both of the band's rows are lit in it, and all 520 columns must
    // count.
    for (int cx = 0; cx < DrawSize; ++cx)
        bandLit += cells[BandTop * DrawSize + cx] != 0 && cells[(BandTop + 1) * DrawSize + cx] != 0;
    if (foreign)
        why << foreign << " cells in colours not of the table; ";
    // Each ball's rings cover about 200 cells, drawn white on the next tick.
    if (hot < BallCount * 100)
        why << "only " << hot << " yellow to white cells above the band; ";
    if (bandLit < DrawSize)
        why << "only " << bandLit << " band columns lit; ";
    return why.str();
}

std::vector<std::uint32_t> ReadBack(xcb_connection_t* connection, std::uint32_t window, int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // In bands, so that no reply grows beyond what one may carry.
    for (int top = 0; top < height; top += 256) {
        // The last band takes what remains: 600 rows are read as 256, 256 and 88.
        const int rows = std::min(256, height - top);
        const TReply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<std::int16_t>(top),
                static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(rows), ~0u),
            nullptr));
        // X refuses to read a window that is not viewable, which gives no reply. The length test
        // demands four bytes per pixel before the copy relies on them. One failed band discards
        // the whole picture.
        if (!image || xcb_get_image_data_length(image.get()) < width * rows * 4)
            return {};
        std::memcpy(pixels.data() + static_cast<std::size_t>(top) * width, xcb_get_image_data(image.get()),
            static_cast<std::size_t>(width) * rows * 4);
    }
    return pixels;
}

std::string WaitForPicture(
    xcb_connection_t* connection, std::uint32_t window, const TExpected& expected, std::vector<std::uint32_t>* last)
{
    using namespace std::chrono_literals;
    std::string why;
    for (int tries = 0; tries < 200; ++tries) {
        auto shot = ReadBack(connection, window, expected.Width, expected.Height);
        why = shot.empty() ? "the window cannot be read back" : JudgePicture(shot, expected);
        // Moved only after judging, which still needs the pixels. An unreadable window leaves
        // `last` empty.
        if (last)
            *last = std::move(shot);
        if (why.empty())
            return why;
        std::this_thread::sleep_for(100ms);
    }
    return why;
}
