// SPDX-License-Identifier: MIT
#include "XPuts.h"

#include "PresentLog.h"
#include "XcbReply.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {
/// Whether a checked request went through; an error is logged with what was being done.
bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie, const char* what, const char* fallback)
{
    // The cookie must come from a `_checked` request. The error of an unchecked one goes to the
    // connection's event queue instead, where this call would not find it.
    const auto error = RequestError(connection, cookie);
    if (error)
        qCInfo(PresentLog, "X error %d while %s; %s", error->error_code, what, fallback);
    return !error;
}

/// RENDER's picture format for `visual`, or 0 where the server has none.
std::uint32_t FormatOfVisual(const xcb_render_query_pict_formats_reply_t& formats, xcb_visualid_t visual)
{
    // Visual ids are unique across the server's screens, so the first match settles it. The 0
    // returned otherwise is never a valid X id, which lets ScaleUp use it to mean "no format".
    for (auto s = xcb_render_query_pict_formats_screens_iterator(&formats); s.rem; xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return 0;
}
} // namespace

// The answer is reached by elimination: both replies must arrive, then byte order, then pixel
// size, then the colour masks of the window's visual. Any step that does not hold gives false.
bool TakesCanvasPixels(xcb_connection_t* connection, std::uint32_t window, std::uint8_t& depth)
{
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!geometry || !attributes)
        return false;
    // Set before the remaining checks, so the caller has the window's depth even when the answer
    // is false. It is left untouched only when one of the replies is missing.
    depth = geometry->depth;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // The pixels are written as native 32-bit words and the server reads the memory without
    // swapping, so both ends must be little-endian. 0xRRGGBB then lies in memory as the bytes BB,
    // GG, RR, 00.
    if (std::endian::native != std::endian::little || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool wholeWords = false;
    // Depth counts the bits that carry colour, not the bits stored: a server may keep depth 24 in
    // three bytes or in four. Only four match the picture's rows, which hold one 32-bit word a
    // pixel.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            wholeWords = f.data->bits_per_pixel == 32;
    if (!wholeWords)
        return false;
    // The window's attributes give only a visual id, so the masks are looked up in the
    // connection's setup data. The matching visual decides the result either way, and the search
    // ends there.
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == attributes->visual)
                    return d.data->depth == depth && v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u
                        && v.data->blue_mask == 0xFFu
                        && (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                            || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
    return false;
}

// Requirements are tested before anything is made on the server. From then on `puts` owns each
// resource as it appears, so every early return releases what exists through the destructor. The
// connection stays the caller's, whether this succeeds or returns null. A scale of 1 or less skips
// ScaleUp.
std::unique_ptr<TXPuts> TXPuts::Shared(
    xcb_connection_t* connection, std::uint32_t window, const TSharedPicture& picture, const char* fallback, int scale)
{
    // The memory goes to the server as a file descriptor, which only a Unix socket carries;
    // over TCP, sending one would break the connection.
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0
        || address.ss_family != AF_UNIX) {
        qCInfo(PresentLog, "the X server is not on this machine's Unix socket; %s", fallback);
        return nullptr;
    }
    // This points into xcb's own cache for the connection, so it is not wrapped in TReply and must
    // not be freed. `present` is checked before the version is asked for, because xcb shuts down a
    // connection on which a request of an absent extension is sent.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    const TReply<xcb_shm_query_version_reply_t> version(extension && extension->present
            ? xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr)
            : nullptr);
    // Version 1.2 takes the memory as a file descriptor, which the kernel frees with the
    // last process that maps it, however the program ends.
    if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2)) {
        qCInfo(PresentLog, "the X server lacks MIT-SHM 1.2; %s", fallback);
        return nullptr;
    }
    std::unique_ptr<TXPuts> puts(new TXPuts());
    puts->Connection = connection;
    puts->Target = window;
    puts->Offset = picture.Offset;
    puts->PictureWidth = picture.Width;
    puts->PictureHeight = picture.Height;
    if (!TakesCanvasPixels(connection, window, puts->Depth)) {
        qCInfo(PresentLog, "window 0x%x does not take the canvas's pixels as they are; %s", window, fallback);
        return nullptr;
    }
    // The connection closes the descriptor it sends, so it gets a copy of its own.
    const int file = picture.Descriptor >= 0 ? dup(picture.Descriptor) : -1;
    // Covers both a picture without a descriptor and a dup that failed.
    if (file < 0) {
        qCInfo(PresentLog, "the picture is in no memory file; %s", fallback);
        return nullptr;
    }
    const std::uint32_t segment = xcb_generate_id(connection);
    // The final 1 attaches the segment read-only: the server may read the picture but not write to
    // it.
    if (!Succeeded(
            connection, xcb_shm_attach_fd_checked(connection, segment, file, 1), "attaching the picture", fallback))
        return nullptr;
    // Stored only once the attach has succeeded, so the destructor never detaches an id the server
    // does not know.
    puts->Segment = segment;
    if (!puts->MakeContext(true, fallback))
        return nullptr; // the destructor detaches the segment
    qCInfo(PresentLog, "presenting straight to X window 0x%x through MIT-SHM", window);
    if (scale > 1) {
        // Comes last because it needs the segment, offset, depth and picture size set above.
        if (!puts->ScaleUp(scale, fallback))
            return nullptr;
        qCInfo(PresentLog, "scaled up %d times by the X server's RENDER extension", scale);
    }
    return puts;
}

// Sets up no segment and no picture size, so the result serves PutRows and FillBlack, not Put. It
// makes no round trip and never returns null. The depth is taken on trust from the caller, and an
// error from making the context would arrive as an event on the connection.
std::unique_ptr<TXPuts> TXPuts::Plain(xcb_connection_t* connection, std::uint32_t window, std::uint8_t depth)
{
    std::unique_ptr<TXPuts> puts(new TXPuts());
    puts->Connection = connection;
    puts->Target = window;
    puts->Depth = depth;
    // A null `fallback` is fine here, since only the checked path logs it.
    puts->MakeContext(false, nullptr);
    return puts;
}

bool TXPuts::MakeContext(bool checked, const char* fallback)
{
    const std::uint32_t context = xcb_generate_id(Connection);
    // The protocol reads these in ascending order of their mask bits, foreground first, whatever
    // order Mask names them in.
    const std::uint32_t values[] = { 0, 0 }; // black in a true colour visual, no exposure events
    constexpr std::uint32_t Mask = XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES;
    if (!checked)
        xcb_create_gc(Connection, context, Target, Mask, values);
    else if (!Succeeded(Connection, xcb_create_gc_checked(Connection, context, Target, Mask, values),
                 "making a graphics context", fallback))
        return false;
    Context = context;
    return true;
}

// Builds a chain that Put later drives: the picture's pixmap, a RENDER picture of it carrying the
// scaling transform, and a RENDER picture of the window. An id whose creation fails is set back to
// 0, so the destructor frees only what the server really made.
bool TXPuts::ScaleUp(int scale, const char* fallback)
{
    // Version 0.6 brought transformed pictures; the default filter samples the nearest pixel.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(Connection, &xcb_render_id);
    const TReply<xcb_render_query_version_reply_t> version(extension && extension->present
            ? xcb_render_query_version_reply(Connection, xcb_render_query_version(Connection, 0, 11), nullptr)
            : nullptr);
    if (!version || (version->major_version == 0 && version->minor_version < 6)) {
        qCInfo(PresentLog, "the X server lacks RENDER 0.6; %s", fallback);
        return false;
    }
    const TReply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(Connection, xcb_render_query_pict_formats(Connection), nullptr));
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, Target), nullptr));
    // One format serves both RENDER pictures, because the pixmap is made with the window's depth.
    const std::uint32_t format = formats && attributes ? FormatOfVisual(*formats, attributes->visual) : 0;
    if (!format) {
        qCInfo(PresentLog, "RENDER has no format for window 0x%x; %s", Target, fallback);
        return false;
    }
    Factor = scale;
    const auto width = static_cast<std::uint16_t>(PictureWidth);
    const auto height = static_cast<std::uint16_t>(PictureHeight);
    // Where the server shares pixmaps, the pixmap is the picture's own memory and needs no put.
    const TReply<xcb_shm_query_version_reply_t> shm(
        xcb_shm_query_version_reply(Connection, xcb_shm_query_version(Connection), nullptr));
    // If the shared pixmap is refused, the id was never taken on the server, so the ordinary
    // pixmap below can use the same one.
    Copy = xcb_generate_id(Connection);
    CopyShared = shm && shm->shared_pixmaps
        && Succeeded(Connection,
            xcb_shm_create_pixmap_checked(Connection, Copy, Target, width, height, Depth, Segment, Offset),
            "making a pixmap of the picture", fallback);
    if (!CopyShared
        && !Succeeded(Connection, xcb_create_pixmap_checked(Connection, Depth, Copy, Target, width, height),
            "making the picture's copy", fallback)) {
        Copy = 0;
        return false;
    }
    CopyPicture = xcb_generate_id(Connection);
    if (!Succeeded(Connection, xcb_render_create_picture_checked(Connection, CopyPicture, Copy, format, 0, nullptr),
            "making a RENDER picture of the pixmap", fallback)) {
        CopyPicture = 0;
        return false;
    }
    WindowPicture = xcb_generate_id(Connection);
    if (!Succeeded(Connection, xcb_render_create_picture_checked(Connection, WindowPicture, Target, format, 0, nullptr),
            "making a RENDER picture of the window", fallback)) {
        WindowPicture = 0;
        return false;
    }
    // The transform takes a point of the window's picture to the pixmap's: divided by the
    // scale, in 16.16 fixed point. A device pixel's centre is never on a cell's edge, so the
    // rounding of a third moves no pixel to another cell.
    const auto inverse = static_cast<xcb_render_fixed_t>(65536 / scale);
    // The matrix is row by row, with 65536 standing for 1.0. At scale 3 `inverse` is 21845, so
    // device pixel 5, with its centre at 5.5, maps to about 1.83 and shows cell 1, as do pixels 3
    // and 4.
    const xcb_render_transform_t down { inverse, 0, 0, 0, inverse, 0, 0, 0, 65536 };
    return Succeeded(Connection, xcb_render_set_picture_transform_checked(Connection, CopyPicture, down),
        "scaling the pixmap's picture", fallback);
}

// The connection must still be open at this point, and it is left open.
TXPuts::~TXPuts()
{
    // Without this, xcb would keep the unclaimed reply for as long as the connection lives.
    if (ReadPending)
        xcb_discard_reply(Connection, ReadCheck);
    for (const std::uint32_t picture : { WindowPicture, CopyPicture })
        if (picture)
            xcb_render_free_picture(Connection, picture);
    if (Copy)
        xcb_free_pixmap(Connection, Copy);
    if (Context)
        xcb_free_gc(Connection, Context);
    if (Segment)
        xcb_shm_detach(Connection, Segment);
    // Sends the frees now, as they would otherwise sit in xcb's buffer until something else
    // flushed it.
    xcb_flush(Connection);
}

// Only coordinates travel in the request; the server fetches the pixels from the segment when it
// handles it. The picture's memory must therefore stay unchanged until WaitUntilRead has returned.
void TXPuts::PutShared(std::uint32_t drawable, const TPixelRect& part, int x, int y)
{
    // The full picture width tells the server how long a row is in memory, while `part` selects
    // the rectangle to copy. Right and Bottom are exclusive: Left 10 and Right 30 copy 20 pixels.
    xcb_shm_put_image(Connection, drawable, Context, static_cast<std::uint16_t>(PictureWidth),
        static_cast<std::uint16_t>(PictureHeight), static_cast<std::uint16_t>(part.Left),
        static_cast<std::uint16_t>(part.Top), static_cast<std::uint16_t>(part.Right - part.Left),
        static_cast<std::uint16_t>(part.Bottom - part.Top), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
        Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, Segment, Offset);
}

void TXPuts::Put(const TPixelRect& part, int left, int top)
{
    if (Factor == 1) {
        PutShared(Target, part, left + part.Left, top + part.Top);
        return;
    }
    // Refreshes just this part, at its own place in the pixmap. It must be sent before the
    // composite, which reads the pixmap.
    if (!CopyShared)
        PutShared(Copy, part, part.Left, part.Top);
    // The source's coordinates are the window picture's, before the transform.
    const int k = Factor;
    // At k = 3, a part with Left 10 and Right 14 has source x 30 and width 12; the transform
    // brings that back to pixmap columns 10 to 13. The SRC operator overwrites the window without
    // blending.
    xcb_render_composite(Connection, XCB_RENDER_PICT_OP_SRC, CopyPicture, XCB_NONE, WindowPicture,
        static_cast<std::int16_t>(part.Left * k), static_cast<std::int16_t>(part.Top * k), 0, 0,
        static_cast<std::int16_t>(left + part.Left * k), static_cast<std::int16_t>(top + part.Top * k),
        static_cast<std::uint16_t>((part.Right - part.Left) * k),
        static_cast<std::uint16_t>((part.Bottom - part.Top) * k));
}

int TXPuts::RowsPerPut(int width) const
{
    // What one request can carry, less its header.
    const std::size_t requestBytes = std::size_t { xcb_get_maximum_request_length(Connection) } * 4;
    // The maximum length counts 4-byte units. With 65535 units, 262076 bytes remain for pixels,
    // which is 65 rows at width 1000. `width` must not be 0. The floor of 1 keeps a loop that
    // steps by this result moving.
    return static_cast<int>(std::max<std::size_t>((requestBytes - 64) / (static_cast<std::size_t>(width) * 4), 1));
}

// Rows must be contiguous, `width` * 4 bytes each, and `height` should stay within
// RowsPerPut(width). xcb has copied or written the pixels by the time this returns, so the caller
// may reuse the memory at once.
void TXPuts::PutRows(const std::uint32_t* pixels, int width, int height, int left, int top)
{
    xcb_put_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Target, Context, static_cast<std::uint16_t>(width),
        static_cast<std::uint16_t>(height), static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0, Depth,
        static_cast<std::uint32_t>(width * height * 4), reinterpret_cast<const std::uint8_t*>(pixels));
}

// Takes window coordinates in device pixels and applies no scale. The colour is the context's
// foreground, set in MakeContext.
void TXPuts::FillBlack(std::span<const TPixelRect> parts)
{
    std::vector<xcb_rectangle_t> black;
    for (const TPixelRect& part : parts)
        if (!part.IsEmpty())
            black.push_back({ static_cast<std::int16_t>(part.Left), static_cast<std::int16_t>(part.Top),
                static_cast<std::uint16_t>(part.Right - part.Left),
                static_cast<std::uint16_t>(part.Bottom - part.Top) });
    // All rectangles go in one request, and none is sent when every part was empty.
    if (!black.empty())
        xcb_poly_fill_rectangle(Connection, Target, Context, static_cast<std::uint32_t>(black.size()), black.data());
}

void TXPuts::Finish()
{
    if (!IsShared()) {
        xcb_flush(Connection); // the puts carry their pixels: nothing is read later
        return;
    }
    // A reply still awaited from an earlier present is dropped: the new one says more.
    if (ReadPending)
        xcb_discard_reply(Connection, ReadCheck);
    // Has to follow the puts it vouches for: the server works through a connection's requests in
    // order, so a reply to this one shows that the earlier puts have been handled.
    ReadCheck = SendReadCheck(Connection);
    ReadPending = true;
}

// Call before drawing into the shared picture again. It returns at once when Finish has left no
// check outstanding, as after puts that carried their own pixels.
void TXPuts::WaitUntilRead()
{
    if (!ReadPending)
        return;
    // Cleared because the reply is consumed below; neither the next Finish nor the destructor may
    // then discard it.
    ReadPending = false;
    TakeReadCheck(Connection, ReadCheck);
}
