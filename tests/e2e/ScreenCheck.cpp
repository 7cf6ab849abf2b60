// SPDX-License-Identifier: MIT
// Takes and judges screenshots of the running program for the end-to-end test.
//
//   screen_check caption | size            prints the window's caption, or its client size as WxH
//   screen_check grab WINDOW-ID FILE.png   saves what the X window shows
//   screen_check cut SCREEN.png FILE.png [SCALE]
//                                          finds the one decorated window on a screenshot of a
//                                          plain-coloured desktop, checks that its title bar
//                                          has one button only, and saves its client area
//   screen_check judge FILE.png [later]    checks the picture of the main window; "later"
//                                          leaves the start band's rows out
//   screen_check close-box SCREEN.png      prints where the one framed window's close box is
//   screen_check title-ink SCREEN.png active|inactive
//                                          checks that the frame's caption and close box are
//                                          drawn as those of an active (or inactive) window
//   screen_check locate SCREEN.png [FILE.png|"" [SCALE]]
//                                          finds the paint box on a screenshot, whoever drew
//                                          the frame, prints the client area as X Y W H and
//                                          saves it; at a whole SCALE, the screen's bottom
//                                          may cut the window off
//   screen_check titlebar SCREEN.png HEIGHT [SCALE]
//                                          reads the title bar of HEIGHT pixels above that
//                                          client area: its buttons, the rightmost one's
//                                          middle, and how dark the caption is
//   screen_check live SCREEN.png...        finds the paint box on screenshots taken one after
//                                          the other and checks that no lit part of the fire
//                                          stayed the same on all of them
//
// judge exits with 0 when the picture is right, 1 when it is wrong, and 2 when it is
// right so far but the balls have not lit the fire yet (worth another look a moment later).

#include "FireColours.h"
#include "FireModel.h"
#include "Form1Geometry.h"
#include "XcbReply.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {
constexpr int ClientWidth = Form1ClientWidth;
constexpr int ClientHeight = Form1ClientHeight;
constexpr int AreaLeft = PaintBox1Left;
constexpr int AreaTop = PaintBox1Top;
using namespace FireColours;

int Grab(const char* window, const char* file)
{
    // The window's own contents, not the root window's at its place, which Qt's grab reads:
    // under rootless Xwayland the root window shows nothing.
    const TXcbConnection own = ConnectToDisplay();
    xcb_connection_t* const connection = own.get();
    const auto id = static_cast<xcb_window_t>(std::strtoul(window, nullptr, 0));
    const auto fail = [&](const char* why) {
        std::fprintf(stderr, "screen_check: could not grab window %s into %s: %s\n", window, file, why);
        return 1;
    };
    if (!connection)
        return fail("no X display");
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return fail("no such window");
    const int width = geometry->width;
    const int height = geometry->height;
    const int depth = geometry->depth;
    if (depth != 24)
        return fail("not a window of depth 24");
    const TReply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, static_cast<std::uint16_t>(width),
            static_cast<std::uint16_t>(height), ~0u),
        nullptr));
    if (!image)
        return fail("the window cannot be read");
    // Depth 24 comes as 32-bit 0xRRGGBB pixels, row by row, on the little-endian machines that run the tests.
    const bool whole = xcb_get_image_data_length(image.get()) == width * height * 4;
    const QImage shot = whole
        ? QImage(xcb_get_image_data(image.get()), width, height, width * 4, QImage::Format_RGB32).copy()
        : QImage();
    if (!whole)
        return fail("not 32 bits per pixel");
    if (!shot.save(QString::fromLocal8Bit(file), "PNG"))
        return fail("cannot write the file");
    return 0;
}

// The window is the bounding box of every pixel that differs from the desktop's colour (that
// of at least two corners of the screen: the window may cover one). Client-side decorations add the same border left,
// right and below, and a title bar above, so the client area sits centred at the bottom of that box.
struct TFrame {
    QRect Outline;
    int Border { 0 };
    int TitleBar { 0 };
    QRect ClientArea;
    /// The columns at the right of the title bar that show anything but the bar's own colour,
    /// one rectangle per button, as high as the bar's inner band.
    std::vector<QRect> Buttons;
};

/// The one framed window on a screenshot of a plain desktop, or nothing (and why, on stderr).
std::optional<TFrame> FindFrame(const QImage& shot, double scale, const char* command)
{
    // QT_SCALE_FACTOR scales the client area; the frame is drawn in the surface's own pixels.
    const int clientWidth = static_cast<int>(std::lround(ClientWidth * scale));
    const int clientHeight = static_cast<int>(std::lround(ClientHeight * scale));
    const QRgb corners[] = { shot.pixel(0, 0), shot.pixel(shot.width() - 1, 0), shot.pixel(0, shot.height() - 1),
        shot.pixel(shot.width() - 1, shot.height() - 1) };
    const QRgb desktop = corners[0] == corners[1] || corners[0] == corners[2] ? corners[0] : corners[3];
    // The frame spans the rows and columns in which many pixels differ from the desktop: a
    // pointer that the compositor draws on the desktop is no window.
    constexpr int ManyPixels = 64;
    std::vector<int> inRow(shot.height()), inColumn(shot.width());
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (line[x] != desktop) {
                ++inRow[y];
                ++inColumn[x];
            }
    }
    const auto many = [](int count) { return count >= ManyPixels; };
    const auto firstRow = std::find_if(inRow.begin(), inRow.end(), many);
    const auto lastRow = std::find_if(inRow.rbegin(), inRow.rend(), many);
    const auto firstColumn = std::find_if(inColumn.begin(), inColumn.end(), many);
    const auto lastColumn = std::find_if(inColumn.rbegin(), inColumn.rend(), many);
    TFrame found;
    QRect& frame = found.Outline;
    if (firstRow != inRow.end() && firstColumn != inColumn.end())
        frame = QRect(
            QPoint(static_cast<int>(firstColumn - inColumn.begin()), static_cast<int>(firstRow - inRow.begin())),
            QPoint(static_cast<int>(inColumn.rend() - lastColumn) - 1, static_cast<int>(inRow.rend() - lastRow) - 1));
    const int border = (frame.width() - clientWidth) / 2;
    const int titleBar = frame.height() - clientHeight - border;
    std::printf("%s: window frame %d x %d at (%d, %d), borders of %d, title bar of %d pixels\n", command, frame.width(),
        frame.height(), frame.left(), frame.top(), border, titleBar);
    if (frame.isEmpty() || border < 0 || frame.width() != clientWidth + 2 * border || titleBar <= border) {
        std::fprintf(stderr, "%s: no frame around a client area of %d x %d with a title bar\n", command, clientWidth,
            clientHeight);
        return std::nullopt;
    }
    found.Border = border;
    found.TitleBar = titleBar;
    found.ClientArea = QRect(frame.left() + border, frame.top() + titleBar, clientWidth, clientHeight);
    // The buttons sit at the right of the title bar, past the centred caption: the runs of
    // columns there that show anything but the bar's own colour.
    const int bandTop = frame.top() + 4;
    const int bandBottom = frame.top() + titleBar - 4;
    const int from = frame.left() + frame.width() / 2 + 120;
    const int to = frame.right() - border;
    const QRgb bar = shot.pixel(from, frame.top() + 2);
    bool inButton = false;
    for (int x = from; x < to; ++x) {
        bool ink = false;
        for (int y = bandTop; y < bandBottom; ++y)
            ink = ink || shot.pixel(x, y) != bar;
        if (ink && !inButton)
            found.Buttons.emplace_back(x, bandTop, 1, bandBottom - bandTop);
        else if (ink)
            found.Buttons.back().setRight(x);
        inButton = ink;
    }
    std::printf("%s: %zu button(s) at the right of the title bar\n", command, found.Buttons.size());
    return found;
}

QImage ReadShot(const char* screen, const char* command)
{
    QImage shot = QImage(QString::fromLocal8Bit(screen)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull())
        std::fprintf(stderr, "%s: cannot read %s\n", command, screen);
    return shot;
}

/// The framed window's title bar has exactly one button: a fixed dialog frame closes, and
/// neither minimises nor maximises.
bool CloseBoxAlone(const TFrame& frame, const char* command)
{
    if (frame.Buttons.size() == 1)
        return true;
    std::fprintf(
        stderr, "%s: the title bar shows %zu buttons, not the close box alone\n", command, frame.Buttons.size());
    return false;
}

/// The one framed window, with a dialog's title bar.
std::optional<TFrame> FindDialogFrame(const QImage& shot, double scale, const char* command)
{
    std::optional<TFrame> frame = FindFrame(shot, scale, command);
    return frame && CloseBoxAlone(*frame, command) ? frame : std::nullopt;
}

// The title bar's caption must be drawn in the form's family (Arial, or the stand-in that
// fontconfig gives for it), at the bar's 14 pixels: its ink is as wide as that font draws the
// caption, and not as wide as the painter's default font would (a monospaced one on a bare
// system). The caption is centred between the icon and the close box. Like the rest of the
// frame, it is drawn in the surface's pixels, unscaled.
bool CaptionInForm1sFont(const QImage& shot, const TFrame& found)
{
    const QRect& frame = found.Outline;
    const int border = found.Border, titleBar = found.TitleBar;
    // The bar's own colour, where neither the caption nor a button lies.
    const QRgb bar = shot.pixel(frame.left() + border + 2, frame.top() + 2);
    constexpr int pixels = 14;
    QFont form("Arial");
    form.setStyleHint(QFont::SansSerif);
    form.setPixelSize(pixels);
    // Where fontconfig gives no font, Qt matches none and draws every letter as an empty box,
    // in the program and here alike.
    if (QFontInfo(form).family().isEmpty()) {
        std::fprintf(
            stderr, "cut: fontconfig gives no fonts (FONTCONFIG_FILE=%s)\n", qgetenv("FONTCONFIG_FILE").constData());
        return false;
    }
    QFont fallback;
    fallback.setPixelSize(pixels);
    const int expected = QFontMetrics(form).boundingRect(Form1Caption).width();
    const int otherwise = QFontMetrics(fallback).boundingRect(Form1Caption).width();
    // The icon and the close box each take about 30 of the bar's pixels at either end.
    const int from = frame.left() + border + 36;
    const int to = frame.right() - border - 36;
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        for (int y = frame.top() + border; y < frame.top() + titleBar; ++y)
            if (shot.pixel(x, y) != bar) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    const int ink = first < 0 ? 0 : last - first + 1;
    constexpr int slack = 3;
    std::printf("cut: the caption's ink is %d pixels wide; \"%s\" draws it %d wide, the default font \"%s\" %d\n", ink,
        qPrintable(QFontInfo(form).family()), expected, qPrintable(QFontInfo(fallback).family()), otherwise);
    if (std::abs(expected - otherwise) <= 2 * slack) {
        std::fprintf(
            stderr, "cut: the form's font and the default one draw the caption alike; cannot tell them apart\n");
        return false;
    }
    if (std::abs(ink - expected) > slack) {
        std::fprintf(stderr, "cut: the caption is not drawn in the form's font\n");
        return false;
    }
    return true;
}

int Cut(const char* screen, const char* file, double scale)
{
    const QImage shot = ReadShot(screen, "cut");
    // The caption first: one drawn in empty boxes, wider than the form's font draws it, runs
    // into the part of the bar where the buttons are counted.
    const std::optional<TFrame> frame = shot.isNull() ? std::nullopt : FindFrame(shot, scale, "cut");
    if (!frame || !CaptionInForm1sFont(shot, *frame) || !CloseBoxAlone(*frame, "cut"))
        return 1;
    const QImage client = shot.copy(frame->ClientArea);
    if (!client.save(QString::fromLocal8Bit(file), "PNG")) {
        std::fprintf(stderr, "cut: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

/// Prints the middle of the close box as "X Y", in the screenshot's pixels, on the last line.
int CloseBox(const char* screen)
{
    const QImage shot = ReadShot(screen, "close-box");
    const std::optional<TFrame> frame = shot.isNull() ? std::nullopt : FindDialogFrame(shot, 1.0, "close-box");
    if (!frame)
        return 1;
    const QRect box = frame->Buttons.front();
    std::fprintf(stderr, "close-box: the close box's ink spans columns %d to %d\n", box.left(), box.right());
    return std::printf("%d %d\n", box.center().x(), box.center().y()) < 0;
}

int Lightness(QRgb pixel) { return qGray(pixel); }

/// Whether the caption and the close box are drawn in the ink of an active window (dark) or
/// of an inactive one (grey): judged by the darkest pixel of each, the middle of a stroke.
int TitleInk(const char* screen, std::string_view state)
{
    if (state != "active" && state != "inactive") {
        std::fprintf(stderr, "title-ink: the state is active or inactive, not %.*s\n", static_cast<int>(state.size()),
            state.data());
        return 1;
    }
    const QImage shot = ReadShot(screen, "title-ink");
    const std::optional<TFrame> frame = shot.isNull() ? std::nullopt : FindDialogFrame(shot, 1.0, "title-ink");
    if (!frame)
        return 1;
    const QRect box = frame->Buttons.front();
    // The caption lies between the icon and the close box; the icon is left out.
    const QRect caption(
        QPoint(frame->Outline.left() + frame->Border + 40, box.top()), QPoint(box.left() - 6, box.bottom()));
    const auto darkest = [&](const QRect& part) {
        int least = 255;
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                least = std::min(least, Lightness(shot.pixel(x, y)));
        return least;
    };
    const int captionInk = darkest(caption);
    const int closeInk = darkest(box);
    std::printf("title-ink: the darkest caption pixel has a lightness of %d, the close box's %d (of 255)\n", captionInk,
        closeInk);
    // An active window's ink is black or nearly; an inactive one's a mid grey, which stands
    // out from the bar but is far from black.
    constexpr int DarkAtMost = 64;
    constexpr int GreyFrom = 96;
    const auto is = [&](int ink) { return state == "active" ? ink <= DarkAtMost : ink >= GreyFrom && ink < 224; };
    if (!is(captionInk) || !is(closeInk)) {
        std::fprintf(stderr, "title-ink: the caption and the close box are not drawn as those of an %.*s window\n",
            static_cast<int>(state.size()), state.data());
        return 1;
    }
    return 0;
}

// The colour of each drawable heat value as the screen shows it. Several values share a colour
// (all whites); the hottest reading is kept.
// The paint box on a screenshot: a square of `side` pixels of table colours only, bounded on
// every side by pixels of other colours (the form's), where the screen's bottom may cut it off.
QRect FindPaintBox(const QImage& shot, const std::unordered_map<std::uint32_t, int>& heatOf, int side = DrawSize)
{
    const auto inTable = [&](int x, int y) { return heatOf.contains(shot.pixel(x, y) & 0xFFFFFFu); };
    for (int y = 1; y + 1 < shot.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = inTable(x, y) ? run + 1 : 0;
            if (run != side || (x + 1 < shot.width() && inTable(x + 1, y)))
                continue;
            const int left = x + 1 - side;
            if (left == 0 || x + 1 == shot.width())
                continue;
            const int bottom = std::min(y + side, shot.height());
            bool square = true;
            for (int row = y; row < bottom && square; ++row) {
                const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(row));
                square = !inTable(left - 1, row) && !inTable(left + side, row)
                    && std::all_of(line + left, line + left + side,
                        [&](QRgb pixel) { return heatOf.contains(pixel & 0xFFFFFFu); });
            }
            bool above = false;
            bool below = bottom == shot.height();
            for (int column = left; column < left + side; ++column) {
                above = above || !inTable(column, y - 1);
                below = below || !inTable(column, bottom);
            }
            if (square && above && below)
                return QRect(left, y, side, side);
        }
    }
    return {};
}

// The client area on a screenshot at a whole scale factor, from its paint box; empty if none.
QRect FindClient(const QImage& shot, int scale)
{
    const QRect box = FindPaintBox(shot, HeatOfColour(), DrawSize * scale);
    if (box.isEmpty())
        return {};
    return QRect(box.left() - AreaLeft * scale, box.top() - AreaTop * scale, ClientWidth * scale, ClientHeight * scale);
}

int Locate(const char* screen, const char* file, int scale)
{
    const QImage shot = ReadShot(screen, "screen_check");
    if (shot.isNull())
        return 1;
    const QRect client = FindClient(shot, scale);
    if (client.isEmpty() || client.left() < 0 || client.top() < 0) {
        std::fprintf(stderr, "locate: no paint box of %d x %d with its client area on %s\n", DrawSize * scale,
            DrawSize * scale, screen);
        return 1;
    }
    std::printf("%d %d %d %d\n", client.left(), client.top(), client.width(), client.height());
    if (file && !shot.copy(client).save(QString::fromLocal8Bit(file), "PNG")) {
        std::fprintf(stderr, "locate: cannot write %s\n", file);
        return 1;
    }
    return 0;
}

// The title bar of `height` pixels right above the client area, whoever drew it: the buttons
// at its right, past the caption, the middle of the rightmost one, and how dark the caption's
// darkest pixel is (its grey level, 0 to 255, in the middle of the bar).
int TitleBar(const char* screen, int height, int scale)
{
    const QImage shot = ReadShot(screen, "screen_check");
    if (shot.isNull())
        return 1;
    const QRect client = FindClient(shot, scale);
    if (client.isEmpty() || client.top() - height < 0) {
        std::fprintf(stderr, "titlebar: no client area with a title bar of %d pixels above it on screen\n", height);
        return 1;
    }
    const int top = client.top() - height;
    const int middle = client.left() + client.width() / 2;
    // The bar's own colour, row by row, where neither caption nor button lies.
    const int plain = middle + 150;
    const auto ink = [&](int x, int y) {
        const QRgb a = shot.pixel(x, y);
        const QRgb b = shot.pixel(plain, y);
        return std::abs(qRed(a) - qRed(b)) > 40 || std::abs(qGreen(a) - qGreen(b)) > 40
            || std::abs(qBlue(a) - qBlue(b)) > 40;
    };
    int buttons = 0;
    int runStart = -1;
    int lastLeft = -1;
    int lastRight = -1;
    for (int x = middle + 120; x <= client.right(); ++x) {
        bool inked = false;
        for (int y = top + 2; y < client.top() - 2 && !inked; ++y)
            inked = ink(x, y);
        if (inked && runStart < 0) {
            runStart = x;
            ++buttons;
        }
        if (!inked && runStart >= 0) {
            lastLeft = runStart;
            lastRight = x - 1;
            runStart = -1;
        }
    }
    // What reaches the client area's right edge is the frame's corner or border, not a button.
    buttons -= runStart >= 0;
    int darkest = 255;
    for (int y = top + 2; y < client.top() - 2; ++y)
        for (int x = middle - 120; x < middle + 120; ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    std::printf("titlebar: client at %d %d; %d button(s); close box at %d %d; caption ink %d\n", client.left(),
        client.top(), buttons, lastLeft < 0 ? -1 : (lastLeft + lastRight) / 2, top + height / 2, darkest);
    return 0;
}

// The fire changes all over as the balls move and the heat cools, but for the black and the
// start band, which settles as embers. Over a few seconds a lit pixel here and there may show
// the same colour throughout; a patch of the screen that has stopped updating shows a whole
// cell of lit pixels that never change.
int Live(int count, char* screens[])
{
    constexpr int Cell = 16;
    constexpr int Cells = (DrawSize + Cell - 1) / Cell;
    constexpr int FewestLit = Cell * Cell / 8; // a cell with fewer lit pixels tells nothing
    const auto& heatOf = HeatOfColour();
    const QRgb black = TDrawingSurface::ToDisplay(0) | 0xFF000000u;
    std::vector<QImage> shots;
    QRect box;
    for (int i = 0; i < count; ++i) {
        shots.push_back(ReadShot(screens[i], "live"));
        const QRect found = shots.back().isNull() ? QRect() : FindPaintBox(shots.back(), heatOf);
        if (found.isEmpty() || (i > 0 && found != box)) {
            std::fprintf(stderr, "live: no paint box on %s, or not where it was before\n", screens[i]);
            return 1;
        }
        box = found;
    }
    std::vector<int> lit(Cells * Cells), unchanged(Cells * Cells);
    for (int y = 0; y < BandTop; ++y)
        for (int x = 0; x < DrawSize; ++x) {
            const QRgb first = shots[0].pixel(box.left() + x, box.top() + y) | 0xFF000000u;
            if (first == black)
                continue;
            const int cell = y / Cell * Cells + x / Cell;
            ++lit[cell];
            unchanged[cell] += std::all_of(shots.begin() + 1, shots.end(),
                [&](const QImage& shot) { return (shot.pixel(box.left() + x, box.top() + y) | 0xFF000000u) == first; });
        }
    int frozenCells = 0;
    int litCells = 0;
    int unchangedPixels = 0;
    QRect frozen;
    for (int cell = 0; cell < Cells * Cells; ++cell) {
        unchangedPixels += unchanged[cell];
        if (lit[cell] < FewestLit)
            continue;
        ++litCells;
        if (unchanged[cell] * 10 >= lit[cell] * 9) {
            ++frozenCells;
            frozen |= QRect(cell % Cells * Cell, cell / Cells * Cell, Cell, Cell);
        }
    }
    std::printf("live: %d lit pixels unchanged on all %d screenshots; %d of %d lit cells of %d x %d frozen",
        unchangedPixels, count, frozenCells, litCells, Cell, Cell);
    if (frozenCells > 0)
        std::printf(
            ", within (%d, %d) %d x %d of the box", frozen.left(), frozen.top(), frozen.width(), frozen.height());
    std::printf("\n");
    return frozenCells > 0 ? 1 : 0;
}

int Judge(const char* file, bool anyTime)
{
    const QImage shot = QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "judge: cannot read %s\n", file);
        return 1;
    }
    if (shot.width() != ClientWidth || shot.height() != ClientHeight) {
        std::fprintf(stderr, "judge: the window is %d x %d, not %d x %d\n", shot.width(), shot.height(), ClientWidth,
            ClientHeight);
        return 1;
    }

    const auto& heatOf = HeatOfColour();

    int foreign = 0;
    int lit = 0;
    int hot = 0;
    int bandColumnsLit = 0;
    for (int y = 0; y < DrawSize; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(AreaTop + y)) + AreaLeft;
        for (int x = 0; x < DrawSize; ++x) {
            const auto found = heatOf.find(line[x] & 0xFFFFFFu);
            if (found == heatOf.end()) {
                if (foreign++ < 5)
                    std::fprintf(
                        stderr, "judge: (%d, %d) shows #%06x, no colour of the table\n", x, y, line[x] & 0xFFFFFFu);
                continue;
            }
            if (found->second > 0 && y < BandTop)
                ++lit;
            if (found->second >= Yellow && y < BandTop)
                ++hot;
        }
    }
    const auto* upper = reinterpret_cast<const QRgb*>(shot.constScanLine(AreaTop + BandTop)) + AreaLeft;
    const auto* lower = reinterpret_cast<const QRgb*>(shot.constScanLine(AreaTop + BandTop + 1)) + AreaLeft;
    const auto bandLit = [&](int x) { return (upper[x] & 0xFFFFFFu) != 0 && (lower[x] & 0xFFFFFFu) != 0; };
    int firstLit = -1, lastLit = -1; // of the band's columns
    for (int x = 0; x < DrawSize; ++x)
        if (bandLit(x)) {
            ++bandColumnsLit;
            firstLit = firstLit < 0 ? x : firstLit;
            lastLit = x;
        }
    // Unlit band columns with lit ones on both sides.
    const int bandHolesInside = firstLit < 0 ? 0 : (lastLit - firstLit + 1) - bandColumnsLit;
    std::printf("judge: %d foreign pixels, %d lit and %d yellow to white pixels above the band, %d of %d band "
                "columns lit\n",
        foreign, lit, hot, bandColumnsLit, DrawSize);
    if (foreign > 0)
        return 1;
    // The band glows red and then settles as dark embers within a few ticks, so its width
    // stays lit ("later" leaves it out). A repaint fills its part black and draws only cells
    // above 3 again, and the band cools from its ends inwards, its outermost columns first: a
    // repaint in the first seconds (a compositor's configure, say) leaves a few columns at
    // either end black for good, and never a hole between lit ones.
    constexpr int CooledAtEachEnd = 32;
    const bool bandWhole = firstLit >= 0 && firstLit <= CooledAtEachEnd && lastLit >= DrawSize - 1 - CooledAtEachEnd
        && bandHolesInside == 0;
    if (!bandWhole && !anyTime)
        return 2;
    if (hot < 16 * 100)
        return 2;
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::string_view(argv[1]) == "caption")
        return std::puts(Form1Caption) < 0;
    if (argc == 2 && std::string_view(argv[1]) == "size")
        return std::printf("%dx%d\n", ClientWidth, ClientHeight) < 0;
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "cut") {
        // Fonts are measured with the system's fontconfig, as the program finds them; no
        // display is needed for that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        const QGuiApplication fonts(argc, argv);
        return Cut(argv[2], argv[3], argc == 5 ? std::strtod(argv[4], nullptr) : 1.0);
    }
    if (argc == 4 && std::string_view(argv[1]) == "grab")
        return Grab(argv[2], argv[3]);
    if (argc == 3 && std::string_view(argv[1]) == "judge")
        return Judge(argv[2], false);
    if (argc == 4 && std::string_view(argv[1]) == "judge" && std::string_view(argv[3]) == "later")
        return Judge(argv[2], true);
    if ((argc == 3 || argc == 4 || argc == 5) && std::string_view(argv[1]) == "locate")
        return Locate(argv[2], argc >= 4 && *argv[3] ? argv[3] : nullptr, argc == 5 ? std::atoi(argv[4]) : 1);
    if ((argc == 4 || argc == 5) && std::string_view(argv[1]) == "titlebar")
        return TitleBar(argv[2], std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 1);
    if (argc >= 4 && std::string_view(argv[1]) == "live")
        return Live(argc - 2, argv + 2);
    if (argc == 3 && std::string_view(argv[1]) == "close-box")
        return CloseBox(argv[2]);
    if (argc == 4 && std::string_view(argv[1]) == "title-ink")
        return TitleInk(argv[2], argv[3]);
    std::fputs("usage: screen_check caption | size | grab WINDOW-ID FILE.png | cut SCREEN.png FILE.png [SCALE]\n"
               "       | judge FILE.png [later] | close-box SCREEN.png | title-ink SCREEN.png active|inactive\n"
               "       | locate SCREEN.png [FILE.png|\"\" [SCALE]] | titlebar SCREEN.png HEIGHT [SCALE]\n"
               "       | live SCREEN.png SCREEN.png...\n",
        stderr);
    return 1;
}
