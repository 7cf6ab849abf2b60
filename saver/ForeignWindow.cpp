// SPDX-License-Identifier: MIT
#include "ForeignWindow.h"

#include "DisplayCheck.h"
#include "PresentLog.h"
#include "XPuts.h"
#include "StartGuard.h"
#include "XcbReply.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <xcb/xcb.h>

namespace {
// Mirrors the canvas, scaled to a centred square, into an X window over a connection of its own.
// Open only connects and records the window's size; the first HandleEvents sees that size as new,
// and Resize then builds the cell map, the picture memory and the puts. After that Show sends
// damaged parts and HandleEvents redraws exposed ones, both through Put, which scales into shared
// memory or into a reusable band of rows. Once State leaves Showing it does not return, and
// drawing stops.
constexpr const char* PlainPuts = "putting plain images";

std::string Hex(std::uint32_t window)
{
    // "0x", eight hex digits and the ending zero take 11 of these bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}
} // namespace

std::unique_ptr<TForeignWindow> TForeignWindow::Open(
    const char* display, std::uint32_t window, std::string& error, bool& noSuchWindow)
{
    noSuchWindow = false;
    int screenNumber = 0;
    std::string refusal;
    xcb_connection_t* connection = ConnectToX(display, &screenNumber, refusal);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        const char* name = display ? display : std::getenv("DISPLAY");
        error = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        if (!refusal.empty())
            error += ": it refused the connection: " + refusal;
        return nullptr;
    }
    // From here the target owns the connection, so the early returns below close it through the
    // destructor.
    std::unique_ptr<TForeignWindow> target(new TForeignWindow());
    target->Connection = connection;
    if (!window) {
        auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screen.rem; ++i)
            xcb_screen_next(&screen);
        window = screen.data->root;
    }
    target->Target = window;

    // Structure events say when the window changes its size and when it goes; exposures,
    // when a part of it must be drawn again. Neither is taken from the window's owner.
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_EXPOSURE;
    // Events are selected before the size is read, so a resize in between still arrives as an
    // event instead of being missed.
    const auto refused = RequestError(
        connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &events));
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (refused || !geometry) {
        error = "no window " + Hex(window) + " on the X display";
        noSuchWindow = true;
        return nullptr;
    }
    if (!TakesCanvasPixels(connection, window, target->Depth)) {
        error = "window " + Hex(window) + " does not take 24-bit true colour pixels";
        return nullptr;
    }
    // Zero differs from a real window's size, so the first HandleEvents calls Resize, which makes
    // the puts.
    target->Width = 0;
    target->Height = 0;
    target->NewWidth = geometry->width;
    target->NewHeight = geometry->height;
    return target;
}

TForeignWindow::~TForeignWindow()
{
    // The segment is detached before the connection closes.
    Puts.reset();
    xcb_disconnect(Connection);
}

bool TForeignWindow::Shared() const { return Puts && Puts->IsShared(); }

int TForeignWindow::Descriptor() const { return xcb_get_file_descriptor(Connection); }

// Empties the queue first and draws afterwards, so a burst of resizes or exposures costs one
// redraw at the last size.
TForeignWindow::TState TForeignWindow::HandleEvents(const TDrawingSurface& canvas)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
        const TReply<xcb_generic_event_t> owned(event);
        // The top bit marks events that a client sent with SendEvent; masking it handles them like
        // the server's own.
        switch (event->response_type & 0x7F) {
        case 0: {
            // A put that crossed the window's end on its way to the server.
            const auto* failure = reinterpret_cast<const xcb_generic_error_t*>(event);
            if ((failure->error_code == XCB_WINDOW || failure->error_code == XCB_DRAWABLE)
                && failure->resource_id == Target)
                State = TState::Destroyed;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (configure->window == Target) {
                NewWidth = configure->width;
                NewHeight = configure->height;
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == Target)
                State = TState::Destroyed;
            break;
        case XCB_EXPOSE: {
            const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
            if (expose->window == Target)
                Exposed
                    = Exposed.United({ expose->x, expose->y, expose->x + expose->width, expose->y + expose->height });
            break;
        }
        default:
            break;
        }
    }
    // xcb_poll_for_event returns null both for an empty queue and for a broken connection, so the
    // two are told apart here.
    if (xcb_connection_has_error(Connection))
        State = TState::ConnectionLost;
    if (State != TState::Showing)
        return State;
    if (NewWidth != Width || NewHeight != Height) {
        Resize(NewWidth, NewHeight, canvas);
        // Resize has redrawn the whole window, which covers the exposures gathered so far.
        Exposed = {};
    } else if (!Exposed.IsEmpty()) {
        Redraw(Exposed, canvas);
        Exposed = {};
        Puts->Finish();
    }
    return State;
}

void TForeignWindow::Resize(int width, int height, const TDrawingSurface& canvas)
{
    Width = width;
    Height = height;
    Place = PlaceSquare(width, height);
    // The map's columns run from 0 to the square's side.
    if (Place.Side != Cells.Columns().End()) {
        const TCellScale scale { static_cast<double>(Place.Side), DrawSize };
        Cells.Fit(0, 0, scale, scale);
        // The server may still be reading the old picture, so its memory is kept until that is
        // done.
        WaitUntilRead();
        Puts.reset();
        Picture.reset();
        Band = {};
        try {
            MakePicture(static_cast<std::size_t>(Place.Side));
        } catch (const std::bad_alloc&) {
            ExitOutOfMemory("the picture of a " + std::to_string(width) + " x " + std::to_string(height) + " window");
        }
    }
    Redraw({ 0, 0, width, height }, canvas);
    Puts->Finish();
}

void TForeignWindow::MakePicture(std::size_t side)
{
    // A whole scaled picture in shared memory only up to the side of an 8K screen's height
    // (75 MB); a bigger window gets its picture a band of rows at a time.
    if (ShmUsable && side <= static_cast<std::size_t>(LargestSharedSide)) {
        Picture = std::make_unique<TMemoryFile>(side * side * sizeof(std::uint32_t));
        Puts = TXPuts::Shared(Connection, Target, { Picture->Descriptor(), 0, Place.Side, Place.Side }, PlainPuts);
        if (!Puts) {
            // What failed once (no extension, a display over TCP) fails again.
            Picture.reset();
            ShmUsable = false;
        }
    }
    if (!Puts) {
        Puts = TXPuts::Plain(Connection, Target, Depth);
        // As many scaled rows as one request can carry, and no more than the picture has.
        const auto rows = std::min(static_cast<std::size_t>(Puts->RowsPerPut(static_cast<int>(side))), side);
        Band.resize(rows * side);
        qCInfo(PresentLog, "putting plain images into X window 0x%x", Target);
    }
}

void TForeignWindow::Redraw(const TPixelRect& area, const TDrawingSurface& canvas)
{
    // In a 1001 x 600 window the square spans columns 200 to 800, leaving strips 200 and 201 wide
    // beside it and empty ones above and below; starting the last strips at right and bottom gives
    // them the odd pixel.
    const int right = Place.Left + Place.Side, bottom = Place.Top + Place.Side;
    TPixelRect border[] = { { 0, 0, Place.Left, Height }, { right, 0, Width, Height },
        { Place.Left, 0, right, Place.Top }, { Place.Left, bottom, right, Height } };
    for (TPixelRect& strip : border)
        strip = strip.Intersected(area);
    Puts->FillBlack(border);
    const TPixelRect inside = area.Intersected({ Place.Left, Place.Top, right, bottom });
    // Put takes picture coordinates, so the square's corner is subtracted: window x 250 with Left
    // 200 is picture x 50.
    if (!inside.IsEmpty())
        Put({ inside.Left - Place.Left, inside.Top - Place.Top, inside.Right - Place.Left, inside.Bottom - Place.Top },
            canvas);
}

void TForeignWindow::Put(const TPixelRect& part, const TDrawingSurface& canvas)
{
    if (part.IsEmpty())
        return;
    if (Puts->IsShared()) {
        auto* picture = static_cast<std::uint32_t*>(Picture->Data());
        // The output starts at the part's own top-left pixel: with side 600, a part at (50, 2)
        // starts at word 1250.
        Cells.Scale(canvas.Bits(), part, picture + std::ptrdiff_t { part.Top } * Place.Side + part.Left, Place.Side);
        Puts->Put(part, Place.Left, Place.Top);
        return;
    }
    const int width = part.Right - part.Left;
    // The band was sized for full-width rows, so a narrower part gets more of them per put: 60,000
    // pixels hold 60 rows of 1000 or 600 rows of 100.
    const int rows = static_cast<int>(Band.size()) / width;
    for (int top = part.Top; top < part.Bottom; top += rows) {
        const TPixelRect band { part.Left, top, part.Right, std::min(top + rows, part.Bottom) };
        const int height = band.Bottom - band.Top;
        Cells.Scale(canvas.Bits(), band, Band.data(), width);
        Puts->PutRows(Band.data(), width, height, Place.Left + band.Left, Place.Top + band.Top);
    }
}

void TForeignWindow::WaitUntilRead()
{
    if (Puts)
        Puts->WaitUntilRead();
}

void TForeignWindow::Show(const TDrawingSurface& canvas, const TDamage& damage)
{
    // Side is 0 until the first HandleEvents has placed the picture, and Puts is null until then.
    if (State != TState::Showing || Place.Side == 0)
        return;
    // Below side 520 there are fewer pixels than cells, so a run can map to no pixel at all; Put
    // skips it.
    damage.ForEachRun([&](const TPixelRect& run) { Put(Cells.PixelsOf(run), canvas); });
    Puts->Finish();
}
