// SPDX-License-Identifier: MIT
#include "Presenter.h"
#include "PresentLog.h"
#include "XPuts.h"
#include "XcbReply.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <utility>

#include <unistd.h>
#include <xcb/xcb.h>
// Last: Xlib's macros (None, Bool, Status) would clash with Qt's headers.
#include <X11/Xlib.h> // XDisplayString

namespace {
constexpr const char* Fallback = "presenting through Qt";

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

// The puts go on a connection of the box's own to the display that Qt opened: the reply that
// says the server has read a tick's puts arrives there, where no thread waits for it, and the
// next tick reads it, whereas on Qt's connection it would wake Qt's X reader thread every tick.
class TXConnection {
public:
    /// A new connection to Qt's X display, which must hold Qt's window `window`; null, with
    /// the reason in the log, where there is none.
    static std::unique_ptr<TXConnection> ToQtDisplay(QNativeInterface::QX11Application* x11, std::uint32_t window)
    {
        const char* const display = QtDisplayName(x11);
        TXcbConnection connection = ConnectToDisplay(display);
        if (!connection) {
            qCInfo(PresentLog, "cannot connect to X display %s again; %s", display ? display : "$DISPLAY", Fallback);
            return nullptr;
        }
        if (!IsOwnWindow(connection.get(), window)) {
            qCInfo(PresentLog, "X display %s does not hold window 0x%x; %s", display ? display : "$DISPLAY", window,
                Fallback);
            return nullptr;
        }
        return std::unique_ptr<TXConnection>(new TXConnection(std::move(connection)));
    }

    xcb_connection_t* Get() const { return Connection.get(); }
    /// Whether the X server refused a put or the connection broke: the puts may not have
    /// reached the screen, and the connection is of no more use.
    bool Failed() const { return HasFailed; }

    /// Reads what has come. Nothing asks for events on this connection, so what comes is an
    /// error of a request made before (the puts). Reading on also finds a connection that the
    /// server closed.
    void ReadErrors()
    {
        while (const TReply<xcb_generic_event_t> event { xcb_poll_for_event(Connection.get()) }) {
            if (event->response_type == 0 && !HasFailed) {
                qCInfo(PresentLog, "X error %d while putting the canvas; %s",
                    reinterpret_cast<const xcb_generic_error_t*>(event.get())->error_code, Fallback);
                HasFailed = true;
            }
        }
        if (xcb_connection_has_error(Connection.get()) && !HasFailed) {
            qCInfo(PresentLog, "the connection to the X server broke; %s", Fallback);
            HasFailed = true;
        }
    }

private:
    explicit TXConnection(TXcbConnection connection)
        : Connection(std::move(connection))
    {
    }

    TXcbConnection Connection;
    bool HasFailed { false };
};

// The box's presenter on X: the puts go straight from the canvas into the top-level's window,
// at the box's place there in device pixels.
class TXWindowPresenter final : public TPresenter {
public:
    TXWindowPresenter(TPresentedBox& box, std::unique_ptr<TXConnection> connection, std::unique_ptr<TXPuts> puts,
        xcb_connection_t* qtConnection)
        : Box(box)
        , Connection(std::move(connection))
        , Puts(std::move(puts))
        , QtConnection(qtConnection)
    {
    }

    void GetReady() override
    {
        Puts->WaitUntilRead();
        Connection->ReadErrors();
    }

    void Present(TDrawingSurface&, const TDamage& damage) override
    {
        // Only what was drawn since the last present: the rest of the screen already shows the
        // canvas, because Qt's paints show it as it is too.
        const QPoint at = Box.mapTo(Box.window(), QPoint(0, 0)) * Puts->Scale();
        bool put = false;
        damage.ForEachRun([&](const TPixelRect& part) {
            if (QtDrew) {
                // Requests on two connections keep no order: a round trip on Qt's connection
                // means that its drawing is done before this put can arrive.
                QtDrew = false;
                RoundTrip(QtConnection);
            }
            Puts->Put(part, at.x(), at.y());
            put = true;
        });
        if (put)
            Puts->Finish();
    }

    void QtPaints(TDrawingSurface&, const TPixelRect&) override { QtDrew = true; }

    bool Failed() const override { return Connection->Failed(); }

private:
    TPresentedBox& Box;
    // The puts are let go of before the connection that they were made on closes.
    std::unique_ptr<TXConnection> Connection;
    std::unique_ptr<TXPuts> Puts;
    xcb_connection_t* QtConnection; // where Qt draws into the same window
    bool QtDrew { false };
};
} // namespace

std::unique_ptr<TPresenter> MakeXPresenter(TPresentedBox& box, const TCanvasMemory& memory, int scale)
{
    const auto window = static_cast<std::uint32_t>(box.window()->windowHandle()->winId());
    if (scale < 1)
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCInfo(PresentLog, "not on X; %s", Fallback);
        return nullptr;
    }
    auto connection = TXConnection::ToQtDisplay(x11, window);
    if (!connection)
        return nullptr;
    const TSharedPicture canvas { memory.Descriptor(), static_cast<std::uint32_t>(memory.PixelOffset()),
        TDrawingSurface::Width, TDrawingSurface::Height };
    auto puts = TXPuts::Shared(connection->Get(), window, canvas, Fallback, scale);
    if (!puts)
        return nullptr;
    return std::make_unique<TXWindowPresenter>(box, std::move(connection), std::move(puts), x11->connection());
}
