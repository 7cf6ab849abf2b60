// SPDX-License-Identifier: MIT
#include "ShmPresenter.h"

#include "PresentLog.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QWindow>

#include <bit>
#include <cstdlib>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h> // xcb_poll_for_reply
// Last: Xlib's macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h> // XDisplayString

namespace {
template <typename T> struct TFree {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

/// Whether a checked request went through; an error is logged with what was being done.
bool Succeeded(xcb_connection_t* connection, xcb_void_cookie_t cookie, const char* what, const char* fallback)
{
    const TReply<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    if (error)
        qCInfo(PresentLog, "X error %d while %s; %s", error->error_code, what, fallback);
    return !error;
}

/// RENDER's picture format for `visual`, or 0 where the server has none.
std::uint32_t FormatOfVisual(const xcb_render_query_pict_formats_reply_t& formats, xcb_visualid_t visual)
{
    for (auto s = xcb_render_query_pict_formats_screens_iterator(&formats); s.rem; xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem; xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return 0;
}

/// The name of the X display that Qt opened, as Qt was given it (its -display option or
/// DISPLAY); null, which means DISPLAY, where Qt opened the display without Xlib.
const char* QtDisplayName(QNativeInterface::QX11Application* x11)
{
    Display* display = x11->display();
    return display ? XDisplayString(display) : nullptr;
}

/// Whether `window`, seen through `connection`, is this process's own, which Qt marks with
/// the process's id (_NET_WM_PID): then the connection reaches the server that Qt uses.
bool IsOwnWindow(xcb_connection_t* connection, xcb_window_t window)
{
    static constexpr char Name[] = "_NET_WM_PID";
    const TReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof Name - 1, Name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const TReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    return property && property->format == 32 && xcb_get_property_value_length(property.get()) == 4
        && *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()))
        == static_cast<std::uint32_t>(getpid());
}
} // namespace

bool TakesCanvasPixels(xcb_connection_t* connection, std::uint32_t window, std::uint8_t& depth)
{
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const TReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    if (!geometry || !attributes)
        return false;
    depth = geometry->depth;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (std::endian::native != std::endian::little || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    bool wholeWords = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            wholeWords = f.data->bits_per_pixel == 32;
    if (!wholeWords)
        return false;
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

std::unique_ptr<TShmPresenter> TShmPresenter::Create(std::uint32_t window, const TCanvasMemory& memory, int scale)
{
    constexpr const char* Fallback = "presenting through Qt";
    if (scale < 1)
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCInfo(PresentLog, "not on X; %s", Fallback);
        return nullptr;
    }
    const char* const display = QtDisplayName(x11);
    xcb_connection_t* const connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
        qCInfo(PresentLog, "cannot connect to X display %s again; %s", display ? display : "$DISPLAY", Fallback);
        xcb_disconnect(connection);
        return nullptr;
    }
    if (!IsOwnWindow(connection, window)) {
        qCInfo(PresentLog, "X display %s does not hold window 0x%x; %s", display ? display : "$DISPLAY", window,
            Fallback);
        xcb_disconnect(connection);
        return nullptr;
    }
    const TSharedPicture canvas { memory.Descriptor(), static_cast<std::uint32_t>(memory.PixelOffset()),
        TDrawingSurface::Width, TDrawingSurface::Height };
    auto presenter = Create(connection, window, canvas, Fallback);
    if (!presenter) {
        // The X server lets go of whatever was made on the connection with it.
        xcb_disconnect(connection);
        return nullptr;
    }
    presenter->OwnsConnection = true;
    presenter->QtConnection = x11->connection();
    if (scale > 1) {
        if (!presenter->ScaleUp(scale, Fallback))
            return nullptr;
        qCInfo(PresentLog, "scaled up %d times by the X server's RENDER extension", scale);
    }
    return presenter;
}

bool TShmPresenter::ScaleUp(int scale, const char* fallback)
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
    const xcb_render_transform_t down { inverse, 0, 0, 0, inverse, 0, 0, 0, 65536 };
    return Succeeded(Connection, xcb_render_set_picture_transform_checked(Connection, CopyPicture, down),
        "scaling the pixmap's picture", fallback);
}

std::unique_ptr<TShmPresenter> TShmPresenter::Create(
    xcb_connection_t* connection, std::uint32_t window, const TSharedPicture& picture, const char* fallback)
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
    std::unique_ptr<TShmPresenter> presenter(new TShmPresenter());
    presenter->Connection = connection;
    presenter->Target = window;
    presenter->Offset = picture.Offset;
    presenter->PictureWidth = picture.Width;
    presenter->PictureHeight = picture.Height;
    if (!TakesCanvasPixels(connection, window, presenter->Depth)) {
        qCInfo(PresentLog, "window 0x%x does not take the canvas's pixels as they are; %s", window, fallback);
        return nullptr;
    }
    // The connection closes the descriptor it sends, so it gets a copy of its own.
    const int file = picture.Descriptor >= 0 ? dup(picture.Descriptor) : -1;
    if (file < 0) {
        qCInfo(PresentLog, "the picture is in no memory file; %s", fallback);
        return nullptr;
    }
    const std::uint32_t segment = xcb_generate_id(connection);
    if (!Succeeded(connection, xcb_shm_attach_fd_checked(connection, segment, file, 1), "attaching the picture",
            fallback))
        return nullptr;
    presenter->Segment = segment;
    const std::uint32_t context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    if (!Succeeded(connection,
            xcb_create_gc_checked(connection, context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures),
            "making a graphics context", fallback))
        return nullptr; // the destructor detaches the segment
    presenter->Context = context;
    qCInfo(PresentLog, "presenting straight to X window 0x%x through MIT-SHM", window);
    return presenter;
}

TShmPresenter::~TShmPresenter()
{
    // The X server lets go of the segment, the pixmap, the pictures and the graphics context
    // with the connection.
    if (OwnsConnection) {
        xcb_disconnect(Connection);
        return;
    }
    if (!Connection)
        return;
    if (ReadPending)
        xcb_discard_reply(Connection, ReadCheck);
    if (WindowPicture)
        xcb_render_free_picture(Connection, WindowPicture);
    if (CopyPicture)
        xcb_render_free_picture(Connection, CopyPicture);
    if (Copy)
        xcb_free_pixmap(Connection, Copy);
    if (Context)
        xcb_free_gc(Connection, Context);
    if (Segment)
        xcb_shm_detach(Connection, Segment);
    xcb_flush(Connection);
}

void TShmPresenter::Put(const TPixelRect& part, int left, int top)
{
    if (QtDrawing) {
        // A round trip on Qt's connection: its drawing is done before this put can arrive.
        QtDrawing = false;
        std::free(xcb_get_input_focus_reply(QtConnection, xcb_get_input_focus(QtConnection), nullptr));
    }
    const auto width = static_cast<std::uint16_t>(part.Right - part.Left);
    const auto height = static_cast<std::uint16_t>(part.Bottom - part.Top);
    if (Factor == 1) {
        xcb_shm_put_image(Connection, Target, Context, static_cast<std::uint16_t>(PictureWidth),
            static_cast<std::uint16_t>(PictureHeight), static_cast<std::uint16_t>(part.Left),
            static_cast<std::uint16_t>(part.Top), width, height, static_cast<std::int16_t>(left + part.Left),
            static_cast<std::int16_t>(top + part.Top), Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, Segment, Offset);
        return;
    }
    if (!CopyShared)
        xcb_shm_put_image(Connection, Copy, Context, static_cast<std::uint16_t>(PictureWidth),
            static_cast<std::uint16_t>(PictureHeight), static_cast<std::uint16_t>(part.Left),
            static_cast<std::uint16_t>(part.Top), width, height, static_cast<std::int16_t>(part.Left),
            static_cast<std::int16_t>(part.Top), Depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, Segment, Offset);
    // The source's coordinates are the window picture's, before the transform.
    const int k = Factor;
    xcb_render_composite(Connection, XCB_RENDER_PICT_OP_SRC, CopyPicture, XCB_NONE, WindowPicture,
        static_cast<std::int16_t>(part.Left * k), static_cast<std::int16_t>(part.Top * k), 0, 0,
        static_cast<std::int16_t>(left + part.Left * k), static_cast<std::int16_t>(top + part.Top * k),
        static_cast<std::uint16_t>(width * k), static_cast<std::uint16_t>(height * k));
}

void TShmPresenter::Finish()
{
    // The server handles a client's requests in order, so its reply to a request sent after
    // the puts means that it has read them. A reply still awaited from an earlier present is
    // dropped: the new one says more.
    if (ReadPending)
        xcb_discard_reply(Connection, ReadCheck);
    ReadCheck = xcb_get_input_focus(Connection).sequence;
    ReadPending = true;
    xcb_flush(Connection);
}

void TShmPresenter::WaitUntilRead()
{
    if (!ReadPending)
        return;
    ReadPending = false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(Connection, ReadCheck, &reply, &error))
        reply = xcb_get_input_focus_reply(Connection, xcb_get_input_focus_cookie_t { ReadCheck }, &error);
    std::free(reply);
    std::free(error);
    if (!OwnsConnection)
        return; // the caller reads the events on its connection
    // Nothing asks for events on this connection, so what comes is an error of a request made
    // before the reply (the puts). Reading on also finds a connection that the server closed.
    while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
        if (event->response_type == 0 && !HasFailed) {
            qCInfo(PresentLog, "X error %d while putting the canvas; presenting through Qt",
                reinterpret_cast<xcb_generic_error_t*>(event)->error_code);
            HasFailed = true;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(Connection) && !HasFailed) {
        qCInfo(PresentLog, "the connection to the X server broke; presenting through Qt");
        HasFailed = true;
    }
}
